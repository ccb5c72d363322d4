// The converter's core on chip-sized data: the cell database, path outlines and polygon chopping.
// Prints one line per case with seconds and the peak resident size so far.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "converter/core/model.h"
#include "converter/geometry/chopping.h"
#include "converter/geometry/path_outline.h"

namespace {

// Times three independent parts of the converter in one process, each in its own wanted() block.
// Memory is measured as the rise of the process's peak resident size, which never falls, so the
// model cases that report growth come before the others can raise it. The outline and chopping
// cases also print totals of points and pieces, which can be compared between runs.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Linux gives ru_maxrss in kilobytes, which the bytes-per-item figures below rely on when they
// multiply by 1024.
long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A negative extra_kb leaves the growth column out; a measured growth of 0 is still printed.
void Report(const char* name, double seconds, long extra_kb = -1) {
  std::printf("%-28s seconds=%.3f peak_rss_kb=%ld", name, seconds, PeakKb());
  if (extra_kb >= 0) std::printf(" growth_kb=%ld", extra_kb);
  std::printf("\n");
}

// Makes a closed outline of 4 * teeth + 2 points, first point repeated at the end: Comb(250) has
// 1002. Teeth are 10 wide, 20 apart and rise from y = 10 to y = 100.
std::vector<Point> Comb(int teeth) {
  std::vector<Point> p{{0, 0}};
  for (int i = 0; i < teeth; ++i) {
    const int x = i * 20;
    p.push_back({x, 100});
    p.push_back({x + 10, 100});
    p.push_back({x + 10, 10});
    p.push_back({x + 20, 10});
  }
  // Moves the last gap's end down to the base line. For two teeth (40,10) becomes (40,0), so the
  // edge from (30,10) is the outline's only slanted one.
  p.back() = {teeth * 20, 0};
  p.push_back({0, 0});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace converter;
  // Cases named on the command line run alone (model, outlines, chopping); none runs every case.
  const auto wanted = [&](const char* name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], name) == 0) return true;
    return false;
  };
  if (wanted("model")) {
    long before = PeakKb();
    double t = Now();
    CCellDatabase db;
    db.SetProject(CCellDatabase::NewLibraryRecord("/bench/chip.prj", 0));
    for (int i = 0; i < 100000; ++i)
      db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("cell" + std::to_string(i), "f", 0));
    db.FindCell("cell99999");
    long grown = PeakKb() - before;
    Report("model: 100000 empty cells", Now() - t, grown);
    std::printf("  bytes_per_empty_cell=%.0f\n", grown * 1024.0 / 100000);
    // Freed memory does not lower the peak, so the next growth figure counts only what the boxes
    // need beyond the peak reached so far.
    db.ReleaseRunData();
    before = PeakKb();
    t = Now();
    db.SetProject(CCellDatabase::NewLibraryRecord("/bench/chip.prj", 0));
    std::vector<CellRecord*> cells;
    for (int i = 0; i < 1000; ++i)
      cells.push_back(db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("c" + std::to_string(i), "f", 0)));
    for (int i = 0; i < 1000000; ++i) {
      const int x = i * 3;
      CPoint p[5] = {{x, 0}, {x + 2, 0}, {x + 2, 2}, {x, 2}, {x, 0}};
      // Each run of 1000 boxes gives every cell one box, and the layer changes with the run: box
      // 51234 goes to cell 234 on layer 1. A cell ends up with 20 boxes on each of 50 layers.
      db.AddBoundary(cells[size_t(i % 1000)], db.MakeBoundary(p, 5), (i / 1000) % 50);
    }
    grown = PeakKb() - before;
    Report("model: 10^6 boxes built", Now() - t, grown);
    std::printf("  bytes_per_box=%.0f\n", grown * 1024.0 / 1e6);
    t = Now();
    db.ReleaseRunData();
    Report("model: released", Now() - t);
  }
  if (wanted("outlines")) {
    const int types[] = {0, 1, 2, 4};
    const Point dirs[] = {{1000, 0}, {866, 500}, {707, 707}};
    double t = Now();
    std::vector<Point> out;
    size_t points = 0;
    CPathOutliner outliner;
    for (int i = 0; i < 1000000; ++i) {
      const Point d = dirs[i % 3];
      Point c[2] = {{i, 0}, {i + d.x * 10, d.y * 10}};
      // Direction follows i % 3 and type (i / 3) % 4, so any 12 consecutive paths cover all pairs;
      // i = 7 takes dirs[1] with type 2. The shape is given a pointer to c, which must outlive
      // Build().
      PathShape s{c, 2, 200, types[(i / 3) % 4], 30, 40, 100};
      outliner.Build(s, &out);
      points += out.size();
    }
    Report("outlines: 10^6 two-point", Now() - t);
    t = Now();
    for (int i = 0; i < 100000; ++i) {
      std::vector<Point> c;
      // A zigzag between y = i and y = 1000 + i, turning by a right angle at each of its 18 inner
      // points.
      for (int k = 0; k < 20; ++k) c.push_back({k * 1000, (k % 2) * 1000 + i});
      PathShape s{c.data(), 20, 200, 1, 0, 0, 100};
      outliner.Build(s, &out);
      points += out.size();
    }
    Report("outlines: 10^5 twenty-point round", Now() - t);
    std::printf("  points=%zu traced=%lld\n", points, (long long)outliner.TracedCount());
  }
  if (wanted("chopping")) {
    // Doubling the size shows how the cost grows: about twice the time means linear, about four
    // times quadratic.
    for (int teeth : {50000, 100000}) {
      const std::vector<Point> comb = Comb(teeth);
      double t = Now();
      auto pieces = ChopPolygons(comb, 200);
      std::printf("chopping: comb %zu vertices  seconds=%.3f pieces=%zu\n", comb.size(), Now() - t, pieces.size());
    }
    double t = Now();
    size_t pieces = 0;
    // Unlike the large combs above, these are built inside the timed stretch.
    for (int i = 0; i < 10000; ++i) pieces += ChopPolygons(Comb(250), 200).size();
    Report("chopping: 10^4 x 1000 vertices", Now() - t);
    std::printf("  pieces=%zu\n", pieces);
    // Circles whose slanted edges the cuts cross between integer points.
    t = Now();
    pieces = 0;
    for (int i = 0; i < 1000; ++i) {
      std::vector<Point> circle;
      for (int k = 0; k < 1000; ++k) {
        // The 0.37 keeps vertices off the axes: for radius 50000, k = 0 gives (50000, 116) after
        // rounding. Unlike Comb(), the circle does not repeat its first point.
        const double a = (k + 0.37) * 2 * 3.14159265358979323846 / 1000;
        circle.push_back({int(std::lround((50000 + i) * std::cos(a))), int(std::lround((50000 + i) * std::sin(a)))});
      }
      pieces += ChopPolygons(circle, 200).size();
    }
    Report("chopping: 10^3 circles of 1000 vertices", Now() - t);
    std::printf("  pieces=%zu\n", pieces);
  }
  return 0;
}
