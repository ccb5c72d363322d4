#pragma once
// Small layers for the connectivity tests: boxes and outlines written as layer edge files, and the ids a
// layer file carries.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/text_files.h"

namespace engine::testing {

using Outline = std::vector<std::pair<int, int>>;  // counter-clockwise, open

inline Outline Box(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

class NetTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().work_dir = TempDir();
    Run().verify_dir = TempDir();
  }

  // Writes the outlines as the layer's edge file, each with its tag (0 when none is given). An outline
  // given clockwise is a hole.
  void WriteLayer(const char* name, const std::vector<Outline>& outlines, const std::vector<int>& tags = {}) {
    CEdgeBufDiskQ q(1);
    for (size_t i = 0; i < outlines.size(); ++i) {
      std::vector<int32_t> xs, ys;
      for (auto [x, y] : outlines[i]) xs.push_back(x), ys.push_back(y);
      xs.push_back(xs.front());
      ys.push_back(ys.front());
      const int tag = i < tags.size() ? tags[i] : 0;
      // As drawn: a clockwise outline winds -1.
      ASSERT_TRUE(q.AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), 2, tag, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(name, &q));
  }

  std::vector<EdgeRecord> Records(const char* name) {
    CEdgeBufDiskQ q(9);
    std::vector<EdgeRecord> out;
    if (ReadEdgeFile(name, &q) > 0) {
      EdgeRecord r;
      while (q.ReadNext(&r)) out.push_back(r);
    }
    return out;
  }

  std::set<int> Tags(const char* name) {
    std::set<int> tags;
    for (const EdgeRecord& r : Records(name)) tags.insert(r.tag);
    return tags;
  }

  // The tag of the layer's edges at the point's height just below it (the region's bottom edge).
  int TagAt(const char* name, double x, double y) {
    int best = -1;
    double best_y = -1e18;
    for (const EdgeRecord& r : Records(name)) {
      if (!(r.x1 <= x && x < r.x2)) continue;
      const double ey = r.y1 + (r.y2 - r.y1) * (x - r.x1) / (r.x2 - r.x1);
      if (ey <= y && ey > best_y && r.dir == 1) best_y = ey, best = r.tag;
    }
    return best;
  }

  bool Logged(const std::string& text) const { return Echoed().find(text) != std::string::npos; }

  std::vector<TextRecord> Labels(const char* name) {
    std::vector<TextRecord> labels;
    EXPECT_TRUE(ReadTextFile(name, &labels));
    return labels;
  }

  static TextRecord Label(const char* name, int x, int y, int node = 0) {
    TextRecord t{};
    t.x = x;
    t.y = y;
    t.node = node;
    SetLabelName(&t, name);
    return t;
  }
};

}  // namespace engine::testing
