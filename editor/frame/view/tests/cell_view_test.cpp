/*
 * Drives a real CCellView over a small project in a temporary folder, with a recording window and
 * a single fake layer in place of the editor's frame. Each test puts objects and settings in
 * place, calls Open for the first paint, then sends view events and checks the view area, the
 * painter's text, the window's records or a tool log. Painting between steps matters, because a
 * pan waiting for its paint blocks the next one.
 */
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

// Stands in for the window and keeps what the view asks of it. An invalidation without a rectangle
// means the whole window and is only counted; the others are kept in order in strips.
class RecordingWindow : public CViewWindow {
 public:
  void Invalidate(const platform::PixRect* rect) override {
    if (rect)
      strips.push_back(*rect);
    else
      ++full;
  }
  void SetScrollBars(const ScrollBarState& s) override { bars = s; }
  // Packs both values into one number: timer 2 at 200 ms is recorded as 2200.
  void StartTimer(int id, int ms) override { timers.push_back(id * 1000 + ms); }
  std::unique_ptr<platform::Painter> NewBackBuffer(int32_t w, int32_t h) override {
    auto p = std::make_unique<platform::RecordingPainter>(platform::PixRect{0, 0, w, h});
    // The buffer belongs to the caller; this plain pointer follows the newest one and is valid
    // only as long as the view keeps it.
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
    // Only entry 0 names a layer, matching GetLayerDisplay, which knows index 0 alone.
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

// Members are shared by all tests but built anew for each, as the test framework makes a fresh
// fixture per test.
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
    // The view points at the document and the document at the cell, so they are taken down in that
    // order before the project frees its cells.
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
    // Window and layer services are attached before the size and the paint, which need them.
    view_->SetWindow(&window_);
    view_->SetLayerServices(&layers_);
    view_->OnSize(0, w, h);
    // This first paint also fits the view to the cell, so boxes and settings that should affect it
    // must be in place before Open is called.
    view_->Paint({0, 0, w, h});
    return *view_;
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on.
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
  // The fit adds a twentieth of the box on each side: 500 of 10000 across and 250 of 5000 up. The
  // width of 11000 over 1000 pixels gives the 11 units per pixel below.
  EXPECT_EQ(v.ViewArea(), (Rect{-500, -250, 10500, 5250}));
  EXPECT_DOUBLE_EQ(v.UnitsPerPixel(), 11);
  EXPECT_EQ(v.ViewLevel(), 3);
  EXPECT_EQ(window_.timers, std::vector<int>{2200});
  EXPECT_FALSE(v.IsFirstPaint());
  ASSERT_NE(window_.painter, nullptr);
  const std::string text = window_.painter->Text();
  // The layer's red, Rgb(255, 0, 0), is printed with the red byte last, hence 0000ff.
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
  // A fitted box of 1000 is 1100 wide with its margins, so 1100 pixels make one unit per pixel and
  // pan distances read the same in both.
  CCellView& v = Open(1100, 1100);
  const Rect a = v.ViewArea();
  v.PanBy(100, 0);
  EXPECT_TRUE(v.PanPending());
  const Rect b = v.ViewArea();
  EXPECT_EQ(b.left, a.left - 100);
  // Panning by 100 uncovers 100 pixels at the left; the strip asked for reaches a few pixels past
  // them on every side.
  EXPECT_EQ(window_.strips.back(), (platform::PixRect{-4, -4, 105, 1104}));
  // Before the strip is painted a pan only pushes the history.
  v.PanBy(100, 0);
  EXPECT_EQ(v.ViewArea(), b);
  v.Paint(window_.strips.back());
  v.PanBy(0, -50);
  const Rect c = v.ViewArea();
  EXPECT_EQ(c.bottom, b.bottom - 50);
  v.Paint({0, 0, 1100, 1100});
  // The history now holds A, B and B again, from the first pan, the ignored one and the third.
  // Going back therefore shows B, B, A, and going forward B, B, C.
  v.ViewPrevious();
  EXPECT_EQ(v.ViewArea(), b);
  v.ViewPrevious();  // the ignored pan pushed B too
  v.ViewPrevious();
  EXPECT_EQ(v.ViewArea(), a);
  v.ViewNext();
  v.ViewNext();
  v.ViewNext();
  EXPECT_EQ(v.ViewArea(), c);
  // At the newest entry a further step forward stays put.
  v.ViewNext();
  EXPECT_EQ(v.ViewArea(), c);
  // Only the first pan moved the picture sideways, so the phase is 100 % 16 = 4; the ignored pan
  // must not count.
  EXPECT_EQ(v.BrushOriginPhase().x, 100 % 16);
}

TEST_F(CellViewTest, ZoomAndFit) {
  AddBox({0, 0, 1000, 0 + 1000});
  CCellView& v = Open(1000, 1000);
  EXPECT_EQ(v.ViewArea(), (Rect{-50, -50, 1050, 1050}));
  v.ZoomByFactor(2);
  // Half of 1100 is 550, centred on 500: 225 to 775.
  EXPECT_EQ(v.ViewArea(), (Rect{225, 225, 775, 775}));
  EXPECT_EQ(v.History().Count(), 1);
  // An area reaching far past the coordinate range: the view must not follow it beyond
  // -1,000,000,000.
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
  // At 1.1 units per pixel, 100 pixels make 110 units.
  EXPECT_EQ(v.ViewArea().left, a.left - RoundToInt(100 * v.UnitsPerPixel()));
  v.Paint({0, 0, 1000, 1000});
  // Deltas add up until they reach a notch of 120: the first 60 does nothing and the second
  // completes the notch. The paint after each step clears the pending pan, which would otherwise
  // hold back the next.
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
  // The sums are made in 64 bits so that adding two edges cannot overflow.
  EXPECT_EQ((int64_t(v.ViewArea().left) + v.ViewArea().right) / 2, (int64_t(before.left) + before.right) / 2);
  v.SetResizeMode(kResizeNormal);
  const Rect wide = v.ViewArea();
  v.OnSize(0, 1000, 1000);
  EXPECT_EQ(v.ViewArea().left, wide.left);
  EXPECT_EQ(v.ViewArea().top, wide.top);
  // With scrolling disallowed a page down must leave the view where it is.
  v.SetScrollAllowed(false);
  v.OnScroll(false, kPageDown, 0);
  EXPECT_EQ(v.ViewArea().top, wide.top);
}

TEST_F(CellViewTest, ScopeMarkersStepWithoutMovingOnAtTheEnd) {
  CCellView& v = Open();
  v.SetScopeMarker();
  // Marking the same area twice keeps one marker.
  v.SetScopeMarker();
  EXPECT_EQ(v.ScopeMarkers().Count(), 1);
  const Rect first = v.ViewArea();
  v.ZoomByFactor(4);
  v.SetScopeMarker();
  // Zooming out again gives an area that matches no marker, which sets up the case below.
  v.ZoomByFactor(0.5);
  v.NextScopeMarker();  // not in the list: the first marker
  EXPECT_EQ(v.ViewArea(), first);
  v.NextScopeMarker();
  v.NextScopeMarker();  // stops at the last
  // Asked for the marker after the last one, the list gives the last one back.
  EXPECT_EQ(v.ScopeMarkers().After(v.ViewArea()), v.ViewArea());
}

// Logs the calls a tool receives, with its mode as a tag, so that tests can check the order of
// retiring and deleting. The log must outlive the tool, since the destructor writes to it too.
class CountingTool : public CViewTool {
 public:
  CountingTool(int mode, std::vector<std::string>* log, bool dragging = false)
      : mode_(mode), dragging_(dragging), log_(log) {}
  int Mode() const override { return mode_; }
  bool IsDragging() const override { return dragging_; }
  // A fixed position 3 pixels inside the left edge, halfway down a window of 1000, for the
  // auto-pan test.
  void LastMousePosition(int* x, int* y) const override {
    *x = 3;
    *y = 500;
  }
  void OnMouseMove(int flags, int x, int y) override {
    log_->push_back("move " + std::to_string(flags) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void Retire() override { log_->push_back("retire " + std::to_string(mode_)); }
  ~CountingTool() override { log_->push_back("delete " + std::to_string(mode_)); }

 protected:
  int mode_;
  bool dragging_;
  std::vector<std::string>* log_;
};

// Replaces itself with the tool of the next mode on a press, then writes to its own members: the view
// must keep it alive until the press returns.
class SelfReplacingTool : public CountingTool {
 public:
  SelfReplacingTool(CCellView* view, std::vector<std::string>* log) : CountingTool(5, log), view_(view) {}
  void OnLButtonDown(int, int, int) override {
    view_->SetMouseTool(std::make_unique<CountingTool>(6, log_));
    // Were the tool already deleted, this would write to freed memory. The new value also marks
    // the destructor's entry, which then reads 7 instead of 5.
    mode_ = 7;  // still ours to write
    log_->push_back("retired " + std::to_string(view_->RetiredToolCount()));
  }

 private:
  CCellView* view_;
};

TEST_F(CellViewTest, ReplacedToolsRetireAtOnceAndAreDeletedWhenTheEventReturns) {
  std::vector<std::string> log;
  CCellView& v = Open();
  EXPECT_EQ(v.Tool()->Mode(), kToolModeSelect);
  v.SetMouseTool(std::make_unique<CountingTool>(3, &log));
  log.clear();
  ASSERT_TRUE(v.SuspendToolFor(std::make_unique<CountingTool>(kToolModeZoom, &log), true));
  // A second one-shot tool is refused while one is active, and the refused tool is destroyed at
  // once.
  EXPECT_FALSE(v.SuspendToolFor(std::make_unique<CountingTool>(kToolModeZoom, &log), true));
  EXPECT_TRUE(v.HasSuspendedTool());
  // The one-shot tool takes the right release as a left one, then the tool set aside returns.
  v.OnRButtonUp(0, 10, 10);
  EXPECT_EQ(v.Tool()->Mode(), 3);
  EXPECT_FALSE(v.HasSuspendedTool());
  // The zoom mode logs as 0. The first delete is the refused tool; the retire and delete after it
  // are the one-shot tool ending. Tool 3 does not appear, since being set aside does not retire
  // it.
  EXPECT_EQ(log, (std::vector<std::string>{"delete 0", "retire 0", "delete 0"}));
  log.clear();
  view_.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"retire 3", "delete 3"}));
}

TEST_F(CellViewTest, AToolReplacedInsideItsOwnEventLivesUntilTheEventReturns) {
  std::vector<std::string> log;
  CCellView& v = Open();
  v.SetMouseTool(std::make_unique<SelfReplacingTool>(&v, &log));
  log.clear();
  v.OnLButtonDown(kMouseLeft, 1, 1);
  EXPECT_EQ(v.Tool()->Mode(), 6);
  EXPECT_EQ(v.RetiredToolCount(), 0);
  // During the press the old tool is retired but still held, so the count is 1; its deletion comes
  // after the press, carrying the mode written last.
  EXPECT_EQ(log, (std::vector<std::string>{"retire 5", "retired 1", "delete 7"}));
  // The tools write to the local log when they die, so the view must go before the log does.
  view_.reset();
}

// Draws its feedback into the log.
class FeedbackTool : public CountingTool {
 public:
  using CountingTool::CountingTool;
  void DrawFeedback() override { log_->push_back("feedback"); }
};

// A window with an image the tools draw on.
class ImageWindow : public RecordingWindow {
 public:
  std::unique_ptr<platform::Painter> NewWindowImage(int32_t w, int32_t h) override {
    return std::make_unique<platform::RecordingPainter>(platform::PixRect{0, 0, w, h});
  }
};

TEST_F(CellViewTest, ARepaintReachingPastTheWindowsEdgeIsDoneOnce) {
  std::vector<std::string> log;
  CCellView& v = Open();
  ImageWindow window;
  v.SetWindow(&window);
  v.Paint({0, 0, 1000, 1000});
  v.SetMouseTool(std::make_unique<FeedbackTool>(3, &log));
  log.clear();
  // The rectangle sticks out of the 1000 x 1000 client on every side, while the paint that follows
  // covers just the client. That paint must settle the whole request; a remainder outside the edge
  // would make the next paint draw the feedback again.
  v.InvalidatePixels(-3, -5, 1006, 1003);
  v.Paint({0, 0, 1000, 1000});
  EXPECT_EQ(log, std::vector<std::string>{"feedback"});
  // Nothing waits any more: a later paint shows no part anew and leaves the tool's feedback alone.
  v.Paint({0, 0, 1000, 1000});
  EXPECT_EQ(log, std::vector<std::string>{"feedback"});
  // The view also points at the local window, so it is destroyed before both window and log leave
  // scope.
  view_.reset();
}

TEST_F(CellViewTest, AutoPanStepsNearTheBorderWhileTheToolDrags) {
  std::vector<std::string> log;
  settings_.AutoPanStep = 30;
  CCellView& v = Open(1000, 1000);
  // The last argument makes the tool report a drag in progress, the condition this test's panning
  // runs under.
  v.SetMouseTool(std::make_unique<CountingTool>(2, &log, true));
  const Rect before = v.ViewArea();
  const int depth = v.History().Count();
  v.OnTimer(CCellView::kAutoPanTimer);  // 3 pixels inside the left edge
  // The paint settles the first step, so the second tick can pan again.
  v.Paint({0, 0, 1000, 1000});
  v.OnTimer(CCellView::kAutoPanTimer);
  EXPECT_LT(v.ViewArea().left, before.left);
  EXPECT_EQ(v.History().Count(), depth + 1);  // one entry for the run
  EXPECT_EQ(v.AutoPanStep(10, 500), 0);       // 10 pixels inside: nothing
  // With auto-pan switched off the same position near the edge gives no step.
  settings_.AutoPan = 0;
  EXPECT_EQ(v.AutoPanStep(3, 500), 0);
  view_.reset();
}

}  // namespace

namespace {

TEST_F(CellViewTest, AWiderWindowKeepsThePictureAndDrawsOnlyTheNewStrip) {
  AddBox({0, 0, 1000, 1000});
  CCellView& v = Open(1000, 1000);
  v.OnSize(0, 1100, 1000);
  v.Paint({0, 0, 1100, 1000});
  const std::string text = window_.painter->Text();
  // The old picture is copied to the new buffer, then drawing is clipped to x 1000..1100, the part
  // the wider window adds. The last check rules out a redraw of the whole client.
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
  // The abort is requested as soon as a drawing arms its watcher, so the stop does not depend on
  // timing.
  void Arm() override { platform::RequestAbort(); }
  void Disarm() override {}
  void Pump() override {}
};

TEST_F(CellViewTest, AStoppedPaintSaysItsPictureIsIncompleteUntilTheNextWholeOne) {
  AddBox({0, 0, 1000, 1000});
  StopAtOnce stop;
  platform::CAbortWatcher* before = platform::SetAbortWatcher(&stop);
  CCellView& v = Open(500, 500);
  // The watcher is set for the whole process and lives on this test's stack, so the earlier one is
  // put back straight after the stopped paint. The later paint can then finish.
  platform::SetAbortWatcher(before);
  EXPECT_TRUE(v.LastPaintAborted());
  EXPECT_TRUE(platform::TakeLastPaintAborted());
  EXPECT_EQ(window_.message, "Drawing stopped: the picture is incomplete.");
  // An expose does not start the stopped picture again.
  EXPECT_FALSE(v.NeedsRebuild());
  // An explicit redraw, unlike an expose, starts the picture anew; finishing it clears both the
  // flag and the message.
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
  // The project takes the raw pointer, and c stays usable below to name the cell whose pictures
  // should go.
  project_.AddCell(c);
  c->SetFlags(kCellLoaded);
  ASSERT_TRUE(c->AddObject(new CBox({0, 0, 100, 100}), 1));
  auto* inst = new CInstance();
  inst->SetKind(kKindInstance);
  inst->SetCellName("child");
  auto* t = new CTransform();
  t->Set(0, 1, 1, 0, 0);
  inst->SetTransform(t);
  // The current project is global state, so the test sets it back to null at its end.
  SetCurrentProject(&project_);
  inst->RecalcBox();
  ASSERT_TRUE(cell_->AddObject(inst, 1));
  AddBox({0, 0, 1000, 1000});
  settings_.Level = 1;
  settings_.DetailInstance = 1;
  Open(500, 500);
  // The paint left one cached picture, for the child instance; the box drawn directly in TOP adds
  // none.
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  view_->InvalidateInstanceImages(cell_);  // a cell the picture does not show
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  view_->InvalidateInstanceImages(c);
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 0u);
  // Entering the instance in place forgets the entered cell's picture by name.
  view_->Redraw(true);
  // The redraw fills the emptied cache again, so the lookup by name below starts from one picture.
  view_->Paint({0, 0, 500, 500});
  ASSERT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  // A name that matches no cached cell must leave the cache alone.
  view_->InvalidateCellPicture("other");
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 1u);
  view_->InvalidateCellPicture("child");
  EXPECT_EQ(view_->Drawer().ImageCache().Count(), 0u);
  SetCurrentProject(nullptr);
}

}  // namespace
