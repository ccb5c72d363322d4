// The repeat builders (polar and along the guide) as the Repeat dialog's preview uses them, and the
// dialog's pages, checks and the line its values complete.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/database/box.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/dialogs/parameter/repeat_dlg.h"
#include "editor/dialogs/preview/repeat_preview_tool.h"
#include "editor/document/repeat_build.h"
#include "editor/frame/view/cell_view.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;

// The result is a heap object owned by the caller through the unique_ptr. Tests hand the builders
// only raw pointers from get(), so the unique_ptr has to outlive the build call.
std::unique_ptr<CObj> Box(int32_t l, int32_t b, int32_t r, int32_t t) {
  auto box = std::make_unique<CBox>(Rect{l, b, r, t});
  box->SetKind(kKindBox);
  return box;
}

// The centre line and width are set before Rebuild, and RecalcBox comes last, so the object is
// complete before a builder reads it as a guide.
std::unique_ptr<CObj> Path(std::vector<Point> centre) {
  auto p = std::make_unique<CPath>();
  p->SetKind(kKindPath);
  p->SetCentre(std::move(centre));
  p->SetWidth(100);
  p->Rebuild();
  p->RecalcBox();
  return p;
}

// The lower left corners of the copies.
std::vector<Point> Corners(std::vector<CObj*>& made) {
  // Takes over the objects in made: each corner is read before its object is deleted, and the list
  // is then emptied so no dangling pointers stay behind. The order of the copies is kept, so the
  // tests check sequence as well as position.
  std::vector<Point> at;
  for (CObj* o : made) {
    at.push_back({o->GetBox().left, o->GetBox().bottom});
    delete o;
  }
  made.clear();
  return at;
}

// Mode 0 spreads total copies over the range, mode 1 steps by between. A full circle divides by
// the total, 360 / 4 = 90 degrees, so the last copy does not land on the first. A partial range
// includes both ends, 90 / (4 - 1) = 30 degrees: the second copy is centred at (866, 500), corner
// (816, 450). From 350 to 10 the range runs through 0, giving 350, 355, 0, 5 and 10.
TEST(RepeatBuild, PolarSpreadsOrStepsOverTheRange) {
  auto box = Box(-50, -50, 50, 50);  // centred on the origin: its centre lands on each circle point
  std::vector<CObj*> objects{box.get()};
  const struct {
    double start, end;
    int mode, total;
    double between;
    std::vector<Point> corners;
  } cases[] = {
      {0, 360, 0, 4, 0, {{950, -50}, {-50, 950}, {-1050, -50}, {-50, -1050}}},
      {0, 90, 0, 4, 0, {{950, -50}, {816, 450}, {450, 816}, {-50, 950}}},
      {90, 0, 0, 4, 0, {}},
      {0, 90, 0, 1, 0, {}},  // one copy on a partial range has no step
      {350, 10, 1, 0, 5, {{935, -224}, {946, -137}, {950, -50}, {946, 37}, {935, 124}}},
  };
  for (const auto& c : cases) {
    CRepeatPolarSpec spec;
    spec.radius = 1000;
    spec.start = c.start, spec.end = c.end, spec.mode = c.mode, spec.total = c.total, spec.angle_between = c.between;
    std::vector<CObj*> made;
    // The cap of 1000000 is far above what these cases make, so an empty result comes from the
    // angles or the total, not from the cap.
    BuildRepeatPolar(objects, spec, {}, 1000000, &made);
    EXPECT_EQ(Corners(made), c.corners) << c.start << ".." << c.end;
  }
}

// An open guide gets copies on both ends: 3 over 1000 units are 500 apart. By distance, 300 gives
// 0, 300, 600 and 900, and the last 100 units stay empty. A closed guide divides its whole length
// by the total, 4000 / 4 = 1000, so the square gets one copy per corner and none doubled at the
// start.
TEST(RepeatBuild, AlongTheGuideByTotalOrDistance) {
  auto box = Box(-50, -50, 50, 50);
  const struct {
    std::vector<Point> guide;
    bool square;
    int mode, total;
    int32_t distance;
    std::vector<Point> corners;
  } cases[] = {
      {{{0, 0}, {1000, 0}}, false, 0, 3, 0, {{-50, -50}, {450, -50}, {950, -50}}},
      {{{0, 0}, {1000, 0}}, false, 1, 0, 300, {{-50, -50}, {250, -50}, {550, -50}, {850, -50}}},
      {{}, true, 0, 4, 0, {{-50, -50}, {950, -50}, {950, 950}, {-50, 950}}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CObj> guide = c.square ? Box(0, 0, 1000, 1000) : Path(c.guide);
    // The guide goes last in the list and is not copied itself: three copies give three corners,
    // all from the small box.
    std::vector<CObj*> objects{box.get(), guide.get()};
    CRepeatAlongSpec spec;
    spec.mode = c.mode, spec.total = c.total, spec.distance = c.distance;
    std::vector<CObj*> made;
    BuildRepeatAlong(objects, spec, {}, 1000000, &made);
    EXPECT_EQ(Corners(made), c.corners);
  }
}

// 100 copies against a cap of 10 make nothing at all; the result is not cut down to the first 10.
TEST(RepeatBuild, MoreThanTheCapIsRefused) {
  auto box = Box(0, 0, 10, 10);
  std::vector<CObj*> objects{box.get()};
  CRepeatPolarSpec spec;
  spec.radius = 1000, spec.end = 360, spec.total = 100;
  std::vector<CObj*> made;
  EXPECT_EQ(BuildRepeatPolar(objects, spec, {}, 10, &made), 0);
  EXPECT_TRUE(made.empty());
}

class RepeatDialog : public DialogFixture {
 protected:
  // The fixture works on a copy of SUITE_BUILD_DIR's demo project.
  template <class F>
  DialogAnswer Open(RepeatDialogValues* v, F user) {
    // The cast is unchecked, so the opener must be the Repeat command, whose dialog is a
    // CRepeatDlg. The values in v are filled through the pointer and must outlive the call.
    return DialogFixture::Open([v](CCommandDialogs& c) { return c.Repeat(v); },
                               [&](CDialog& d) { user(static_cast<CRepeatDlg&>(d)); });
  }
};

TEST_F(RepeatDialog, ArrayPreviewThenOkGivesTheTypedLine) {
  ASSERT_TRUE(H().Select({2}));
  // Compared after OK to prove that neither the preview nor closing the dialog changes the
  // document; the dialog only hands back values.
  const std::string before = H().Dump();
  size_t previews = 0;
  RepeatDialogValues v;
  const DialogAnswer a = Open(&v, [&](CRepeatDlg& d) {
    EXPECT_EQ(d.TabCount(), 2);  // one object: no Object tab
    Type(*d.Page(0), CRepeatDlg::kColumns, "3");
    Type(*d.Page(0), CRepeatDlg::kRows, "2");
    d.Preview();
    // Counted while the dialog is still open, before OK is pressed. If the view's tool is not the
    // preview tool, previews stays 0 and the check below fails.
    if (auto* t = dynamic_cast<CRepeatPreviewTool*>(H().View().Tool())) previews = t->PreviewObjects().size();
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(a, kDialogOk);
  // 3 columns by 2 rows of one object; the array position of the original counts as one of the
  // six.
  EXPECT_EQ(previews, 6u);
  EXPECT_EQ(H().Dump(), before);
  EXPECT_EQ(DialogArgs(v), (std::vector<std::string>{"3", "2", "spacing", "24", "0.6", "0", "0"}));
  // Earlier records are dropped so that the last command seen below comes from this run, which
  // must record the same arguments the dialog gave.
  H().ClearRecords();
  EXPECT_EQ(H().Run("Repeat", DialogArgs(v)), 1);
  EXPECT_EQ(H().Commands().back(), "Repeat 3 2 spacing 24 0.6 0 0");
}

// Each distance type keeps its own Dx and Dy ("interval" starts at 0 and 0); 100 ms after opening the
// focus is on the Columns box with its text selected.
TEST_F(RepeatDialog, DistanceTypesKeepTheirOwnPitchesAndTheFocusStartsOnColumns) {
  ASSERT_TRUE(H().Select({2}));
  RepeatDialogValues v;
  std::vector<std::string> shown;
  bool focused = false, selected = false;
  const DialogAnswer a = Open(&v, [&](CRepeatDlg& d) {
    CDialog& p = *d.Page(0);
    // Events are pumped for 300 ms, well past the 100 ms delay, so the timer that moves the focus
    // has fired before the checks.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
    auto* columns = p.ItemAs<QLineEdit>(CRepeatDlg::kColumns);
    focused = d.focusWidget() == columns;
    selected = columns->selectedText() == columns->text();
    auto* type = p.ItemAs<QComboBox>(CRepeatDlg::kDistType);
    const auto look = [&] { shown.push_back(p.ItemText(CRepeatDlg::kDx) + " " + p.ItemText(CRepeatDlg::kDy)); };
    look();
    // Index 1 is "interval" and index 0 "spacing". Typing 3 and 4 under interval, then switching
    // away and back, shows that spacing still has 24 and 0.6 and that interval has kept the typed
    // pair.
    type->setCurrentIndex(1);
    look();
    Type(p, CRepeatDlg::kDx, "3");
    Type(p, CRepeatDlg::kDy, "4");
    type->setCurrentIndex(0);
    look();
    type->setCurrentIndex(1);
    look();
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(a, kDialogOk);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(selected);
  EXPECT_EQ(shown, (std::vector<std::string>{"24 0.6", "0 0", "24 0.6", "3 4"}));
  EXPECT_EQ(DialogArgs(v), (std::vector<std::string>{"2", "2", "interval", "3", "4", "0", "0"}));
}

// After the first Preview every field of every page re-runs it: the circular page's total and the
// object page's total (edits made without a spin row of their own), its mode radio.
TEST_F(RepeatDialog, EveryPageFollowsItsFieldsLive) {
  ASSERT_TRUE(H().Select({7, 4}));  // the ellipse along the path
  const struct {
    int tab;
    const char* total;
    size_t copies;  // after the change
  } cases[] = {{1, "5", 10}, {2, "4", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    RepeatDialogValues v;
    size_t first = 0, after = 0;
    Open(&v, [&](CRepeatDlg& d) {
      d.ShowTab(c.tab);
      CDialog& p = *d.Page(c.tab);
      if (c.tab == 1) {
        Type(p, CRepeatDlg::kRadius, "8");
        Type(p, CRepeatDlg::kStart, "0");
        Type(p, CRepeatDlg::kEnd, "360");
      }
      // Both pages answer to the same ids for the total mode and the total box, so one sequence
      // serves the two cases; only the circular page needs a radius and angles first.
      p.PressButton(CRepeatDlg::kCircularTotalMode);
      Type(p, CRepeatDlg::kTotal, "3");
      d.Preview();
      const auto count = [&] {
        auto* t = dynamic_cast<CRepeatPreviewTool*>(H().View().Tool());
        return t ? t->PreviewObjects().size() : 0;
      };
      first = count();
      // Preview is not pressed again, so a changed count can come only from the edit itself.
      Type(p, CRepeatDlg::kTotal, c.total);
      H().Paint();
      after = count();
      d.PressButton(platform::IDCANCEL);
    });
    // On the object page one of the two selected objects is the guide, so 3 gives 3 copies; on the
    // circle 3 gives 3 x 2 = 6, and 5 gives 10.
    EXPECT_EQ(first, c.tab == 1 ? 6u : 3u);  // the circle copies both selected objects
    EXPECT_EQ(after, c.copies);
  }
}

TEST_F(RepeatDialog, CircularChecksReportAtLevelTwo) {
  ASSERT_TRUE(H().Select({2}));
  // An empty message marks input that must be accepted. From 350 to 10 is a range of 20 degrees
  // through 0, so a step of 30 is refused and 15 passes.
  const struct {
    const char* start;
    const char* end;
    int mode;
    const char* between;
    const char* message;
  } cases[] = {
      {"400", "10", 0, "0", "ERROR>  The starting angle must be a value between 0 and 360.\r\n"},
      {"350", "10", 1, "30", "ERROR>  The angle between objects must be smaller than the difference between starting and ending angle.\r\n"},
      {"350", "10", 1, "15", ""},
  };
  for (const auto& c : cases) {
    H().ClearRecords();
    RepeatDialogValues v;
    const DialogAnswer a = Open(&v, [&](CRepeatDlg& d) {
      d.ShowTab(1);
      CDialog& p = *d.Page(1);
      Type(p, CRepeatDlg::kStart, c.start);
      Type(p, CRepeatDlg::kEnd, c.end);
      p.PressButton(c.mode ? CRepeatDlg::kBetweenMode : CRepeatDlg::kCircularTotalMode);
      Type(p, CRepeatDlg::kBetween, c.between);
      d.PressButton(platform::IDOK);
      // A refused OK leaves the dialog open, so it is cancelled here to end the session; that is
      // why the error cases expect kDialogCancel.
      if (d.Result() != platform::IDOK) d.PressButton(platform::IDCANCEL);
    });
    const auto echoes = H().Echoes();
    if (*c.message) {
      EXPECT_EQ(a, kDialogCancel);
      ASSERT_FALSE(echoes.empty());
      // The echo is recorded without its line end, which is added back to match the full message
      // text.
      EXPECT_EQ(echoes.back() + "\r\n", c.message);
    } else {
      EXPECT_EQ(a, kDialogOk);
      EXPECT_EQ(DialogArgs(v)[0], "POLAR");
    }
  }
}

TEST_F(RepeatDialog, LayoutIsSound) {
  CRepeatDlg dialog;
  platform::ui::testing::ExpectSoundModalLayouts({&dialog});
}

}  // namespace
