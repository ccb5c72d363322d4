#pragma once
// Builder calls written one per line as words ("AddGrowOperation A B -1 2 0 0 0"), run against a fresh
// run whose technology layers come from "name gds-number" lines, and the listing of everything they
// built: the layer table, the name and layer tables, devices, the operation list with its check groups,
// the ERC sets and the tagged log.

#include <string>

namespace engine::testing {

// "-" stands for a missing (null) name. Besides the builders, "Conjunction 0|1", "Lambda x" and
// "Resolution x" set the run state between calls.
// Technology layers from "name gds-number" lines into the current run's layer table.
void LoadTechnologyLayers(const std::string& layer_list);
// The listing of the current run: layer table, name and layer tables, devices, operations and ERC sets.
std::string DumpRuleRecords();

std::string RunBuildScript(const std::string& script, const std::string& layer_list, int dracula);

}  // namespace engine::testing
