#pragma once
// Helpers of the edge queue, edge file and sweep tests: a queue capacity forced through the run's
// memory source, outlines into a queue, and whole-file reads.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/layers/edge_queue.h"

#include "engine/layers/run_context.h"

namespace engine::testing {

// Makes every queue created afterwards hold `records` records before it spills.
inline void SetQueueCapacity(CRunContext& run, uint64_t records) {
  run.setup.memory_source = [records](platform::MemoryStatus* status) {
    status->total_bytes = records * 56 * 10;
    status->available_bytes = status->total_bytes;
    status->load_percent = 0;
    return true;
  };
}

// Appends the closed outline through the points (taken as drawn, counter-clockwise keeping the order).
inline bool AddOutline(CEdgeBufDiskQ* q, const std::vector<std::pair<int, int>>& points) {
  std::vector<int32_t> xs, ys;
  for (auto [x, y] : points) xs.push_back(x), ys.push_back(y);
  xs.push_back(xs.front());
  ys.push_back(ys.front());
  return q->AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), 2, 0, 0);
}

// Random outlines on a `grid` x `grid` raster of `unit` steps, so that many share sides, touch at corners,
// nest or overlap: boxes and, with `slanted`, one triangle in four.
inline std::vector<std::vector<std::pair<int, int>>> RandomGridOutlines(std::mt19937& rng, int count, int unit,
                                                                       bool slanted, int grid = 16) {
  std::uniform_int_distribution<int> c(0, grid);
  std::vector<std::vector<std::pair<int, int>>> out;
  while (int(out.size()) < count) {
    if (slanted && rng() % 4 == 0) {
      const int ax = c(rng), ay = c(rng), bx = c(rng), by = c(rng), cx = c(rng), cy = c(rng);
      const long long twice = 1LL * (bx - ax) * (cy - ay) - 1LL * (by - ay) * (cx - ax);
      if (twice == 0) continue;
      out.push_back({{ax * unit, ay * unit}, {bx * unit, by * unit}, {cx * unit, cy * unit}});
      if (twice < 0) std::reverse(out.back().begin(), out.back().end());
      continue;
    }
    int l = c(rng), b = c(rng), r = c(rng), t = c(rng);
    if (l > r) std::swap(l, r);
    if (b > t) std::swap(b, t);
    if (l == r || b == t) continue;
    out.push_back({{l * unit, b * unit}, {r * unit, b * unit}, {r * unit, t * unit}, {l * unit, t * unit}});
  }
  return out;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace engine::testing
