// The layout editor reads the technology a windowless import without one made for itself, with every
// layer, its GDSII number, colours and priority.
#include <gtest/gtest.h>

#include "converter/run/default_technology.h"
#include "editor/technology/tech_file.h"
#include "formats/testing/gdsii_builder.h"
#include "platform/base/process.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

// Checks that a technology file written by the converter is understood by the editor's own reader.
// The test builds a GDSII file with 40 layers, runs the converter program on it as a separate
// process without a display, and then loads the technology file that run left behind. Each layer
// read back is compared with the number, name, priority and colour expected for its position.
class DefaultTechnologyInEditor : public platform::testing::TempDirTest {};

TEST_F(DefaultTechnologyInEditor, EveryLayerReadsBack) {
  formats::testing::CGdsBuilder b;
  b.Library().BeginStructure("top");
  // The boxes go in from layer 117 down to 0 in steps of 3, so finding layer j * 3 at index j
  // shows that the layers come out by number and not by first appearance.
  for (int n = 39; n >= 0; --n) b.Box(n * 3, 0, 0, 10, 10);
  b.EndStructure().EndLibrary();
  WriteTempFile("a.gds", b.Take());
  platform::StartOptions o;
  o.working_folder = TempDir();
  o.output_file = TempPath("out.txt");
  ASSERT_EQ(platform::RunProcess("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                                  std::string(SUITE_BUILD_DIR) + "/bin/tolvanepro", "-m", "g2m", "-g",
                                                  "a.gds", "-p", "a.prj", "-notech", "-ok"}, o), 0)
      << ReadFileBytes(TempPath("out.txt"));

  // Questions asked by the reader are recorded here, and the empty call list below shows that it
  // accepted the file without asking.
  platform::ScriptedPrompts prompts;
  CTechFile tech("");
  ASSERT_TRUE(tech.ReadTech(TempPath("a_default.tec").c_str()));
  ASSERT_EQ(tech.GetLayerCount(), 40);
  EXPECT_TRUE(prompts.Calls().empty());
  const std::vector<std::string> colours = MakeDefaultColours(40);
  for (int j = 0; j < 40; ++j) {
    const LayerDef* layer = tech.Layer(j);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name, "gds" + std::to_string(j * 3));
    EXPECT_EQ(layer->gds_number, j * 3);
    // Priority runs against the index: the first layer has 40 and the last has 1.
    EXPECT_EQ(layer->priority, 40 - j);
    EXPECT_EQ(layer->style.line_width_sel, 3);
    int r, g, bl;
    // All three parts must be parsed before they are narrowed to bytes for the comparison.
    ASSERT_EQ(std::sscanf(colours[size_t(j)].c_str(), "\t\t%d\t%d\t%d", &r, &g, &bl), 3);
    EXPECT_EQ(layer->style.fill_color, platform::Rgb(uint8_t(r), uint8_t(g), uint8_t(bl))) << j;
  }
}

}  // namespace
}  // namespace converter
