// Boolean engine benchmark on box files ("left bottom right top" per line, database units).
//   geom_bench merge FILE           union of all boxes (post mode 0, as the layer boolean OR)
//   geom_bench and FILE1 FILE2      intersection of the union of each file
//   geom_bench size FILE AMOUNT     every box sized alone by AMOUNT um, merged and built, as the Size
//                                   command does per object
//   geom_bench holes N [walk]       a square frame minus a grid of N small squares, built into one
//                                   polygon with N holes joined (walk: without the cut index)
// Prints "seconds=<op time> polygons=<n> vertices=<n>" on stdout (time after reading the files:
// edges, sweep and polygon building) and the peak resident memory on stderr.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "geometry/polygon_sizer.h"

namespace {

bool ReadBoxes(const char* path, std::vector<Rect>* boxes) {
  FILE* f = std::fopen(path, "r");
  if (!f) {
    std::fprintf(stderr, "geom_bench: cannot open %s\n", path);
    return false;
  }
  long long l, b, r, t;
  int line = 0;
  char text[256];
  while (std::fgets(text, sizeof text, f)) {
    ++line;
    if (std::sscanf(text, "%lld %lld %lld %lld", &l, &b, &r, &t) != 4) continue;
    if (l < -2147483648LL || r > 2147483647LL || b < -2147483648LL || t > 2147483647LL) {
      std::fprintf(stderr, "geom_bench: %s:%d: coordinate out of range\n", path, line);
      std::fclose(f);
      return false;
    }
    boxes->push_back(Rect{static_cast<int32_t>(l), static_cast<int32_t>(b), static_cast<int32_t>(r),
                          static_cast<int32_t>(t)});
  }
  std::fclose(f);
  return true;
}

void AddBoxEdges(const std::vector<Rect>& boxes, BoolEdgeList& edges) {
  edges.Reserve(static_cast<int>(2 * boxes.size()));
  BoolOutline o;
  o.kind = kOutlineRectangle;
  for (const Rect& r : boxes) {
    o.box = r;
    if (!BooleanEngine::HasZeroArea(o)) BooleanEngine::AddObjectEdges(edges, o);
  }
}

void Report(double seconds, const std::vector<BuiltObject>& objects) {
  long long vertices = 0;
  for (const BuiltObject& o : objects) vertices += o.kind == kOutlineRectangle ? 5 : o.points.size();
  std::printf("seconds=%.3f polygons=%zu vertices=%lld\n", seconds, objects.size(), vertices);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "peak_rss_kb=%ld\n", usage.ru_maxrss);
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Usage() {
  std::fprintf(stderr, "usage: geom_bench merge FILE | and FILE1 FILE2 | size FILE AMOUNT | holes N [walk]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const char* op = argv[1];
  std::vector<BuiltObject> objects;
  if (std::strcmp(op, "merge") == 0) {
    std::vector<Rect> boxes;
    if (!ReadBoxes(argv[2], &boxes)) return 1;
    auto start = std::chrono::steady_clock::now();
    BoolEdgeList merged;
    {
      BoolEdgeList edges;
      AddBoxEdges(boxes, edges);
      std::vector<Rect>().swap(boxes);
      BooleanOperator engine;
      engine.SetPostMode(0);
      engine.MergeEdges(edges, merged);
    }
    PolygonBuilder builder;
    builder.Build(merged, objects, 0, 0);
    Report(Since(start), objects);
  } else if (std::strcmp(op, "and") == 0) {
    if (argc < 4) return Usage();
    std::vector<Rect> a, b;
    if (!ReadBoxes(argv[2], &a) || !ReadBoxes(argv[3], &b)) return 1;
    auto start = std::chrono::steady_clock::now();
    BoolEdgeList result;
    {
      BoolEdgeList first, second;
      AddBoxEdges(a, first);
      AddBoxEdges(b, second);
      std::vector<Rect>().swap(a);
      std::vector<Rect>().swap(b);
      BooleanOperator engine;
      engine.SetPostMode(0);
      engine.AndEdges(first, second, result);
    }
    PolygonBuilder builder;
    builder.Build(result, objects, 0, 0);
    Report(Since(start), objects);
  } else if (std::strcmp(op, "size") == 0) {
    if (argc < 4) return Usage();
    std::vector<Rect> boxes;
    if (!ReadBoxes(argv[2], &boxes)) return 1;
    double amount = std::atof(argv[3]);
    auto start = std::chrono::steady_clock::now();
    PolygonSizer sizer;
    BooleanOperator merger;
    PolygonBuilder builder;
    BoolEdgeList sized, merged;
    BoolOutline o;
    o.kind = kOutlineRectangle;
    for (const Rect& r : boxes) {
      o.box = r;
      sized.Clear(0);
      merged.Clear(0);
      if (!sizer.Size(&o, sized, amount) || sizer.Reversed()) continue;
      merger.MergeSizedEdges(sized, merged, amount);
      if (merged.GetSize() > 0) builder.Build(merged, objects, 0, 0);
    }
    Report(Since(start), objects);
  } else if (std::strcmp(op, "holes") == 0) {
    long long n = std::atoll(argv[2]);
    if (n < 1 || n > 25000000) return Usage();
    bool walk = argc > 3 && std::strcmp(argv[3], "walk") == 0;
    int side = 1;
    while (static_cast<long long>(side) * side < n) ++side;
    const int pitch = 300, hole = 100;
    BoolOutline frame;
    frame.kind = kOutlineRectangle;
    frame.box = {0, 0, side * pitch + pitch, side * pitch + pitch};
    std::vector<BoolOutline> squares;
    squares.reserve(static_cast<size_t>(n));
    for (long long i = 0; i < n; ++i) {
      BoolOutline o;
      o.kind = kOutlineRectangle;
      int x = pitch + static_cast<int>(i % side) * pitch, y = pitch + static_cast<int>(i / side) * pitch;
      o.box = {x, y, x + hole, y + hole};
      squares.push_back(o);
    }
    BoolOutlineList p{&frame}, q;
    for (const BoolOutline& o : squares) q.push_back(&o);
    auto start = std::chrono::steady_clock::now();
    BoolEdgeList result;
    {
      BooleanOperator engine;
      engine.Subtract(p, q, result);
    }
    auto built = std::chrono::steady_clock::now();
    PolygonBuilder builder;
    if (walk) builder.SetHoleIndexMinimum(1 << 30);
    builder.Build(result, objects, 0, 0);
    std::fprintf(stderr, "build_seconds=%.3f unjoined=%d\n", Since(built), builder.UnjoinedHoleCount());
    Report(Since(start), objects);
  } else {
    return Usage();
  }
  return 0;
}
