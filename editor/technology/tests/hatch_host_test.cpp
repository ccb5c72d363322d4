/*
 * Checks the loading of hatch plug-ins from a folder, the binding of stipple list lines to them,
 * and the drawing, state and settings calls made through a binding. Most tests build a technology
 * over the plug-in folder, read a small stipple list into it and work on the binding of the
 * stipple in slot 2, the first after the two built-in slots. A binding leads either to a loaded
 * plug-in or to the keeper module, which holds hatch text that no plug-in matched. The answer to
 * the version box has to be queued before a technology is built, because the folder is loaded
 * during construction.
 */
#include <set>

#include "editor/technology/hatch_setup.h"
#include "editor/technology/tests/tech_test_fixture.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/recording_painter.h"

namespace {

// The test plug-ins: a_testhatch ("Testhatch"), b_testhatch_twin (the same identifier), c_oldhatch
// (interface 772), d_brokenhatch (one export missing).
const std::string kHatchDir = TECH_TEST_HATCH_DIR;

class HatchHost : public TechTest {
 protected:
  // A technology loading the test plug-ins; the old one's version box is answered.
  std::unique_ptr<CTechFile> TechWithPlugins() {
    // Each technology built here raises the box once and uses up one answer, so a test with two
    // technologies gets two answers.
    prompts_.AnswerMessageBox(platform::IDOK);
    return std::make_unique<CTechFile>(kHatchDir);
  }
  // Builds a line in the exact form the writer produces, with a tab after each of the sixteen row
  // words and CR LF at the end, so whole files can be compared byte for byte after a round trip.
  std::string ListLine(const std::string& name, const std::string& hatch) {
    std::string line = name + "\t";
    for (int i = 0; i < 16; ++i) line += "ffff0000\t";
    return line + hatch + "\r\n";
  }
};

// Keeps the pixels the drawing table plotted.
class PixelPainter : public platform::RecordingPainter {
 public:
  using RecordingPainter::RecordingPainter;
  // The base call comes first so its own handling stays in force. The set merges repeats: a pixel
  // plotted twice is held once.
  void PlotPixels(const std::vector<platform::PixPoint>& pts) override {
    RecordingPainter::PlotPixels(pts);
    for (const auto& p : pts) pixels.insert({p.x, p.y});
  }
  std::set<std::pair<int, int>> pixels;
};

TEST_F(HatchHost, LoadsGoodPluginsAndRefusesTheOthers) {
  auto tech = TechWithPlugins();
  const auto& plugins = tech->HatchManager().GetPlugins();
  ASSERT_EQ(plugins.size(), 1u);  // the twin, the old one and the broken one are not used
  EXPECT_EQ(platform::PathFileName(plugins[0].module->Path()), "a_testhatch.so");
  EXPECT_EQ(tech->HatchManager().FindByIdentifier("Testhatch"), 0);
  // Identifiers match by exact case, so the lower-case spelling finds nothing and gives -1, while
  // 0 is a valid index.
  EXPECT_EQ(tech->HatchManager().FindByIdentifier("testhatch"), -1);
  ASSERT_EQ(prompts_.Calls().size(), 1u);
  EXPECT_EQ(prompts_.Calls()[0].caption, "Hatch DLL Version Mismatch");
  EXPECT_EQ(prompts_.Calls()[0].icon, platform::MessageIcon::kStop);
  EXPECT_EQ(prompts_.Calls()[0].text,
            "A previous version of c_oldhatch.so is found.\n\nPlease remove this file and install V6.x hatch "
            "modules\n\nin the BIN\\HATCHES directory.");
  EXPECT_TRUE(log_.Contains(">  Loading hatch pattern DLL files at '" + kHatchDir + "'\r\n"));

  CHatchModule broken;
  EXPECT_EQ(broken.Load(kHatchDir + "/d_brokenhatch.so"), CHatchModule::kBadInterface);
  CHatchModule missing;
  EXPECT_EQ(missing.Load(kHatchDir + "/none.so"), CHatchModule::kNotLoadable);
  CHatchModule good;
  EXPECT_EQ(good.Load(kHatchDir + "/a_testhatch.so"), CHatchModule::kLoaded);
  // The object already holds its library from the line above, and a second load reports that
  // instead of a plain success.
  EXPECT_EQ(good.Load(kHatchDir + "/a_testhatch.so"), CHatchModule::kAlreadyLoaded);
}

TEST_F(HatchHost, NoHatchFolderKeepsTheBuiltInsOnly) {
  CTechFile tech;  // the install folder is the test's: it has no bin/hatches
  EXPECT_TRUE(tech.HatchManager().GetPlugins().empty());
  EXPECT_TRUE(log_.Contains(">  Fail to load hatch pattern DLL files in '" + TempDir() + "/bin/hatches'\r\n"));
  std::string path = WriteTempFile("s.lst", ListLine("p", "Testhatch [ Testhatch 3 1 ]"));
  ASSERT_EQ(tech.ReadPatternFile(path.c_str()), 1);
  // With no plug-in to match, the line goes to the keeper, which holds its hatch text. That is
  // what lets the write below give back the same bytes.
  EXPECT_EQ(tech.Stipple(2)->hatch->Module(), tech.HatchManager().KeeperModule());
  ASSERT_EQ(tech.WritePatternFile(TempPath("out.lst")), 1);
  EXPECT_EQ(ReadFileBytes(TempPath("out.lst")), ReadFileBytes(path));
}

TEST_F(HatchHost, ListLinesBindByExactIdentifier) {
  auto tech = TechWithPlugins();
  // The four lines take slots 2 to 5 in this order, and the checks below use those numbers.
  std::string text = ListLine("bound", "Testhatch [ Testhatch 3 1 ]") +
                     ListLine("lower", "testhatch [ Testhatch 5 2 ]") +  // no exact match: kept as text
                     ListLine("refused", "Testhatch [ Testhatch 0 ]") +  // Melt refuses: defaults stay
                     ListLine("plain", "Hollow");
  std::string path = WriteTempFile("s.lst", text);
  ASSERT_EQ(tech->ReadPatternFile(path.c_str()), 1);
  CHatchModule* plugin = tech->HatchManager().PluginModule(0);
  EXPECT_EQ(tech->Stipple(2)->hatch->Module(), plugin);
  EXPECT_EQ(tech->Stipple(3)->hatch->Module(), tech->HatchManager().KeeperModule());
  EXPECT_EQ(tech->Stipple(4)->hatch->Module(), plugin);
  EXPECT_EQ(tech->Stipple(2)->hatch->Freeze(), "[ Testhatch 3 1 ]");
  // The refused line is still bound to the plug-in, but with the default state, pitch 4 and offset
  // 0. The writer puts out this state, not the "0" that was read.
  EXPECT_EQ(tech->Stipple(4)->hatch->Freeze(), "[ Testhatch 4 0 ]");
  ASSERT_EQ(tech->WritePatternFile(TempPath("out.lst")), 1);
  EXPECT_EQ(ReadFileBytes(TempPath("out.lst")),
            ListLine("bound", "Testhatch [ Testhatch 3 1 ]") + ListLine("lower", "testhatch [ Testhatch 5 2 ]") +
                ListLine("refused", "Testhatch [ Testhatch 4 0 ]") + ListLine("plain", "Hollow"));

  // A copy of the technology rebinds to its own plug-in entry with the same parameters.
  auto copy = TechWithPlugins();
  // The copy has loaded the plug-ins for itself, so its binding must point at its own module
  // entry, not at the one owned by the source technology.
  copy->CopyFrom(*tech);
  EXPECT_EQ(copy->Stipple(2)->hatch->Module(), copy->HatchManager().PluginModule(0));
  EXPECT_EQ(copy->Stipple(2)->hatch->Freeze(), "[ Testhatch 3 1 ]");
  EXPECT_EQ(copy->Stipple(3)->hatch->Freeze(), "[ Testhatch 5 2 ]");
}

TEST_F(HatchHost, StatesOfTwoTechnologiesStaySeparate) {
  auto a = TechWithPlugins();
  auto b = TechWithPlugins();
  std::string path = WriteTempFile("s.lst", ListLine("p", "Testhatch [ Testhatch 3 1 ]"));
  ASSERT_EQ(a->ReadPatternFile(path.c_str()), 1);
  ASSERT_EQ(b->ReadPatternFile(path.c_str()), 1);
  CHatchBinding& ha = *a->Stipple(2)->hatch;
  CHatchBinding& hb = *b->Stipple(2)->hatch;
  // Setting a scale returns the one before it. The first technology goes from 10 to 80, so the
  // second must still answer 10, and only the reset of the first answers 80.
  EXPECT_EQ(ha.SetScale10(80), 10);
  EXPECT_EQ(hb.SetScale10(10), 10);  // b's own state still has the screen scale
  EXPECT_EQ(ha.SetScale10(10), 80);
  HatchOrigin first = ha.SetOrigin({5, 6});
  hb.SetOrigin({7, 8});  // overwrites the library-wide pair the plug-in returns
  EXPECT_EQ(first.x, 0);
  // Hands back the 0,0 saved earlier. The pair returned must be the 5,6 set through this binding,
  // not the 7,8 set through the other one in between.
  HatchOrigin back = ha.SetOrigin(first);
  EXPECT_EQ(back.x, 5);
  EXPECT_EQ(back.y, 6);
  b.reset();  // destroying one technology leaves the other's states working
  EXPECT_EQ(ha.Freeze(), "[ Testhatch 3 1 ]");
}

TEST_F(HatchHost, DrawsThroughTheTableInsideThePolygonAndTheClip) {
  auto tech = TechWithPlugins();
  std::string path = WriteTempFile("s.lst", ListLine("p", "Testhatch [ Testhatch 4 0 ]"));
  ASSERT_EQ(tech->ReadPatternFile(path.c_str()), 1);
  CHatchBinding& hatch = *tech->Stipple(2)->hatch;

  PixelPainter painter({0, 0, 100, 100});
  painter.ClipRect({0, 0, 20, 100}, platform::ClipMode::kReplace);
  // Drawing could disturb the pen position and the clip box, so both are checked after the
  // rectangle to be as they were set here.
  painter.MoveTo(50, 50);
  // Fixes the origin so the rows can be predicted: with pitch 4 and offset 0, ink may fall only
  // where y is a multiple of 4.
  HatchOrigin saved = hatch.SetOrigin({0, 0});
  hatch.Rectangle(painter, 10, 10, 30, 30);  // pixels 10..29; the painter's clip ends at x 19
  hatch.SetOrigin(saved);
  // Without this check the loop below would pass on a drawing that plotted nothing.
  ASSERT_FALSE(painter.pixels.empty());
  for (const auto& [x, y] : painter.pixels) {
    EXPECT_TRUE(x >= 10 && x < 20 && y >= 10 && y < 30) << x << "," << y;
    EXPECT_EQ(y % 4, 0) << y;
  }
  // Row 12 is the first multiple of 4 from 10 on, and column 10 is the left edge, which belongs to
  // the rectangle.
  EXPECT_TRUE(painter.pixels.count({10, 12}));
  EXPECT_EQ(painter.CurrentPosition(), (platform::PixPoint{50, 50}));
  EXPECT_EQ(painter.ClipBox(), (platform::PixRect{0, 0, 20, 100}));

  painter.pixels.clear();
  // A right triangle closed by repeating its first point. On the slanted side (x - 40) + (y - 40)
  // is 40, so the limit of 41 allows one pixel of rounding.
  HatchPoint tri[] = {{40, 40}, {80, 40}, {40, 80}, {40, 40}};
  painter.ResetClip();
  hatch.Polygon(painter, tri, 4);
  ASSERT_FALSE(painter.pixels.empty());
  for (const auto& [x, y] : painter.pixels) EXPECT_LE((x - 40) + (y - 40), 41) << x << "," << y;
  painter.pixels.clear();
  hatch.Polygon(painter, tri, 1);  // fewer than two points: nothing
  EXPECT_TRUE(painter.pixels.empty());
}

TEST_F(HatchHost, SetupShowsThePluginsSlidersThroughTheInstalledRunner) {
  auto tech = TechWithPlugins();
  std::string path = WriteTempFile("s.lst", ListLine("p", "Testhatch [ Testhatch 3 1 ]"));
  ASSERT_EQ(tech->ReadPatternFile(path.c_str()), 1);
  CHatchBinding& hatch = *tech->Stipple(2)->hatch;
  EXPECT_EQ(hatch.Setup(), HATCH_SETUP_UNAVAILABLE);  // no user interface: nothing shown
  EXPECT_EQ(tech->Stipple(0)->hatch->Setup(), HATCH_SETUP_CANCEL);  // built-ins have no settings

  // The cases build on each other: OK stores pitch 6, then the second round moves to 9, cancels,
  // and must end at the 6 left by the first.
  struct Case {
    int answer;
    int moved_pitch;
    const char* frozen_after;
  } cases[] = {{HATCH_SETUP_OK, 6, "[ Testhatch 6 1 ]"}, {HATCH_SETUP_CANCEL, 9, "[ Testhatch 6 1 ]"}};
  for (const Case& c : cases) {
    std::string caption;
    std::vector<std::string> labels;
    std::vector<int> shown;
    PixelPainter painter({0, 0, 40, 40});
    // Stands in for the dialog: records what it is shown, moves the first slider, draws the
    // preview and answers. It captures this round's locals by reference, so each round installs a
    // new one.
    SetHatchSliderRunner([&](const std::string& title, const std::vector<HatchSliderSpec>& sliders,
                             const std::function<void(platform::Painter&)>& preview) {
      caption = title;
      for (const HatchSliderSpec& s : sliders) {
        labels.push_back(s.label);
        shown.push_back(*s.value);
      }
      int before = *sliders[0].value;
      *sliders[0].value = c.moved_pitch;
      preview(painter);
      // The slider points at a live value, so a cancel puts the old one back before answering: 9
      // returns to 6.
      if (c.answer != HATCH_SETUP_OK) *sliders[0].value = before;
      return c.answer;
    });
    EXPECT_EQ(hatch.Setup(), c.answer);
    EXPECT_EQ(caption, "Hatch Setup - Testhatch");
    EXPECT_EQ(labels, (std::vector<std::string>{"Pitch:", "Offset:"}));
    // Only the offset is compared, since it is 1 in both rounds while the pitch starts at 3 and
    // then at 6.
    EXPECT_EQ(shown[1], 1);
    EXPECT_EQ(hatch.Freeze(), c.frozen_after) << c.answer;
    // The preview followed the moved slider, inside the middle of the area.
    ASSERT_FALSE(painter.pixels.empty());
    for (const auto& [x, y] : painter.pixels) {
      // The area is 40 by 40 and the preview keeps 5 pixels free on each side, which leaves 5 to
      // 34.
      EXPECT_TRUE(x >= 5 && x < 35 && y >= 5 && y < 35) << x << "," << y;
      // Offset 1 shifts the rows: pitch 6 allows y 7, 13, 19, 25 and 31, pitch 9 allows 10, 19 and
      // 28.
      EXPECT_EQ((y - 1) % c.moved_pitch, 0) << y;
    }
  }
  // Removes the last runner, whose captured locals ended with the loop. An empty runner also
  // leaves no setup host installed.
  SetHatchSliderRunner({});
  EXPECT_EQ(GetHatchSetupHost(), nullptr);
}

}  // namespace
