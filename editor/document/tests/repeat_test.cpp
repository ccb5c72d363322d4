// The array repeat: plain copies at a pitch with the sources kept, the grid turned with the separate
// flag, the whole array turned in place of the sources, groups per position, the memory question and
// its answers, and the layout-area refusal before anything changes. Each run is one undo step.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell_file.h"
#include "editor/database/group_table.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/undo_chain.h"
#include "editor/document/doc_set_repeat.h"
#include "editor/document/new_cell.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using platform::testing::LogCapture;

class Answer : public platform::PromptHandler {
 public:
  int answer = platform::IDNO;
  std::vector<int> queued;  // answered first, in order
  int asked = 0;
  int MessageBox(const std::string&, const std::string&, platform::MessageIcon, platform::MessageButtons) override {
    ++asked;
    if (!queued.empty()) {
      const int a = queued.front();
      queued.erase(queued.begin());
      return a;
    }
    return answer;
  }
  std::optional<std::string> ChooseFile(const platform::FileDialogRequest&, int*) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
  int AskSaveCell(const std::string&) override { return platform::kSaveCancel; }
  void SetWaitCursor(bool) override {}
};

class RepeatTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    previous_ = platform::SetPromptHandler(&answer_);
    View().grid = 0;
    project_->SetLayerNames(&names_);  // a cell the repeat makes is written
  }
  void TearDown() override {
    platform::SetPromptHandler(previous_);
    DocTest::TearDown();
  }
  CObj* Box(int32_t l, int32_t b, int32_t r, int32_t t, int32_t group = 0) {
    auto* o = new CBox(Rect{l, b, r, t});
    o->SetKind(kKindBox);
    o->SetLayer(1);
    o->SetSelected(1);
    o->SetGroup(group);
    EXPECT_EQ(top_->AddObject(o, 1), 1);
    if (group > 0) top_->GroupTable().AddToGroup(o->GetId(), group);
    return o;
  }
  // The boxes of the cell's objects, "l,b,r,t" in database units, sorted.
  std::multiset<std::string> Boxes() const {
    std::multiset<std::string> out;
    for (const CObj* o : top_->Objects())
      if (o) {
        const Rect& r = o->GetBox();
        out.insert(std::to_string(r.left) + "," + std::to_string(r.bottom) + "," + std::to_string(r.right) + "," +
                   std::to_string(r.top));
      }
    return out;
  }
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  Answer answer_;
  platform::PromptHandler* previous_ = nullptr;
  CLayerNameList names_{{"L0", "L1"}};
};

TEST_F(RepeatTest, PlainArrayKeepsTheSourcesAndIsOneStep) {
  Box(0, 0, 5000, 5000);
  const std::string before = State();
  // Two columns, three rows at a 5 um pitch: five copies beside the source, all selected.
  ASSERT_EQ(doc_->RepeatArray(3, 2, 5, 5, 0, 0), 1);
  EXPECT_EQ(Boxes(), (std::multiset<std::string>{"0,0,5000,5000", "5000,0,10000,5000", "0,5000,5000,10000",
                                                  "5000,5000,10000,10000", "0,10000,5000,15000",
                                                  "5000,10000,10000,15000"}));
  EXPECT_EQ(std::as_const(*top_).Selection().GetSize(), 6);
  EXPECT_EQ(doc_->latest_command, "Repeat");
  EXPECT_EQ(answer_.asked, 0);
  const std::string after = State();
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(State(), before);
  ASSERT_EQ(doc_->Redo(), 1);
  EXPECT_EQ(State(), after);
  // One by one, or no rows, makes nothing.
  EXPECT_EQ(doc_->RepeatArray(1, 1, 5, 5, 0, 0), 0);
  EXPECT_EQ(doc_->RepeatArray(0, 3, 5, 5, 0, 0), 0);
  EXPECT_EQ(State(), after);
}

TEST_F(RepeatTest, TurnedArrayReplacesTheSourcesAndSeparateTurnsOnlyTheGrid) {
  const int32_t source = Box(0, 0, 2000, 2000)->GetId();
  ASSERT_EQ(doc_->RepeatArray(1, 2, 10, 0, 90, 1), 1);
  // Separate: the source stays, the second column's offset (10 um, 0) turned by 90 degrees.
  EXPECT_NE(top_->GetObjectAt(source), nullptr);
  EXPECT_EQ(Boxes(), (std::multiset<std::string>{"0,0,2000,2000", "0,10000,2000,12000"}));
  ASSERT_EQ(doc_->Undo(), 1);
  const std::string before = State();
  // Turned as a whole about the selection's centre (1, 1 um): the source goes, two turned copies come.
  ASSERT_EQ(doc_->RepeatArray(1, 2, 10, 0, 90, 0), 1);
  EXPECT_EQ(top_->GetObjectAt(source), nullptr);
  EXPECT_EQ(Boxes(), (std::multiset<std::string>{"0,0,2000,2000", "0,10000,2000,12000"}));
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(State(), before);
  EXPECT_NE(top_->GetObjectAt(source), nullptr);
}

TEST_F(RepeatTest, EachPositionGivesASourceGroupAGroupOfItsOwn) {
  Box(0, 0, 1000, 1000, 5);
  Box(2000, 0, 3000, 1000, 5);
  ASSERT_EQ(doc_->RepeatArray(1, 3, 10, 0, 0, 0), 1);
  std::set<int32_t> groups;
  for (const CObj* o : top_->Objects())
    if (o) groups.insert(o->GetGroup());
  EXPECT_EQ(groups.size(), 3u);  // the source group and one for each of the two positions
  for (int32_t g : groups) {
    ASSERT_NE(top_->GroupTable().GetAt(g), nullptr) << g;
    EXPECT_EQ(top_->GroupTable().GetAt(g)->GetSize(), 2) << g;
  }
}

TEST_F(RepeatTest, TheMemoryQuestionAndItsAnswers) {
  Box(0, 0, 100, 100);
  // 100 x 100 copies of one object make 9,999 new ones: no question.
  ASSERT_EQ(doc_->RepeatArray(100, 100, 0.2, 0.2, 0, 0), 1);
  EXPECT_EQ(answer_.asked, 0);
  ASSERT_EQ(doc_->Undo(), 1);
  const std::string before = State();
  // 101 x 100: 10,099, asked. Cancel changes nothing.
  answer_.answer = platform::IDCANCEL;
  EXPECT_EQ(doc_->RepeatArray(101, 100, 0.2, 0.2, 0, 0), 0);
  EXPECT_EQ(answer_.asked, 1);
  EXPECT_EQ(State(), before);
  // Yes: made without recording; the earlier steps go with a warning, since they no longer fit.
  answer_.answer = platform::IDYES;
  LogCapture log;
  ASSERT_EQ(doc_->RepeatArray(101, 100, 0.2, 0.2, 0, 0), 1);
  EXPECT_EQ(top_->CountObjects(), 10100);
  EXPECT_TRUE(log.Contains("WARNING>  Undo information was not recorded: earlier steps cannot be undone."));
  EXPECT_TRUE(doc_->IsUndoEmpty());
  EXPECT_TRUE(doc_->IsRedoEmpty());
}

TEST_F(RepeatTest, BeyondTheLayoutAreaNothingChanges) {
  Box(999000000, 0, 999500000, 500000);
  const std::string before = State();
  LogCapture log;
  EXPECT_EQ(doc_->RepeatArray(1, 3, 1000, 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("ERROR>\tCell boundary limitation exceed detected."));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(answer_.asked, 0);
}

// Set Repeat in The Object: a grid whose every position lies outside the target (here a reference
// point far off) makes nothing, says so, and leaves cell, selection and undo chain as they were; the
// same grid from the sources' own corner fills the target.
TEST_F(RepeatTest, SetObjectRepeatThatFitsNothingSaysSoAndChangesNothing) {
  Box(5000, 5000, 6000, 6000);
  Box(0, 0, 20000, 20000);  // the target, selected last
  CObjArray selected;
  std::as_const(*top_).Selection().CopyTo(&selected);
  const std::vector<CObj*> selection(selected.begin(), selected.end());
  const int32_t far_off[2] = {500000, 500000};
  CSetRepeatSpec spec;
  ASSERT_TRUE(SetObjectRepeatGrid(selection, far_off, &spec));
  const std::string before = State();
  {
    LogCapture log;
    EXPECT_EQ(SetObjectRepeat(*doc_, spec), 0);
    EXPECT_TRUE(log.Contains("WARNING>  No copy of the sources fits inside the target object.\r\n"));
  }
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(doc_->IsUndoEmpty());
  ASSERT_TRUE(SetObjectRepeatGrid(selection, nullptr, &spec));
  EXPECT_EQ(SetObjectRepeat(*doc_, spec), 1);
  EXPECT_EQ(top_->CountObjects(), 2 + 20 * 20);
}

// More than 10,000 copies, repeated by array instance: the sources go into a new cell, centred on its
// origin, and arrays of it fill the target; each column of arrays is one instance, and together they
// hold as many elements as the flat repeat has copies, also where the unit count is not a multiple of
// the array size. One plain instance as the source is repeated itself, with no new cell.
TEST_F(RepeatTest, SetObjectRepeatByArrayInstanceFillsTheTargetWithArrays) {
  const struct {
    int32_t target_w, target_h;  // um, the source being 1 x 1 um at the target's corner
    double interval;             // um, both ways
    double density;              // percent
    size_t instances;
    int64_t elements;
  } rows[] = {
      {200, 200, 1, 100, 100, 100 * 100},  // 100 x 100 units: 100 columns of one 1 x 100 array
      {1000, 100, 0, 100, 100, 1000 * 100},
      {149, 120, 0, 100, 149, 149 * 120},  // 149 units: arrays of one column, all of them placed
      {340, 151, 0, 100, 114, 340 * 151},  // 3 columns an array, the last 1; rows 2 an array, the last 1
      {200, 200, 1, 50, 50, 50 * 100},     // half the density: every second column's array goes
  };
  int made = 0;  // each run makes a source cell of its own
  for (const auto& r : rows) {
    SCOPED_TRACE(r.target_w);
    const std::string source_name = "TOP_source_cell" + std::to_string(made++);
    for (CObj* o : std::vector<CObj*>(top_->Objects().begin(), top_->Objects().end()))
      if (o) delete top_->DetachObject(o->GetId());
    Box(0, 0, 1000, 1000);
    CObj* target = Box(0, 0, r.target_w * 1000, r.target_h * 1000);
    CObjArray selected;
    std::as_const(*top_).Selection().CopyTo(&selected);
    const std::vector<CObj*> selection(selected.begin(), selected.end());
    CSetRepeatSpec spec;
    ASSERT_TRUE(SetObjectRepeatGrid(selection, nullptr, &spec));
    spec.x_interval = spec.y_interval = r.interval;
    spec.density = r.density;
    answer_.answer = platform::IDYES;  // no undo recording, then by array instance
    ASSERT_EQ(SetObjectRepeat(*doc_, spec), 1);
    CCell* source = project_->FindCell(source_name, kFindAnyNoCase);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetBox(), (Rect{-500, -500, 500, 500}));
    size_t instances = 0;
    int64_t elements = 0;
    for (const CObj* o : top_->Objects()) {
      if (!o || o->GetKind() != kKindInstance) continue;
      const auto* inst = static_cast<const CInstance*>(o);
      ++instances;
      elements += int64_t(inst->GetColumns()) * inst->GetRows();
      EXPECT_EQ(inst->GetCellName(), source_name);
      EXPECT_TRUE(RectInsideRect(o->GetBox(), target->GetBox())) << o->GetBox().right;
    }
    EXPECT_EQ(instances, r.instances);
    EXPECT_EQ(elements, r.elements);
  }
  // One plain instance of another cell: arrays of that cell, and no new cell.
  for (CObj* o : std::vector<CObj*>(top_->Objects().begin(), top_->Objects().end()))
    if (o) delete top_->DetachObject(o->GetId());
  CCell* via = AddCell("via");
  auto* dot = new CBox(Rect{0, 0, 1000, 1000});
  dot->SetKind(kKindBox);
  dot->SetLayer(1);
  ASSERT_EQ(via->AddObject(dot, 1), 1);
  std::unique_ptr<CInstance> placed = UnitInstanceOf(via, Rect{0, 0, 1000, 1000});
  ASSERT_EQ(top_->AddObject(placed.release(), 1), 1);
  Box(0, 0, 200000, 200000);
  CObjArray selected;
  std::as_const(*top_).Selection().CopyTo(&selected);
  CSetRepeatSpec spec;
  ASSERT_TRUE(SetObjectRepeatGrid(std::vector<CObj*>(selected.begin(), selected.end()), nullptr, &spec));
  const int cells = project_->Cells().GetSize();
  ASSERT_EQ(SetObjectRepeat(*doc_, spec), 1);
  EXPECT_EQ(project_->Cells().GetSize(), cells);
  int64_t elements = 0;
  for (const CObj* o : top_->Objects())
    if (o && o->GetKind() == kKindInstance && static_cast<const CInstance*>(o)->GetCellName() == "via")
      elements += int64_t(static_cast<const CInstance*>(o)->GetColumns()) * static_cast<const CInstance*>(o)->GetRows();
  EXPECT_EQ(elements, 1 + 200 * 200);  // the source and its copies
}

// Refusals of the array-instance mode change nothing: No to its question, a read-only project.
TEST_F(RepeatTest, SetObjectRepeatByArrayInstanceRefusalsChangeNothing) {
  project_->SetLibraryNumber(0);
  ASSERT_TRUE(project_->SaveProjectFile());
  answer_.answer = platform::IDNO;  // the project's own questions: nothing saved first
  project_->SetReadOnly(1);
  ASSERT_TRUE(project_->IsReadOnly());
  Box(0, 0, 1000, 1000);
  Box(0, 0, 200000, 200000);
  CObjArray selected;
  std::as_const(*top_).Selection().CopyTo(&selected);
  CSetRepeatSpec spec;
  ASSERT_TRUE(SetObjectRepeatGrid(std::vector<CObj*>(selected.begin(), selected.end()), nullptr, &spec));
  const std::string before = State();
  const int cells = project_->Cells().GetSize();
  answer_.asked = 0;
  answer_.queued = {platform::IDNO, platform::IDNO};  // record undo; not by array instance
  EXPECT_EQ(SetObjectRepeat(*doc_, spec), 0);
  EXPECT_EQ(answer_.asked, 2);
  answer_.queued = {platform::IDNO, platform::IDYES};
  LogCapture log;
  EXPECT_EQ(SetObjectRepeat(*doc_, spec), 0);
  EXPECT_TRUE(log.Contains("ERROR>  Project has read-only attribute.\r\n"));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(project_->Cells().GetSize(), cells);
  EXPECT_TRUE(doc_->IsUndoEmpty());
  project_->SetReadOnly(0);
}

}  // namespace
