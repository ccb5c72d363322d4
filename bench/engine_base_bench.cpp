// The engine's foundation under load. One line a case: "name=... seconds=... bytes=...".
//   log_lines        1,000,000 LogRunMessage lines into drc.log (budget 2 us a line)
//   cells            100,000 cells with one shape each beside a 4,095-layer table (bytes: heap a cell,
//                    budget 1 KB)
//   find_cell        1,000,000 FindCellByName (budget 0.2 s)
//   find_layer       1,000,000 FindLayerIndex (budget 0.2 s)
//   shape_records    9,000,000 shape records taken and freed
//   transform_point  10,000,000 TransformPoint through three composed placements (budget 0.1 s)
//   pradexpro_demo   pradexpro -ok without a display on the demo project (budget 0.2 s)
// Usage: engine_base_bench [scratch folder]

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace {

using namespace engine;

double Seconds(int64_t start_ns) { return double(platform::MonotonicNs() - start_ns) / 1e9; }

// The last column holds whatever figure suits the case: a file size, heap bytes, the number of
// hits, part of a checksum or an exit status.
void Report(const char* name, double seconds, long long bytes) {
  std::printf("name=%s seconds=%.4f bytes=%lld\n", name, seconds, bytes);
  std::fflush(stdout);
}

// Heap blocks and the large blocks the allocator maps on its own.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void LogLines(const std::string& folder) {
  // Each case sets up its own context and scope before any other engine call, because those calls
  // take no context argument. Both end with the case, so nothing is meant to pass from one case to
  // the next.
  CRunContext run;
  CRunScope scope(run);
  SetReportDir(folder);
  run.run_log.Open(folder, "drc.log", true);
  const int64_t start = platform::MonotonicNs();
  for (int i = 0; i < 1000000; ++i) LogRunMessage(">> READ-IN '%s' cell %d", "TOP", i);
  // The clock stops before the file is looked up, so the time covers the logging loop alone.
  const double s = Seconds(start);
  platform::FileInfo info;
  platform::GetFileInfo(platform::JoinPath(folder, "drc.log"), &info);
  Report("log_lines", s, info.size);
}

void CellsAndLookups() {
  CRunContext run;
  CRunScope scope(run);
  InitRunPools();
  for (int i = 0; i < kMaxLayerEntries; ++i) AddLayerName(("LAYER" + std::to_string(i)).c_str());
  // The baseline comes after the pools and the full layer table are set up, which keeps their
  // memory out of the figure per cell.
  const size_t before = HeapInUse();
  const int64_t start = platform::MonotonicNs();
  LibraryRecord* project = NewLibraryRecord("bench.prj", 0);
  OpenProjectLibrary(project);
  char name[64];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(name, sizeof name, "CELL%d", i);
    CellRecord* cell = NewCellRecord(name, name, 1, 0);
    AppendCellToLibrary(project, cell);
    // The coordinates are handed over as heap arrays and are not freed here. Four corners take
    // five points, as the last repeats the first to close the outline.
    auto* x = static_cast<int32_t*>(std::malloc(5 * sizeof(int32_t)));
    auto* y = static_cast<int32_t*>(std::malloc(5 * sizeof(int32_t)));
    const int32_t xs[5] = {0, 100, 100, 0, 0}, ys[5] = {0, 0, 100, 100, 0};
    for (int k = 0; k < 5; ++k) x[k] = xs[k], y[k] = ys[k];
    // Spreads the shapes over the whole table, starting again at entry 0 once the last one is
    // reached.
    AddShapeToCell(cell, NewPolygonShape(5, x, y), i % kMaxLayerEntries);
  }
  const double build = Seconds(start);
  // The library record is shared in with the cells, and the division rounds down: 95,000,999 bytes
  // would print as 950.
  Report("cells", build, static_cast<long long>((HeapInUse() - before) / 100000));

  // Names asked in another case than stored, in a scattered order, made before the clock starts.
  std::vector<std::string> cell_names(100000), layer_names(kMaxLayerEntries);
  for (int i = 0; i < 100000; ++i) cell_names[size_t(i)] = "cell" + std::to_string(i);
  for (int i = 0; i < kMaxLayerEntries; ++i) layer_names[size_t(i)] = "layer" + std::to_string(i);
  int64_t t = platform::MonotonicNs();
  size_t found = 0;
  // The factor 7919 shares no divisor with 100000, so the steps jump about yet ask for each name
  // exactly ten times: i = 13 gives 102947 and thus name 2947. The product passes 7.9 billion,
  // hence the 64-bit constant. Counting the hits uses every result, and a full score is 1000000.
  for (int i = 0; i < 1000000; ++i)
    found += FindCellByName(cell_names[size_t((i * 7919LL) % 100000)].c_str()) != nullptr;
  Report("find_cell", Seconds(t), static_cast<long long>(found));
  t = platform::MonotonicNs();
  found = 0;
  // The result here is an index where 0 is a valid entry, so a hit is tested with >= 0 and not as
  // a truth value.
  for (int i = 0; i < 1000000; ++i)
    found += FindLayerIndex(layer_names[size_t((i * 7919LL) % kMaxLayerEntries)].c_str()) >= 0;
  Report("find_layer", Seconds(t), static_cast<long long>(found));
}

void ShapeRecords() {
  CRunContext run;
  CRunScope scope(run);
  InitRunPools();
  // Sized before the baseline is read, so the 72 MB of pointers on a 64-bit machine are not
  // counted as records.
  std::vector<ShapeRecord*> taken(9000000);
  const size_t before = HeapInUse();
  const int64_t start = platform::MonotonicNs();
  for (ShapeRecord*& s : taken) {
    s = AllocShapeRecord();
    // FreeShapeData later gets this record, so it needs a defined kind and, for a text, a null
    // content that holds nothing to free.
    s->kind = kShapeText;
    s->text.content = nullptr;
  }
  // Measured while all the records are held, since freeing comes next. This one heap query falls
  // inside the timed span.
  const size_t used = HeapInUse() - before;
  for (ShapeRecord* s : taken) FreeShapeData(s);
  Report("shape_records", Seconds(start), static_cast<long long>(used));
}

void Transforms() {
  CRunContext run;
  CRunScope scope(run);
  PlacementRecord a{}, b{}, c{};
  a.angle = 90, a.magnification = 1, a.mirror = 1, a.offset_x = 1000, a.offset_y = -20;
  b.angle = 30, b.magnification = 2, b.mirror = -1, b.offset_x = -5000, b.offset_y = 7;
  c.angle = 180, c.magnification = 1, c.mirror = 1, c.offset_x = 3, c.offset_y = 40000;
  // Every matrix has to be built from its angle, magnification, mirror and offset before the
  // placements are composed. The loop below then reads only a.m, where the combined result is
  // kept.
  for (PlacementRecord* p : {&a, &b, &c}) BuildPlacementMatrix(p);
  ComposePlacement(&a, &b);
  ComposePlacement(&a, &c);
  int64_t sum = 0;
  const int64_t start = platform::MonotonicNs();
  for (int i = 0; i < 10000000; ++i) {
    int32_t x = 0, y = 0;
    // The inputs change on each pass: x wraps at 1048576 and y climbs to 624999.
    TransformPoint(i & 0xfffff, i >> 4, &x, &y, a.m);
    // Feeding each result into a sum that is printed keeps the compiler from dropping the loop.
    sum += x ^ y;
  }
  const double s = Seconds(start);
  Report("transform_point", s, static_cast<long long>(sum & 0xff));
}

void DemoRun(const std::string& folder) {
  // The child inherits this environment. The change lasts for the rest of the process, which does
  // no harm to the other cases as this one runs last.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  platform::StartOptions options;
  options.output_file = platform::JoinPath(folder, "pradexpro.out");
  const int64_t start = platform::MonotonicNs();
  // The time spans the whole life of the child, start and exit included. Its output goes to a file
  // so that it does not mix with the result lines.
  const int status = platform::RunProcess(PRADEXPRO_PATH, {"-ok", "-p", DEMO_PROJECT, "-s", "top"}, options);
  const double s = Seconds(start);
  if (status != 0) std::fprintf(stderr, "pradexpro exited with %d\n", status);
  Report("pradexpro_demo", s, status);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "";
  if (folder.empty()) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/engine-bench-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : ".";
  }
  LogLines(folder);
  CellsAndLookups();
  ShapeRecords();
  Transforms();
  DemoRun(folder);
  if (argc <= 1) platform::RemoveFolderTree("/tmp", folder);
  return 0;
}
