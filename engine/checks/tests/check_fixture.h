#pragma once
// Helpers of the check tests: edge records by hand, layers of boxes written as the edge files the checks
// read, and a run with its work folder in the test's temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks/relation_edges.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine::testing {

inline EdgeRecord Edge(double x1, double y1, double x2, double y2, int dir = 1, int32_t polygon = 0, int32_t seq = 0,
                       uint16_t flags = 0) {
  EdgeRecord e{};
  e.dir = uint8_t(dir);
  e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
  e.polygon = polygon;
  e.seq = seq;
  e.flags = flags;
  return e;
}

struct Box {
  int x1, y1, x2, y2;
};

class CheckTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetVerifyDir(TempDir(), "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  }

  // The boxes as the layer's edge file (".DAT"), counter-clockwise, each its own polygon.
  void WriteBoxes(const char* layer, const std::vector<Box>& boxes) {
    CEdgeBufDiskQ q(1);
    for (const Box& b : boxes) {
      const int32_t xs[] = {b.x1, b.x2, b.x2, b.x1, b.x1}, ys[] = {b.y1, b.y1, b.y2, b.y2, b.y1};
      ASSERT_TRUE(q.AddPointListEdges(5, xs, ys, 2, 0, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(layer, &q));
  }
  // Boxes into the layer's boundary edge file.
  void WriteBoundary(const char* layer, const std::vector<Box>& boxes) {
    const std::string raw = std::string(layer) + "_RAW";
    WriteBoxes(raw.c_str(), boxes);
    ASSERT_TRUE(GenerateBoundaryEdges(raw.c_str(), layer));
  }
  std::vector<EdgeRecord> ReadDbe(const char* layer) { return ReadAll(layer, true); }
  std::vector<EdgeRecord> ReadDat(const char* layer) { return ReadAll(layer, false); }

 private:
  std::vector<EdgeRecord> ReadAll(const char* layer, bool dbe) {
    CEdgeBufDiskQ q(3);
    if (dbe) ReadEdgeFileDbe(layer, &q);
    else ReadEdgeFile(layer, &q);
    std::vector<EdgeRecord> out;
    EdgeRecord e;
    while (q.ReadNext(&e)) out.push_back(e);
    return out;
  }
};

}  // namespace engine::testing
