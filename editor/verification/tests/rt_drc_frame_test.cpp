// The real-time check in the real main frame offscreen, on a copy of the demo project: edits queue
// jobs, the worker's results become the document's errors, and after every result those errors are the
// ones a check of the whole cell finds. Also the list's stepping, the dialog's tree and the warning.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAbstractButton>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_rt_errors.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/drawing/layout_painter.h"
#include "editor/frame/app/rt_drc_jobs.h"
#include "editor/frame/dialogs/rt_drc_dlg.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/tech_file.h"
#include "editor/tools/testing/tool_harness.h"
#include "editor/verification/rtdrc/rt_engine.h"
#include "editor/verification/rtdrc/rule_compiler.h"
#include "editor/verification/verification_marks.h"
#include "platform/base/recording_painter.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

const char kBenchRules[] =
    "*OPERATION\n"
    "WIDTH METAL1 LT 0.3 \"W1\"\n"
    "EXT METAL1 LT 0.3 \"S1\"\n"
    "EXT METAL1 METAL2 LT 0.2 \"S12\"\n"
    "ENC METAL2 METAL1 LT 0.1 \"E21\"\n";

// An error as a comparable text: its message and its segments, each written with its smaller end first,
// in sorted order.
std::string Key(const RtDrcError& e) {
  std::vector<std::string> segments;
  for (const RtDrcSegment& s : e.segments) {
    Point a = s.a, b = s.b;
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
    segments.push_back(std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," +
                       std::to_string(b.y));
  }
  std::sort(segments.begin(), segments.end());
  std::string key = e.has_message ? e.message.text : "";
  for (const std::string& s : segments) key += " " + s;
  return key;
}

std::vector<std::string> Keys(const RtDrcErrorList* list) {
  std::vector<std::string> keys;
  if (list)
    for (const RtDrcError& e : *list) keys.push_back(Key(e));
  std::sort(keys.begin(), keys.end());
  return keys;
}

class RtDrcFrame : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    h_ = std::make_unique<CToolHarness>(TempPath("demo/demo.prj"), "top", 800, 500);
    ASSERT_TRUE(h_->IsOpen());
  }
  void TearDown() override {
    h_.reset();
    TempDirTest::TearDown();
  }
  CCellDoc& Doc() const { return *h_->View().Document(); }
  std::vector<std::string> LayerNames() const {
    std::vector<std::string> names;
    if (const CTechFile* tech = h_->Frame().Tech())
      for (int i = 0; i < tech->GetLayerCount(); ++i)
        if (const LayerDef* l = tech->Layer(i)) names.push_back(l->name);
    return names;
  }
  int LayerIndex(const std::string& name) const {
    const std::vector<std::string> names = LayerNames();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return int(i);
    return -1;
  }
  // Rule File Load..., a compile of `rules`, then Run.
  CRtDrcRunner* Start(const std::string& rules) {
    rules_ = rules;
    h_->Frame().Commands().Execute(kCmdRuleFileLoad);
    CRtDrcRunner* runner = h_->Frame().RtDrcRunner();
    if (!runner || !runner->Compiler()) return nullptr;
    runner->Compiler()->ResetSymbols(LayerNames());
    runner->Compiler()->ResetLineNumber();
    if (!runner->Compiler()->Compile(WriteTempFile("rt.rul", rules), [](const std::string&) {})) return nullptr;
    runner->SetState(CRtDrcRunner::kRunning);
    return runner->Start() ? runner : nullptr;
  }
  // Runs the event loop until no change waits and no job is out.
  bool Settle() {
    CRtDrcRunner* runner = h_->Frame().RtDrcRunner();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents();
      if (!runner || (!runner->Busy() && runner->ViewsWithAreas().empty())) return true;
    }
    return false;
  }
  // The errors one job over the whole edit cell finds.
  std::vector<std::string> Whole() { return Whole(h_->View()); }
  std::vector<std::string> Whole(CCellView& view) {
    bool reads[256];
    std::fill(reads, reads + 256, true);
    std::vector<CRtDrcShape> shapes;
    size_t closure = 0;
    const Rect all{-1000000000, -1000000000, 1000000000, 1000000000};
    CRtDrcJobs::GatherShapes(view, {all}, reads, SIZE_MAX, &shapes, &closure);
    CRtDrcEngine engine;
    engine.ResetSymbols(LayerNames());
    CRtDrcRuleParser parser(engine, [](const std::string&) {});
    EXPECT_EQ(parser.ParseText(rules_), 1);
    engine.InstallProgram(parser.BuildProgram());
    std::vector<std::string> names;
    engine.BuildLayers(shapes, &names);
    engine.Run();
    const RtDrcErrorList errors = engine.TakeErrors();
    return Keys(&errors);
  }
  int LastId() const {
    CCell* cell = Doc().GetEditCell();
    return cell->GetObjectSlots() - 1;
  }
  // The markers the view's mark source draws over its whole area now: the lines drawn in the wide pen
  // (the tests' errors have one segment each).
  int DrawnMarkers() {
    h_->Paint();
    platform::RecordingPainter record({0, 0, 800, 500});
    CScreenPainter painter(&record, {0, 0, 800, 500}, &h_->Frame().LayerPane());
    CVerificationMarkSource source(&h_->View());
    source.DrawRealTimeDrcErrors(painter, h_->View().ViewArea());
    int n = 0;
    bool wide = false;
    for (const std::string& line : record.Lines()) {
      if (line.rfind("SetPen ", 0) == 0) wide = line.rfind("SetPen solid 3 ", 0) == 0;
      n += wide && line.rfind("LineTo ", 0) == 0;
    }
    return n;
  }
  int TreeErrorItems() const {
    QTreeWidget* tree = h_->Frame().RtDrcDialog()->Tree();
    int n = 0;
    for (int r = 0; r < tree->topLevelItemCount(); ++r) n += tree->topLevelItem(r)->childCount();
    return n;
  }

  std::unique_ptr<CToolHarness> h_;
  std::string rules_;
};

TEST_F(RtDrcFrame, IncrementalResultsEqualAWholeCellCheck) {
  const int m1 = LayerIndex("metal1"), m2 = LayerIndex("metal2");
  ASSERT_GE(m1, 0);
  ASSERT_GE(m2, 0);
  ASSERT_NE(Start(kBenchRules), nullptr);
  // One check of the whole cell first, as the demo driver does.
  Doc().QueueRtDrcArea(Doc().GetEditCell()->GetBox());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole());

  std::mt19937 rng(6200);
  std::uniform_int_distribution<int> pos(0, 12000), size(150, 2500), step(-800, 800), kind(0, 9);
  std::vector<int> mine;
  const Point base{-40000, -40000};
  for (int edit = 0; edit < 300; ++edit) {
    const int k = kind(rng);
    if (k < 6 || mine.empty()) {
      const Point a{base.x + pos(rng), base.y + pos(rng)};
      ASSERT_TRUE(Doc().Rectangle(k % 2 ? m2 : m1, a, {a.x + size(rng), a.y + size(rng)}));
      mine.push_back(LastId());
    } else {
      const size_t pick = size_t(rng() % mine.size());
      h_->DeselectAll();
      ASSERT_TRUE(h_->Select({mine[pick]}));
      if (k < 9) {
        ASSERT_EQ(Doc().Move(step(rng), step(rng), 1), 1);
      } else {
        ASSERT_EQ(Doc().Delete(), 1);
        mine.erase(mine.begin() + long(pick));
      }
    }
    ASSERT_TRUE(Settle()) << edit;
    ASSERT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole()) << "after edit " << edit;
  }
}

TEST_F(RtDrcFrame, StepsShowsAndFillsTheTree) {
  RtDrcErrorList list(3);
  for (int i = 0; i < 3; ++i) {
    RtDrcError& e = list[size_t(i)];
    e.segments = {{{i * 1000, 0}, {i * 1000 + 500, 0}}};
    e.box = {i * 1000, 0, i * 1000 + 500, 0};
    e.has_message = i > 0;
    e.message.x = i * 1000;
    e.message.text = i == 1 ? "" : "M";
  }
  SetRealTimeDrcErrors(&Doc(), std::make_unique<RtDrcErrorList>(list));
  std::vector<int> steps;
  for (int i = 0; i < 4; ++i) {
    NextRealTimeDrcError(&Doc());
    steps.push_back(GetCurrentRealTimeDrcError(&Doc()));
  }
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 0}));
  ShowAllRealTimeDrcErrors(&Doc());
  steps.clear();
  for (int i = 0; i < 4; ++i) {
    PreviousRealTimeDrcError(&Doc());
    steps.push_back(GetCurrentRealTimeDrcError(&Doc()));
  }
  EXPECT_EQ(steps, (std::vector<int>{2, 1, 0, 2}));
  const RtDrcErrorList* shown = GetRealTimeDrcErrors(&Doc());
  EXPECT_EQ((*shown)[2].shown, 1);
  EXPECT_EQ((*shown)[0].shown + (*shown)[1].shown, 0);

  // The tree: the error without a message is left out, the empty message goes at the top level.
  h_->Frame().Commands().Execute(kCmdRuleFileLoad);
  h_->Frame().ShowRtDrcDialog();
  CRtDrcDlg* dialog = h_->Frame().RtDrcDialog();
  ASSERT_NE(dialog, nullptr);
  FillErrorTree(&Doc(), GetRealTimeDrcErrors(&Doc()));
  QTreeWidget* tree = dialog->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "Error point(1000, 0)");
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "M");
  ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1);
  EXPECT_EQ(dialog->ErrorNumberOf(tree->topLevelItem(1)->child(0)), 2);
  EXPECT_EQ(dialog->ErrorNumberOf(tree->topLevelItem(0)), 1);
  // An edit-level change frees the list and empties the tree.
  h_->View().OnEditLevelChanged();
  EXPECT_EQ(GetRealTimeDrcErrors(&Doc()), nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(HideAllRealTimeDrcErrors(&Doc()), 0);
}

TEST_F(RtDrcFrame, MoveOriginMovesMarkersAndLabels) {
  ASSERT_NE(Start(kBenchRules), nullptr);
  RtDrcErrorList list(1);
  list[0].segments = {{{1000, 2000}, {3000, 2000}}};
  list[0].box = {1000, 2000, 3000, 2000};
  list[0].has_message = true;
  list[0].message.x = 1000;
  list[0].message.y = 2000;
  list[0].message.text = "S1";
  SetRealTimeDrcErrors(&Doc(), std::make_unique<RtDrcErrorList>(list));
  LayOutRealTimeDrcLabels(&Doc(), 0.5, 0.25);
  const Rect label = (*GetRealTimeDrcErrors(&Doc()))[0].message.box;
  ASSERT_EQ(Doc().MoveOrigin(500, -100, 0), 1);
  const RtDrcError& e = (*GetRealTimeDrcErrors(&Doc()))[0];
  EXPECT_EQ(e.segments[0].a, (Point{500, 2100}));
  EXPECT_EQ(e.box, (Rect{500, 2100, 2500, 2100}));
  EXPECT_EQ(e.message.x, 500);
  EXPECT_EQ(e.message.box.left, label.left - 500);
  EXPECT_DOUBLE_EQ(e.message.magnification, h_->Frame().RtDrcRunner()->LabelSize());
}

// More errors than the limit: one warning while the results stay over it, the count of all of them, and
// only the limit listed.
TEST_F(RtDrcFrame, OverTheLimitWarnsOnce) {
  const int m1 = LayerIndex("metal1");
  ASSERT_GE(m1, 0);
  for (int i = 0; i < 501; ++i)
    ASSERT_TRUE(Doc().Rectangle(m1, {-2000000 + i * 2000, -2000000}, {-2000000 + i * 2000 + 100, -1999000}));
  ASSERT_NE(Start("*OPERATION\nWIDTH METAL1 LT 0.3 \"W1\"\n"), nullptr);
  h_->Frame().ShowRtDrcDialog();
  CRtDrcDlg* dialog = h_->Frame().RtDrcDialog();
  ASSERT_NE(dialog, nullptr);
  h_->Prompts().AnswerMessageBox(1);
  Doc().QueueRtDrcArea({-2000001, -2000001, -900000, -1998000});
  ASSERT_TRUE(Settle());
  ASSERT_EQ(GetRealTimeDrcErrors(&Doc())->size(), 501u);
  size_t warnings = 0;
  for (const platform::PromptCall& c : h_->Prompts().Calls())
    if (c.kind == platform::PromptKind::kMessageBox && c.caption == "Real Time DRC infomation") {
      ++warnings;
      EXPECT_EQ(c.text, "Be cautions! Some of these errors could not be shown.\nMax errors : 500 ; Current errors : 501.");
    }
  EXPECT_EQ(warnings, 1u);
  int items = 0;
  for (int r = 0; r < dialog->Tree()->topLevelItemCount(); ++r) items += dialog->Tree()->topLevelItem(r)->childCount();
  EXPECT_EQ(items, 500);
  // Still over the limit: no second box.
  Doc().QueueRtDrcArea({-2000001, -2000001, -1990000, -1998000});
  ASSERT_TRUE(Settle());
  warnings = 0;
  for (const platform::PromptCall& c : h_->Prompts().Calls())
    if (c.caption == "Real Time DRC infomation") ++warnings;
  EXPECT_EQ(warnings, 1u);
}

// Edits in two windows in one burst, each window checked against its own cell; then a window closed
// while its job is out: the result finds no view, the runner goes idle and the other window goes on.
TEST_F(RtDrcFrame, BurstsInTwoWindowsAndAWindowClosedWithAResultOnItsWay) {
  const int m1 = LayerIndex("metal1"), m2 = LayerIndex("metal2");
  ASSERT_EQ(h_->Run("OpenCell", {"row"}), 1);
  CCellView* row = h_->Frame().ActiveCellView();
  ASSERT_NE(row, &h_->View());
  CRtDrcRunner* runner = Start(kBenchRules);
  ASSERT_NE(runner, nullptr);
  CCellView* views[2] = {&h_->View(), row};
  for (CCellView* v : views) v->Document()->QueueRtDrcArea(v->Document()->GetEditCell()->GetBox());
  std::mt19937 rng(62);
  std::uniform_int_distribution<int> pos(0, 6000), size(150, 1500);
  for (int i = 0; i < 60; ++i) {
    const Point a{pos(rng), pos(rng)};
    ASSERT_TRUE(views[i % 2]->Document()->Rectangle(i % 3 ? m1 : m2, a, {a.x + size(rng), a.y + size(rng)}));
  }
  ASSERT_TRUE(Settle());
  for (CCellView* v : views) EXPECT_EQ(Keys(GetRealTimeDrcErrors(v->Document())), Whole(*v));

  ASSERT_TRUE(row->Document()->Rectangle(m1, {100, 100}, {200, 2000}));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!runner->Busy() && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents();
  ASSERT_TRUE(runner->Busy());
  h_->Prompts().AnswerMessageBox(platform::IDNO);  // "Save Changes to Cell 'row'?"
  ASSERT_EQ(h_->Frame().ActiveCellView(), row);
  h_->Run("CloseCell");
  ASSERT_NE(h_->Frame().ActiveCellView(), row);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(runner->Busy());
  ASSERT_TRUE(Doc().Rectangle(m1, {100, 100}, {200, 2000}));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole());
}

// The display limit bounds what is drawn and listed, never what is counted; without the limit all are
// drawn and listed. Hidden errors draw nothing; a marker under a pixel is drawn once zoomed in.
TEST_F(RtDrcFrame, TheLimitHidingAndTinyMarkersInTheView) {
  ASSERT_NE(Start(kBenchRules), nullptr);
  h_->Frame().ShowRtDrcDialog();
  ASSERT_NE(h_->Frame().RtDrcDialog(), nullptr);
  h_->Paint();
  const Rect area = h_->View().ViewArea();
  const int32_t cx = int32_t((int64_t(area.left) + area.right) / 2), cy = int32_t((int64_t(area.bottom) + area.top) / 2);
  const int32_t len = int32_t((int64_t(area.right) - area.left) / 4);
  RtDrcErrorList list(600);
  for (size_t i = 0; i < list.size(); ++i) {
    RtDrcError& e = list[i];
    const int32_t y = cy + int32_t(i % 20) * 10;
    e.segments = {{{cx - len, y}, {cx + len, y}}};
    e.box = {cx - len, y, cx + len, y};
    e.has_message = true;
    e.message = {};
    e.message.x = cx - len;
    e.message.y = y;
    e.message.text = "S1";
  }
  SetRealTimeDrcErrors(&Doc(), std::make_unique<RtDrcErrorList>(list));
  FillErrorTree(&Doc(), GetRealTimeDrcErrors(&Doc()));
  EXPECT_EQ(DrawnMarkers(), 500);
  EXPECT_EQ(TreeErrorItems(), 500);
  EXPECT_EQ(h_->Frame().RtDrcDialog()->ItemText(CRtDrcDlg::kErrors), "600");
  // "CheckMaxErrors" off, as the option dialog would leave it.
  auto& options = const_cast<RtDrcOptions&>(h_->Frame().RtDrc());
  options.check_max_errors = 0;
  FillErrorTree(&Doc(), GetRealTimeDrcErrors(&Doc()));
  EXPECT_EQ(DrawnMarkers(), 600);
  EXPECT_EQ(TreeErrorItems(), 600);
  options.check_max_errors = 1;

  HideAllRealTimeDrcErrors(&Doc());
  EXPECT_EQ(DrawnMarkers(), 0);
  ShowAllRealTimeDrcErrors(&Doc());
  EXPECT_EQ(DrawnMarkers(), 500);

  // One error a few database units long: no marker at this zoom, a marker once zoomed in on it.
  RtDrcErrorList tiny(1);
  tiny[0].segments = {{{cx, cy}, {cx + 50, cy}}};
  tiny[0].box = {cx, cy, cx + 50, cy};
  SetRealTimeDrcErrors(&Doc(), std::make_unique<RtDrcErrorList>(tiny));
  EXPECT_EQ(DrawnMarkers(), 0);
  h_->View().ZoomToArea({cx - 500, cy - 500, cx + 500, cy + 500});
  EXPECT_EQ(DrawnMarkers(), 1);
}

// A click on an error item makes it the current error; with "Scroll to error" the view centres on it.
TEST_F(RtDrcFrame, TreeClicksSelectAndScroll) {
  ASSERT_NE(Start(kBenchRules), nullptr);
  h_->Frame().ShowRtDrcDialog();
  CRtDrcDlg* dialog = h_->Frame().RtDrcDialog();
  ASSERT_NE(dialog, nullptr);
  h_->Paint();
  RtDrcErrorList list(2);
  for (int i = 0; i < 2; ++i) {
    RtDrcError& e = list[size_t(i)];
    e.segments = {{{i * 50000, 0}, {i * 50000 + 1000, 0}}};
    e.box = {i * 50000, 0, i * 50000 + 1000, 0};
    e.has_message = true;
    e.message.x = i * 50000;
    e.message.text = "S1";
  }
  SetRealTimeDrcErrors(&Doc(), std::make_unique<RtDrcErrorList>(list));
  FillErrorTree(&Doc(), GetRealTimeDrcErrors(&Doc()));
  QTreeWidget* tree = dialog->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  auto* scroll = dialog->ItemAs<QAbstractButton>(CRtDrcDlg::kScrollToError);
  ASSERT_NE(scroll, nullptr);
  const struct {
    bool scroll;
    int item;
  } clicks[] = {{false, 1}, {true, 1}, {true, 0}};
  for (const auto& c : clicks) {
    scroll->setChecked(c.scroll);
    const Rect before = h_->View().ViewArea();
    dialog->OnTreeClick(tree->topLevelItem(0)->child(c.item));
    EXPECT_EQ(GetCurrentRealTimeDrcError(&Doc()), c.item) << c.scroll;
    const Rect after = h_->View().ViewArea();
    if (!c.scroll) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_LE(std::abs((int64_t(after.left) + after.right) / 2 - c.item * 50000), 1) << c.item;
      EXPECT_LE(std::abs((int64_t(after.bottom) + after.top) / 2), 1) << c.item;
    }
  }
  // A root item selects nothing.
  dialog->OnTreeClick(tree->topLevelItem(0));
  EXPECT_EQ(GetCurrentRealTimeDrcError(&Doc()), 0);

  // The label size's steps relabel the window's errors.
  CRtDrcRunner* runner = h_->Frame().RtDrcRunner();
  runner->SetLabelSize(0.5);
  for (const auto& [step, size] : {std::pair{-1, 1.0}, {1, 0.5}, {1, 0.25}}) {
    dialog->OnFontSizeStep(step);
    EXPECT_DOUBLE_EQ(runner->LabelSize(), size) << step;
    EXPECT_DOUBLE_EQ((*GetRealTimeDrcErrors(&Doc()))[1].message.magnification, size) << step;
  }
}

// A move of 10^4 selected boxes is one job, and the errors are those of the whole cell afterwards.
TEST_F(RtDrcFrame, AMoveOfTenThousandObjectsIsOneJob) {
  const int m1 = LayerIndex("metal1");
  CCell* cell = Doc().GetEditCell();
  std::vector<int> ids;
  for (int i = 0; i < 10000; ++i) {
    const int32_t x = -3000000 + (i % 100) * 1000, y = -3000000 + (i / 100) * 1000;
    ASSERT_TRUE(Doc().Rectangle(m1, {x, y}, {x + 800, y + 800}));  // 0.2 um gaps: spacing errors
    ids.push_back(LastId());
  }
  CRtDrcRunner* runner = Start(kBenchRules);
  ASSERT_NE(runner, nullptr);
  h_->Prompts().AnswerMessageBox(1);  // about 20,000 errors: the over-the-limit warning, once
  Doc().QueueRtDrcArea(cell->GetBox());
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole());
  h_->DeselectAll();
  ASSERT_TRUE(h_->Select(ids));
  runner->ResetStats();
  const auto t = std::chrono::steady_clock::now();
  ASSERT_EQ(Doc().Move(300, 0, 1), 1);
  ASSERT_TRUE(Settle());
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  std::printf("move of 10^4 objects: %.0f ms, %llu job(s), %llu shapes\n", ms,
              (unsigned long long)runner->Stats().jobs, (unsigned long long)runner->Stats().shapes);
  EXPECT_EQ(runner->Stats().jobs, 1u);
  EXPECT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole());
}

// Edits in a cell edited in place are checked in that cell; an instance array's elements are checked
// one by one, and a move or delete of the array takes the errors of every element along.
TEST_F(RtDrcFrame, EditsInPlaceAndAnInstanceArray) {
  const int m1 = LayerIndex("metal1");
  CCell* top = Doc().GetEditCell();
  int row_id = -1;
  for (CObj* o : top->Objects())
    if (o && o->GetKind() == kKindInstance && static_cast<CInstance*>(o)->GetCellName() == "row") row_id = o->GetId();
  ASSERT_GE(row_id, 0);
  ASSERT_TRUE(h_->Select({row_id}));
  ASSERT_EQ(h_->Run("EditPlaceDown"), 1);
  ASSERT_EQ(Doc().GetEditCell()->GetName(), "row");
  ASSERT_NE(Start(kBenchRules), nullptr);
  Doc().QueueRtDrcArea(Doc().GetEditCell()->GetBox());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole());
  const Rect box = Doc().GetEditCell()->GetBox();
  for (int i = 0; i < 6; ++i) {
    const Point a{box.left + i * 700, box.bottom - 1200};
    ASSERT_TRUE(Doc().Rectangle(m1, a, {a.x + (i % 2 ? 200 : 500), a.y + 1000}));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole()) << i;
  }
  EXPECT_FALSE(GetRealTimeDrcErrors(&Doc())->empty());
  h_->Prompts().AnswerMessageBox(platform::IDYES);  // "Save Changes to Cell 'row'?"
  ASSERT_EQ(h_->Run("EditPlaceTop"), 1);
  top = Doc().GetEditCell();
  ASSERT_EQ(top->GetName(), "top");
  EXPECT_EQ(GetRealTimeDrcErrors(&Doc()), nullptr);

  // A 3 x 3 array of "via" with 0.1 um between the elements' boxes.
  CInstance probe;
  probe.SetCellName("via");
  CCell* via = probe.FindPlacedCell();
  ASSERT_NE(via, nullptr);
  const Rect vb = via->GetBox();
  auto* array = new CInstance();
  array->SetKind(kKindInstance);
  array->SetId(-1);
  array->SetCellName("via");
  auto* t = new CTransform();
  t->Set(0, 1, 1, -600000, -600000);
  array->SetTransform(t);
  array->SetColumns(3);
  array->SetRows(3);
  array->SetColumnSpacing(vb.right - vb.left + 100);
  array->SetRowSpacing(vb.top - vb.bottom + 100);
  array->RecalcBox();
  ASSERT_TRUE(top->AddObject(array, 1));
  // Every level in the view: the elements' shapes (and the edited rows') are checked.
  h_->View().SetViewLevel(8);
  Doc().QueueRtDrcArea(top->GetBox());
  ASSERT_TRUE(Settle());
  const std::vector<std::string> placed = Keys(GetRealTimeDrcErrors(&Doc()));
  EXPECT_EQ(placed, Whole());
  EXPECT_FALSE(placed.empty());
  h_->DeselectAll();
  ASSERT_TRUE(h_->Select({array->GetId()}));
  ASSERT_EQ(Doc().Move(250, 0, 1), 1);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole());
  ASSERT_EQ(Doc().Delete(), 1);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Keys(GetRealTimeDrcErrors(&Doc())), Whole());
}

}  // namespace
