/*
 * Checks the cell database, its geometry helpers and the walks over the cell hierarchy, using
 * small cells built in memory and exact expected results. ModelTest sets up a database with an
 * empty project; Cell appends a cell to it, and Box makes an element that an Add call then hands
 * to a cell. HierarchyTest adds a recording run context, because the hierarchy functions report
 * through the run log. Records belong to the database, so after ReleaseRunData the pointers to
 * cells, elements and the project are stale. A test that goes on from there sets a new project and
 * fetches the pointer again.
 */
#include "converter/core/model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "converter/core/hierarchy.h"
#include "converter/core/values.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

TEST(ConverterValues, RoundingAnglesAndText) {
  // Halves move away from zero on both sides, so a shape and its mirror image round alike.
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  // The minus sign is written as N, which keeps the text usable inside a name; the cell name
  // CELLN3 further down is made this way.
  EXPECT_EQ(NumberText(-12), "N12");
  EXPECT_EQ(NumberText(0), "0");
  // Taking off a full turn leaves 90.0000004, and the comparison is exact, so the tiny rest has to
  // be rounded away as well.
  EXPECT_EQ(ReduceAngle(450.0000004), 90.0);
  // The sign is kept: the result is -10, not 350.
  EXPECT_EQ(ReduceAngle(-370), -10);
  EXPECT_EQ(AngleOfVector(-3, 0), 180);
  EXPECT_EQ(AngleOfVector(0, -3), -90);
  EXPECT_EQ(AngleOfVector(1, 1), 45);
  struct Case {
    int32_t x, y;
    uint8_t reflection;
    CPoint want;
  } cases[] = {
      {1000, 0, 0, {5, 1005}}, {1000, 0, 1, {5, 1005}}, {0, 1000, 0, {-995, 5}}, {0, 1000, 1, {1005, 5}}};
  // Reflection negates y first, then the turn by 90 degrees takes (x, y) to (-y, x), then the
  // offset is added. So (0, 1000) goes to (-1000, 0) and (-995, 5); reflected, it goes over (0,
  // -1000) and (1000, 0) to (1005, 5). A point on the x axis is not changed by the reflection.
  for (const Case& c : cases)
    EXPECT_EQ(TransformPoint(c.x, c.y, CTransform{1.0, c.reflection, 90, 5, 5}), c.want) << c.x << "," << c.y;
  // The length 4 runs along the direction (0, 1) and the width 2 across it. Around the centre (10,
  // 10) that gives x from 9 to 11 and y from 8 to 12, with the first point repeated at the end.
  EXPECT_EQ(BoxToPolygon(1, 4, 2, 10, 10, 0, 1),
            (std::vector<CPoint>{{11, 8}, {11, 12}, {9, 12}, {9, 8}, {11, 8}}));
  // The 20 is a diameter, so the points lie 10 from the centre. Four segments need five points,
  // because the list is closed.
  EXPECT_EQ(CirclePoints(20, 0, 0, 4), (std::vector<CPoint>{{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}}));
}

TEST(ConverterValues, CollinearInExactArithmetic) {
  EXPECT_TRUE(IsCollinear(2147483647, 2147483646, -2147483647, -2147483646));  // a turn back
  // The two products to compare are 2147483647 * 2147483645 and 2147483646 squared, which differ
  // by exactly 1. Near 4.6e18 a double cannot hold that difference, so floating point would call
  // the vectors collinear.
  EXPECT_FALSE(IsCollinear(2147483647, 2147483646, 2147483646, 2147483645));    // off by a hair
  // A vector of no length counts as collinear with any other, which is how a repeated point gets
  // removed.
  EXPECT_TRUE(IsCollinear(0, 0, 5, 7));
  // The repeated (5, 0) and the midpoint (10, 10) go; the corner (10, 0) stays, because the
  // direction changes there.
  std::vector<CPoint> p{{0, 0}, {5, 0}, {5, 0}, {10, 0}, {10, 10}, {10, 20}};
  RemoveCollinearPoints(&p);
  EXPECT_EQ(p, (std::vector<CPoint>{{0, 0}, {10, 0}, {10, 20}}));
}

TEST(ConverterValues, TokensOfPropertyTexts) {
  // Quotes do not group words: each quote is a token of its own, and x and y come out apart. The
  // dollar sign is split from the c before it, while the bracket stays with the b after it.
  CTokenizer t("  termName=A \"x y\";[b c$");
  std::vector<std::string> tokens;
  std::string s;
  while (t.Next(&s)) tokens.push_back(s);
  EXPECT_EQ(tokens, (std::vector<std::string>{"termName", "=", "A", "\"", "x", "y", "\"", ";", "[b", "c", "$"}));
}

class ModelTest : public ::testing::Test {
 protected:
  CCellDatabase db;
  // Borrowed from the database, which owns the record; it has to be fetched again after every
  // ReleaseRunData.
  LibraryRecord* project = nullptr;
  void SetUp() override {
    db.SetProject(CCellDatabase::NewLibraryRecord("/p/chip.prj", 0));
    project = db.Project();
  }
  // Without a library the cell goes into the project. The folder name is built from the cell name,
  // so cells of the same name in one library would share it.
  CellRecord* Cell(const std::string& name, LibraryRecord* lib = nullptr) {
    return db.AppendCell(lib ? lib : project, CCellDatabase::NewCellRecord(name, name + "._00", 0));
  }
  // Gives a closed list of five points, counter-clockwise from the lower left. The element is in
  // no list yet: the caller must add it to a cell or free it.
  BoundaryElement* Box(int l, int b, int r, int t) {
    CPoint p[5] = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
    return db.MakeBoundary(p, 5);
  }
};

TEST_F(ModelTest, ListsComeOutInReverseOrderAndRefuseLayer1000) {
  CellRecord* c = Cell("a");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.AddBoundary(c, Box(i, 0, i + 1, 1), 7));
  std::vector<int> lefts;
  // Each add puts its element at the head of the list, so the walk meets the newest first.
  for (auto* e = c->Lists(7)->boundaries; e; e = e->next) lefts.push_back(e->box.left);
  EXPECT_EQ(lefts, (std::vector<int>{2, 1, 0}));
  BoundaryElement* b = Box(0, 0, 1, 1);
  // A refused add leaves the element with the caller. That is why the same b can be offered twice
  // and has to be freed at the end.
  EXPECT_FALSE(db.AddBoundary(c, b, 1000));
  EXPECT_FALSE(db.AddBoundary(nullptr, b, 1));
  // The refused layer must not leave an empty entry behind; layer 7 remains the single one.
  EXPECT_EQ(c->layers.size(), 1u);
  db.Free(b);
}

// A compact box gives back exactly the closed list it was made from, whichever corner the list starts at
// and whichever way it turns; anything else is not a plain rectangle.
TEST(BoxRecords, EveryCornerOrderComesBackAndOnlyPlainRectanglesQualify) {
  const CPoint c[4] = {{-3, 2}, {7, 2}, {7, 9}, {-3, 9}};  // counter-clockwise from the lower left
  for (int start = 0; start < 4; ++start) {
    // Modulo 4, a step of 1 walks counter-clockwise and a step of 3 walks back: from corner 1 the
    // order is 1, 0, 3, 2.
    for (int step : {1, 3}) {
      CPoint p[5];
      for (int i = 0; i < 4; ++i) p[i] = c[(start + step * i) % 4];
      p[4] = p[0];
      BoxRecord r;
      ASSERT_TRUE(BoxRecord::FromPoints(p, 5, &r)) << start << " " << step;
      // The box is the same for all eight orders, so the start corner and the direction must be
      // kept beside it for Points to give the list back.
      EXPECT_EQ(r.box, (CBox{-3, 2, 7, 9}));
      CPoint back[5];
      r.Points(back);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], p[i]) << start << " " << step << " " << i;
    }
  }
  // Some cases pass part of the rules and fail another. "a diagonal" has four different corners,
  // but its first step changes both coordinates; in "a corner twice" each step changes one
  // coordinate, but (0, 1) is never reached.
  struct Case {
    const char* what;
    std::vector<CPoint> points;
  } refused[] = {
      {"open", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}}},
      {"four points", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
      {"six points", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}}},
      {"no width", {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 0}}},
      {"no height", {{0, 0}, {4, 0}, {4, 0}, {0, 0}, {0, 0}}},
      {"a diagonal", {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}},
      {"a corner twice", {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {0, 0}}},
      {"not a box", {{0, 0}, {2, 0}, {1, 1}, {0, 1}, {0, 0}}},
  };
  for (const Case& k : refused) {
    BoxRecord r;
    EXPECT_FALSE(BoxRecord::FromPoints(k.points.data(), int32_t(k.points.size()), &r)) << k.what;
  }
}

// Every closed list of four points drawn from a 3 x 3 grid (with a point repeated or not): taken exactly
// when its points are the four corners of their bounding box of some width and height, all four, each
// next to the one before, and then given back as they were.
TEST(BoxRecords, EveryListOfASmallGridIsTakenExactlyWhenItIsABox) {
  int taken = 0;
  for (int code = 0; code < 9 * 9 * 9 * 9; ++code) {
    CPoint p[5];
    // The code is read as four digits in base 9, one for each point, where a digit d stands for x
    // = d % 3 and y = d / 3. Digit 5, for example, is (2, 1).
    for (int i = 0, c = code; i < 4; ++i, c /= 9) p[i] = {c % 9 % 3, c % 9 / 3};
    p[4] = p[0];
    CBox box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < 4; ++i) GrowBox(box, p[i].x, p[i].y);
    // From here to the end of the loop the expected answer is worked out from the definition of a
    // box, without BoxRecord, so the two can be compared.
    bool corners = box.left < box.right && box.bottom < box.top;
    for (int i = 0; i < 4 && corners; ++i) {
      const CPoint& a = p[i];
      const CPoint& b = p[i + 1];
      corners = (a.x == box.left || a.x == box.right) && (a.y == box.bottom || a.y == box.top) &&
                ((a.x == b.x) != (a.y == b.y));  // next to the one before: one coordinate changes
      // Walking back and forth along one side also changes one coordinate at a time; comparing
      // with the earlier points rules that out.
      for (int j = 0; j < i; ++j) corners = corners && !(p[j] == a);
    }
    BoxRecord r;
    ASSERT_EQ(BoxRecord::FromPoints(p, 5, &r), corners) << code;
    if (!corners) continue;
    ++taken;
    EXPECT_EQ(r.box, box) << code;
    CPoint back[5];
    r.Points(back);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], p[i]) << code << " " << i;
  }
  // Three coordinates give three ranges (0 to 1, 0 to 2, 1 to 2) in x and three in y, hence the 9
  // boxes.
  EXPECT_EQ(taken, 9 * 8);  // 9 boxes of the grid, each from 4 corners in 2 directions
}

// Boxes and full records on one layer keep the order of adding, reversed, whichever came first; numbers
// count the boxes; a released cell gives its chunks back for the next run.
TEST_F(ModelTest, CompactBoxesKeepTheListOrderBesideFullRecords) {
  CellRecord* c = Cell("a");
  std::vector<int> want;
  // Works for both ways of storing a layer, because ForEachBoundary hands out compact boxes as
  // five-point boundary elements too.
  const auto lefts = [&](const LayerLists& l) {
    std::vector<int> got;
    ForEachBoundary(l, [&](const BoundaryElement& b) {
      got.push_back(b.box.left);
      EXPECT_EQ(b.points.Count(), 5);
      return true;
    });
    return got;
  };
  for (int i = 0; i < 3000; ++i) {  // across chunks of every size
    BoxRecord r;
    CPoint p[5] = {{i, 0}, {i + 1, 0}, {i + 1, 1}, {i, 1}, {i, 0}};
    ASSERT_TRUE(BoxRecord::FromPoints(p, 5, &r));
    r.datatype = int16_t(i % 7);
    // Preset to true so that the check below proves the flag is written on success and not merely
    // left alone.
    bool no_memory = true;
    ASSERT_TRUE(db.AddBox(c, r, 3, &no_memory));
    EXPECT_FALSE(no_memory);
    want.insert(want.begin(), i);
  }
  ASSERT_TRUE(c->Lists(3)->boxes);
  EXPECT_FALSE(c->Lists(3)->boundaries);
  EXPECT_EQ(lefts(*c->Lists(3)), want);
  int seen = 0;
  // Boxes are visited newest first, so the one at position "seen" was added with i = 2999 - seen.
  // The datatype derived from i shows that the other fields travel with the box.
  ForEachBox(*c->Lists(3), [&](const BoxRecord& b) { EXPECT_EQ(b.datatype, (2999 - seen++) % 7); });
  // A full record turns the boxes into full records first; later boxes join the full list.
  ASSERT_TRUE(db.AddBoundary(c, Box(-5, 0, -4, 1), 3));
  want.insert(want.begin(), -5);
  BoxRecord r;
  // This box is listed clockwise, with (-9, 1) second. The check of points[1] below shows that its
  // own order survives the change to a full record.
  CPoint p[5] = {{-9, 0}, {-9, 1}, {-8, 1}, {-8, 0}, {-9, 0}};
  ASSERT_TRUE(BoxRecord::FromPoints(p, 5, &r));
  bool no_memory = false;
  ASSERT_TRUE(db.AddBox(c, r, 3, &no_memory));
  want.insert(want.begin(), -9);
  // A layer that holds a full record keeps no compact boxes beside it, so the one linked list
  // alone carries the order.
  EXPECT_FALSE(c->Lists(3)->boxes);
  EXPECT_EQ(lefts(*c->Lists(3)), want);
  EXPECT_EQ(c->Lists(3)->boundaries->points[1], (CPoint{-9, 1}));
  // The list now starts with -9 and -5, so the third entry is the last box of the loop: 2999 % 7
  // is 3.
  EXPECT_EQ(c->Lists(3)->boundaries->next->next->datatype, 2999 % 7);
  EXPECT_FALSE(db.AddBox(c, r, 1000, &no_memory));
  // The flag separates the two reasons for a refusal: a layer out of range is not a lack of
  // memory.
  EXPECT_FALSE(no_memory);
  // Numbers: the boxes of layer 2 take 1 and 2, the full record after them 3.
  CellRecord* d = Cell("d");
  ASSERT_TRUE(db.AddBox(d, r, 2, &no_memory));
  ASSERT_TRUE(db.AddBox(d, r, 2, &no_memory));
  ASSERT_TRUE(db.AddBoundary(d, Box(0, 0, 1, 1), 4));
  db.NumberElements(10);
  // Numbering starts again in each cell: c holds 3002 elements, yet the first box of d gets 1.
  EXPECT_EQ(d->Lists(4)->boundaries->number, 3);
  ASSERT_TRUE(db.ExpandBoxes(d));
  EXPECT_EQ(lefts(*d->Lists(2)), (std::vector<int>{-9, -9}));
  db.ReleaseRunData();
  EXPECT_TRUE(db.Chain().empty());
}

// Trimming moves the newest chunk's boxes into smaller chunks: the list order and the fields stay, every
// chunk but the newest is full, the newest has fewer than 8 places free, and boxes added later still go
// in front. The trimmed chunk is taken again by the next layer that grows into its size.
TEST_F(ModelTest, TrimmedBoxesKeepTheirOrderAndLeaveLittleRoom) {
  const auto boxes = [](const LayerLists& l) {
    std::vector<std::pair<int, int>> got;
    ForEachBox(l, [&](const BoxRecord& b) { got.push_back({b.box.left, b.datatype}); });
    return got;
  };
  // ListsFor also serves a cell that has nothing on the layer yet. The points go clockwise from
  // the lower left, which makes (i, 2) the second point; the expanded records are checked for it.
  const auto add = [&](CellRecord* c, int from, int to) {
    for (int i = from; i < to; ++i) {
      BoxRecord r;
      CPoint p[5] = {{i, 0}, {i, 2}, {i + 1, 2}, {i + 1, 0}, {i, 0}};
      ASSERT_TRUE(BoxRecord::FromPoints(p, 5, &r));
      r.datatype = int16_t(i % 5);
      ASSERT_TRUE(db.AddBox(c->ListsFor(1), r));
    }
  };
  // The totals 8, 40 and 168 exactly fill chunks of 8, 32 and 128; 7, 9 and 169 lie right beside
  // these edges, where the trimmed chunk changes most.
  for (int count : {1, 7, 8, 9, 16, 40, 100, 168, 169, 680, 1000, 5000}) {
    CellRecord* c = Cell("t" + std::to_string(count));
    add(c, 0, count);
    const auto before = boxes(*c->Lists(1));
    ASSERT_TRUE(db.TrimBoxes(c));
    EXPECT_EQ(boxes(*c->Lists(1)), before) << count;
    const BoxChunk* head = c->Lists(1)->boxes;
    EXPECT_LT(head->capacity - head->count, 8) << count;
    for (const BoxChunk* k = head->next; k; k = k->next) EXPECT_EQ(k->count, k->capacity) << count;
    // Later boxes go in front, the older ones keep their places.
    add(c, count, count + 300);
    auto want = before;
    for (int i = count; i < count + 300; ++i) want.insert(want.begin(), {i, i % 5});
    EXPECT_EQ(boxes(*c->Lists(1)), want) << count;
    // Trimming again, after new boxes were put in front of an already trimmed chunk, must not
    // disturb the order either.
    ASSERT_TRUE(db.TrimBoxes(c));
    EXPECT_EQ(boxes(*c->Lists(1)), want) << count;
    EXPECT_TRUE(db.ExpandBoxes(c));
    int seen = 0;
    ForEachBoundary(*c->Lists(1), [&](const BoundaryElement& b) {
      EXPECT_EQ(b.box.left, want[size_t(seen)].first);
      // The position is advanced here, in the last check that uses it; moving this line above the
      // previous one would compare against the wrong entry.
      EXPECT_EQ(b.datatype, want[size_t(seen++)].second);
      EXPECT_EQ(b.points[1], (CPoint{b.box.left, 2}));
      return true;
    });
    EXPECT_EQ(seen, count + 300);
  }
  // A trimmed chunk of 128 is the one the next layer growing to that size takes.
  CellRecord* a = Cell("a");
  add(a, 0, 100);  // 8 + 32 + 60 of 128
  // Kept as an address to compare with. After the trim the chunk is no longer part of this cell,
  // so its content must not be read through this pointer.
  const BoxChunk* given = a->Lists(1)->boxes;
  ASSERT_EQ(given->capacity, 128);
  ASSERT_TRUE(db.TrimBoxes(a));
  CellRecord* b = Cell("b");
  // The first 40 boxes fill the chunks of 8 and 32, so the 41st is the one that asks for a chunk
  // of 128.
  add(b, 0, 41);
  EXPECT_EQ(b->Lists(1)->boxes, given);
  EXPECT_FALSE(db.TrimBoxes(nullptr));
}

TEST_F(ModelTest, PathsTakeTheirOutline) {
  CPoint one[1] = {{5, 5}};
  // A path of a single point is accepted and gets an outline of that one point.
  PathElement* p = db.MakePath(0, 0, 0, 100, one, 1, nullptr, -1, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->outline.Count(), 1);
  db.Free(p);
  // A turn back loses its middle point to the collinear removal and leaves a path of no length.
  CPoint back[3] = {{0, 0}, {100, 0}, {0, 0}};
  bool failed = false;
  EXPECT_FALSE(db.MakePath(0, 0, 0, 10, back, 3, nullptr, -1, &failed));
  EXPECT_TRUE(failed);
  // Reset so that the true seen below comes from the next call and not from the refused turn back.
  failed = false;
  CPoint line[2] = {{0, 0}, {1000, 0}};
  // The same two-point line is refused with 3 as the first argument and accepted with 2 further
  // down.
  p = db.MakePath(3, 0, 0, 10, line, 2, nullptr, -1, &failed);
  EXPECT_FALSE(p);
  EXPECT_TRUE(failed);
  p = db.MakePath(2, 0, 0, 100, line, 2, nullptr, -1, &failed);
  ASSERT_TRUE(p);
  // Half the width, 50, is added on both sides and also beyond both ends, so x runs from -50 to
  // 1050.
  EXPECT_EQ(p->box, (CBox{-50, -50, 1050, 50}));
  db.Free(p);
}

TEST_F(ModelTest, NumberingAndLookups) {
  CellRecord* c = Cell("abc");
  db.AddBoundary(c, Box(0, 0, 1, 1), 0);
  db.AddBoundary(c, Box(0, 0, 2, 2), 0);
  CPoint pts[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  CircleElement* circle = db.MakeCircle(pts, 5, 0, 0, 0, 1, 0, 360);
  db.AddCircle(c, circle, 0);
  db.AddInstance(c, db.MakeInstance("x", -1, CTransform()));
  // The two boundaries take 1 and 2 from the head of the list, the circle stays at 0 and uses up
  // no number, and the instance gets 3.
  db.NumberElements(10);
  EXPECT_EQ(c->Lists(0)->boundaries->number, 1);
  EXPECT_EQ(c->Lists(0)->boundaries->next->number, 2);
  EXPECT_EQ(circle->number, 0);
  EXPECT_EQ(c->instances->number, 3);

  struct Case {
    NameCase nc;
    bool found;
  } cases[] = {{NameCase::kSensitive, false}, {NameCase::kUpper, true}, {NameCase::kLower, true}};
  for (const Case& k : cases) {
    // The cell was added before the mode changes, so the lookup has to follow the new mode for
    // names already stored.
    db.SetNameCase(k.nc);
    EXPECT_EQ(db.FindCell("ABC") != nullptr, k.found) << int(k.nc);
  }
  db.SetNameCase(NameCase::kSensitive);
  auto lib = CCellDatabase::NewLibraryRecord("/p/lib1.lib", 1);
  // The raw pointer is taken before the record is moved into the database, as lib is empty
  // afterwards.
  LibraryRecord* l = lib.get();
  ASSERT_TRUE(db.BindReferenceLibrary(std::move(lib), nullptr));
  Cell("inv", l);
  Cell("abc", l);
  EXPECT_EQ(db.FindCell("abc")->library, project);  // the project first
  LibraryRecord* where = nullptr;
  // The library search passes over the project's own "abc", which FindCell preferred, and also
  // reports where the cell was found.
  EXPECT_EQ(db.FindReferenceLibraryCell("abc", &where)->library, l);
  EXPECT_EQ(where, l);
  EXPECT_EQ(db.FindProjectCell("inv"), nullptr);
  std::string error;
  EXPECT_FALSE(db.BindReferenceLibrary(CCellDatabase::NewLibraryRecord("/p/other.lib", 1), &error));
  EXPECT_NE(error.find("already being used"), std::string::npos);
  // Both refused names, "a.pr" and "chip", have four characters. "chip1" has five, gets the
  // extension .prj and, having no path, the folder ".".
  EXPECT_EQ(CCellDatabase::NewLibraryRecord("a.pr", 0), nullptr);
  EXPECT_EQ(CCellDatabase::NewLibraryRecord("chip1", 0)->file_name, "chip1.prj");
  EXPECT_EQ(CCellDatabase::NewLibraryRecord("chip1", 0)->folder, ".");
  EXPECT_EQ(CCellDatabase::NewLibraryRecord("chip", 0), nullptr);
  CellRecord stored;
  stored.folder = "a\\b";
  // The backslash in the stored folder becomes a slash, and the path starts at the folder of the
  // library file.
  EXPECT_EQ(CCellDatabase::CellFilePath(project, stored), "/p/a/b/layout.1");
}

TEST_F(ModelTest, SecondRunReusesReleasedRecords) {
  CellRecord* c = Cell("a");
  for (int i = 0; i < 1000; ++i) db.AddBoundary(c, Box(0, 0, i + 1, 1), i % 5);
  const size_t pooled = db.PooledRecords();
  db.ReleaseRunData();
  EXPECT_EQ(db.Project(), nullptr);
  db.SetProject(CCellDatabase::NewLibraryRecord("/p/chip.prj", 0));
  project = db.Project();
  c = Cell("b");
  for (int i = 0; i < 1000; ++i) db.AddBoundary(c, Box(0, 0, i + 1, 1), 3);
  // An equal count means the second run was served from the released records. The first run spread
  // them over five layers and the second uses one, so records are not tied to a layer.
  EXPECT_EQ(db.PooledRecords(), pooled);
}

// Point lists of every length, short ones from the point slots and long ones from the heap, survive
// other lists being released and their storage handed out again, within a run and across runs.
TEST_F(ModelTest, PointListsSurviveTheReuseOfReleasedOnes) {
  // The seed can be read back from a list: the first x is seed * 100, and k stays below 20, so it
  // never reaches the next hundred.
  const auto points = [](int n, int seed) {
    std::vector<CPoint> p;
    for (int k = 0; k < n; ++k) p.push_back({seed * 100 + k, -seed - k});
    return p;
  };
  for (int run = 0; run < 2; ++run) {
    CellRecord* kept = Cell("kept" + std::to_string(run));
    CellRecord* dropped = Cell("dropped" + std::to_string(run));
    for (int round = 0; round < 3; ++round) {
      for (int n = 1; n <= 20; ++n) {
        // The seeds of the kept lists are 1 to 20, 51 to 70 and 101 to 120, and those of the
        // dropped ones start at 1001. A list overwritten by another would therefore show a foreign
        // seed.
        std::vector<CPoint> a = points(n, n + round * 50), b = points(n, n + 1000);
        db.AddBoundary(kept, db.MakeBoundary(a.data(), n), n % 3);
        db.AddBoundary(dropped, db.MakeBoundary(b.data(), n), 0);
        PinElement* pin = db.MakePin("p", b.data(), n);
        // Freed at once, so that its points can be handed to a list made later in the same round
        // while the kept ones are still alive.
        db.Free(pin);
      }
      db.ReleaseCellElements(dropped);  // its storage goes to the next round's lists
    }
    std::vector<std::string> seen;
    for (const LayerLists& l : kept->layers)
      for (const BoundaryElement* e = l.boundaries; e; e = e->next) {
        const int n = e->points.Count();
        const int seed = e->points[0].x / 100;
        ASSERT_EQ(std::vector<CPoint>(e->points.begin(), e->points.end()), points(n, seed));
        seen.push_back(std::to_string(n) + "/" + std::to_string(seed));
      }
    // Three rounds of 20 lengths; a lost list would show here, as the loop above checks just the
    // lists it finds.
    EXPECT_EQ(seen.size(), 60u);
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord("/p/chip.prj", 0));
    project = db.Project();
  }
}

// --- hierarchy ---

class HierarchyTest : public ModelTest {
 protected:
  CRecordingRunContext run;
};

TEST_F(HierarchyTest, BoxesThroughInstancesAndArrays) {
  CellRecord* leaf = Cell("leaf");
  db.AddBoundary(leaf, Box(0, 0, 10, 10), 0);
  CPoint pin[5] = {{-100, -100}, {-90, -100}, {-90, -90}, {-100, -90}, {-100, -100}};
  db.AddPin(leaf, db.MakePin("p", pin, 5), 0);
  CellRecord* parent = Cell("parent");
  db.AddInstance(parent, db.MakeInstance("leaf", -1, CTransform{1, 0, 0, 100, 0}));
  CellRecord* grid = Cell("grid");
  // Three columns of step 20 and two rows of step 30 reach 2 * 20 + 10 = 50 and 30 + 10 = 40, the
  // box expected below.
  db.AddArray(grid, db.MakeArray("leaf", CTransform(), 3, 2, 20, 30, 0, 0, 60, 0, 0, 60, false));
  CellRecord* texts = Cell("texts");
  db.AddText(texts, db.MakeText(CTransform(), 7, 8, "t"), 0);
  // An instance of a cell that does not exist still counts with its origin (3, 4). Together with
  // the text at (7, 8) it gives the box of this cell.
  db.AddInstance(texts, db.MakeInstance("missing", -1, CTransform{1, 0, 0, 3, 4}));
  ASSERT_TRUE(ComputeBoundingBoxes(run, db, false));
  EXPECT_EQ(leaf->box, (CBox{0, 0, 10, 10}));  // the pin does not count
  EXPECT_EQ(parent->box, (CBox{100, 0, 110, 10}));
  EXPECT_EQ(grid->box, (CBox{0, 0, 50, 40}));
  EXPECT_EQ(texts->box, (CBox{3, 4, 7, 8}));
  // With the step flag the steps come from the three points: 60 / 3 and 60 / 2.
  grid->box_done = 0;
  ASSERT_TRUE(ComputeCellBox(run, db, grid, true));
  EXPECT_EQ(grid->arrays->column_step, 20);
  EXPECT_EQ(grid->arrays->row_step, 30);
}

TEST_F(HierarchyTest, CyclesFailAndDeepChainsDoNotExhaustTheStack) {
  CellRecord* a = Cell("A");
  CellRecord* b = Cell("B");
  db.AddInstance(a, db.MakeInstance("B", -1, CTransform()));
  db.AddInstance(b, db.MakeInstance("A", -1, CTransform()));
  EXPECT_FALSE(ComputeBoundingBoxes(run, db, false));
  EXPECT_TRUE(run.Contains("references itself"));
  // The selection is cleared first, so the marks checked afterwards come from MarkTopCell alone.
  SetAllCellsSelected(db, false);
  MarkTopCell(run, db, "A");  // ends on the cycle
  EXPECT_TRUE(a->selected && b->selected);

  db.ReleaseRunData();
  db.SetProject(CCellDatabase::NewLibraryRecord("/p/deep.prj", 0));
  project = db.Project();
  // Deep enough that a walk calling itself once per level would be likely to run out of stack.
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) {
    CellRecord* c = Cell("c" + std::to_string(i));
    if (i + 1 < depth) db.AddInstance(c, db.MakeInstance("c" + std::to_string(i + 1), -1, CTransform{1, 0, 0, 1, 0}));
    else db.AddBoundary(c, Box(0, 0, 1, 1), 0);
  }
  ASSERT_TRUE(ComputeBoundingBoxes(run, db, false));
  // Each of the 99999 instances shifts its cell by 1 in x, so the unit box of the last cell
  // arrives in c0 at 99999 to 100000.
  EXPECT_EQ(project->cells[0]->box, (CBox{depth - 1, 0, depth, 1}));
  SetAllCellsSelected(db, false);
  MarkTopCell(run, db, "c0");
  EXPECT_TRUE(project->cells.back()->selected);
}

TEST_F(HierarchyTest, UniqueNamesAcrossLibraries) {
  Cell("inv");
  // Takes the name that "INV" of library 1 would get, in another case. Names are compared without
  // regard to case, so that cell has to move on to the suffix -2.
  Cell("lib1-inv");
  for (int n = 1; n <= 2; ++n) {
    auto lib = CCellDatabase::NewLibraryRecord("/p/lib" + std::to_string(n) + ".lib", n);
    LibraryRecord* l = lib.get();
    db.BindReferenceLibrary(std::move(lib), nullptr);
    Cell("INV", l);
  }
  MakeUniqueCellName(run, db);
  const auto& chain = db.Chain();
  EXPECT_EQ(chain[1]->cells[0]->new_name, "lib1-INV-2");  // "lib1-inv" is taken
  EXPECT_EQ(chain[2]->cells[0]->new_name, "lib2-INV");
  int reports = 0;
  for (const std::string& l : run.Lines()) reports += l.find("is not unique") != std::string::npos;
  // One report for each renamed cell; the project's own cells keep their names and are not
  // reported.
  EXPECT_EQ(reports, 2);
  WriteChangedNamesReport(run, db);
  EXPECT_TRUE(run.Contains("'INV' cell in 'lib2.lib' library => 'lib2-INV' name"));
}

TEST_F(HierarchyTest, ReportsWithAndWithoutSize) {
  CellRecord* c = Cell("top");
  ElementCounters k;
  k.boundaries = 2;
  k.pins = 1;
  WriteCellReport(run, *c, k, true);
  // Counters at zero get no line, the total is 2 + 1, and the size is zero because no bounding box
  // was computed for this cell.
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"[ Cell : top ]", " . # of boundary :     2",
                                                   " . # of pin      :     1", " . # of total    :     3",
                                                   "   Cell Size     :    0.000    0.000    0.000    0.000 [um]"}));
}

TEST_F(HierarchyTest, CellNumbersResolveOrGoAway) {
  CellRecord* a = Cell("a");
  a->index = 7;
  CellRecord* top = Cell("top");
  db.AddInstance(top, db.MakeInstance("", 7, CTransform()));
  db.AddInstance(top, db.MakeInstance("", 9, CTransform()));
  // The instances refer to their cells by number. Number 7 belongs to "a" and is replaced by its
  // name; number 9 has no cell, so that instance is removed with a message while the call still
  // succeeds.
  ASSERT_TRUE(ResolveCellNumbers(run, db));
  ASSERT_TRUE(top->instances);
  EXPECT_EQ(top->instances->cell_name, "a");
  EXPECT_EQ(top->instances->next, nullptr);
  EXPECT_TRUE(run.Contains("unable to find the 9 cell. It is ignored."));
  NameCellByNumber(db, top);
  top->index = -3;
  NameCellByNumber(db, top);
  EXPECT_EQ(top->name, "CELLN3");
  // The new name has to reach the lookup as well, not just the record.
  EXPECT_EQ(db.FindCell("CELLN3"), top);
}

class FolderTest : public platform::testing::TempDirTest {};

TEST_F(FolderTest, CellFoldersAreFreshAndPlain) {
  CCellDatabase db;
  CRecordingRunContext run;
  run.Values().work_folder = TempDir();
  db.SetProject(CCellDatabase::NewLibraryRecord("chip.prj", 0));
  // CON is a reserved device name on Windows and gets a percent sign appended; a slash or tab
  // inside a name is replaced by one.
  for (const char* n : {"CON", "a/b", "x", "x", "tab\tname"})
    db.AppendCell(db.Project(), CCellDatabase::NewCellRecord(n, "", 0));
  // The number after "._" counts up until the name is free: 00 is this file, so the first x gets
  // 01 and the second gets 02.
  WriteTempFile("x._00", "a file of that name");  // any entry is taken
  ASSERT_TRUE(MakeCellDirectoryName(run, db, db.Project()));
  std::vector<std::string> folders;
  for (const auto& c : db.Project()->cells) folders.push_back(c->folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"CON%._00", "a%b._00", "x._01", "x._02", "tab%name._00"}));
  EXPECT_TRUE(platform::testing::TempDirTest::ReadFileBytes(TempPath("x._00")) == "a file of that name");
}

}  // namespace
}  // namespace converter
