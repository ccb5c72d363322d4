#pragma once
// What the geometry command benches share: geom_boxes' boxes and random triangles as editor objects,
// one interpreter line run in process, the selection of one layer, the polygon count and area a case
// writes, the printed line and a case with its Undo, and KLayout's side run on the same boxes as GDSII.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/bench_project.h"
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
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace geometry_bench {

using bench::PeakRssKb;
using bench::Seconds;
using bench::Time;

constexpr long long kField = 10000000;  // geom_boxes' field: 10 mm

// Boxes of geom_boxes' sides (100 to 5,000 units) at random places in a square field of `field` units.
inline std::vector<Rect> RandomBoxes(long long count, unsigned seed, long long field) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<long long> side(100, 5000);
  std::vector<Rect> out;
  out.reserve(size_t(count));
  for (long long i = 0; i < count; ++i) {
    const long long w = side(random), h = side(random);
    const long long x = std::uniform_int_distribution<long long>(0, field - w)(random);
    const long long y = std::uniform_int_distribution<long long>(0, field - h)(random);
    out.push_back(Rect{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)});
  }
  return out;
}

// geom_boxes COUNT SEED: the same generator, the same boxes.
inline std::vector<Rect> GeomBoxes(long long count, unsigned seed) { return RandomBoxes(count, seed, kField); }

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
  // Microseconds: some 10^5 Undos take under a millisecond, where tenths of one gave their 10^6 ratio
  // to a quarter.
  char undo_text[32] = "-";
  if (undo >= 0) std::snprintf(undo_text, sizeof undo_text, "%.6f", undo);
  std::printf("engine=%s op=%s n=%lld seconds=%.6f undo_seconds=%s polygons=%d area=%.6f peak_rss_kb=%ld%s\n", engine,
              op.c_str(), n, seconds, undo_text, f.polygons, f.area, PeakRssKb(), ok ? "" : " FAILED");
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

// The benches' whole run: sizes from the command line (default 10^5 and 10^6), the shared bench project
// written to a temporary folder and opened without journaling, `bench(host, folder, n)` for each size,
// the folder removed at the end. `layer` names the current layer to set, when not empty.
inline int RunSizes(int argc, char** argv, const char* name, const char* layer,
                    const std::function<void(CHeadlessHost&, const std::string&, long long)>& bench) {
  std::vector<long long> sizes;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long long v = std::strtoll(argv[i], &end, 10);
    if (!end || *end || v < 100) {
      std::fprintf(stderr, "usage: %s [N ...]   (N >= 100; default 100000 1000000)\n", name);
      return 2;
    }
    sizes.push_back(v);
  }
  if (sizes.empty()) sizes = {100000, 1000000};
  const std::string folder = platform::JoinPath(std::filesystem::temp_directory_path().string(),
                                                std::string(name) + "." + std::to_string(::getpid()));
  BenchProjectShape shape;
  shape.boxes = 1;
  shape.polygons = 0;
  BenchProject project;
  if (!WriteBenchProject(folder, shape, &project)) {
    std::fprintf(stderr, "%s: cannot write the bench project into '%s'\n", name, folder.c_str());
    return 1;
  }
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fwrite(text.data(), 1, text.size(), stderr);
  });
  CHeadlessHost host;
  host.SetValue("SDisableJournaling", "1");
  host.SetValue("SUndoHistory", "20");
  if (!host.OpenProject(project.project) || !host.OpenCell(project.cell_name)) return 1;
  if (*layer && !host.SetValue("Layer", layer)) return 1;
  for (long long n : sizes) bench(host, folder, n);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}

}  // namespace geometry_bench
