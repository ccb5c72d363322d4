// The editing commands on the selection: moves, origin moves, grid fitting, delete, path flattening,
// fillet, the clipboard block and paste, and select same object. Each change is one undo step: Undo gives
// the dump of before and Redo the dump of after.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/testing/fuzz_driver.h"

namespace clipboard_block_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}

namespace {

using platform::testing::LogCapture;

// The interpreter as the document sees it: the commands it runs succeed.
struct AcceptingCommands : CProjectCommands {
  int RunCommand(const std::string&, const std::vector<std::string>&) override { return 1; }
};

class EditCommands : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    previous_commands_ = SetProjectCommands(&commands_);
    frame_->layers.Def(1).path_width = 1000;
    View().grid = 0;
  }
  void TearDown() override {
    SetProjectCommands(previous_commands_);
    DocTest::TearDown();
  }
  AcceptingCommands commands_;
  CProjectCommands* previous_commands_ = nullptr;
  CObj* Last() { return top_->Selection().GetAt(top_->Selection().GetSize() - 1); }
  CObj* Box(int32_t l, int32_t b, int32_t r, int32_t t) {
    EXPECT_TRUE(doc_->Rectangle(1, {l, b}, {r, t}));
    return Last();
  }
  CObj* Path(std::vector<Point> pts) {
    EXPECT_TRUE(doc_->Path(1, pts.data(), int(pts.size())));
    return Last();
  }
  CObj* Polygon(std::vector<Point> pts) {
    EXPECT_TRUE(doc_->Polygon(1, pts.data(), int(pts.size())));
    return Last();
  }
  CObj* Label(const char* text, Point at) {
    EXPECT_TRUE(doc_->Label(text, 1, at, 0, 0, 1, kLabelText, 1));
    return Last();
  }
  void Select(std::initializer_list<CObj*> objects) {
    doc_->DeselectAllObjects(0);
    for (CObj* o : objects) top_->SetObjectSelected(o, 1, nullptr);
  }
  // The objects, groups and box; the counters stay where a command left them (ids handed out stay used).
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  // Runs the command; when it changed something, Undo must give the state of before and Redo the one
  // after, each as one step.
  void ExpectOneStep(const std::function<int()>& command) {
    const std::string before = State();
    ASSERT_EQ(command(), 1);
    const std::string after = State();
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(State(), before);
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(State(), after);
  }
};

TEST_F(EditCommands, MoveShiftsTheSelectionAndRefusesToLeaveThePlane) {
  CObj* a = Box(0, 0, 1000, 1000);
  CObj* b = Box(5000, 0, 6000, 1000);
  Select({a, b});
  ExpectOneStep([&] {
    const int done = doc_->Move(1000, 2000, 1);
    EXPECT_EQ(doc_->latest_command, "Move");
    return done;
  });
  EXPECT_EQ(a->GetBox(), (Rect{1000, 2000, 2000, 3000}));
  // Touching the limit is allowed, one unit further is not (and changes nothing).
  const int32_t to_limit = 1000000000 - 7000;
  ASSERT_EQ(doc_->Move(to_limit, 0, 1), 1);
  EXPECT_EQ(b->GetBox().right, 1000000000);
  const std::string at_limit = Dump();
  EXPECT_EQ(doc_->Move(1, 0, 1), 0);
  EXPECT_EQ(Dump(), at_limit);
  doc_->DeselectAllObjects(0);
  EXPECT_EQ(doc_->Move(1, 1, 1), 0);
}

TEST_F(EditCommands, MoveToPutsLabelOriginsOnTheCoordinate) {
  CObj* l1 = Label("A", {5000, 0});
  CObj* l2 = Label("B", {-3000, 7000});
  Select({l1, l2});
  ExpectOneStep([&] { return doc_->MoveToX(0); });
  EXPECT_EQ(static_cast<CText*>(l1)->GetOrigin(), (Point{0, 0}));
  EXPECT_EQ(static_cast<CText*>(l2)->GetOrigin(), (Point{0, 7000}));
  CObj* box = Box(0, 0, 10, 10);
  Select({l1, box});
  LogCapture log;
  const std::string before = Dump();
  EXPECT_EQ(doc_->MoveToY(100), 0);
  EXPECT_EQ(Dump(), before);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines()[0].text, "Selected objects must be Label or Instance.\r\n");
}

TEST_F(EditCommands, OriginMovesUseTheMidpointRuleAndSkipAnEmptySelection) {
  struct Case {
    Rect box;
    Point moved_by;
  };
  // (1+4)/2 truncates to 2; (-4-1)/2 is negative, so it rounds away from zero to -3.
  for (const Case& c : {Case{{1, 1, 4, 4}, {-2, -2}}, Case{{-4, -4, -1, -1}, {3, 3}}}) {
    CObj* o = Box(c.box.left, c.box.bottom, c.box.right, c.box.top);
    Select({o});
    ExpectOneStep([&] { return doc_->MoveObjectsToOrigin(); });
    EXPECT_EQ(o->GetBox(), (Rect{c.box.left + c.moved_by.x, c.box.bottom + c.moved_by.y, c.box.right + c.moved_by.x,
                                 c.box.top + c.moved_by.y}));
  }
  doc_->DeselectAllObjects(0);
  EXPECT_EQ(doc_->MoveObjectsToOrigin(), 0);
  EXPECT_EQ(doc_->MoveCenterToOrigin(), 0);
}

TEST_F(EditCommands, FitOnGridSnapsHalvesUpwardAndDropsCollapsedPolygons) {
  struct Case {
    int32_t grid, from, to;
  };
  for (const Case& c : {Case{200, 350, 400}, Case{200, -300, -200}, Case{200, -301, -400}, Case{3, 2, 3},
                        Case{3, -2, -3}, Case{3, 1, 0}, Case{3, -1, 0}}) {
    View().grid = c.grid;
    CObj* o = Box(c.from, c.from, c.from + 100000, c.from + 100000);
    Select({o});
    ASSERT_EQ(doc_->FitOnGrid(), 1);
    EXPECT_EQ(top_->GetObjectAt(o->GetId())->GetBox().left, c.to) << c.grid << " " << c.from;
  }
  // A thin polygon that snaps onto a line goes, and Undo brings it back.
  View().grid = 1000;
  CObj* thin = Polygon({{0, 0}, {10000, 100}, {10000, 300}, {0, 200}, {0, 0}});
  Select({thin});
  const int32_t id = thin->GetId();
  ExpectOneStep([&] { return doc_->FitOnGrid(); });
  EXPECT_EQ(top_->GetObjectAt(id), nullptr);
}

TEST_F(EditCommands, DeleteRemovesAndUndoBringsEveryIdBack) {
  CObj* a = Box(0, 0, 10, 10);
  CObj* b = Label("X", {50, 50});
  Select({a, b});
  ExpectOneStep([&] { return doc_->Delete(); });
  EXPECT_EQ(top_->CountObjects(), 0);
  EXPECT_EQ(doc_->Delete(), 0);
}

TEST_F(EditCommands, FlattenPathRefusesAndReplacesPathsKeepingOthersSelected) {
  CObj* box = Box(0, 0, 10, 10);
  {
    LogCapture log;
    Select({box});
    EXPECT_EQ(doc_->FlattenPath(), 0);
    EXPECT_EQ(log.Lines().at(0).text, "ERROR>  There is no path\r\n");
  }
  CObj* path = Path({{0, 20000}, {10000, 20000}});
  Select({box, path});
  const int32_t id = path->GetId();
  ExpectOneStep([&] { return doc_->FlattenPath(); });
  CObj* now = top_->GetObjectAt(id);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->GetKind(), kKindBox);  // an axis-parallel outline comes out as a rectangle
  EXPECT_TRUE(top_->Selection().Contains(box));
  EXPECT_TRUE(top_->Selection().Contains(now));
}

TEST_F(EditCommands, TaperedOutlineWidensLinearlyAndBevelsNearReversals) {
  std::vector<Point> out;
  // A straight two-point path of 10 um at 1 um: a 10 x 1 um rectangle.
  ASSERT_TRUE(CCellDoc::TaperedOutline({{0, 0}, {10000, 0}}, 1000, 1000, &out));
  EXPECT_EQ(out, (std::vector<Point>{{0, -500}, {10000, -500}, {10000, 500}, {0, 500}, {0, -500}}));
  // 1 to 3 um over a straight three-point line: 2 um at the middle point, its join the segment end.
  ASSERT_TRUE(CCellDoc::TaperedOutline({{0, 0}, {5000, 0}, {10000, 0}}, 1000, 3000, &out));
  EXPECT_EQ(out, (std::vector<Point>{{0, -500}, {5000, -1000}, {10000, -1500}, {10000, 1500}, {5000, 1000}, {0, 500},
                                     {0, -500}}));
  // An L: mitred corners at the crossings of the offset lines.
  ASSERT_TRUE(CCellDoc::TaperedOutline({{0, 0}, {10000, 0}, {10000, 10000}}, 2000, 2000, &out));
  EXPECT_EQ(out, (std::vector<Point>{{0, -1000}, {11000, -1000}, {11000, 10000}, {9000, 10000}, {9000, 1000},
                                     {0, 1000}, {0, -1000}}));
  // Turning almost straight back: no mitre far away, both offset ends instead.
  ASSERT_TRUE(CCellDoc::TaperedOutline({{0, 0}, {100000, 0}, {0, 10}}, 1000, 1000, &out));
  for (const Point& p : out) EXPECT_LE(p.x, 100000 + 5000);
  EXPECT_FALSE(CCellDoc::TaperedOutline({{5, 5}, {5, 5}}, 1000, 1000, &out));
}

TEST_F(EditCommands, FlattenPathWidthRefusesBadWidthsAndZeroLengthPaths) {
  CObj* path = Path({{0, 0}, {10000, 0}});
  Select({path});
  struct Case {
    double w1, w2;
    const char* text;
  };
  for (const Case& c : {Case{0, 1, "ERROR>  The width must be larger than 0.\r\n"},
                        Case{1, -1, "ERROR>  The width must be larger than 0.\r\n"}}) {
    LogCapture log;
    EXPECT_EQ(doc_->FlattenPathWidth(c.w1, c.w2), 0);
    EXPECT_EQ(log.Lines().at(0).text, c.text);
  }
  ExpectOneStep([&] { return doc_->FlattenPathWidth(1, 1); });
  EXPECT_EQ(top_->GetObjectAt(path->GetId()) ? top_->GetObjectAt(path->GetId())->GetBox() : Rect{},
            (Rect{0, -500, 10000, 500}));
}

TEST_F(EditCommands, FilletRoundsCornersAndRefusesLabelsOnly) {
  CObj* box = Box(0, 0, 10000, 10000);
  Select({box});
  const int32_t id = box->GetId();
  ExpectOneStep([&] { return doc_->FilletAll(2000, 4, 0); });
  EXPECT_EQ(top_->GetObjectAt(id)->GetKind(), kKindBoundary);
  EXPECT_GT(static_cast<CBoundary*>(top_->GetObjectAt(id))->GetVertexCount(), 5);
  // A point that is no corner changes nothing but still sets the latest command.
  doc_->latest_command.clear();
  EXPECT_EQ(doc_->FilletAt(5000, 5000, 2000, 4, 0), 0);
  EXPECT_EQ(doc_->latest_command, "Fillet");
  CObj* label = Label("L", {0, 0});
  Select({label});
  EXPECT_EQ(doc_->FilletAll(2000, 4, 0), 0);
}

// A block as the copy writes it, with a label naming the cell and the objects after it.
std::string BlockOf(const CObjArray& objects, const std::string& cell = "TOP", uint64_t serial = 7) {
  return WriteClipboardBlock("p.prj", serial, cell, objects);
}

TEST_F(EditCommands, TheClipboardBlockReaderRefusesEveryDamagedBlock) {
  CObj* a = Box(0, 0, 10, 10);
  CObj* b = Path({{0, 0}, {100, 0}});
  CObjArray objects;
  objects.Add(a);
  objects.Add(b);
  const std::string good = BlockOf(objects);
  CClipboardBlock read;
  ASSERT_TRUE(ReadClipboardBlock(good, &read));
  EXPECT_EQ(read.cell_name, "TOP");
  EXPECT_EQ(read.serial, 7u);
  ASSERT_EQ(read.objects.GetSize(), 2);
  EXPECT_EQ(read.objects.GetAt(0)->GetBox(), a->GetBox());
  for (CObj* o : read.objects) delete o;
  // Cut short at every byte, and with one byte too many.
  for (size_t n = 0; n < good.size(); ++n) {
    CClipboardBlock cut;
    EXPECT_FALSE(ReadClipboardBlock(good.substr(0, n), &cut)) << n;
    EXPECT_EQ(cut.objects.GetSize(), 0);
  }
  CClipboardBlock longer;
  EXPECT_FALSE(ReadClipboardBlock(good + "x", &longer));
  // A huge count, and an unknown class.
  std::string huge = good;
  const size_t count_at = 10 + 1 + 4 + 5 + 8;  // magic, version, the path's length and text, serial
  huge[count_at + 3] = '\x7f';
  CClipboardBlock big;
  EXPECT_FALSE(ReadClipboardBlock(huge, &big));
  std::string unknown = good;
  const size_t name_at = unknown.find("CBox");
  ASSERT_NE(name_at, std::string::npos);
  unknown[name_at + 1] = 'Q';
  CClipboardBlock strange;
  EXPECT_FALSE(ReadClipboardBlock(unknown, &strange));
}

TEST_F(EditCommands, TheBlockReaderSurvivesMutatedBlocks) {
  CObj* a = Box(0, 0, 10, 10);
  CObj* l = Label("T", {5, 5});
  CObjArray objects;
  objects.Add(a);
  objects.Add(l);
  EXPECT_EQ(platform::testing::RunFuzzCorpus(clipboard_block_fuzz::FuzzOne, {BlockOf(objects)}, 3000), 3001);
}

TEST_F(EditCommands, PasteBringsCopiesWithNewGroupsAndDamagedBlocksPasteNothing) {
  CObj* a = Box(0, 0, 1000, 1000);
  CObj* b = Box(2000, 0, 3000, 1000);
  Select({a, b});
  ASSERT_EQ(doc_->Group(), 1);
  ASSERT_EQ(doc_->CopyClipboard(), 1);
  const Point at{50000, 50000};
  int flag = -1;
  ExpectOneStep([&] { return doc_->PasteClipboard(&flag, &at); });
  ASSERT_EQ(doc_->PasteClipboard(&flag, &at), 1);
  // Two pastes of one group give two new groups.
  std::set<int32_t> groups;
  for (int i = 0; i < top_->GetObjectSlots(); ++i)
    if (CObj* o = top_->GetObjectAt(i)) groups.insert(o->GetGroup());
  EXPECT_EQ(groups.size(), 3u);
  EXPECT_EQ(top_->CountObjects(), 6);
  // Centred on the point.
  Rect pasted;
  CObjArray selected;
  top_->Selection().CopyTo(&selected);
  ASSERT_TRUE(CCellDoc::SelectionBoundingBox(selected, &pasted));
  EXPECT_EQ(pasted, (Rect{48500, 49500, 51500, 50500}));
  // A damaged block: its message, nothing pasted, the selection kept.
  frame_->clipboard = frame_->clipboard->substr(0, frame_->clipboard->size() - 3);
  const std::string before = Dump();
  LogCapture log;
  EXPECT_EQ(doc_->PasteClipboard(&flag, &at), 0);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(log.Lines().at(0).text, "ERROR>  The clipboard data cannot be read.\r\n");
  // Cutting with nothing selected keeps the clipboard.
  frame_->clipboard = std::string("kept");
  doc_->DeselectAllObjects(0);
  EXPECT_EQ(doc_->CutClipboard(), 0);
  EXPECT_EQ(*frame_->clipboard, "kept");
}

TEST_F(EditCommands, PasteRefusesAnInstanceOfTheEditCellAndMovesOffThePlane) {
  CObj* a = Box(0, 0, 1000, 1000);
  Select({a});
  ASSERT_EQ(doc_->CopyClipboard(), 1);
  const std::string before = Dump();
  LogCapture log;
  int flag = 0;
  const Point far{999999999, 0};
  EXPECT_EQ(doc_->PasteClipboard(&flag, &far), 0);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(log.Lines().at(0).text, "ERROR>\tCell boundary limitation exceed detected.\r\n");
}

TEST_F(EditCommands, SelectSameObjectFindsTranslatedCopiesEvenReversedButNotMirrored) {
  const std::vector<Point> l{{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}, {0, 0}};
  auto shifted = [](std::vector<Point> pts, int32_t dx) {
    for (Point& p : pts) p.x += dx;
    return pts;
  };
  CObj* reference = Polygon(l);
  CObj* copy = Polygon(shifted(l, 10000));
  std::vector<Point> reversed = shifted(l, 20000);
  std::reverse(reversed.begin(), reversed.end());
  CObj* backwards = Polygon(reversed);
  std::vector<Point> mirrored;
  for (const Point& p : l) mirrored.push_back({30000 - p.x, p.y});
  CObj* mirror = Polygon(mirrored);
  ASSERT_NE(backwards, nullptr);
  Select({reference});
  ExpectOneStep([&] { return doc_->SelectSameObject(); });
  EXPECT_TRUE(top_->Selection().Contains(top_->GetObjectAt(copy->GetId())));
  EXPECT_EQ(top_->Selection().GetSize(), 3);
  EXPECT_FALSE(top_->Selection().Contains(top_->GetObjectAt(mirror->GetId())));
  // Two selected objects: the message and nothing else.
  LogCapture log;
  EXPECT_EQ(doc_->SelectSameObject(), 0);
  EXPECT_EQ(log.Lines().at(0).text,
            "ERROR>  You should select only 1 rectangle/polygon/path/circle/ellipse/arc/donut object.\r\n");
}

}  // namespace
