// The codecs' fuzz entry points over a fixed corpus and a few thousand mutations of it (the same on
// every run). Under the sanitizer build any reader fault is a report; the entry points check the rest.
#include <gtest/gtest.h>

#include "formats/cell_file_codec.h"
#include "platform/base/testing/fuzz_driver.h"

namespace cell_file_fuzz {
// The entry points are declared by hand and share one signature, so the namespaces keep them
// apart. The parameter types must match the definitions or the link fails.
int FuzzOne(const uint8_t* data, size_t size);
}
namespace project_file_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}
namespace tec_lines_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}

namespace {

namespace cf = formats::cell_file;

// Builds a valid cell file with an array, a boundary, a path, a label and a circle, so that
// mutations start from bytes that reach the reading of each of these kinds.
std::string CellFileSeed(int version) {
  cf::CellFileModel m;
  m.header.version = version;
  m.header.properties.push_back({"owner", 49, "me", 1, 2, 500, 1, 3});
  cf::Element array;
  array.kind = cf::ElementKind::kArray;
  array.cell_name = "leaf";
  array.box = {0, 0, 10, 10};
  array.columns = 3;
  array.rows = 2;
  array.column_spacing = 20;
  array.row_spacing = -30;
  m.instances.push_back(array);
  cf::Element poly;
  poly.kind = cf::ElementKind::kBoundary;
  poly.box = {0, 0, 9, 9};
  poly.points = {{0, 0}, {5, 9}, {9, 0}, {0, 0}};
  cf::Element path;
  path.kind = cf::ElementKind::kPath;
  path.points = {{0, 0}, {100, 0}};
  path.width = 10;
  // The outline agrees with the centre line: a width of 10 around y = 0 gives edges at -5 and 5,
  // and the last point repeats the first.
  path.outline = {{0, -5}, {100, -5}, {100, 5}, {0, 5}, {0, -5}};
  cf::Element label;
  label.kind = cf::ElementKind::kLabel;
  label.origin = {5, 6};
  label.transform = {1.5, 0, 45, 5, 6};
  label.texts = {"a", "b"};
  cf::Element circle;
  circle.kind = cf::ElementKind::kCircle;
  circle.points = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}};
  circle.radius2 = 10;
  m.layers.push_back({"metal1", {poly, path, label, circle}});
  std::string bytes, error;
  // EXPECT is used because gtest's ASSERT macros need a function that returns void.
  EXPECT_TRUE(cf::WriteCellFileModel(m, cf::WriteOptions{version, true}, &bytes, &error)) << error;
  return bytes;
}

TEST(ReaderFuzz, CellFileCodecUnderEveryPreset) {
  const std::vector<std::string> seeds = {CellFileSeed(5000), CellFileSeed(4000), CellFileSeed(2500),
                                          CellFileSeed(2000)};
  // The seeds run as well as their mutations: 4 + 4000 = 4004.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(cell_file_fuzz::FuzzOne, seeds, 4000), 4004);
}

// The second seed brings in what the first lacks: CR LF ends, a lowercase head with a word behind
// it, PRJ, "?" and quoted names.
TEST(ReaderFuzz, ProjectFileCodec) {
  const std::vector<std::string> seeds = {
      "[CHIP]\nTECH_FILE\tdemo.tec\nLIB\t\t1\tlib/lib.prj\t1700000000\n[COMMON]\nCELL\ttop\ttop._00\n"
      "CELL\tleaf\tleaf._00\n[OTHER]\nkept line\n",
      "# comment\r\n[chip] x\r\nTECH_FILE  my?tech.tec\r\nPRJ 2 \"a b.prj\"\r\n[COMMON]\r\nCELL \"q\" \"q._00\"\r\n",
  };
  EXPECT_EQ(platform::testing::RunFuzzCorpus(project_file_fuzz::FuzzOne, seeds, 3000), 3002);
}

// The second seed mixes CR LF, lone CR and LF ends and holds a "%" without a name, where the two
// rules part.
TEST(ReaderFuzz, TechnologyLinesUnderBothRules) {
  const std::vector<std::string> seeds = {
      "#----\n%\tdefinition\n#----\nmetal1\npoly\n% cif_name\nmetal1\t\tCM1\n%colormap_file\nold.lcm\n",
      "  # lead\r\n% gds_number extra\rmetal1 10\r\n%\n\n% dat\nmetal1 3 \t\n",
  };
  EXPECT_EQ(platform::testing::RunFuzzCorpus(tec_lines_fuzz::FuzzOne, seeds, 3000), 3002);
}

TEST(ReaderFuzz, MutationsAreTheSameOnEveryRunAndChangeTheSeed) {
  const std::vector<std::string> seeds = {"[CHIP]\n[COMMON]\nCELL\ta\ta._00\n"};
  const auto first = platform::testing::DeterministicMutations(seeds, 200);
  EXPECT_EQ(first, platform::testing::DeterministicMutations(seeds, 200));
  int changed = 0;
  // The comparison counts as 1 or 0. Up to nine of the 200 mutations may equal the seed, since an
  // edit can happen to restore the same bytes.
  for (const std::string& m : first) changed += m != seeds[0];
  EXPECT_GT(changed, 190);
}

}  // namespace
