#pragma once
// The benchmarks' shared project on disk: a 4-layer technology and one cell holding the big cell of
// big_cell.h, for the benches that open a project rather than fill a cell in memory.

#include <cstdint>
#include <string>

inline constexpr const char* kBenchLayers[4] = {"metal1", "metal2", "poly", "diff"};

struct BenchProject {
  std::string project;    // the ".prj"
  std::string cell_name;  // the big cell
  std::string cell_file;  // its "layout.1"
  int64_t cell_bytes = 0;
};

// Writes "bench.tec" and "bench.prj" with the one cell "big" (1,000,000 boxes and 100,000 polygons) into
// `folder` (made when missing).
bool WriteBenchProject(const std::string& folder, BenchProject* out);
