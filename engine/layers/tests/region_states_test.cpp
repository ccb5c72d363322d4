// The region-state handlers, the contact classifiers and the text stops of the kind-17 sweep, on small
// outlines walked with a callback that keeps one winding count a side of the stop line.

#include "engine/layers/region_states.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "engine/layers/edge_rings.h"
#include "engine/layers/edit_texts.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class RegionStatesTest : public testing::RunTest {};

void AddOutline(CEdgeBufDiskQ* q, const std::vector<std::pair<int, int>>& points) {
  ASSERT_TRUE(testing::AddOutline(q, points));
}

struct Span {
  double stop, from, to;
  int side;
  bool joined;
};
std::vector<Span>* g_spans = nullptr;

int RecordSpan(PolygonNode*, PolygonNode* start_node, EdgeRingRecord* start, EdgeRingRecord* end, int side) {
  EXPECT_EQ(start_node->record, start);
  g_spans->push_back({CurrentSweep().stop, start->curY, end->curY, side,
                      FindEdgeRingRoot(start) == FindEdgeRingRoot(end)});
  return 0;
}

// One layer: a piece toggles the side of the stop line on which its layer's count passes 0.
void WalkOneLayer(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  r->freeOnExit = 1;
  const int d = r->dir == 1 ? 1 : -1;
  bool left = false, right = false;
  if (!r->opened) {
    const int before = c.countALeft;
    c.countALeft = static_cast<int16_t>(before + d);
    left = before == 0 || c.countALeft == 0;
  }
  if (r->x2 != stop) {
    const int before = c.countA;
    c.countA = static_cast<int16_t>(before + d);
    right = before == 0 || c.countA == 0;
  }
  if (left || right) UpdateRegionStateA(node, r, left, right);
}

std::vector<Span> Spans(CRunContext&, std::vector<std::pair<int, int>> outline, int kind) {
  CEdgeBufDiskQ q(1);
  AddOutline(&q, outline);
  EXPECT_TRUE(q.EndWrite(0));
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &q;
  c.kind = static_cast<int16_t>(kind);
  std::vector<Span> spans;
  g_spans = &spans;
  EXPECT_TRUE(SweepScanLines(WalkOneLayer, RecordSpan, IgnoreSpan, IgnorePiece));
  g_spans = nullptr;
  return spans;
}

TEST_F(RegionStatesTest, ARectangleBeginsAndEndsWithOneSegmentEach) {
  const std::vector<Span> spans = Spans(Run(), {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 1);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].stop, 0);
  EXPECT_EQ(spans[0].from, 0);
  EXPECT_EQ(spans[0].to, 5);
  EXPECT_EQ(spans[0].side, 2);  // the region lies right of the left side
  EXPECT_FALSE(spans[0].joined);
  EXPECT_EQ(spans[1].stop, 10);
  EXPECT_EQ(spans[1].side, 1);
}

TEST_F(RegionStatesTest, ARegionContinuingAcrossAStopGivesNoSegmentThroughIt) {
  // A roof vertex at x = 5: bottom and roof continue the region on both sides of the stop line; the
  // only segment there is the vertex itself.
  const std::vector<Span> spans = Spans(Run(), {{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}}, 1);
  int at_vertex = 0;
  for (const Span& s : spans) {
    if (s.stop != 5) continue;
    ++at_vertex;
    EXPECT_EQ(s.from, 12);
    EXPECT_EQ(s.to, 12);
  }
  EXPECT_EQ(at_vertex, 1);
  EXPECT_EQ(spans.size(), 3u);
}

TEST_F(RegionStatesTest, UnionModeJoinsTheRingsOfASpanningPair) {
  const std::vector<Span> spans = Spans(Run(), {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 16);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_TRUE(spans[0].joined);
}

struct Classes {
  std::map<std::pair<int, double>, int> contact, below, above, below_no_side;
};
Classes* g_classes = nullptr;

// Two layers: every piece an output piece, classified when it enters against the other layer's count.
void WalkTwoLayers(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  r->output = 1;
  r->freeOnExit = 1;
  const bool is_a = r->layerBits == 1;
  const int other = is_a ? c.countB : c.countA;
  if (r->opened) {
    const auto key = std::make_pair(int(r->layerBits), r->y1);
    r->edgeClass |= ClassifyEdgeContact(node, other, stop);
    uint8_t cls = 0;
    ClassifyContactBelow(node, other, stop, &cls);
    g_classes->below[key] = cls;
    ClassifyContactAbove(node, other, stop, &cls);
    g_classes->above[key] = cls;
    ClassifyContactBelowNoSide(node, other, stop, &cls);
    g_classes->below_no_side[key] = cls;
  }
  if (r->x2 == stop) {
    uint8_t kept = 0;
    ClassifyContactBelow(node, other, stop, &kept);
    EXPECT_EQ(kept, r->edgeClass);  // a piece ending at the stop keeps its class
    g_classes->contact[{int(r->layerBits), r->y1}] = r->edgeClass;
    return;
  }
  (is_a ? c.countA : c.countB) += static_cast<int16_t>(r->dir == 1 ? 1 : -1);
}

std::pair<int, double> Key(int layer, double y) { return {layer, y}; }

Classes Classify(std::vector<std::pair<int, int>> a, std::vector<std::pair<int, int>> b) {
  CEdgeBufDiskQ qa(1), qb(2);
  AddOutline(&qa, a);
  AddOutline(&qb, b);
  EXPECT_TRUE(qa.EndWrite(0));
  EXPECT_TRUE(qb.EndWrite(0));
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &qa;
  c.queueB = &qb;
  c.kind = 16;
  Classes classes;
  g_classes = &classes;
  EXPECT_TRUE(SweepScanLines(WalkTwoLayers, IgnoreSpan, IgnoreSpan, IgnorePiece));
  g_classes = nullptr;
  return classes;
}

TEST_F(RegionStatesTest, CoincidentPiecesOfTheSameDirectionGetEightBothWays) {
  // B's bottom lies on A's; B's top runs inside A; A's top outside B.
  Classes k = Classify({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  EXPECT_EQ(k.contact[Key(1, 0)], kClassSameContact);
  EXPECT_EQ(k.contact[Key(2, 0)], kClassOutside | kClassSameContact);  // marked by A's classification
  EXPECT_EQ(k.contact[Key(2, 5)], kClassInside);
  EXPECT_EQ(k.contact[Key(1, 10)], kClassOutside);
  EXPECT_EQ(k.below[Key(1, 0)], kClassSameContact);  // B's bottom lies below A's in the list
  EXPECT_EQ(k.above[Key(2, 0)], kClassSameContact);
  EXPECT_EQ(k.below[Key(2, 0)], kClassOutside);
  EXPECT_EQ(k.below_no_side[Key(2, 5)], 0);
}

TEST_F(RegionStatesTest, CoincidentPiecesOfOppositeDirectionsGetFourBothWays) {
  Classes k = Classify({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 10}, {10, 10}, {10, 20}, {0, 20}});
  EXPECT_EQ(k.contact[Key(1, 10)], kClassOppositeContact);
  EXPECT_TRUE(k.contact[Key(2, 10)] & kClassOppositeContact);
  EXPECT_EQ(k.below[Key(1, 10)], kClassOppositeContact);
}

std::vector<double>* g_stops = nullptr;

void RecordStop(PolygonNode* node, double stop) {
  node->record->freeOnExit = 1;
  if (g_stops->empty() || g_stops->back() != stop) g_stops->push_back(stop);
}

TEST_F(RegionStatesTest, TextPositionsAreStopsOfTheTextSweepWhileEdgesAreActive) {
  std::vector<TextRecord> texts(5);
  const int xs[] = {-5, 3, 3, 7, 20};
  for (int i = 0; i < 5; ++i) texts[i] = TextRecord{}, texts[i].x = xs[i], texts[i].y = i;
  for (int kind : {1, 17}) {
    CEdgeBufDiskQ q(1);
    AddOutline(&q, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_TRUE(q.EndWrite(0));
    ResetSweepContext();
    CurrentSweep().queueA = &q;
    CurrentSweep().kind = static_cast<int16_t>(kind);
    SetSweepTexts(texts.data(), 5);
    std::vector<double> stops;
    g_stops = &stops;
    EXPECT_TRUE(SweepScanLines(RecordStop, IgnoreSpan, IgnoreSpan, IgnorePiece));
    g_stops = nullptr;
    EXPECT_EQ(stops, kind == 17 ? (std::vector<double>{0, 3, 7, 10}) : (std::vector<double>{0, 10})) << kind;
  }
  EXPECT_EQ(CurrentTextX(), 20);  // passed only while edges were active
  EXPECT_EQ(CurrentTextY(), 4);
  EXPECT_EQ(NextText(), &texts[4]);
  EXPECT_EQ(NextText(), nullptr);
  EXPECT_EQ(CurrentTextX(), kNoFurtherEvent);
}

}  // namespace
}  // namespace engine
