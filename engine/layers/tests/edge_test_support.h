#pragma once
// Helpers of the edge queue, edge file and sweep tests: a queue capacity forced through the run's
// memory source, outlines into a queue, and whole-file reads.

#include <fstream>
#include <iterator>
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

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace engine::testing
