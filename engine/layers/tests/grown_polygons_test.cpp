#include "engine/layers/grown_polygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

namespace engine {
namespace {

bool Meet(const GrownBox& a, const GrownBox& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// `count` boxes of sides 1 to 6 with corners on the whole numbers 0 to `span`.
std::vector<GrownBox> RandomBoxes(std::mt19937& random, int span, int count = 300) {
  std::uniform_int_distribution<int> side(1, 6), at(0, span);
  std::vector<GrownBox> boxes;
  for (int k = 0; k < count; ++k) {
    const double x = at(random), y = at(random);
    boxes.push_back(GrownBox{x, y, x + side(random), y + side(random)});
  }
  return boxes;
}

TEST(GrownPolygonsTest, BoxesMeetingOthersTable) {
  struct Case {
    const char* name;
    std::vector<GrownBox> boxes;
    std::vector<char> meets;
  };
  const Case cases[] = {
      {"apart", {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 11, 10, 20}}, {0, 0, 0}},
      {"sides touch", {{0, 0, 10, 10}, {10, 2, 20, 8}}, {1, 1}},
      {"corners touch", {{0, 0, 10, 10}, {10, 10, 20, 20}}, {1, 1}},
      {"nested", {{0, 0, 100, 100}, {40, 40, 60, 60}}, {1, 1}},
      {"one left end, one above the other", {{0, 0, 10, 10}, {0, 20, 10, 30}, {0, 40, 5, 50}}, {0, 0, 0}},
      // A sweep joining the long box and the short one would stand them for their whole y range and
      // report the third box too; the grid tests the pairs exactly.
      {"a third box in the y range of two joined ones",
       {{0, 0, 100, 1}, {10, 1, 20, 5}, {30, 2, 40, 5}, {50, 1, 60, 3}},
       {1, 1, 0, 1}},
      {"a box that ended before the next begins", {{0, 0, 10, 10}, {11, 0, 20, 10}, {5, 20, 15, 30}}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> by_left;
    EXPECT_EQ(BoxesMeetingOthers(c.boxes, &by_left), c.meets);
    ASSERT_EQ(by_left.size(), c.boxes.size());
    for (size_t k = 1; k < by_left.size(); ++k) {
      const GrownBox &a = c.boxes[by_left[k - 1]], &b = c.boxes[by_left[k]];
      EXPECT_TRUE(a.left < b.left || (a.left == b.left && a.bottom <= b.bottom));
    }
  }
}

// Every box that meets another is reported, on random boxes of a coarse grid where sides and corners
// often coincide: exactly while the boxes are spread, with few boxes reported without a partner when
// they crowd so that most boxes meet many (the rounds from 10 on).
TEST(GrownPolygonsTest, BoxesMeetingOthersFindsEveryMeeting) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const bool crowded = round >= 10;
    std::vector<GrownBox> boxes = RandomBoxes(random, crowded ? 12 : 200);
    // Most rounds give the boxes mostly in the order of their left ends, as a layer's polygons come,
    // with a tail in no order.
    if (round % 3 != 0)
      std::sort(boxes.begin(), boxes.end() - round * 5,
                [](const GrownBox& a, const GrownBox& b) { return a.left < b.left; });
    std::vector<uint32_t> by_left;
    const std::vector<char> meets = BoxesMeetingOthers(boxes, &by_left);
    // Every box once, by left end, then bottom.
    std::vector<std::pair<double, double>> keys, expected;
    for (uint32_t i : by_left) keys.push_back({boxes[i].left, boxes[i].bottom});
    for (const GrownBox& b : boxes) expected.push_back({b.left, b.bottom});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected) << "round " << round;
    std::vector<uint32_t> seen = by_left;
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
    size_t extra = 0, meeting = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      bool truly = false;
      for (size_t j = 0; j < boxes.size() && !truly; ++j) truly = i != j && Meet(boxes[i], boxes[j]);
      if (truly) {
        EXPECT_TRUE(meets[i]) << "round " << round << " box " << i;
        ++meeting;
      } else {
        extra += meets[i] ? 1 : 0;
      }
    }
    EXPECT_LE(extra, crowded ? meeting / 4 + 2 : 0) << "round " << round;
  }
}

// Both answers of one filing against the pairwise truth: the boxes as they are, and widened by d
// (boxes 2d apart touch once widened), spread and crowded (where the grid gives way to the sweep,
// which may report a box without a partner but misses none).
TEST(GrownPolygonsTest, BoxesMeetingOthersWidenedFindsBothMeetings) {
  const std::vector<GrownBox> table = {{0, 0, 10, 10}, {14, 0, 20, 10}, {0, 15, 10, 20}, {30, 30, 31, 31}};
  std::vector<char> meets, widened;
  BoxesMeetingOthersWidened(table.data(), table.size(), 2, &meets, &widened);
  EXPECT_EQ(meets, (std::vector<char>{0, 0, 0, 0}));
  EXPECT_EQ(widened, (std::vector<char>{1, 1, 0, 0}));
  std::mt19937 random(11);
  for (int round = 0; round < 8; ++round) {
    const bool crowded = round >= 4;
    std::vector<GrownBox> boxes = RandomBoxes(random, crowded ? 12 : 300);
    const double d = 1 + round % 3;
    BoxesMeetingOthersWidened(boxes.data(), boxes.size(), d, &meets, &widened);
    for (size_t i = 0; i < boxes.size(); ++i) {
      bool truly = false, truly_widened = false;
      const GrownBox wi{boxes[i].left - d, boxes[i].bottom - d, boxes[i].right + d, boxes[i].top + d};
      for (size_t j = 0; j < boxes.size(); ++j) {
        if (i == j) continue;
        const GrownBox wj{boxes[j].left - d, boxes[j].bottom - d, boxes[j].right + d, boxes[j].top + d};
        truly |= Meet(boxes[i], boxes[j]);
        truly_widened |= Meet(wi, wj);
      }
      if (truly) {
        EXPECT_TRUE(meets[i]) << "round " << round << " box " << i;
      }
      if (truly_widened) {
        EXPECT_TRUE(widened[i]) << "round " << round << " box " << i;
      }
      if (!crowded) {
        EXPECT_EQ(meets[i] != 0, truly) << "round " << round << " box " << i;
        EXPECT_EQ(widened[i] != 0, truly_widened) << "round " << round << " box " << i;
      }
    }
  }
}


// Against the pairwise truth: boxes spread over and beyond a set spread or crowded on the grid, every
// seventh box skipped; an empty set meets nothing; a set the grid cannot take (a box turned inside out)
// counts every box meeting its extent.
TEST(GrownPolygonsTest, BoxesMeetingAnyOfFindsTheMeetingsWithTheSet) {
  std::mt19937 random(13);
  for (int round = 0; round < 10; ++round) {
    const std::vector<GrownBox> set = RandomBoxes(random, round < 6 ? 300 : 12, 200);
    const std::vector<GrownBox> boxes = RandomBoxes(random, 340);
    std::vector<char> skip(boxes.size(), 0);
    for (size_t q = 0; q < skip.size(); q += 7) skip[q] = 1;
    const std::vector<char> meets = BoxesMeetingAnyOf(boxes.data(), boxes.size(), set.data(), set.size(), &skip);
    ASSERT_EQ(meets.size(), boxes.size());
    for (size_t q = 0; q < boxes.size(); ++q) {
      bool truly = false;
      for (const GrownBox& b : set) truly = truly || Meet(boxes[q], b);
      EXPECT_EQ(bool(meets[q]), truly && !skip[q]) << "round " << round << " box " << q;
    }
  }
  const std::vector<GrownBox> boxes{{0, 0, 1, 1}, {5, 5, 6, 6}, {20, 20, 21, 21}};
  EXPECT_EQ(BoxesMeetingAnyOf(boxes.data(), boxes.size(), nullptr, 0), (std::vector<char>{0, 0, 0}));
  const std::vector<GrownBox> unsound{{0, 0, 2, 2}, {10, 10, 8, 8}};
  EXPECT_EQ(BoxesMeetingAnyOf(boxes.data(), boxes.size(), unsound.data(), unsound.size()), (std::vector<char>{1, 1, 0}));
}

// The whole-box forms against the pairwise truth: boxes spread, crowded (the grid gives way to the
// GrownBox forms), thin as lines, and spread over most of the 32-bit range (cells of large powers of
// two); the set form with every fifth box skipped, an empty set, and a set with a box turned inside out
// (answered as the GrownBox form answers).
TEST(GrownPolygonsTest, WholeBoxesMeetLikeThePairwiseTruth) {
  std::mt19937 random(17);
  const auto random_boxes = [&](int64_t low, int64_t span, int64_t most_side, int count, bool lines) {
    std::uniform_int_distribution<int64_t> at(low, low + span), side(0, most_side);
    std::vector<WholeBox> boxes;
    for (int k = 0; k < count; ++k) {
      const int64_t x = at(random), y = at(random);
      const int64_t w = side(random), h = lines && k % 2 ? 0 : side(random);
      boxes.push_back(WholeBox{int32_t(x), int32_t(y), int32_t(std::min<int64_t>(x + w, INT32_MAX)),
                               int32_t(std::min<int64_t>(y + h, INT32_MAX))});
    }
    return boxes;
  };
  const auto meet = [](const WholeBox& a, const WholeBox& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
  };
  struct Round {
    int64_t low, span, most_side;
    int count;
    bool lines;
  };
  const Round rounds[] = {{0, 4000, 6, 600, false},
                          {-500, 60, 6, 400, false},  // crowded
                          {0, 3000, 40, 500, true},
                          {INT32_MIN, int64_t{UINT32_MAX}, int64_t{1} << 26, 500, false},
                          {INT32_MAX - 5000, 5000, 100, 300, false}};
  for (const Round& r : rounds) {
    const std::vector<WholeBox> boxes = random_boxes(r.low, r.span, r.most_side, r.count, r.lines);
    const std::vector<char> meets = WholeBoxesMeetingOthers(boxes.data(), boxes.size());
    const std::vector<WholeBox> set = random_boxes(r.low, r.span, r.most_side, r.count / 2, r.lines);
    std::vector<char> skip(boxes.size(), 0);
    for (size_t q = 0; q < skip.size(); q += 5) skip[q] = 1;
    const std::vector<char> met = WholeBoxesMeetingAnyOf(boxes.data(), boxes.size(), set.data(), set.size(), &skip);
    ASSERT_EQ(meets.size(), boxes.size());
    ASSERT_EQ(met.size(), boxes.size());
    const bool crowded = r.span < 100;
    for (size_t i = 0; i < boxes.size(); ++i) {
      bool truly = false, truly_met = false;
      for (size_t j = 0; j < boxes.size(); ++j) truly = truly || (i != j && meet(boxes[i], boxes[j]));
      for (const WholeBox& b : set) truly_met = truly_met || meet(boxes[i], b);
      // Crowded boxes go to the sweep, which may report a box without a partner but misses none.
      if (crowded) {
        EXPECT_TRUE(meets[i] || !truly) << "low " << r.low << " box " << i;
      } else {
        EXPECT_EQ(bool(meets[i]), truly) << "low " << r.low << " box " << i;
      }
      EXPECT_EQ(bool(met[i]), truly_met && !skip[i]) << "low " << r.low << " box " << i;
    }
  }
  const std::vector<WholeBox> boxes{{0, 0, 1, 1}, {5, 5, 6, 6}, {20, 20, 21, 21}};
  EXPECT_EQ(WholeBoxesMeetingAnyOf(boxes.data(), boxes.size(), nullptr, 0), (std::vector<char>{0, 0, 0}));
  const std::vector<WholeBox> unsound{{0, 0, 2, 2}, {10, 10, 8, 8}};
  EXPECT_EQ(WholeBoxesMeetingAnyOf(boxes.data(), boxes.size(), unsound.data(), unsound.size()),
            (std::vector<char>{1, 1, 0}));
  EXPECT_EQ(WholeBoxesMeetingOthers(boxes.data(), 1), (std::vector<char>{0}));
}

// Enough boxes for the grid's cells to be paired in runs side by side: spread boxes, some of them
// long enough to reach across many columns and so across the runs' cuts, both as they are and widened,
// against the truth of a scan by left end.
TEST(GrownPolygonsTest, ManyBoxesMeetLikeAScanByLeftEnd) {
  std::mt19937 random(13);
  std::vector<GrownBox> boxes = RandomBoxes(random, 4000, 100000);
  for (size_t k = 0; k < boxes.size(); k += 997) boxes[k].right += 1500 + double(k % 5) / 4;
  const double d = 0.5;
  auto scan = [&](double grow) {
    std::vector<uint32_t> by_left(boxes.size());
    for (uint32_t k = 0; k < by_left.size(); ++k) by_left[k] = k;
    std::sort(by_left.begin(), by_left.end(), [&](uint32_t a, uint32_t b) { return boxes[a].left < boxes[b].left; });
    std::vector<char> truly(boxes.size(), 0);
    for (size_t i = 0; i < by_left.size(); ++i) {
      const GrownBox& a = boxes[by_left[i]];
      for (size_t j = i + 1; j < by_left.size() && boxes[by_left[j]].left - grow <= a.right + grow; ++j) {
        const GrownBox& b = boxes[by_left[j]];
        if (a.bottom - grow <= b.top + grow && b.bottom - grow <= a.top + grow) truly[by_left[i]] = truly[by_left[j]] = 1;
      }
    }
    return truly;
  };
  const std::vector<char> truly = scan(0), truly_widened = scan(d);
  EXPECT_EQ(BoxesMeetingOthers(boxes, nullptr), truly);
  std::vector<char> meets, widened;
  BoxesMeetingOthersWidened(boxes.data(), boxes.size(), d, &meets, &widened);
  EXPECT_EQ(meets, truly);
  EXPECT_EQ(widened, truly_widened);
  // Both answers are there to be told apart, and the widening tells more.
  const size_t met = size_t(std::count(truly.begin(), truly.end(), 1));
  EXPECT_GT(met, boxes.size() / 20);
  EXPECT_LT(met, boxes.size() - boxes.size() / 10);
  EXPECT_GT(size_t(std::count(truly_widened.begin(), truly_widened.end(), 1)), met);
}

// Enough boxes for the grid's columns to be cut into runs of their own: boxes wider than a column and
// taller than a row (a few as wide as many columns, so that boxes reach across the runs' cuts), boxes
// as thin as lines, on cell edges and in a corner of the extent, against the truth of a scan by left end.
TEST(GrownPolygonsTest, ManyWholeBoxesMeetLikeAScanByLeftEnd) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int32_t> at(0, 4000000), side(0, 3000), wide(0, 200);
  std::vector<WholeBox> boxes;
  for (int k = 0; k < 60000; ++k) {
    const int32_t x = at(random), y = at(random);
    const int32_t w = k % 500 == 0 ? 400000 : k % 7 == 0 ? 0 : side(random), h = k % 300 == 0 ? 300000 : side(random);
    boxes.push_back(WholeBox{x, y, x + w, y + h});
    if (k % 1000 == 0) boxes.push_back(WholeBox{x + w, y + h, x + w + wide(random), y + h});
  }
  boxes.push_back(WholeBox{0, 0, 0, 0});
  boxes.push_back(WholeBox{4003000, 4003000, 4003000, 4003000});
  std::vector<uint32_t> by_left(boxes.size());
  for (uint32_t k = 0; k < by_left.size(); ++k) by_left[k] = k;
  std::sort(by_left.begin(), by_left.end(), [&](uint32_t a, uint32_t b) { return boxes[a].left < boxes[b].left; });
  std::vector<char> truly(boxes.size(), 0);
  for (size_t i = 0; i < by_left.size(); ++i) {
    const WholeBox& a = boxes[by_left[i]];
    for (size_t j = i + 1; j < by_left.size() && boxes[by_left[j]].left <= a.right; ++j) {
      const WholeBox& b = boxes[by_left[j]];
      if (a.bottom <= b.top && b.bottom <= a.top) truly[by_left[i]] = truly[by_left[j]] = 1;
    }
  }
  const std::vector<char> meets = WholeBoxesMeetingOthers(boxes.data(), boxes.size());
  ASSERT_EQ(meets.size(), boxes.size());
  size_t wrong = 0, met = 0;
  for (size_t k = 0; k < boxes.size(); ++k) wrong += bool(meets[k]) != bool(truly[k]), met += truly[k] != 0;
  EXPECT_EQ(wrong, 0u);
  // Both answers are there to be told apart.
  EXPECT_GT(met, boxes.size() / 10);
  EXPECT_LT(met, boxes.size() - boxes.size() / 10);
}

}  // namespace
}  // namespace engine
