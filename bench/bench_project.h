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

// A project of another make-up: "big" holds `boxes` boxes and `polygons` polygons spread as the big
// cell's, with every `stride`-th object a label and the one after it an instance while they last;
// `labels` labels (texts "L" and six digits of half their number, every other one spelled "l", so
// that without regard to case each text comes twice), `instances` instances placing the `leaf_cells`
// cells "c" + six digits in turn (each holding one box), all in the object list's order.
struct BenchProjectShape {
  int boxes = 1000000;
  int polygons = 100000;
  int labels = 0;
  int instances = 0;
  int leaf_cells = 0;
  int stride = 10;
};
bool WriteBenchProject(const std::string& folder, const BenchProjectShape& shape, BenchProject* out);
// The text of the label of number `n` in such a cell.
std::string BenchLabelText(int n);
