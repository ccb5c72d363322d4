#pragma once
// A fresh run per test: its rule state, the technology layers of data/tech.layers' kind made by hand, and
// every logged line captured (one entry a line, its own line end removed).

#include <memory>
#include <string>
#include <vector>

#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/rules/rule_state.h"

namespace engine::testing {

class RuleStateScope {
 public:
  explicit RuleStateScope(int dracula = 0) : run_(Setup(lines_)), scope_(run_) {
    run_.dialect = dracula;
    InitRunPools();
    for (const char* layer : {"M1", "M2", "M3", "V1", "V2", "POLY", "DIFF", "T1", "T2", "BND"}) {
      AddLayerName(layer);
      MarkLayerFromTechnology(layer);
    }
  }
  CRunContext& Run() { return run_; }
  CRuleState& State() { return CurrentRuleState(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Joined() const {
    std::string all;
    for (const auto& line : lines_) all += line + "\n";
    return all;
  }
  void ClearLog() {
    lines_.clear();
    State().StatementErrorFlag = false;
    State().StatementWarningFlag = false;
  }

 private:
  static CRunSetup Setup(std::vector<std::string>& lines) {
    CRunSetup setup;
    setup.echo = [&lines](std::string_view text) {
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      lines.emplace_back(text);
    };
    return setup;
  }

  std::vector<std::string> lines_;
  CRunContext run_;
  CRunScope scope_;
};

}  // namespace engine::testing
