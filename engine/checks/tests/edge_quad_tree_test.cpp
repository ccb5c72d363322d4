#include "engine/checks/edge_quad_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "engine/checks/tests/check_fixture.h"

namespace engine {
namespace {

using testing::Edge;

class QuadTreeTest : public testing::RunTest {
 protected:
  void TearDown() override {
    FreeCandidateEdges();
    SetReportCorners(false);
    RunTest::TearDown();
  }
  // The records as a queue read from a numbered file, the way the checks open their layers.
  void Load(const std::vector<EdgeRecord>& edges) {
    const int32_t n = int32_t(edges.size());
    std::string bytes(reinterpret_cast<const char*>(&n), 4);
    bytes.append(reinterpret_cast<const char*>(edges.data()), edges.size() * sizeof(EdgeRecord));
    path_ = WriteTempFile("layer.dbe", bytes);
    ASSERT_TRUE(q_.OpenFile(path_));
  }
  std::vector<int32_t> Query(const CExtQLQT& t, const EdgeRecord& r, double d, int side, int kind, uint32_t o = 0) {
    EXPECT_TRUE(ResetCandidateEdges());
    int32_t errors = 0;
    EXPECT_TRUE(t.Query(&q_, r, d, side, kind, o, nullptr, nullptr, nullptr, &errors, nullptr));
    std::vector<int32_t> seqs;
    for (int32_t i = 0; i < CandidateEdges().count; ++i) seqs.push_back(CandidateEdges().storage[i].seq);
    std::sort(seqs.begin(), seqs.end());
    return seqs;
  }
  CEdgeBufDiskQ q_{1};
  std::string path_;
};

TEST_F(QuadTreeTest, AHorizontalEdgeIsFoundAtDistanceZeroOnItsInteriorSide) {
  Load({Edge(0, 0, 1000, 0, 1, 1, 0)});
  CExtQLQT t;
  ASSERT_TRUE(t.Build(&q_, 3));
  ASSERT_TRUE(InitCandidateEdges());
  EXPECT_EQ(Query(t, Edge(0, 0, 1000, 0, 1, 2, 5), 0, 2, 0), std::vector<int32_t>{0});
}

TEST_F(QuadTreeTest, ItemsOnDividingLinesAndAcrossLeavesAreMetOnce) {
  // Enough short edges in every quadrant to split the root's children; a long edge over four leaves.
  std::vector<EdgeRecord> edges;
  int32_t seq = 0;
  for (int i = 0; i < 120; ++i) {
    for (auto [ox, oy] : {std::pair{0, 0}, {60000, 0}, {0, 60000}, {60000, 60000}}) {
      edges.push_back(Edge(ox + i * 100, oy + (i % 7) * 100, ox + i * 100 + 50, oy + (i % 7) * 100 + 50, 1, 1, seq++));
    }
  }
  edges.push_back(Edge(10000, 10000, 110000, 110000, 1, 2, seq++));  // spans leaves
  edges.push_back(Edge(40000, 100, 60000, 200, 1, 3, seq++));  // ends where the next one starts
  edges.push_back(Edge(60000, 300, 61000, 400, 1, 4, seq++));
  edges.push_back(Edge(120000, 120000, 120050, 120050, 1, 5, seq++));
  Load(edges);
  CExtQLQT t;
  ASSERT_TRUE(t.Build(&q_, 3));
  EXPECT_GT(t.Leaves(), 4);
  ASSERT_TRUE(InitCandidateEdges());
  // Every item box met by a query over everything comes back exactly once.
  const EdgeRecord all = Edge(0, 0, 120050, 120050, 1, 99, -1);
  const std::vector<int32_t> found = Query(t, all, 1000, 1, 0);
  ASSERT_EQ(found.size(), edges.size());
  EXPECT_EQ(std::set<int32_t>(found.begin(), found.end()).size(), edges.size());
  // A small query where the two meet finds each once.
  const std::vector<int32_t> line = Query(t, Edge(59990, 150, 60010, 350, 1, 99, -1), 0, 1, 0);
  EXPECT_EQ(std::count(line.begin(), line.end(), seq - 3), 1);
  EXPECT_EQ(std::count(line.begin(), line.end(), seq - 2), 1);
}

TEST_F(QuadTreeTest, LeavesSmallerThanTheMinimumCellDoNotSplit) {
  std::vector<EdgeRecord> edges;
  for (int i = 0; i < 101; ++i) edges.push_back(Edge(i * 10, 0, i * 10 + 5, 5000 + i, 1, 1, i));
  Load(edges);
  CExtQLQT t;
  ASSERT_TRUE(t.Build(&q_, 3));
  EXPECT_EQ(t.MinCell(), 10000);
  EXPECT_EQ(t.Leaves(), 4);
}

TEST_F(QuadTreeTest, BoxesFarFromTheOriginAreRoundedOutward) {
  // Beyond 2^24 a float cannot hold every integer: the box must still contain the edge.
  for (double base : {16777217.0, 33554435.0, -50000001.0, 1e9 + 3}) {
    const EdgeRecord e = Edge(base, base + 1, base + 7, base + 3);
    const QuadBox b = CExtQLQT::ItemExtent(e);
    EXPECT_LE(double(b.minX), e.x1);
    EXPECT_GE(double(b.maxX), e.x2);
    EXPECT_LE(double(b.minY), e.y1);
    EXPECT_GE(double(b.maxY), e.y2);
    const QuadBox s = CExtQLQT::QueryExtent(e, 3, 1);
    EXPECT_LE(double(s.minX), e.x1 - 3);
    EXPECT_GE(double(s.maxY), e.y2 + 3);
  }
  // A pair exactly at the rule distance far from the origin is still a candidate.
  const double y = 40000001;
  Load({Edge(0, y, 1000, y, 2, 1, 0), Edge(0, y + 300, 1000, y + 300, 1, 2, 1)});
  CExtQLQT t;
  ASSERT_TRUE(t.Build(&q_, 3));
  ASSERT_TRUE(InitCandidateEdges());
  EXPECT_EQ(Query(t, Edge(0, y, 1000, y, 2, 1, 0), 300, 1, kPairExternal), std::vector<int32_t>{1});
}

TEST_F(QuadTreeTest, SearchBoxesLieOnTheMeasuredSide) {
  struct Case {
    EdgeRecord e;
    int side;
    QuadBox box;
  } cases[] = {
      {Edge(0, 0, 100, 0, 1), 2, {-10, 0, 110, 10}},   // bottom face, interior up
      {Edge(0, 0, 100, 0, 1), 1, {-10, -10, 110, 0}},
      {Edge(0, 0, 100, 0, 2), 1, {-10, 0, 110, 10}},
      {Edge(0, 0, 0, 100, 1), 2, {-10, -10, 0, 110}},  // upward travel: interior left
      {Edge(0, 0, 0, 100, 2), 2, {0, -10, 10, 110}},
      {Edge(0, 0, 50, 100, 1), 1, {-10, -10, 60, 110}},
  };
  for (const Case& c : cases) {
    const QuadBox b = CExtQLQT::QueryExtent(c.e, 10, c.side);
    EXPECT_EQ(std::tie(b.minX, b.minY, b.maxX, b.maxY), std::tie(c.box.minX, c.box.minY, c.box.maxX, c.box.maxY))
        << c.e.x2 << "," << c.e.y2 << " dir " << int(c.e.dir) << " side " << c.side;
  }
}

TEST_F(QuadTreeTest, CandidateFilterByPairKind) {
  // r and c: facing horizontal edges of two polygons; p: r's neighbour sharing its end (same polygon).
  const EdgeRecord r = Edge(0, 0, 100, 0, 2, 1, 3, 1), c = Edge(0, -50, 100, -50, 1, 2, 7, 1);
  const EdgeRecord vertical = Edge(200, -50, 200, 50, 1, 2, 8, 1), oblique = Edge(0, -50, 100, -60, 1, 2, 9, 1);
  struct Case {
    EdgeRecord c, r;
    int kind;
    uint32_t o;
    bool accepted;
  } cases[] = {
      {c, r, kPairExternal, 0, true},
      {r, c, kPairExternal, 0, false},            // each pair once, from the smaller seq
      {vertical, r, kPairExternal, 0, false},     // perpendicular
      {oblique, r, kPairExternal, 0, true},
      {oblique, r, kPairExternal, 0x4, false},    // C: parallel only
      {c, r, kPairExternal, 0x8, false},          // C': oblique only
      {oblique, r, kPairExternal, 0x8, true},
      {c, r, kPairExternal, 0x8000, false},       // projections overlap
      {Edge(200, -50, 300, -50, 1, 2, 7), r, kPairExternal, 0x8000, true},
      {Edge(200, -50, 300, -50, 1, 2, 7), r, kPairExternal, 0x4000, false},  // must overlap
      {Edge(0, -50, 100, -50, 1, 1, 7), r, kPairExternal, 0, false},         // same polygon without H
      {Edge(0, -50, 100, -50, 1, 1, 7), r, kPairExternal, 0x100, true},
      {Edge(0, -50, 100, -50, 1, 1, 7), r, kPairWidth, 0, true},
      {Edge(0, -50, 100, -50, 1, 1, 2), r, kPairWidth, 0, false},            // smaller seq
      {c, r, kPairWidth, 0, false},                                          // other polygon
      {Edge(0, -50, 100, -50, 1, 2, 7, 1), r, kPairSpacing, 0, true},
      {Edge(0, -50, 100, -50, 1, 2, 7, 2), r, kPairIntersect, 0, true},
      {Edge(0, -50, 100, -50, 1, 2, 7, 2), r, kPairEnclosure, 0x800, false},  // equal tags refused
      {Edge(0, -50, 100, -50, 1, 2, 7, 2), r, kPairEnclosure, 0x1000, true},  // differing tags refused
  };
  int row = 0;
  for (const Case& k : cases) {
    bool corner, swap;
    SetEndExtensions(10, 10);
    EXPECT_EQ(AcceptCandidate(k.c, k.r, k.kind, k.o, &corner, &swap), k.accepted) << "row " << row;
    EXPECT_FALSE(corner) << "row " << row;
    ++row;
  }
  // Corners: shared end points go to the corner callback under the kinds' class rules.
  SetReportCorners(true);
  const EdgeRecord a = Edge(0, 0, 100, 0, 2, 1, 3, 1), b = Edge(100, 0, 100, 100, 1, 1, 5, 1);
  bool corner, swap;
  EXPECT_FALSE(AcceptCandidate(b, a, kPairSpacing, 0, &corner, &swap));
  EXPECT_TRUE(corner);
  EXPECT_FALSE(swap);
  EdgeRecord b2 = b;
  b2.flags = 2;
  EXPECT_FALSE(AcceptCandidate(b2, a, kPairSpacing, 0, &corner, &swap));
  EXPECT_FALSE(corner);
  EXPECT_FALSE(AcceptCandidate(b2, a, kPairEnclosure, 0, &corner, &swap));
  EXPECT_TRUE(corner);
  EXPECT_TRUE(swap);
  EXPECT_FALSE(AcceptCandidate(b, a, kPairWidth, 0, &corner, &swap));
  EXPECT_TRUE(corner);
  EXPECT_FALSE(AcceptCandidate(a, b, kPairWidth, 0, &corner, &swap));
  EXPECT_FALSE(corner);  // reported once, from the smaller seq
}

// The brute-force oracle: every pair of boxes' edges measured with the kernels, no tree. The tree's
// candidates must give the same pairs.
TEST_F(QuadTreeTest, TreeCandidatesGiveThePairsOfTheBruteForceSearch) {
  std::mt19937 rng(7);
  for (int round = 0; round < 4; ++round) {
    std::vector<EdgeRecord> edges;
    int32_t seq = 0;
    for (int32_t p = 0; p < 300; ++p) {
      const int x = int(rng() % 40000), y = int(rng() % 40000), w = 50 + int(rng() % 800), h = 50 + int(rng() % 800);
      edges.push_back(Edge(x, y, x + w, y, 1, p, seq++));
      edges.push_back(Edge(x + w, y, x + w, y + h, 1, p, seq++));
      edges.push_back(Edge(x, y + h, x + w, y + h, 2, p, seq++));
      edges.push_back(Edge(x, y, x, y + h, 2, p, seq++));
    }
    Load(edges);
    CExtQLQT t;
    ASSERT_TRUE(t.Build(&q_, 3));
    ASSERT_TRUE(InitCandidateEdges());
    for (int kind : {kPairExternal, kPairWidth}) {
      const int side = kind == kPairExternal ? 1 : 2;
      const double d = 300;
      std::set<std::tuple<int32_t, int32_t>> tree_pairs, brute_pairs;
      PairList pairs{};
      for (const EdgeRecord& r : edges) {
        SetEndExtensions(d, d);
        ASSERT_TRUE(ResetCandidateEdges());
        int32_t errors = 0;
        ASSERT_TRUE(t.Query(&q_, r, d, side, kind, 0, nullptr, nullptr, nullptr, &errors, nullptr));
        ClearPairList(&pairs);
        const EdgeList& c = CandidateEdges();
        ASSERT_TRUE(FindEdgePairs(r, side, c.storage, c.count, side, 3, d, d * d, 0, 0, 0, &pairs));
        for (int32_t i = 0; i < pairs.count; ++i) tree_pairs.insert({r.seq, pairs.storage[i].candidateSeq});
        // Brute force: the same filter over every edge.
        std::vector<EdgeRecord> all;
        for (const EdgeRecord& e : edges) {
          bool corner, swap;
          if (AcceptCandidate(e, r, kind, 0, &corner, &swap)) all.push_back(e);
        }
        ClearPairList(&pairs);
        ASSERT_TRUE(FindEdgePairs(r, side, all.data(), int32_t(all.size()), side, 3, d, d * d, 0, 0, 0, &pairs));
        for (int32_t i = 0; i < pairs.count; ++i) brute_pairs.insert({r.seq, pairs.storage[i].candidateSeq});
      }
      FreePairList(&pairs);
      EXPECT_FALSE(brute_pairs.empty());
      EXPECT_EQ(tree_pairs, brute_pairs) << "round " << round << " kind " << kind;
    }
  }
}

TEST_F(QuadTreeTest, SearchesStartedNearThePreviousOneMeetTheRootSearchesItems) {
  // Slanted edges and queries on a grid of the split lines (bounds 0 to 2^17, so every split falls on a
  // multiple of 512), many boxes exactly touching one from either side. Each query in a run of nearby,
  // repeated and far ones must give the candidates, in their order, that a tree never queried before
  // gives, and every edge whose box it meets.
  std::mt19937 rng(11);
  std::vector<EdgeRecord> edges;
  int32_t seq = 0;
  auto grid = [&](int cells) { return double(512 * int(rng() % uint32_t(cells + 1))); };
  edges.push_back(Edge(0, 0, 512, 512, 1, 0, seq++));
  edges.push_back(Edge(130560, 130560, 131072, 131072, 1, 0, seq++));
  for (int i = 0; i < 6000; ++i) {
    // Dense in the lower left quarter, so that its leaves split several levels deep.
    const int cells = i % 4 == 0 ? 254 : 63;
    const double x = grid(cells), y = grid(cells), w = 512.0 * double(1 + rng() % 2), h = 512.0 * double(1 + rng() % 2);
    edges.push_back(i % 2 ? Edge(x, y, x + w, y + h, 1, i, seq++) : Edge(x, y + h, x + w, y, 2, i, seq++));
  }
  Load(edges);
  CExtQLQT t;
  ASSERT_TRUE(t.Build(&q_, 3));
  ASSERT_GT(t.Leaves(), 40);
  ASSERT_TRUE(InitCandidateEdges());
  auto candidates = [&](const CExtQLQT& tree, const EdgeRecord& r) {
    EXPECT_TRUE(ResetCandidateEdges());
    int32_t errors = 0;
    EXPECT_TRUE(tree.Query(&q_, r, 0, 1, 0, 0, nullptr, nullptr, nullptr, &errors, nullptr));
    std::vector<int32_t> seqs;
    for (int32_t i = 0; i < CandidateEdges().count; ++i) seqs.push_back(CandidateEdges().storage[i].seq);
    return seqs;
  };
  EdgeRecord r = Edge(1024, 1024, 1536, 2048, 1, 9, -1);
  for (int k = 0; k < 400; ++k) {
    const int step = int(rng() % 10);
    if (step < 6) {
      const double dx = 512.0 * (double(rng() % 3) - 1), dy = 512.0 * (double(rng() % 3) - 1);
      r = Edge(std::max(0.0, r.x1 + dx), std::max(0.0, r.y1 + dy), std::max(0.0, r.x1 + dx) + 512.0 * double(1 + rng() % 2),
               std::max(0.0, r.y1 + dy) + 512.0 * double(1 + rng() % 2), 1, 9, -1);
    } else if (step < 9) {
      const double x = grid(63), y = grid(63);
      r = Edge(x, y, x + 512.0 * double(1 + rng() % 3), y + 512, 1, 9, -1);
    }
    const std::vector<int32_t> got = candidates(t, r);
    CExtQLQT fresh;
    ASSERT_TRUE(q_.Rewind(1));
    ASSERT_TRUE(fresh.Build(&q_, 3));
    EXPECT_EQ(got, candidates(fresh, r)) << "query " << k;
    std::vector<int32_t> met;
    const QuadBox b = CExtQLQT::QueryExtent(r, 0, 1);
    for (const EdgeRecord& e : edges) {
      const QuadBox a = CExtQLQT::ItemExtent(e);
      if (a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY) met.push_back(e.seq);
    }
    std::vector<int32_t> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, met) << "query " << k;
  }
}

TEST_F(QuadTreeTest, UnsoughtPolygonsAreLeftOutOfTheListsInTheTreeOfEveryEdge) {
  // Polygons of three edges, dense enough in one corner to split leaves several levels deep, every
  // third one marked (and marks past the last number and before the first, which mark nothing). A
  // query of the marked tree meets the items of the tree of every edge, in their order, less the
  // marked polygons' ones; all of them under an empty table.
  std::mt19937 rng(23);
  std::vector<EdgeRecord> edges;
  int32_t seq = 0;
  for (int32_t p = 0; p < 2500; ++p) {
    const int cells = p % 5 == 0 ? 254 : 40;
    const double x = 512.0 * double(rng() % uint32_t(cells)), y = 512.0 * double(rng() % uint32_t(cells));
    edges.push_back(Edge(x, y, x + 512, y, 1, p + 7, seq++));
    edges.push_back(Edge(x + 512, y, x + 512, y + 1024, 1, p + 7, seq++));
    edges.push_back(Edge(x, y, x + 512, y + 1024, 2, p + 7, seq++));
  }
  Load(edges);
  PolygonMarks marks;
  marks.lo = 5;
  for (int32_t p = 5; p < 2520; ++p) marks.marked.push_back(p >= 7 && (p - 7) % 3 == 0 ? 1 : 0);
  CExtQLQT every, marked, empty;
  ASSERT_TRUE(every.Build(&q_, 3));
  ASSERT_TRUE(q_.Rewind(1));
  ASSERT_TRUE(marked.Build(&q_, 3, &marks));
  ASSERT_TRUE(q_.Rewind(1));
  ASSERT_TRUE(empty.Build(&q_, 3, nullptr));
  ASSERT_GT(every.Leaves(), 40);
  EXPECT_EQ(marked.Leaves(), every.Leaves());
  ASSERT_TRUE(InitCandidateEdges());
  auto candidates = [&](const CExtQLQT& tree, const EdgeRecord& r) {
    EXPECT_TRUE(ResetCandidateEdges());
    int32_t errors = 0;
    EXPECT_TRUE(tree.Query(&q_, r, 300, 1, 0, 0, nullptr, nullptr, nullptr, &errors, nullptr));
    std::vector<std::pair<int32_t, int32_t>> found;
    for (int32_t i = 0; i < CandidateEdges().count; ++i)
      found.push_back({CandidateEdges().storage[i].polygon, CandidateEdges().storage[i].seq});
    return found;
  };
  size_t left_out = 0;
  for (int k = 0; k < 300; ++k) {
    const double x = 512.0 * double(rng() % 60), y = 512.0 * double(rng() % 60);
    const EdgeRecord r = Edge(x, y, x + 512.0 * double(1 + rng() % 8), y, 1, -1, -1);
    const auto all = candidates(every, r);
    std::vector<std::pair<int32_t, int32_t>> want;
    for (const auto& c : all) {
      if (!marks.Has(c.first)) want.push_back(c);
    }
    left_out += all.size() - want.size();
    EXPECT_EQ(candidates(marked, r), want) << "query " << k;
    EXPECT_EQ(candidates(empty, r), all) << "query " << k;
  }
  EXPECT_GT(left_out, 1000u);
}

TEST_F(QuadTreeTest, AFileIsIndexedThroughItsMappingAsTheSameRecordsHeldInMemory) {
  // Boxes of mixed classes over leaves split several levels deep: the tree of the file (read through
  // its mapping) answers every query with the candidates, in their order, of the tree of the same
  // records held in memory (read record by record), under a mode that leaves some records out. A
  // damaged record anywhere in the file fails the build as the queue's reading refuses it.
  std::mt19937 rng(41);
  std::vector<EdgeRecord> edges;
  int32_t seq = 0;
  for (int32_t p = 0; p < 1500; ++p) {
    const int cells = p % 4 == 0 ? 200 : 30;
    const double x = 512.0 * double(rng() % uint32_t(cells)), y = 512.0 * double(rng() % uint32_t(cells));
    const uint16_t flags = uint16_t(rng() % 3);
    edges.push_back(Edge(x, y, x + 512, y, 1, p, seq++, flags));
    edges.push_back(Edge(x + 512, y, x + 512, y + 1024, 1, p, seq++, flags));
    edges.push_back(Edge(x, y + 1024, x + 512, y + 1024, 2, p, seq++, flags));
    edges.push_back(Edge(x, y, x, y + 1024, 2, p, seq++, flags));
  }
  Load(edges);
  CEdgeBufDiskQ held{2};
  held.SetSortMode(kSortByPolygon);
  for (const EdgeRecord& e : edges) ASSERT_TRUE(held.AddRecord(e));
  ASSERT_TRUE(held.EndWrite(0));
  ASSERT_TRUE(held.InMemory());
  ASSERT_EQ(held.MappedRecords(), nullptr);
  ASSERT_NE(q_.MappedRecords(), nullptr);
  ASSERT_TRUE(InitCandidateEdges());
  auto candidates = [&](const CExtQLQT& tree, CEdgeBufDiskQ* queue, const EdgeRecord& r) {
    EXPECT_TRUE(ResetCandidateEdges());
    int32_t errors = 0;
    EXPECT_TRUE(tree.Query(queue, r, 300, 2, 0, 0, nullptr, nullptr, nullptr, &errors, nullptr));
    std::vector<std::tuple<int32_t, int32_t, double, double>> found;
    for (int32_t i = 0; i < CandidateEdges().count; ++i) {
      const EdgeRecord& c = CandidateEdges().storage[i];
      found.emplace_back(c.polygon, c.seq, c.x1, c.y2);
    }
    return found;
  };
  for (int mode : {3, 2}) {
    CExtQLQT from_file, from_memory;
    ASSERT_TRUE(q_.Rewind(1) && held.Rewind(1));
    ASSERT_TRUE(from_file.Build(&q_, mode));
    ASSERT_TRUE(from_memory.Build(&held, mode));
    ASSERT_GT(from_file.Leaves(), 25);
    EXPECT_EQ(from_file.Leaves(), from_memory.Leaves());
    size_t found = 0;
    for (int k = 0; k < 300; ++k) {
      const double x = 512.0 * double(rng() % 40), y = 512.0 * double(rng() % 40);
      const EdgeRecord r = Edge(x, y, x + 512.0 * double(1 + rng() % 8), y, 1, -1, -1);
      const auto want = candidates(from_memory, &held, r);
      found += want.size();
      EXPECT_EQ(candidates(from_file, &q_, r), want) << "mode " << mode << " query " << k;
    }
    EXPECT_GT(found, 1000u);
  }
  for (size_t at : {size_t(0), edges.size() / 2, edges.size() - 1}) {
    std::vector<EdgeRecord> damaged = edges;
    damaged[at].dir = 3;
    Load(damaged);
    CExtQLQT t;
    EXPECT_FALSE(t.Build(&q_, 3)) << at;
    EXPECT_TRUE(q_.Failed()) << at;
  }
}

TEST_F(QuadTreeTest, QueriesLimitTheEndExtensionsAsEveryEdgeOfThePolygonWould) {
  // Triangles and boxes, some corners acute, some obtuse: a query of WIDTH (and of EXT with H) leaves
  // the record's end extensions as the corner callback over every other edge of its polygon does,
  // whichever of the two is numbered first.
  std::mt19937 rng(5);
  std::vector<EdgeRecord> edges;
  int32_t seq = 0;
  for (int32_t p = 0; p < 200; ++p) {
    const double x = double(rng() % 40000), y = double(rng() % 40000);
    std::vector<std::pair<double, double>> pts = {{x, y}, {x + 100 + rng() % 400, y}};
    if (p % 2) {
      pts.push_back({x + double(rng() % 600) - 100, y + 50 + rng() % 400});
    } else {
      pts.push_back({pts[1].first, y + 200});
      pts.push_back({x, y + 200});
    }
    for (size_t i = 0; i < pts.size(); ++i) {
      const auto [ax, ay] = pts[i];
      const auto [bx, by] = pts[(i + 1) % pts.size()];
      const bool right = ax < bx || (ax == bx && ay < by);
      edges.push_back(right ? Edge(ax, ay, bx, by, 1, p, seq++) : Edge(bx, by, ax, ay, 2, p, seq++));
    }
  }
  Load(edges);
  CExtQLQT t;
  ASSERT_TRUE(t.Build(&q_, 3));
  ASSERT_TRUE(InitCandidateEdges());
  const double d = 300;
  int limited = 0;
  for (const auto& [kind, options] : {std::pair{int(kPairWidth), 0u}, std::pair{int(kPairExternal), 0x100u}}) {
    const int side = kind == kPairWidth ? 2 : 1;
    for (const EdgeRecord& r : edges) {
      SetEndExtensions(d, d);
      ASSERT_TRUE(ResetCandidateEdges());
      int32_t errors = 0;
      ASSERT_TRUE(t.Query(&q_, r, d, side, kind, options, nullptr, nullptr, nullptr, &errors, nullptr));
      const double first = FirstEndExtension(), second = SecondEndExtension();
      SetEndExtensions(d, d);
      for (const EdgeRecord& e : edges) {
        if (e.polygon != r.polygon || e.seq == r.seq) continue;
        if (kind == kPairWidth) LimitEndExtensionsWidth(e, r);
        else LimitEndExtensionsSpacing(e, r);
      }
      EXPECT_EQ(first, FirstEndExtension()) << "kind " << kind << " seq " << r.seq;
      EXPECT_EQ(second, SecondEndExtension()) << "kind " << kind << " seq " << r.seq;
      limited += (first < d) + (second < d);
    }
  }
  EXPECT_GT(limited, 100);
}

// The tree that filing the items one by one in file order makes: a leaf's four lists hold their items
// newest first, and a leaf that takes its 101st item (and is larger than the smallest cell) splits,
// filing its items again list by list, each from its head. Visit gives the items a search meets, in
// the order it meets them (the children in order, a leaf's lists in order, skipping those that lie
// wholly left of or below the search box).
class OneByOneTree {
 public:
  OneByOneTree(const std::vector<EdgeRecord>& edges, int mode, const PolygonMarks& unsought) : unsought_(unsought) {
    double minX = 2147483648.0, minY = 2147483648.0, maxX = -2147483648.0, maxY = -2147483648.0;
    std::vector<int> filed;
    for (size_t i = 0; i < edges.size(); ++i) {
      const EdgeRecord& r = edges[i];
      const bool kept = (mode == 2 || mode == 5) ? (r.flags == 0 || r.flags == 2)
                        : mode == 4              ? (r.flags == 0 || r.flags == 1)
                                                 : true;
      boxes_.push_back(CExtQLQT::ItemExtent(r));
      polygons_.push_back(r.polygon);
      seqs_.push_back(r.seq);
      if (!kept) continue;
      const QuadBox& b = boxes_.back();
      minX = std::min(minX, double(b.minX)), minY = std::min(minY, double(b.minY));
      maxX = std::max(maxX, double(b.maxX)), maxY = std::max(maxY, double(b.maxY));
      if (r.polygon != -1) filed.push_back(int(i));
    }
    min_cell_ = std::max({10000, int32_t(std::trunc(maxX - minX)) / 500, int32_t(std::trunc(maxY - minY)) / 500});
    nodes_.push_back(NodeOf({float(minX), float(minY), float(maxX), float(maxY)}));
    Split(0);
    for (int i : filed) Insert(0, i);
  }
  std::vector<std::pair<int32_t, int32_t>> Visit(const QuadBox& q) const {
    std::vector<std::pair<int32_t, int32_t>> met;
    Visit(0, q, &met);
    return met;
  }
  size_t Leaves() const {
    size_t n = 0;
    for (const Node& node : nodes_) n += node.split ? 0 : 1;
    return n;
  }

 private:
  struct Node {
    QuadBox box;
    bool split = false;
    int child[4] = {};
    std::vector<int> lists[4];  // newest first
  };
  static Node NodeOf(const QuadBox& box) {
    Node n;
    n.box = box;
    return n;
  }
  static bool Meets(const QuadBox& a, const QuadBox& b) {
    return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
  }
  void Split(int n) {
    const QuadBox b = nodes_[size_t(n)].box;
    const float cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
    const QuadBox quads[4] = {
        {b.minX, b.minY, cx, cy}, {cx, b.minY, b.maxX, cy}, {cx, cy, b.maxX, b.maxY}, {b.minX, cy, cx, b.maxY}};
    for (int c = 0; c < 4; ++c) {
      nodes_.push_back(NodeOf(quads[c]));
      nodes_[size_t(n)].child[c] = int(nodes_.size() - 1);
    }
    nodes_[size_t(n)].split = true;
  }
  void Insert(int n, int item) {
    const QuadBox& it = boxes_[size_t(item)];
    if (nodes_[size_t(n)].split) {
      const Node& node = nodes_[size_t(n)];
      const float cx = nodes_[size_t(node.child[0])].box.maxX, cy = nodes_[size_t(node.child[0])].box.maxY;
      const bool upper = it.maxY > cy || it.minY == cy, lower = it.minY < cy;
      const bool left = it.minX < cx, right = it.maxX > cx || it.minX == cx;
      const int child[4] = {node.child[0], node.child[1], node.child[2], node.child[3]};
      if (lower && left) Insert(child[0], item);
      if (lower && right) Insert(child[1], item);
      if (upper && right) Insert(child[2], item);
      if (upper && left) Insert(child[3], item);
      return;
    }
    Node& leaf = nodes_[size_t(n)];
    const QuadBox b = leaf.box;
    std::vector<int>& list = leaf.lists[(it.minX < b.minX ? 1 : 0) + (it.minY < b.minY ? 2 : 0)];
    list.insert(list.begin(), item);
    size_t count = 0;
    for (const std::vector<int>& l : leaf.lists) count += l.size();
    if (count <= 100 || b.maxX - b.minX <= float(min_cell_) || b.maxY - b.minY <= float(min_cell_)) return;
    std::vector<int> held;
    for (std::vector<int>& l : leaf.lists) {
      held.insert(held.end(), l.begin(), l.end());
      l.clear();
    }
    Split(n);
    for (int i : held) Insert(n, i);
  }
  void Visit(int n, const QuadBox& q, std::vector<std::pair<int32_t, int32_t>>* met) const {
    const Node& node = nodes_[size_t(n)];
    if (node.split) {
      for (int c : node.child) {
        if (Meets(nodes_[size_t(c)].box, q)) Visit(c, q, met);
      }
      return;
    }
    for (int l = 0; l < 4; ++l) {
      if (((l & 1) && !(q.minX > node.box.minX)) || ((l & 2) && !(q.minY > node.box.minY))) continue;
      for (int i : node.lists[l]) {
        if (Meets(boxes_[size_t(i)], q) && !unsought_.Has(polygons_[size_t(i)]))
          met->push_back({polygons_[size_t(i)], seqs_[size_t(i)]});
      }
    }
  }
  const PolygonMarks& unsought_;
  std::vector<QuadBox> boxes_;
  std::vector<int32_t> polygons_, seqs_;
  int32_t min_cell_ = 10000;
  std::vector<Node> nodes_;
};

TEST_F(QuadTreeTest, TheBuildMakesTheTreeOfFilingItemsOneByOne) {
  // Edges dense in one corner (leaves split several levels deep, the first items of each split leaf
  // handed on in their lists' order), edges along and across split lines, long edges over many
  // leaves, a pile in one spot deeper than the smallest cell allows, records the mode leaves out and
  // one of polygon -1, some polygons unsought: every query, one over the whole plane among them, meets
  // the items of the tree filed one by one, in its order. Also all of it moved past 2^25, where most
  // ends have no float of their own and every box is rounded outward.
  for (const double far : {0.0, 33554433.0}) {
    std::mt19937 rng(57);
    std::vector<EdgeRecord> edges;
    int32_t seq = 0;
    // The splits of bounds 0 to 2^20 fall on multiples of 2^10 down to cells of 2^13.
    const double grid = 1 << 10;
    auto add = [&](double x1, double y1, double x2, double y2, int32_t polygon) {
      edges.push_back(Edge(far + x1, far + y1, far + x2, far + y2, x1 < x2 || y1 < y2 ? 1 : 2, polygon, seq++,
                           uint16_t(rng() % 3)));
    };
    add(0, 0, 1000, 0, 0);
    add(1048576, 1048576, 1048576, 1047000, 0);
    for (int32_t p = 1; p < 6000; ++p) {
      const int spread = p % 7 == 0 ? 1000 : 120;
      const double x = grid * double(rng() % uint32_t(spread)), y = grid * double(rng() % uint32_t(spread));
      const double w = grid * double(1 + rng() % 3), h = grid * double(1 + rng() % 3);
      switch (rng() % 5) {
        case 0: add(x, y, x + w, y + h, p); break;
        case 1: add(x + w, y, x, y + h, p); break;
        case 2: add(x, y, x + w, y, p); break;
        case 3: add(x, y, x, y + h, p); break;
        default: add(x + 0.5, y + 0.25, x + w - 0.5, y + h, p); break;
      }
      if (p % 97 == 0) add(0, y, 1048576, y, p);
      if (p % 89 == 0) add(x, 0, x, 1048576, p);
    }
    for (int i = 0; i < 150; ++i) add(300000 + i % 7, 300000, 300010 + i % 5, 300003, 6000 + i);
    add(5000, 5000, 9000, 5000, -1);
    PolygonMarks unsought;
    unsought.lo = 0;
    for (int32_t p = 0; p < 6200; ++p) unsought.marked.push_back(p % 3 == 1 ? 1 : 0);
    Load(edges);
    ASSERT_TRUE(InitCandidateEdges());
    auto candidates = [&](const CExtQLQT& tree, const EdgeRecord& r, double d) {
      EXPECT_TRUE(ResetCandidateEdges());
      int32_t errors = 0;
      EXPECT_TRUE(tree.Query(&q_, r, d, 1, 0, 0, nullptr, nullptr, nullptr, &errors, nullptr));
      std::vector<std::pair<int32_t, int32_t>> found;
      for (int32_t i = 0; i < CandidateEdges().count; ++i)
        found.push_back({CandidateEdges().storage[i].polygon, CandidateEdges().storage[i].seq});
      return found;
    };
    const PolygonMarks none{}, &some = unsought;
    for (int mode : {3, 2, 4}) {
      for (const PolygonMarks* marks : {&none, &some}) {
        const OneByOneTree want(edges, mode, *marks);
        CExtQLQT t;
        ASSERT_TRUE(q_.Rewind(1));
        ASSERT_TRUE(t.Build(&q_, mode, marks));
        ASSERT_GT(t.Leaves(), 60) << far;
        EXPECT_EQ(size_t(t.Leaves()), want.Leaves()) << mode;
        const EdgeRecord whole = Edge(far - 10, far - 10, far + 1048586, far - 10, 2, -1, -1);
        const auto all = candidates(t, whole, 1048600);
        EXPECT_GT(all.size(), 2000u);
        EXPECT_EQ(all, want.Visit(CExtQLQT::QueryExtent(whole, 1048600, 1))) << far << " mode " << mode;
        for (int k = 0; k < 200; ++k) {
          const double x = far + grid * double(rng() % 130), y = far + grid * double(rng() % 130);
          const EdgeRecord r = k % 2 ? Edge(x, y, x + grid * double(1 + rng() % 9), y, 1, -1, -1)
                                     : Edge(x, y, x, y + grid * double(1 + rng() % 9), 2, -1, -1);
          const double d = double(rng() % 3000);
          EXPECT_EQ(candidates(t, r, d), want.Visit(CExtQLQT::QueryExtent(r, d, 1)))
              << far << " mode " << mode << " query " << k;
        }
      }
    }
  }
}

TEST_F(QuadTreeTest, BuildModesIndexRecordsByClass) {
  Load({Edge(0, 0, 10, 0, 1, 1, 0, 0), Edge(0, 5, 10, 5, 1, 1, 1, 1), Edge(0, 9, 10, 9, 1, 1, 2, 2),
        Edge(0, 7, 10, 7, 1, 1, 3, 4)});
  const EdgeRecord probe = Edge(-100, -100, 100, -100, 1, 9, -1);
  struct Case {
    int mode;
    std::vector<int32_t> seqs;
  } cases[] = {{2, {0, 2}}, {5, {0, 2}}, {4, {0, 1}}, {3, {0, 1, 2, 3}}, {7, {0, 1, 2, 3}}};
  ASSERT_TRUE(InitCandidateEdges());
  for (const Case& c : cases) {
    CExtQLQT t;
    ASSERT_TRUE(q_.Rewind(1));
    ASSERT_TRUE(t.Build(&q_, c.mode));
    EXPECT_EQ(Query(t, probe, 200, 2, 0), c.seqs) << c.mode;
  }
}

}  // namespace
}  // namespace engine
