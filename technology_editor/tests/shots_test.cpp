// marlox_shots as a user runs it on the shipped technology: the window and its dialogs pictured, then
// the scripted edit saved as edited.tec, which marlox_batch reads again.

#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "editor/technology/layer_palette.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "technology_editor/tests/marlox_test_fixture.h"

namespace {

class ShotsTest : public MarloxTest {};

TEST_F(ShotsTest, PicturesTheWindowAndSavesTheScriptedEdit) {
  // Both tools are run from the build tree as separate processes, so they must be built before
  // this test runs.
  const std::string bin = std::string(SUITE_BUILD_DIR) + "/bin/";
  // OUTDIR does not exist yet: the tool makes it.
  const std::string out = TempPath("shots/out");
  platform::StartOptions options;
  options.output_file = TempPath("shots.log");
  // The tool's output goes to the log, which is printed if the run fails.
  ASSERT_EQ(platform::RunProcess(bin + "marlox_shots", {ShippedPath("default.tec"), out}, options), 0)
      << ReadFileBytes(TempPath("shots.log"));
  for (const char* name : {"main", "detail", "selected_tab", "priority", "property_edit", "normal_layer", "selected_layer",
                           "generate", "rename", "rule_files", "system_colors", "about"}) {
    SCOPED_TRACE(name);
    const QImage image(QString::fromStdString(out + "/" + name + ".png"));
    ASSERT_FALSE(image.isNull());
    std::set<QRgb> colours;
    // Both loops stop at the third colour, so a full scan happens just for a picture with two
    // colours or fewer, which then fails as good as blank.
    for (int y = 0; y < image.height() && colours.size() <= 2; ++y)
      for (int x = 0; x < image.width() && colours.size() <= 2; ++x) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 2u);
  }
  CTechFile edited(TecOptions::TechnologyEditor(TempDir()), std::string());
  ASSERT_TRUE(edited.ReadTech((out + "/edited.tec").c_str()));
  const int diffusion = edited.SearchLayer("diffusion");
  ASSERT_GE(diffusion, 0);
  EXPECT_EQ(edited.Layer(diffusion)->cif_name, "CM1X");
  const int n = edited.GetLayerCount();
  // Keeps n - 3 from going below 0 in the lookups that follow.
  ASSERT_GE(n, 3);
  const std::vector<std::string> last = {edited.Layer(n - 3)->name, edited.Layer(n - 2)->name, edited.Layer(n - 1)->name};
  // The order is part of the check: layer3 comes before layer2 at the end of the saved file.
  EXPECT_EQ(last, (std::vector<std::string>{"layer1", "layer3", "layer2"}));
  std::set<platform::Color> palette;
  for (int i = 0; i < 256; ++i) palette.insert(LayerPalette(i));
  // Each of the three last layers must have a fill colour found among the 256 palette entries.
  for (int i = n - 3; i < n; ++i) EXPECT_EQ(palette.count(edited.Layer(i)->style.fill_color), 1u) << edited.Layer(i)->name;
  // A second program reads the edited file and saves it again, which shows that the result is
  // usable outside the tool that wrote it.
  EXPECT_EQ(platform::RunProcess(bin + "marlox_batch", {out + "/edited.tec", "-save", TempPath("x.tec")}, options), 0);
  EXPECT_TRUE(platform::FileExists(TempPath("x.tec")));
}

}  // namespace
