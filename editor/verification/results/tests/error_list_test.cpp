// The document's error list: stepping with disabled errors, wrapping, nothing enabled, showing all,
// centring without zooming, and the box index the drawing queries.

#include "editor/document/verification_errors.h"

#include <gtest/gtest.h>

#include <utility>

#include "editor/document/tests/doc_fixture.h"

namespace {

// Builds n errors spaced 1000 units apart, each with a two-point shape spanning 100 units. A given
// `enabled` string needs at least n characters, '1' meaning enabled; without it the flags stay as
// Append set them.
std::unique_ptr<CErrorList> Errors(int n, const char* enabled = nullptr) {
  auto list = std::make_unique<CErrorList>();
  for (int i = 0; i < n; ++i) {
    const int32_t xy[4] = {i * 1000, 0, i * 1000 + 100, 100};
    list->Append(i);
    list->AddShape(xy, 2, false);
    list->SetMessage(i * 1000, 50, "E", 0.5);
    if (enabled) (*list)[size_t(i)].enabled = enabled[i] == '1';
  }
  return list;
}

// One digit per record in list order, so the visibility of a whole list compares as one string.
// The document must have a list.
std::string Shown(const CCellDoc& doc) {
  std::string s;
  for (const ErrorRecord& r : doc.GetErrorList()->Records()) s += r.shown ? '1' : '0';
  return s;
}

class ErrorSteps : public DocTest {};

TEST_F(ErrorSteps, StepsSkipDisabledErrorsAndWrap) {
  // `from` is the current error before the step, -1 for none. From 3 in "01110" a forward step
  // passes the disabled 4 and 0 and lands on 1. From 2 in "00100" it goes all the way round and
  // lands on 2 again.
  struct Case {
    const char* enabled;
    int from;
    int direction;
    int lands;
  } cases[] = {
      {"00100", -1, 1, 2}, {"00100", 4, 1, 2}, {"00100", 2, 1, 2}, {"00100", -1, -1, 2}, {"00100", 0, -1, 2},
      {"11111", 4, 1, 0},  {"11111", 0, -1, 4}, {"01110", 3, 1, 1},  {"01110", 1, -1, 3},  {"10001", 0, 1, 4},
  };
  for (const Case& c : cases) {
    doc_->SetErrorList(Errors(5, c.enabled));
    doc_->SetCurrentError(c.from);
    EXPECT_EQ(c.direction > 0 ? doc_->NextError() : doc_->PreviousError(), 1);
    EXPECT_EQ(doc_->GetCurrentError(), c.lands) << c.enabled << " from " << c.from;
    // Landing on an error leaves it alone shown; the other enabled ones are hidden as well.
    std::string only(5, '0');
    only[size_t(c.lands)] = '1';
    EXPECT_EQ(Shown(*doc_), only);
  }
}

TEST_F(ErrorSteps, NothingEnabledStopsAfterOnePass) {
  doc_->SetErrorList(Errors(5, "00000"));
  // Cleared so that the check below sees only what the step itself asked of the view.
  View().areas.clear();
  EXPECT_EQ(doc_->NextError(), 1);
  EXPECT_EQ(doc_->GetCurrentError(), -1);
  EXPECT_EQ(Shown(*doc_), "00000");
  EXPECT_TRUE(View().areas.empty());  // nothing centred
  EXPECT_EQ(doc_->PreviousError(), 1);
  EXPECT_EQ(doc_->GetCurrentError(), -1);
}

TEST_F(ErrorSteps, ShowAllThenStepAndTheEmptyList) {
  doc_->SetErrorList(Errors(5, "01110"));
  doc_->SetCurrentError(3);
  // Showing all includes the disabled errors and drops the current one, so the next step starts
  // again from an end of the list.
  EXPECT_EQ(doc_->ShowAllErrors(), 1);
  EXPECT_EQ(Shown(*doc_), "11111");
  EXPECT_EQ(doc_->GetCurrentError(), -1);
  EXPECT_EQ(doc_->NextError(), 1);
  EXPECT_EQ(doc_->GetCurrentError(), 1);  // the first enabled
  doc_->ShowAllErrors();
  EXPECT_EQ(doc_->PreviousError(), 1);
  EXPECT_EQ(doc_->GetCurrentError(), 3);  // the last enabled
  EXPECT_EQ(doc_->HideErrors(), 1);
  EXPECT_EQ(Shown(*doc_), "00000");

  // An empty list and no list both give 0, whereas a list whose errors are all disabled still
  // gives 1.
  doc_->SetErrorList(std::make_unique<CErrorList>());
  EXPECT_EQ(doc_->NextError(), 0);
  EXPECT_EQ(doc_->ShowAllErrors(), 0);
  doc_->SetErrorList(nullptr);
  EXPECT_EQ(doc_->PreviousError(), 0);
  EXPECT_EQ(doc_->HideErrors(), 0);
}

TEST_F(ErrorSteps, CentringKeepsTheZoom) {
  auto list = std::make_unique<CErrorList>();
  const int32_t xy[4] = {990, 1990, 1010, 2010};
  list->Append(0);
  list->AddShape(xy, 2, false);
  list->SetMessage(1000, 2000, "centre", 0.5);
  list->Append(1);  // no message: nothing to centre on
  list->AddShape(xy, 2, false);
  doc_->SetErrorList(std::move(list));
  // The visible area is 100 by 50. Centred on (1000, 2000) it must keep that size: 1000 - 50 = 950
  // and 2000 - 25 = 1975, up to 1050 and 2025.
  View().visible = {-50, -25, 50, 25};
  doc_->CenterOnError(0);
  ASSERT_EQ(View().areas.size(), 1u);
  EXPECT_EQ(View().areas[0], (Rect{950, 1975, 1050, 2025}));
  // Record 1 has no message, 2 is past the end and -1 is before the start, so none of the three
  // may add an area.
  doc_->CenterOnError(1);
  doc_->CenterOnError(2);
  doc_->CenterOnError(-1);
  EXPECT_EQ(View().areas.size(), 1u);
}

// Stepping hides only the record the last step showed, unless the records were written to since; each
// case ends with ShowOnly(3) and must leave record 3 alone shown.
TEST(ErrorListShowing, ShowOnlyHidesWhateverElseIsShown) {
  struct Case {
    const char* name;
    void (*before)(CErrorList&);
  } cases[] = {
      {"fresh list", [](CErrorList&) {}},
      {"another ShowOnly", [](CErrorList& l) { l.ShowOnly(1); }},
      {"ShowAll", [](CErrorList& l) { l.ShowOnly(1); l.ShowAll(1); }},
      {"a write through []", [](CErrorList& l) { l.ShowOnly(1); l[4].shown = 1; }},
      {"a write through Records", [](CErrorList& l) { l.ShowOnly(1); l.Records()[0].shown = 1; }},
      {"a record appended", [](CErrorList& l) { l.ShowOnly(1); l.Append(5); }},
      {"an index past the end", [](CErrorList& l) { l.ShowOnly(9); l[0].shown = 1; l.ShowOnly(9); }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CErrorList> list = Errors(5);
    c.before(*list);
    list->ShowOnly(3);
    std::string shown;
    // Read through the const accessor, because the non-const Records() is the one that allows
    // writes.
    for (const ErrorRecord& r : std::as_const(*list).Records()) shown += r.shown ? '1' : '0';
    // The append case has six records and the others five, so the expected string is cut to the
    // list's size.
    EXPECT_EQ(shown, std::string("000100").substr(0, list->Size())) << c.name;
  }
}

TEST(ErrorListIndex, QueriesGiveTheRecordsMeetingTheAreaInListOrder) {
  CErrorList list;
  // A grid of small errors and one across everything.
  for (int i = 0; i < 400; ++i) {
    // Twenty columns by twenty rows, with boxes 100 wide every 1000 units, which leaves gaps of
    // 900 between them.
    const int32_t x = (i % 20) * 1000, y = (i / 20) * 1000;
    const int32_t xy[4] = {x, y, x + 100, y + 100};
    list.Append(i);
    list.AddShape(xy, 2, false);
  }
  // A line of no height at y = 5500, in the gap above the row that covers 5000 to 5100.
  const int32_t wide[4] = {-500, 5500, 20500, 5500};
  list.Append(400);
  list.AddShape(wide, 2, false);
  std::vector<uint32_t> found;
  struct Case {
    Rect area;
    // The area from 50 to 1050 touches four neighbouring boxes. The one from 5000 to 5600 meets
    // the twenty boxes of one row and the line, which makes 21.
    size_t count;
  } cases[] = {
      {{0, 0, 100, 100}, 1},       {{50, 50, 1050, 1050}, 4},      {{-10000, -10000, 100000, 100000}, 401},
      {{300, 300, 900, 900}, 0},   {{0, 5000, 19999, 5600}, 21},   {{30000, 30000, 40000, 40000}, 0},
  };
  // `found` is not cleared between the cases, so Query has to replace its contents.
  for (const Case& c : cases) {
    list.Query(c.area, &found);
    EXPECT_EQ(found.size(), c.count) << c.area.left << "," << c.area.bottom;
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    // Against a plain scan.
    size_t expected = 0;
    // Boxes that only touch the area's edge count as meeting it.
    for (const ErrorRecord& r : list.Records())
      expected += r.box.left <= c.area.right && r.box.right >= c.area.left && r.box.top >= c.area.bottom &&
                  r.box.bottom <= c.area.top;
    EXPECT_EQ(found.size(), expected);
  }
}

}  // namespace
