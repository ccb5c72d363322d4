// edit_bench [folder]: the selection modifiers, stretches, measurements and flattening of the cell
// document on the bench project's technology, one line per case:
//   case=... n=... seconds=... [undo_seconds=... redo_seconds=...] objects=... peak_rss_kb=...
// Cases: "modify" (N selected rectangles, MLayer through its command, Undo, Redo; N = 1e5, 1e6),
// "stretch" (EdgeMove of 10,000 edges over a selection of 100,000 vertices) and "measure"
// (MeasureObject between two 50,000-vertex outlines).

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_project.h"
#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Time(const std::function<void()>& f) {
  const auto t = std::chrono::steady_clock::now();
  f();
  return Seconds(t);
}

CBox* NewBox(const Rect& r, int layer = 0) {
  auto* b = new CBox(r);
  b->SetKind(kKindBox);
  b->SetLayer(uint8_t(layer));
  return b;
}

void Empty(CCellDoc* doc, CCell* cell) {
  doc->DeselectAllObjects(0);
  cell->FreeObjects();
  cell->RecomputeBox();
  cell->RenewUndoChain();
}

void SelectAllObjects(CCell* cell) {
  for (CObj* o : cell->Objects())
    if (o) {
      o->SetSelected(1);
      cell->Selection().Add(o);
    }
}

int Run(CHeadlessHost& host, const std::string& line) {
  CCommand command;
  command.ParseLine(line);
  return host.GetInterpreter()->Execute(command);
}

void Modify(CHeadlessHost& host, CCellDoc* doc, CCell* cell, int n) {
  Empty(doc, cell);
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i) cell->AddObject(NewBox(Rect{(i % side) * 3000, (i / side) * 3000, (i % side) * 3000 + 2000, (i / side) * 3000 + 2000}), 1);
  SelectAllObjects(cell);
  int ok = 0;
  const double run = Time([&] { ok = Run(host, "MLayer metal2"); });
  const double undo = Time([&] { doc->Undo(); });
  const double redo = Time([&] { doc->Redo(); });
  std::printf("case=modify n=%d seconds=%.3f undo_seconds=%.3f redo_seconds=%.3f objects=%d peak_rss_kb=%ld%s\n", n, run,
              undo, redo, cell->CountObjects(), PeakRssKb(), ok ? "" : " FAILED");
  std::fflush(stdout);
}

void Stretch(CCellDoc* doc, CCell* cell) {
  Empty(doc, cell);
  const int n = 25000;  // 100,000 corners
  for (int i = 0; i < n; ++i) cell->AddObject(NewBox(Rect{(i % 200) * 3000, (i / 200) * 3000, (i % 200) * 3000 + 2000, (i / 200) * 3000 + 2000}), 1);
  SelectAllObjects(cell);
  std::vector<Point> points;
  for (int i = 0; i < 10000; ++i) {
    const int32_t x = (i % 200) * 3000 + 2000, y = (i / 200) * 3000;
    points.push_back({x, y});
    points.push_back({x, y + 2000});
  }
  points.push_back({500, 0});
  int ok = 0;
  const double run = Time([&] { ok = doc->EdgeMove(points.data(), 10000, 1); });
  std::printf("case=stretch n=10000 seconds=%.3f objects=%d peak_rss_kb=%ld%s\n", run, cell->CountObjects(), PeakRssKb(),
              ok ? "" : " FAILED");
  std::fflush(stdout);
}

// A 50,000-vertex outline round (cx, cy).
CBoundary* Round(int32_t cx, int32_t cy, int32_t r) {
  std::vector<Point> pts;
  const int n = 49999;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    pts.push_back({int32_t(cx + std::lround(r * std::cos(a))), int32_t(cy + std::lround(r * std::sin(a)))});
  }
  pts.push_back(pts.front());
  auto* b = new CBoundary();
  b->SetKind(kKindBoundary);
  b->SetVertices(pts.data(), int(pts.size()));
  return b;
}

void Measure(CCellDoc* doc, CCell* cell) {
  Empty(doc, cell);
  cell->AddObject(Round(0, 0, 10000000), 1);
  cell->AddObject(Round(25000000, 0, 10000000), 1);
  SelectAllObjects(cell);
  int ok = 0;
  const double run = Time([&] { ok = doc->MeasureObject(); });
  std::printf("case=measure n=100000 seconds=%.3f distance=%s objects=%d peak_rss_kb=%ld%s\n", run,
              doc->measure_objects_result.distance.c_str(), cell->CountObjects(), PeakRssKb(), ok ? "" : " FAILED");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: edit_bench [folder]\n");
    return 2;
  }
  const std::string folder = argc == 2 ? argv[1]
                                       : platform::JoinPath(std::filesystem::temp_directory_path().string(),
                                                            "edit_bench." + std::to_string(::getpid()));
  BenchProject project;
  if (!WriteBenchProject(folder, &project)) {
    std::fprintf(stderr, "edit_bench: cannot write the bench project into '%s'\n", folder.c_str());
    return 1;
  }
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fwrite(text.data(), 1, text.size(), stderr);
  });
  CHeadlessHost host;
  host.SetValue("SDisableJournaling", "1");
  host.SetValue("SUndoHistory", "20");
  if (!host.OpenProject(project.project) || !host.OpenCell(project.cell_name)) return 1;
  CCellDoc* doc = host.Document();
  CCell* cell = doc->GetEditCell();
  Modify(host, doc, cell, 100000);
  Modify(host, doc, cell, 1000000);
  Stretch(doc, cell);
  Measure(doc, cell);
  std::error_code ignored;
  if (argc < 2) std::filesystem::remove_all(folder, ignored);
  return 0;
}
