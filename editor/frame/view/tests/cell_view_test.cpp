#include <array>
#include <gtest/gtest.h>

#include "editor/database/box.h"
#include "editor/database/instance.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/recording_painter.h"
#include "platform/base/testing/test_fixture.h"

namespace {

class RecordingWindow : public CViewWindow {
 public:
  void Invalidate(const platform::PixRect* rect) override {
    if (rect)
      strips.push_back(*rect);
    else
      ++full;
  }
  void SetScrollBars(const ScrollBarState& s) override { bars = s; }
  void StartTimer(int id, int ms) override { timers.push_back(id * 1000 + ms); }
  std::unique_ptr<platform::Painter> NewBackBuffer(int32_t w, int32_t h) override {
    auto p = std::make_unique<platform::RecordingPainter>(platform::PixRect{0, 0, w, h});
    painter = p.get();
    return p;
  }
  void SetPaintMessage(const std::string& text) override { message = text; }
  std::string message;
  int full = 0;
  std::vector<platform::PixRect> strips;
  ScrollBarState bars;
  std::vector<int> timers;
  platform::RecordingPainter* painter = nullptr;
};

// One layer (index 0) drawn in a red outline, no fill.
class OneLayer : public CLayerServices {
 public:
  OneLayer() {
    record_.layer_index = 0;
    record_.line_pen = {platform::PenStyle::kSolid, 1, platform::Rgb(255, 0, 0), false};
    record_.filled = 0;
    table_.fill(-1);
    table_[0] = 0;
  }
  bool HasTechnology() const override { return true; }
  const LayDrawInfo* GetLayerDisplay(int index) const override { return index == 0 ? &record_ : nullptr; }
  const int* GetLayerPriorityTable() const override { return table_.data(); }
  platform::Color GetSystemColor(int) const override { return 0; }
  const platform::Pen* GetSystemPen(int) const override { return &pen_; }

 private:
  LayDrawInfo record_;
  std::array<int, 256> table_{};
  platform::Pen pen_;
};

class CellViewTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    project_.SetFilePath(TempPath("t.prj"));
    cell_ = new CCell();
    cell_->SetName("TOP");
    cell_->SetProject(&project_);
    cell_->SetFolder(cell_->MakeFolderName());
    platform::CreateFolders(cell_->GetFolderPath());
    cell_->SetFlags(kCellLoaded);
    project_.AddCell(cell_);
  }
  void TearDown() override {
    view_.reset();
    if (doc_) doc_->OnCloseDocument();
    doc_.reset();
    project_.FreeCells();
    TempDirTest::TearDown();
  }
  // A view of the cell in a client of w x h pixels, painted once.
  CCellView& Open(int32_t w = 1000, int32_t h = 1000) {
    doc_ = std::make_unique<CCellDoc>();
    EXPECT_TRUE(doc_->OpenCell(cell_));
    view_ = std::make_unique<CCellView>(doc_.get(), &settings_);
    view_->SetWindow(&window_);
    view_->SetLayerServices(&layers_);
    view_->OnSize(0, w, h);
    view_->Paint({0, 0, w, h});
    return *view_;
  }
  void AddBox(const Rect& r) { ASSERT_TRUE(cell_->AddObject(new CBox(r), 1)); }

  CProject project_;
  CCell* cell_ = nullptr;
  CEditorSettings settings_;
  OneLayer layers_;
  RecordingWindow window_;
  std::unique_ptr<CCellDoc> doc_;
  std::unique_ptr<CCellView> view_;
};

TEST_F(CellViewTest, TheFirstPaintFitsTheCellAndDrawsIt) {
  AddBox({0, 0, 10000, 5000});
  settings_.Level = 3;
  CCellView& v = Open(1000, 500);
  EXPECT_EQ(v.ViewArea(), (Rect{-500, -250, 10500, 5250}));
  EXPECT_DOUBLE_EQ(v.UnitsPerPixel(), 11);
  EXPECT_EQ(v.ViewLevel(), 3);
  EXPECT_EQ(window_.timers, std::vector<int>{2200});
  EXPECT_FALSE(v.IsFirstPaint());
  ASSERT_NE(window_.painter, nullptr);
  const std::string text = window_.painter->Text();
  EXPECT_NE(text.find("SetPen solid 1 0000ff"), std::string::npos) << text;
  EXPECT_NE(text.find("Rectangle"), std::string::npos) << text;
  EXPECT_FALSE(v.NeedsRebuild());
}

TEST_F(CellViewTest, AnEmptyCellOpensAtElevenThousand) {
  CCellView& v = Open(1000, 1000);
  EXPECT_EQ(v.ViewArea(), (Rect{-11000, -11000, 11000, 11000}));
  // A cell that never held an object: the scroll bars span (0, 0, 1000, 1000).
  EXPECT_EQ(window_.bars.h_page, kScrollRange);
}

TEST_F(CellViewTest, PansAndTheHistory) {
  AddBox({0, 0, 1000, 1000});
  CCellView& v = Open(1100, 1100);
  const Rect a = v.ViewArea();
  v.PanBy(100, 0);
  EXPECT_TRUE(v.PanPending());
  const Rect b = v.ViewArea();
  EXPECT_EQ(b.left, a.left - 100);
  EXPECT_EQ(window_.strips.back(), (platform::PixRect{-4, -4, 105, 1104}));
  // Before the strip is painted a pan only pushes the history.
  v.PanBy(100, 0);
  EXPECT_EQ(v.ViewArea(), b);
  v.Paint(window_.strips.back());
  v.PanBy(0, -50);
  const Rect c = v.ViewArea();
  EXPECT_EQ(c.bottom, b.bottom - 50);
  v.Paint({0, 0, 1100, 1100});
  v.ViewPrevious();
  EXPECT_EQ(v.ViewArea(), b);
  v.ViewPrevious();  // the ignored pan pushed B too
  v.ViewPrevious();
  EXPECT_EQ(v.ViewArea(), a);
  v.ViewNext();
  v.ViewNext();
  v.ViewNext();
  EXPECT_EQ(v.ViewArea(), c);
  v.ViewNext();
  EXPECT_EQ(v.ViewArea(), c);
  EXPECT_EQ(v.BrushOriginPhase().x, 100 % 16);
}

TEST_F(CellViewTest, ZoomAndFit) {
  AddBox({0, 0, 1000, 0 + 1000});
  CCellView& v = Open(1000, 1000);
  EXPECT_EQ(v.ViewArea(), (Rect{-50, -50, 1050, 1050}));
  v.ZoomByFactor(2);
  EXPECT_EQ(v.ViewArea(), (Rect{225, 225, 775, 775}));
  EXPECT_EQ(v.History().Count(), 1);
  v.ZoomToArea({-2'000'000'000, 0, 0, 100});
  EXPECT_GE(v.ViewArea().left, -1'000'000'000);
  v.ZoomFit();
  EXPECT_EQ(v.ViewArea(), (Rect{-50, -50, 1050, 1050}));
}

TEST_F(CellViewTest, ScrollLinesWheelAndSizes) {
  AddBox({0, 0, 1000, 1000});
  CCellView& v = Open(1000, 1000);
  const Rect a = v.ViewArea();
  v.OnScroll(true, kLineUp, 0);  // a tenth of the client width
  EXPECT_EQ(v.ViewArea().left, a.left - RoundToInt(100 * v.UnitsPerPixel()));
  v.Paint({0, 0, 1000, 1000});
  struct Wheel {
    int delta;
    bool moves;
  } wheels[] = {{-120, true}, {-480, true}, {0, false}, {60, false}, {60, true}};
  for (const Wheel& w : wheels) {
    const Rect before = v.ViewArea();
    v.OnMouseWheel(w.delta);
    v.Paint({0, 0, 1000, 1000});
    EXPECT_EQ(v.ViewArea() != before, w.moves) << w.delta;
  }
  // Maximise keeps the centre; a border drag the top-left corner.
  const Rect before = v.ViewArea();
  v.SetResizeMode(kResizeMaximised);
  v.OnSize(2, 2000, 1000);
  EXPECT_EQ((int64_t(v.ViewArea().left) + v.ViewArea().right) / 2, (int64_t(before.left) + before.right) / 2);
  v.SetResizeMode(kResizeNormal);
  const Rect wide = v.ViewArea();
  v.OnSize(0, 1000, 1000);
  EXPECT_EQ(v.ViewArea().left, wide.left);
  EXPECT_EQ(v.ViewArea().top, wide.top);
  v.SetScrollAllowed(false);
  v.OnScroll(false, kPageDown, 0);
  EXPECT_EQ(v.ViewArea().top, wide.top);
}

TEST_F(CellViewTest, ScopeMarkersStepWithoutMovingOnAtTheEnd) {
  CCellView& v = Open();
  v.SetScopeMarker();
  v.SetScopeMarker();
  EXPECT_EQ(v.ScopeMarkers().Count(), 1);
  const Rect first = v.ViewArea();
  v.ZoomByFactor(4);
  v.SetScopeMarker();
  v.ZoomByFactor(0.5);
  v.NextScopeMarker();  // not in the list: the first marker
  EXPECT_EQ(v.ViewArea(), first);
  v.NextScopeMarker();
  v.NextScopeMarker();  // stops at the last
  EXPECT_EQ(v.ScopeMarkers().After(v.ViewArea()), v.ViewArea());
}

class CountingTool : public CMouseTool {
 public:
  CountingTool(int mode, std::vector<std::string>* log) : mode_(mode), log_(log) {}
  int Mode() const override { return mode_; }
  bool IsTracking() const override { return true; }
  void OnMouseMove(int flags, int x, int y) override {
    log_->push_back("move " + std::to_string(flags) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void Release() override { log_->push_back("release " + std::to_string(mode_)); }

 private:
  int mode_;
  std::vector<std::string>* log_;
};

TEST_F(CellViewTest, ToolsAreReleasedFirstAndTimerTwoReplaysTheMouse) {
  std::vector<std::string> log;
  CCellView& v = Open();
  EXPECT_EQ(v.Tool()->Mode(), kToolModeSelect);
  v.SetMouseTool(std::make_unique<CountingTool>(3, &log));
  v.SuspendToolFor(std::make_unique<CountingTool>(kToolModeZoom, &log));
  EXPECT_TRUE(v.HasSuspendedTool());
  v.NoteMouse(kMouseLeft | kMouseShift, 7, 9);
  v.OnTimer(CCellView::kAutoPanTimer);
  EXPECT_EQ(log.back(), "move 5 7,9");
  EXPECT_TRUE(v.RestoreSuspendedTool());
  EXPECT_EQ(v.Tool()->Mode(), 3);
  log.clear();
  view_.reset();
  EXPECT_EQ(log, std::vector<std::string>{"release 3"});
}

}  // namespace

namespace {

TEST_F(CellViewTest, AWiderWindowKeepsThePictureAndDrawsOnlyTheNewStrip) {
  AddBox({0, 0, 1000, 1000});
  CCellView& v = Open(1000, 1000);
  v.OnSize(0, 1100, 1000);
  v.Paint({0, 0, 1100, 1000});
  const std::string text = window_.painter->Text();
  EXPECT_NE(text.find("DrawBitmap 0,0 1000x1000 copy"), std::string::npos) << text;
  EXPECT_NE(text.find("ClipRect 1000,0,1100,1000 replace"), std::string::npos) << text;
  EXPECT_EQ(text.find("ClipRect 0,0,1100,1000"), std::string::npos) << text;
  // A paint with nothing stale draws nothing again.
  window_.painter->Clear();
  v.Paint({0, 0, 1100, 1000});
  EXPECT_EQ(window_.painter->Text(), "");
}

// A watcher that stops every drawing as it starts, as an Esc held down would.
class StopAtOnce : public platform::CAbortWatcher {
 public:
  void Arm() override { platform::RequestAbort(); }
  void Disarm() override {}
  void Pump() override {}
};

TEST_F(CellViewTest, AStoppedPaintSaysItsPictureIsIncompleteUntilTheNextWholeOne) {
  AddBox({0, 0, 1000, 1000});
  StopAtOnce stop;
  platform::CAbortWatcher* before = platform::SetAbortWatcher(&stop);
  CCellView& v = Open(500, 500);
  platform::SetAbortWatcher(before);
  EXPECT_TRUE(v.LastPaintAborted());
  EXPECT_TRUE(platform::TakeLastPaintAborted());
  EXPECT_EQ(window_.message, "Drawing stopped: the picture is incomplete.");
  // An expose does not start the stopped picture again.
  EXPECT_FALSE(v.NeedsRebuild());
  v.Redraw(false);
  v.Paint({0, 0, 500, 500});
  EXPECT_FALSE(v.LastPaintAborted());
  EXPECT_EQ(window_.message, "");
}

}  // namespace

namespace {

TEST_F(CellViewTest, AnEditedCellsPicturesGoAndOthersStay) {
  auto child = std::make_unique<CCell>();
  child->SetName("child");
  child->SetProject(&project_);
  CCell* c = child.release();
  project_.AddCell(c);
  c->SetFlags(kCellLoaded);
  ASSERT_TRUE(c->AddObject(new CBox({0, 0, 100, 100}), 1));
  auto* inst = new CInstance();
  inst->SetKind(kKindInstance);
  inst->SetCellName("child");
  auto* t = new CTransform();
  t->Set(0, 1, 1, 0, 0);
  inst->SetTransform(t);
  SetCurrentProject(&project_);
  inst->RecalcBox();
  ASSERT_TRUE(cell_->AddObject(inst, 1));
  AddBox({0, 0, 1000, 1000});
  settings_.Level = 1;
  settings_.DetailInstance = 1;
  Open(500, 500);
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  view_->InvalidateInstanceImages(cell_);  // a cell the picture does not show
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  view_->InvalidateInstanceImages(c);
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 0u);
  // Entering the instance in place forgets the entered cell's picture by name.
  view_->Redraw(true);
  view_->Paint({0, 0, 500, 500});
  ASSERT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  view_->InvalidateCellPicture("other");
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  view_->InvalidateCellPicture("child");
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 0u);
  SetCurrentProject(nullptr);
}

}  // namespace
