// Our nets of the scmos fixtures against KLayout's LayoutToNetlist on their streams (bench/kl_nets.py,
// the connectivity of nets.rul): the same number of nets with conductor shapes, and the top cell's labels
// grouped into the same nets (names without case and without a ":P" or ":G" suffix). Skipped without
// klayout.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/netlist/tests/devices_fixture.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace engine {
namespace {

constexpr char kKlayout[] = "/usr/bin/klayout";

std::string LabelName(std::string name) {
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (name.size() > 2 && (name.ends_with(":P") || name.ends_with(":G"))) name.resize(name.size() - 2);
  return name;
}

// "label=NAME <key>=ID" lines grouped by ID, restricted to `names` when given; and the nets= figure.
std::set<std::set<std::string>> Groups(const std::string& out, const char* key, const std::set<std::string>* names,
                                       int* nets) {
  std::map<std::string, std::set<std::string>> by_net;
  std::istringstream lines(out);
  const std::string format = std::string("label=%79s ") + key + "=%39s";
  for (std::string line; std::getline(lines, line);) {
    char name[80] = {}, id[40] = {};
    if (line.rfind("nets=", 0) == 0) *nets = std::atoi(line.c_str() + 5);
    if (std::sscanf(line.c_str(), format.c_str(), name, id) != 2) continue;
    const std::string n = LabelName(name);
    if (!names || names->count(n)) by_net[id].insert(n);
  }
  std::set<std::set<std::string>> groups;
  for (const auto& [id, group] : by_net) groups.insert(group);
  return groups;
}

using ScmosInteropTest = testing::DeviceFlowTest;

TEST_F(ScmosInteropTest, NetsAndLabelGroupsMatchKlayoutsOnEveryFixture) {
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is missing";
  for (const std::string design : {"inv", "nand2", "ring11", "ring11h"}) {
    SCOPED_TRACE(design);
    std::filesystem::copy(platform::JoinPath(SCMOS_DIR, design), TempPath(design), std::filesystem::copy_options::recursive);
    std::string ours;
    ASSERT_EQ(Dump({"nets", TempPath(design + "/" + design + ".prj"), design, platform::JoinPath(SCMOS_DIR, "nets.rul")},
                   &ours),
              0)
        << ours;
    platform::StartOptions options;
    options.output_file = TempPath(design + ".kl");
    ASSERT_EQ(platform::RunProcess(kKlayout, {"-b", "-r", KL_NETS_SCRIPT, "-rd",
                                              "gds=" + platform::JoinPath(SCMOS_DIR, design + ".gds")},
                                   options),
              0);
    const std::string theirs = testing::FileBytes(options.output_file);
    int our_nets = -1, their_nets = -2;
    const std::set<std::set<std::string>> kl = Groups(theirs, "net", nullptr, &their_nets);
    std::set<std::string> names;  // the top cell's, as KLayout lists them
    for (const auto& group : kl) names.insert(group.begin(), group.end());
    EXPECT_FALSE(names.empty()) << theirs;
    const std::set<std::set<std::string>> grouped = Groups(ours, "node", &names, &our_nets);
    EXPECT_EQ(our_nets, their_nets) << ours << theirs;
    EXPECT_EQ(grouped, kl) << ours << theirs;
  }
}

}  // namespace
}  // namespace engine
