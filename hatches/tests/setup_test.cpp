// The setup dialog of each plug-in through the host's slider runner, scripted.
#include <string>
#include <vector>

#include "editor/technology/hatch_setup.h"
#include "hatches/common/hatch_state.h"
#include "hatches/tests/hatch_test_support.h"

namespace hatch_test {
namespace {

// One run of the dialog as the runner saw it. Entry i of `labels` and entry i of `ranges` describe
// the same slider.
struct Shown {
  std::string title;
  std::vector<std::string> labels;
  std::vector<std::vector<int>> ranges;  // min, max, tick, first value
};

class HatchSetup : public HatchPluginTest {
 protected:
  // The installed runner captures this fixture, so it is taken out before the rest is torn down; a
  // runner left behind would point at a destroyed object.
  void TearDown() override {
    SetHatchSliderRunner({});
    HatchPluginTest::TearDown();
  }
  // Installs a runner that records what it shows, runs `script` on the sliders and the preview, and
  // answers `answer`.
  void Script(int answer, std::function<void(const std::vector<HatchSliderSpec>&,
                                             const std::function<void(platform::Painter&)>&)> script = {}) {
    SetHatchSliderRunner([this, answer, script](const std::string& title, const std::vector<HatchSliderSpec>& sliders,
                                                const std::function<void(platform::Painter&)>& preview) {
      // Each run replaces the whole record, so a test that binds two patterns reads only the
      // latest dialog.
      shown_ = {title, {}, {}};
      for (const HatchSliderSpec& s : sliders) {
        shown_.labels.push_back(s.label);
        // The value is copied before the script runs, so the fourth number is what the dialog
        // opened with, even when the script moves the slider.
        shown_.ranges.push_back({s.min, s.max, s.tick_interval, *s.value});
      }
      if (script) script(sliders, preview);
      return answer;
    });
  }
  // Frozen text holds only the parameters; tests read the cosine and sine kept beside them from
  // the state itself.
  const hatch::HatchState& Current(const char* identifier) {
    return *static_cast<const hatch::HatchState*>(Module(identifier)->Table().get_state());
  }
  Shown shown_;
};

TEST_F(HatchSetup, EachPatternShowsItsSlidersAndTitle) {
  // Expected numbers are in slider units, not stored units: Zigzags keeps a rotation of 45 and a
  // pitch of 22, and with factors 15 and 2 these show as 3 and 11.
  struct Case {
    const char* identifier;
    std::vector<std::string> labels;
    std::vector<std::vector<int>> ranges;
  } cases[] = {
      {"Crosses",
       {"Scale factor:", "Rotation angle:", "Row distance:", "Column distance:", "Shear distance:", "Wing size:",
        "Shift distance:"},
       {{2, 18, 2, 10}, {-6, 6, 1, 0}, {1, 21, 2, 11}, {1, 21, 2, 11}, {-10, 10, 2, 0}, {0, 6, 1, 3}, {-15, 15, 3, 0}}},
      {"Vendrils",
       {"Scale factor:", "Rotation angle:", "Row distance:", "Column distance:", "Shear distance:", "Wing size:"},
       {{2, 18, 2, 10}, {-6, 6, 1, 0}, {1, 21, 2, 11}, {1, 21, 2, 11}, {-10, 10, 2, 0}, {0, 6, 1, 3}}},
      {"Zigzags",
       {"Rotation:", "Density:", "Pitch:", "Amplitude:"},
       {{-6, 6, 3, 3}, {1, 21, 2, 11}, {1, 21, 2, 11}, {1, 21, 2, 11}}},
      {"Stripes", {"Rotation:", "Density:"}, {{-6, 6, 1, 3}, {1, 21, 2, 5}}},
  };
  for (const Case& c : cases) {
    CHatchBinding& b = Bind(c.identifier);
    // A null host gives the plug-in nothing to show a dialog with; the call without an argument
    // below goes through the installed runner.
    EXPECT_EQ(b.Setup(nullptr), HATCH_SETUP_UNAVAILABLE) << c.identifier;
    const std::string before = b.Freeze();
    Script(HATCH_SETUP_OK);
    EXPECT_EQ(b.Setup(), HATCH_SETUP_OK) << c.identifier;
    EXPECT_EQ(shown_.title, std::string("Hatch Setup - ") + c.identifier);
    EXPECT_EQ(shown_.labels, c.labels);
    EXPECT_EQ(shown_.ranges, c.ranges) << c.identifier;
    EXPECT_EQ(b.Freeze(), before) << c.identifier;
  }
}

TEST_F(HatchSetup, ValuesTheSlidersCannotShowStayUntilMoved) {
  // A rotation of 20 shows at 1 (truncated), a row distance of 30 beyond the range: OK keeps both.
  CHatchBinding& b = Bind("Crosses", "[ Crosses 10 20 30 11 0 3 0 ]");
  Script(HATCH_SETUP_OK);
  EXPECT_EQ(b.Setup(), HATCH_SETUP_OK);
  // 20 / 15 leaves 1. Storing the shown value on OK would turn the 20 into 15, so an unmoved
  // slider must not write back.
  EXPECT_EQ(shown_.ranges[1][3], 1);
  // The slider is handed 30 although its maximum is 21: the value is not clamped on the way in.
  EXPECT_EQ(shown_.ranges[2][3], 30);
  EXPECT_EQ(b.Freeze(), "[ Crosses 10 20 30 11 0 3 0 ]");
  CHatchBinding& z = Bind("Zigzags", "[ Zigzags -50 11 9 11 ]");
  Script(HATCH_SETUP_OK);
  EXPECT_EQ(z.Setup(), HATCH_SETUP_OK);
  // -50 / 15 is -3.33; rounding down would show -4.
  EXPECT_EQ(shown_.ranges[0][3], -3);  // toward zero
  // The pitch factor is 2, so 9 shows as 4, and writing that back would lose the odd unit and
  // store 8.
  EXPECT_EQ(shown_.ranges[2][3], 4);
  EXPECT_EQ(z.Freeze(), "[ Zigzags -50 11 9 11 ]");
}

TEST_F(HatchSetup, MovedSlidersStoreTheirValuesWithTheFactors) {
  CHatchBinding& crosses = Bind("Crosses", "[ Crosses 10 20 11 11 0 3 0 ]");
  // Slider -6 times 15 degrees stores -90.
  Script(HATCH_SETUP_OK, [](const std::vector<HatchSliderSpec>& s, const auto&) { *s[1].value = -6; });
  EXPECT_EQ(crosses.Setup(), HATCH_SETUP_OK);
  EXPECT_EQ(crosses.Freeze(), "[ Crosses 10 -90 11 11 0 3 0 ]");
  // Compared exactly on purpose: a plain cosine of a rounded quarter turn gives a tiny nonzero
  // number, so right angles have to come out as exact factors.
  EXPECT_EQ(Current("Crosses").cos_rotation, 0.0);
  EXPECT_EQ(Current("Crosses").sin_rotation, -1.0);

  CHatchBinding& zigzags = Bind("Zigzags", "[ Zigzags 45 11 8 11 ]");
  // Only the pitch moves, and 11 times its factor 2 stores 22; the other three keep their values.
  Script(HATCH_SETUP_OK, [](const std::vector<HatchSliderSpec>& s, const auto&) { *s[2].value = 11; });
  EXPECT_EQ(zigzags.Setup(), HATCH_SETUP_OK);
  EXPECT_EQ(zigzags.Freeze(), "[ Zigzags 45 11 22 11 ]");
}

TEST_F(HatchSetup, AnythingButOkPutsEveryFieldBack) {
  // A host whose dialog fails after a move: the plug-in puts the state back and passes the failure on.
  CHatchBinding& failed = Bind("Zigzags", "[ Zigzags 30 7 8 9 ]");
  // This host bypasses the runner and reports moves by slider index: rotation to -6, then density
  // to 21, before it fails.
  const HatchSetupHost broken = {nullptr, [](void*, const char*, HatchSlider*, int32_t, void* context,
                                             HatchSliderChanged changed, HatchPreviewDraw) -> int32_t {
                                   changed(context, 0, -6);
                                   changed(context, 1, 21);
                                   return HATCH_SETUP_UNAVAILABLE;
                                 }};
  EXPECT_EQ(failed.Setup(&broken), HATCH_SETUP_UNAVAILABLE);
  EXPECT_EQ(failed.Freeze(), "[ Zigzags 30 7 8 9 ]");
  // The cosine of 30 degrees must return with the parameter; restoring only the number would leave
  // the factor of the moved angle, -90.
  EXPECT_DOUBLE_EQ(Current("Zigzags").cos_rotation, 0.8660254037844387);

  // The host's runner: Cancel and a runner that gives up both come back as a cancel.
  for (int answer : {HATCH_SETUP_CANCEL, HATCH_SETUP_UNAVAILABLE}) {
    CHatchBinding& b = Bind("Crosses", "[ Crosses 12 30 9 8 1 2 -3 ]");
    // Scale and origin are set to unusual values before the dialog, so that the checks at the end
    // can tell whether drawing the preview left them changed.
    b.SetScale10(20);
    b.SetOrigin({5, 6});
    std::string during;
    CHatchModule* module = Module("Crosses");
    Script(answer, [&](const std::vector<HatchSliderSpec>& s, const std::function<void(platform::Painter&)>& preview) {
      *s[0].value = 4;
      *s[1].value = 6;
      *s[5].value = 0;
      PixelPainter painter({0, 0, 40, 40});
      preview(painter);  // the moves reach the state before the preview is drawn
      char text[HATCH_FREEZE_BUFFER];
      // Frozen while the dialog is still open, to catch the moved values before the cancel undoes
      // them.
      module->Table().freeze(text, sizeof text);
      during = text;
    });
    EXPECT_EQ(b.Setup(), HATCH_SETUP_CANCEL);
    // Scale factor 4 and wing size 0 are stored as they are, rotation 6 as 90.
    EXPECT_EQ(during, "[ Crosses 4 90 9 8 1 0 -3 ]");
    EXPECT_EQ(b.Freeze(), "[ Crosses 12 30 9 8 1 2 -3 ]") << answer;
    EXPECT_DOUBLE_EQ(Current("Crosses").cos_rotation, 0.8660254037844387);
    EXPECT_DOUBLE_EQ(Current("Crosses").sin_rotation, 0.5);
    // The setters return the previous value, which is how the test reads scale and origin back.
    EXPECT_EQ(b.SetScale10(10), 20);
    const HatchOrigin origin = b.SetOrigin({0, 0});
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, 6);
  }
}

TEST_F(HatchSetup, ThePreviewFollowsTheMovedSlider) {
  CHatchBinding& stripes = Bind("Stripes", "[ Stripes 0 5 ]");
  std::vector<Pixels> previews;
  Script(HATCH_SETUP_OK, [&](const std::vector<HatchSliderSpec>& s, const std::function<void(platform::Painter&)>& preview) {
    // 5 is the density already bound, 3 is a real move; one dialog draws both.
    for (int density : {5, 3}) {
      *s[1].value = density;
      PixelPainter painter({0, 0, 40, 40});
      preview(painter);
      previews.push_back(painter.pixels);
    }
  });
  EXPECT_EQ(stripes.Setup(), HATCH_SETUP_OK);
  // Fatal on mismatch, because the loop below indexes both entries.
  ASSERT_EQ(previews.size(), 2u);
  const int spacing[2] = {5, 3};
  for (int i = 0; i < 2; ++i) {
    // 40 x 40 leaves 38 x 38 inside the frame: the triangles cover 4..33 in both directions.
    std::set<int> rows;
    for (const auto& [x, y] : previews[i]) {
      EXPECT_TRUE(x >= 4 && x <= 33 && y >= 4 && y <= 33) << x << "," << y;
      // At rotation 0 the stripes are horizontal, on multiples of the density.
      EXPECT_EQ(y % spacing[i], 0) << y;
      rows.insert(y);
    }
    // The loop above rejects stray pixels; this one demands the rows: 10 to 30 in fives, then 6 to
    // 30 in threes. Rows nearer the tips, such as 5 or 33, may appear but are not required.
    for (int y = 6; y <= 30; ++y)
      if (y % spacing[i] == 0) {
        EXPECT_TRUE(rows.count(y)) << "row " << y << " of spacing " << spacing[i];
      }
  }
  EXPECT_EQ(stripes.Freeze(), "[ Stripes 0 3 ]");
}

}  // namespace
}  // namespace hatch_test
