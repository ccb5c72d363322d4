// draw_bench: the drawing tools' work per event, outside the window: the path preview of a move at the
// end of a Ctrl run of 50, 200 and 1,000 control points (curve, thinning, outline), a polygon click on
// a polygon of 9,999 vertices (checker and self-AND) and the command and echo of a 10,000-vertex path.
// The preview's outline is traced; the union that stored outlines get is timed beside it.
// Prints the median and 99th-percentile milliseconds of each.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/database/path_trace.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/testing/recording_doc_services.h"
#include "editor/tools/draw_commands.h"
#include "editor/tools/path_entry.h"
#include "editor/tools/polygon_entry.h"
#include "editor/tools/snap_geometry.h"
#include "platform/base/files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall and processor milliseconds of each run (the processor time is what a loaded machine does not
// inflate by waiting).
struct Runs {
  std::vector<double> wall, cpu;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Report(const char* what, Runs runs) {
  std::sort(runs.wall.begin(), runs.wall.end());
  std::sort(runs.cpu.begin(), runs.cpu.end());
  const auto p99 = [](const std::vector<double>& v) { return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))]; };
  std::printf("%-44s median %8.3f ms  p99 %8.3f ms  processor median %8.3f ms  (%zu runs)\n", what,
              runs.wall[runs.wall.size() / 2], p99(runs.wall), runs.cpu[runs.cpu.size() / 2], runs.wall.size());
}

template <class F>
Runs Time(int runs, F&& f) {
  Runs r;
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    const double c = ThreadCpuMs();
    f(i);
    r.cpu.push_back(ThreadCpuMs() - c);
    r.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  return r;
}

void PathPreview(int controls) {
  CPathEntry entry;
  entry.SetWidth(1000);
  entry.Start(Point{0, 0}, true);
  for (int i = 1; i < controls; ++i) {
    const Point p{i * 3000, (i % 2) * 2000};
    entry.Press(ConstrainNext(kSnapStraight, entry.Vertices().back(), p), true);
  }
  const Point last = entry.Vertices().back();
  const Runs ms = Time(200, [&](int i) {
    const PointPair pending = ConstrainNext(kSnapStraight, last, Point{last.x + 2000 + i * 10, 1500});
    CPath path;
    path.SetWidth(entry.Width());
    path.SetCentre(entry.PreviewCentreLine(pending, true));
    RebuildPreview(&path);
  });
  char what[80];
  std::snprintf(what, sizeof what, "path preview move, %d control points", controls);
  Report(what, ms);
  const PointPair pending = ConstrainNext(kSnapStraight, last, Point{last.x + 2000, 1500});
  Report("  centre line only", Time(50, [&](int) { entry.PreviewCentreLine(pending, true); }));
  const std::vector<Point> line = entry.PreviewCentreLine(pending, true);
  bool traced = true;
  Report("  outline only, traced", Time(50, [&](int) {
           CPath path;
           path.SetWidth(1000);
           path.SetCentre(line);
           path.RemoveRedundantPoints();
           std::vector<Point> outline;
           traced = TracePathOutline(path, &outline) && traced;
         }));
  if (!traced) std::printf("  unexpected: the trace refused the curve\n");
  Report("  outline only, union (what is stored)", Time(20, [&](int) {
           CPath path;
           path.SetWidth(1000);
           path.SetCentre(line);
           path.Rebuild();
         }));
}

void PolygonClicks(const std::string& folder) {
  CProject project;
  project.SetFilePath(folder + "/bench.prj");
  CProject* previous = SetCurrentProject(&project);
  auto frame = std::make_unique<CRecordingDocFrame>();
  frame->project = &project;
  auto* cell = new CCell();
  cell->SetName("TOP");
  cell->SetProject(&project);
  cell->SetFolder(cell->MakeFolderName());
  platform::CreateFolders(cell->GetFolderPath());
  cell->SetFlags(kCellLoaded);
  project.AddCell(cell);
  CCellDoc* doc = frame->OpenCellWindow(cell);
  // A comb of 9,998 vertices whose next click keeps it simple.
  CPolygonEntry entry;
  entry.Start(Point{0, 0});
  for (int i = 1; i < 9998; ++i) entry.Click(kSnapStraight, Point{(i + 1) / 2 * 100, (i / 2) % 2 ? 50000 : 1000});
  PolygonRules rules;
  rules.skip_large_check = 0;
  const Point back = entry.Vertices().back();
  const Runs ms = Time(20, [&](int) {
    entry.Click(kSnapStraight, Point{back.x + 100, -1000});
    if (entry.IsInvalid(kSnapStraight, rules, doc)) std::printf("unexpected: invalid\n");
    entry.TakeBack();
  });
  Report("polygon click, 9,999 vertices", ms);
  frame.reset();
  SetCurrentProject(previous);
}

void PathCommand() {
  std::vector<Point> vertices;
  for (int i = 0; i < 10000; ++i) vertices.push_back(Point{i * 1234, (i % 3) * 5678});
  size_t size = 0;
  const Runs ms = Time(50, [&](int) {
    const ToolCommand line = PathCommandLine(CPathOverrides{}, "metal1", vertices);
    size = line.echo.size() + size_t(line.command.GetArgCount());
  });
  Report("path command and echo, 10,000 vertices", ms);
  if (size == 0) std::printf("unexpected: empty\n");
}

}  // namespace

int main() {
  for (int controls : {50, 200, 1000}) PathPreview(controls);
  const std::string folder = (std::filesystem::temp_directory_path() / "draw_bench_project").string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  PolygonClicks(folder);
  std::filesystem::remove_all(folder);
  PathCommand();
  return 0;
}
