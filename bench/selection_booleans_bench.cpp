// selection_booleans_bench [N ...] (default 100000 1000000): the selection's geometry commands on the
// bench project's technology, each through the interpreter in process and then its Undo, one line per case:
//   op=... n=... seconds=... undo_seconds=... polygons=... area=... peak_rss_kb=...
// Cases: Merge of N selected `geom_boxes N 1` boxes onto the current layer and by layer; Subtract with a
// last rectangle over the field's left half; Punch of a field rectangle by the N boxes; Size +0.1 and
// -0.05 um of the N/10 boxes of `geom_boxes N/10 5` with both sides above 100 units and of N/10 twenty-vertex polygons; ReversePatternGeneration
// of the N boxes in group mode; RemoveOverlap of N/10 boxes packed to overlap; Slice through a
// 10^5-vertex polygon; ChoppingAtHole of a frame with 1,000 holes; ReduceVertices from 10^5 to 10^3
// vertices; RemoveUnnecessaryVertices over N/10 polygons with a redundant vertex on each side. polygons
// and area are those of metal1 after the command (area in square micrometres). When /usr/bin/klayout is
// installed, `klayout -b -r bench/klayout_selection_booleans.py` times each Region counterpart on the same
// boxes in the same run (engine=klayout lines).

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_project.h"
#include "bench/geometry_bench_cases.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace {

using namespace geometry_bench;

CObj* NewPolygon(const std::vector<Point>& ring, int layer) {
  auto* b = new CBoundary();
  b->SetKind(kKindBoundary);
  b->SetLayer(uint8_t(layer));
  b->SetVertices(ring.data(), int(ring.size()));
  b->RecalcBox();
  return b;
}

// A closed regular polygon of `n` vertices about (cx, cy).
std::vector<Point> RegularRing(int n, int32_t cx, int32_t cy, double radius) {
  std::vector<Point> ring;
  ring.reserve(size_t(n) + 1);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    ring.push_back({int32_t(std::lround(cx + radius * std::cos(a))), int32_t(std::lround(cy + radius * std::sin(a)))});
  }
  ring.push_back(ring.front());
  return ring;
}

// Boxes of geom_boxes' sizes packed into a field where about two of every three overlap another.
std::vector<Rect> PackedBoxes(long long count, unsigned seed) {
  return RandomBoxes(count, seed, std::max<long long>(10000, std::llround(std::sqrt(double(count)) * 2500)));
}

// `geom_boxes count 5` without the boxes of a side of 100 units: the undersize by 0.05 um would turn
// them over, which refuses the whole command.
std::vector<Rect> SizableBoxes(long long count) {
  std::vector<Rect> out = GeomBoxes(count, 5);
  out.erase(std::remove_if(out.begin(), out.end(), [](const Rect& r) { return r.right - r.left <= 100 || r.top - r.bottom <= 100; }),
            out.end());
  return out;
}

void Bench(CHeadlessHost& host, long long n) {
  CCellDoc* doc = host.Document();
  CCell* cell = doc->GetEditCell();
  const std::vector<Rect> boxes = GeomBoxes(n, 1), small = SizableBoxes(n / 10);
  const auto fill = [&](const std::vector<Rect>& rs) {
    for (const Rect& r : rs) cell->AddObject(NewBox(r, 0), 1);
  };
  const std::string half = std::to_string(kField / 2000), full = std::to_string(kField / 1000);
  for (const char* ignore : {"1", "0"}) {
    host.SetValue("SIgnoreLayer", ignore);
    Empty(doc, cell);
    fill(boxes);
    SelectLayer(doc, cell, 0);
    Case(host, doc, cell, std::string("Merge_") + (ignore[0] == '1' ? "current" : "by_layer"), n, "Merge", 0);
  }
  host.SetValue("SIgnoreLayer", "1");
  Empty(doc, cell);
  fill(boxes);
  cell->AddObject(NewBox(Rect{-1000, -1000, int32_t(kField / 2), int32_t(kField + 1000)}, 0), 1);
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "Subtract", n, "Subtract", 0);
  // The punched boxes are holes of the field.
  host.SetValue("SAllowHole", "1");
  Empty(doc, cell);
  cell->AddObject(NewBox(Rect{0, 0, int32_t(kField), int32_t(kField)}, 0), 1);
  fill(boxes);
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "Punch", n, "Punch", 0);
  for (const char* amount : {"0.1", "-0.05"}) {
    Empty(doc, cell);
    fill(small);
    SelectLayer(doc, cell, 0);
    Case(host, doc, cell, std::string("Size_boxes_") + amount, n / 10, std::string("Size ") + amount, 0);
    Empty(doc, cell);
    std::mt19937_64 random(6);
    std::uniform_int_distribution<int32_t> at(3000, int32_t(kField - 3000));
    for (long long i = 0; i < n / 10; ++i) cell->AddObject(NewPolygon(RegularRing(20, at(random), at(random), 2000), 0), 1);
    SelectLayer(doc, cell, 0);
    Case(host, doc, cell, std::string("Size_polygons_") + amount, n / 10, std::string("Size ") + amount, 0);
  }
  Empty(doc, cell);
  fill(boxes);
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "ReversePatternGeneration", n, "ReversePatternGeneration group", 0);
  Empty(doc, cell);
  fill(PackedBoxes(n / 10, 7));
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "RemoveOverlap", n / 10, "RemoveOverlap", 0);
  // The fixed-size cases, once per N.
  Empty(doc, cell);
  cell->AddObject(NewPolygon(RegularRing(100000, 0, 0, 5e6), 0), 1);
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "Slice", 100000, "Slice -6000,1 6000,1", 0);
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "ReduceVertices", 100000, "ReduceVertices 1000", 0);
  Empty(doc, cell);
  cell->AddObject(NewBox(Rect{0, 0, 640000, 640000}, 0), 1);
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = 10000 + (i % 32) * 20000, y = 10000 + (i / 32) * 20000;
    cell->AddObject(NewBox(Rect{x, y, x + 5000, y + 5000}, 0), 1);
  }
  SelectLayer(doc, cell, 0);
  if (Run(host, "Punch") != 1) std::fprintf(stderr, "selection_booleans_bench: the frame was not punched\n");
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "ChoppingAtHole", 1000, "ChoppingAtHole", 0);
  Empty(doc, cell);
  for (long long i = 0; i < n / 10; ++i) {
    const int32_t x = int32_t(i % 1000) * 3000, y = int32_t(i / 1000) * 3000;
    cell->AddObject(NewPolygon({{x, y}, {x + 1000, y}, {x + 2000, y}, {x + 2000, y + 1000}, {x + 2000, y + 2000},
                                {x + 1000, y + 2000}, {x, y + 2000}, {x, y + 1000}, {x, y}},
                               0),
                    1);
  }
  SelectLayer(doc, cell, 0);
  Case(host, doc, cell, "RemoveUnnecessaryVertices", n / 10, "RemoveUnnecessaryVertices redundant", 0);
  Empty(doc, cell);
}

}  // namespace

int main(int argc, char** argv) {
  return RunSizes(argc, argv, "selection_booleans_bench", "metal1", [](CHeadlessHost& host, const std::string& folder, long long n) {
    Bench(host, n);
    Klayout(folder, n, GeomBoxes(n, 1), SizableBoxes(n / 10), KLAYOUT_SELECTION_BOOLEANS_SCRIPT);
  });
}
