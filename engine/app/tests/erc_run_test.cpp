// An ERC deck run windowless by the checker: the scmos ring of eleven inverters with a metal strap that
// shorts the nets labelled S1 and S2. MULTILAB reports the short in the run log and as an error group of
// both nets in "DRC_bin.1"; the short-path search adds a group of only the geometry on the way between
// the two labels. The error file is read back with result_dump.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/batch_run.h"
#include "engine/rules/run_entry.h"
#include "formats/cell_file_codec.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace engine {
namespace {

namespace cf = formats::cell_file;

class ErcRunTest : public platform::testing::TempDirTest {};

// The groups of result_dump's listing: each group's lines between "66 BEGIN ERROR" and "67 END ERROR".
std::vector<std::vector<std::string>> Groups(const std::string& listing) {
  std::vector<std::vector<std::string>> groups;
  std::istringstream lines(listing);
  std::string line;
  bool in = false;
  while (std::getline(lines, line)) {
    if (line == "66 BEGIN ERROR") {
      groups.emplace_back();
      in = true;
    } else if (line == "67 END ERROR") {
      in = false;
    } else if (in) {
      groups.back().push_back(line);
    }
  }
  return groups;
}

TEST_F(ErcRunTest, AShortBetweenTwoLabelledNetsIsReportedWithItsPath) {
  const std::string work = TempPath("ring11");
  std::filesystem::copy(platform::JoinPath(SCMOS_DIR, "ring11"), work, std::filesystem::copy_options::recursive);
  // The strap: metal from the S1 joint across the second inverter to its output, S2.
  const std::string layout = platform::JoinPath(work, "ring11._00/layout.1");
  const std::string bytes = ReadFileBytes(layout);
  cf::CellFileModel model;
  const cf::ReadResult read =
      cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {}, &model);
  ASSERT_TRUE(read.ok) << read.error;
  bool strapped = false;
  for (auto& layer : model.layers) {
    if (layer.name != "CMF") continue;
    cf::Element strap = layer.elements.front();
    for (const cf::Element& e : layer.elements)
      if (e.kind == cf::ElementKind::kBoundary) strap = e;
    strap.box = {16000, 24000, 32000, 25000};
    strap.points = {{16000, 24000}, {32000, 24000}, {32000, 25000}, {16000, 25000}, {16000, 24000}};
    // Up from both joints to the strap.
    cf::Element up1 = strap, up2 = strap;
    up1.box = {14000, 18000, 18000, 25000};
    up1.points = {{14000, 18000}, {18000, 18000}, {18000, 25000}, {14000, 25000}, {14000, 18000}};
    up2.box = {30000, 18000, 34000, 25000};
    up2.points = {{30000, 18000}, {34000, 18000}, {34000, 25000}, {30000, 25000}, {30000, 18000}};
    layer.elements.insert(layer.elements.end(), {strap, up1, up2});
    strapped = true;
  }
  ASSERT_TRUE(strapped);
  std::string written, error;
  ASSERT_TRUE(cf::WriteCellFileModel(model, cf::WriteOptions{model.header.version, true}, &written, &error)) << error;
  WriteTempFile("ring11/ring11._00/layout.1", written);
  std::string deck = ReadFileBytes(platform::JoinPath(work, "scmos.rul"));
  deck.insert(deck.rfind("*END"), "MULTILAB \"SHORTED\"\n");
  WriteTempFile("ring11/erc.rul", deck);

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunCheckerWithoutWindow(
      {"-ok", "-p", platform::JoinPath(work, "ring11.prj"), "-s", "ring11", "-r", platform::JoinPath(work, "erc.rul")},
      TempDir(), out, err, {});
  std::fclose(out);
  std::fclose(err);
  const std::string log = ReadFileBytes(platform::JoinPath(work, "drc.log"));
  ASSERT_EQ(status, kRunCompleted) << log;
  EXPECT_NE(log.find("MULTILAB ERROR: SHORT BETWEEN 'S1' AND 'S2'"), std::string::npos) << log;
  EXPECT_EQ(log.find("SHORT BETWEEN 'S3'"), std::string::npos) << log;

  platform::StartOptions options;
  options.output_file = TempPath("bin.txt");
  ASSERT_EQ(platform::RunProcess(RESULT_DUMP_PATH, {"bin", platform::JoinPath(work, "ring11._00/DRC_bin.1")}, options),
            0);
  const auto groups = Groups(ReadFileBytes(TempPath("bin.txt")));
  ASSERT_EQ(groups.size(), 2u) << ReadFileBytes(TempPath("bin.txt"));
  // Both are titled by the message; the short path's group holds a part of the shorted nets' geometry.
  for (const auto& g : groups) {
    ASSERT_FALSE(g.empty());
    EXPECT_NE(g.back().find("'SHORTED'"), std::string::npos) << g.back();
  }
  EXPECT_GT(groups[1].size(), 1u);
  EXPECT_LT(groups[1].size(), groups[0].size());
}

}  // namespace
}  // namespace engine
