#pragma once
// What the geometry command benches share: geom_boxes' boxes and random triangles as editor objects,
// one interpreter line run in process, the selection of one layer, the polygon count and area a case
// writes, the printed line and a case with its Undo, and KLayout's side run on the same boxes as GDSII.

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/box_bench_support.h"
#include "bench/process_timing.h"
#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/object_area.h"
#include "platform/base/files.h"

namespace geometry_bench {

using bench::PeakRssKb;
using bench::Seconds;
using bench::Time;

constexpr long long kField = 10000000;  // geom_boxes' field: 10 mm

// geom_boxes COUNT SEED: the same generator, the same boxes.
inline std::vector<Rect> GeomBoxes(long long count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<long long> side(100, 5000);
  std::vector<Rect> out;
  out.reserve(size_t(count));
  for (long long i = 0; i < count; ++i) {
    const long long w = side(random), h = side(random);
    const long long x = std::uniform_int_distribution<long long>(0, kField - w)(random);
    const long long y = std::uniform_int_distribution<long long>(0, kField - h)(random);
    out.push_back(Rect{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)});
  }
  return out;
}

inline CObj* NewBox(const Rect& r, int layer) {
  auto* b = new CBox(r);
  b->SetKind(kKindBox);
  b->SetLayer(uint8_t(layer));
  return b;
}

inline CObj* NewTriangle(std::mt19937_64& random, int layer) {
  std::uniform_int_distribution<int32_t> at(0, int32_t(kField - 6000)), off(100, 5000);
  const int32_t x = at(random), y = at(random);
  const Point p[4] = {{x, y}, {x + off(random), y + off(random) / 3}, {x + off(random) / 2, y + off(random)}, {x, y}};
  auto* b = new CBoundary();
  b->SetKind(kKindBoundary);
  b->SetLayer(uint8_t(layer));
  b->SetVertices(p, 4);
  b->RecalcBox();
  return b;
}

inline int Run(CHeadlessHost& host, const std::string& line) {
  CCommand command;
  command.ParseLine(line);
  return host.GetInterpreter()->Execute(command);
}

inline void Empty(CCellDoc* doc, CCell* cell) {
  doc->DeselectAllObjects(0);
  cell->FreeObjects();
  cell->RecomputeBox();
  cell->RenewUndoChain();
}

inline void SelectLayer(CCellDoc* doc, CCell* cell, int layer) {
  doc->DeselectAllObjects(0);
  for (CObj* o : cell->Objects())
    if (o && o->GetLayer() == layer) {
      o->SetSelected(1);
      cell->Selection().Add(o);
    }
}

struct LayerFigures {
  int polygons = 0;
  double area = 0;
};

inline LayerFigures Figures(const CCell* cell, int layer) {
  LayerFigures f;
  for (const CObj* o : cell->Objects())
    if (o && o->GetLayer() == layer && o->GetKind() != kKindText && o->GetKind() != kKindInstance) {
      ++f.polygons;
      f.area += ObjectArea(o, 1, 1);
    }
  return f;
}

inline void Line(const std::string& op, long long n, double seconds, double undo, const LayerFigures& f, bool ok,
          const char* engine = "editor") {
  std::printf("engine=%s op=%s n=%lld seconds=%.3f undo_seconds=%s polygons=%d area=%.6f peak_rss_kb=%ld%s\n", engine,
              op.c_str(), n, seconds, undo < 0 ? "-" : std::to_string(undo).substr(0, 5).c_str(), f.polygons, f.area,
              PeakRssKb(), ok ? "" : " FAILED");
  std::fflush(stdout);
}

// A case: the line run, its figures on `layer`, then one Undo that must give the layer's count back.
inline void Case(CHeadlessHost& host, CCellDoc* doc, CCell* cell, const std::string& op, long long n, const std::string& line,
          int layer, bool undo = true) {
  const int before = Figures(cell, layer).polygons;
  int ok = 0;
  const double seconds = Time([&] { ok = Run(host, line); });
  const LayerFigures f = Figures(cell, layer);
  double undo_seconds = -1;
  if (undo) {
    int undone = 0;
    undo_seconds = Time([&] { undone = doc->Undo(); });
    ok = ok && undone && Figures(cell, layer).polygons == before;
  }
  Line(op, n, seconds, undo_seconds, f, ok != 0);
}

// KLayout's side: the boxes of `a` on layer 1 and of `b` on layer 2 as GDSII, `script` run under klayout -b
// with inp=<the stream> and field=<kField> besides `defines`, each of its op= lines printed as ours.
inline void Klayout(const std::string& folder, long long n, const std::vector<Rect>& a_boxes, const std::vector<Rect>& b_boxes,
                    const char* script, const std::vector<std::string>& defines = {}) {
  if (!platform::FileExists("/usr/bin/klayout")) {
    std::printf("engine=klayout not installed\n");
    return;
  }
  const std::string a = folder + "/m1.txt", b = folder + "/m2.txt", gds = folder + "/boxes.gds";
  for (const auto& [path, boxes] : {std::pair{a, &a_boxes}, std::pair{b, &b_boxes}}) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    for (const Rect& r : *boxes) std::fprintf(f, "%d %d %d %d\n", r.left, r.bottom, r.right, r.top);
    std::fclose(f);
  }
  if (!box_bench::WriteGds(gds, a, b)) return;
  std::vector<std::string> args = {"-b", "-r", script, "-rd", "inp=" + gds, "-rd", "field=" + std::to_string(kField)};
  for (const std::string& d : defines) args.insert(args.end(), {"-rd", d});
  const box_bench::ChildRun k = box_bench::RunChild("/usr/bin/klayout", args, folder + "/klayout.log");
  for (size_t at = k.output.find("op="); at != std::string::npos; at = k.output.find("op=", at + 1)) {
    std::printf("engine=klayout op=%s n=%lld seconds=%s polygons=%s area=%s peak_rss_kb=%s\n",
                box_bench::Value(k.output, "op", at).c_str(), n, box_bench::Value(k.output, "seconds", at).c_str(),
                box_bench::Value(k.output, "polygons", at).c_str(), box_bench::Value(k.output, "area", at).c_str(),
                box_bench::Value(k.output, "peak_rss_kb", at).c_str());
  }
  if (k.status != 0) std::fprintf(stderr, "klayout failed:\n%s", k.output.c_str());
  std::fflush(stdout);
}

}  // namespace geometry_bench
