/*
 * Lists input shapes with acute corners, odd angles, off-grid points or self-crossing outlines in
 * the run summary and counts them. ListProblemGeometry makes one walk per enabled section:
 * WalkCells visits the read cells, takes each layer's decoded records from a cache shared by the
 * walks, and hands them to the section's function. That function tests the records and reports
 * through a per-cell findings object, which also writes verification errors when the settings ask
 * for them. Sections are plain function pointers, so the grid and the self-check switches travel
 * in file-level variables that must be set before the walk.
 */
#include "engine/checks/problem_geometry.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/layers/cell_layer_files.h"
#include "engine/layers/check_errors.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/shape_flags.h"
#include "engine/layers/transforms.h"
#include "engine/layers/verification_report.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

ProblemGeometryCounts g_counts;

// A view of one shape: x and y point into the decoded words of the file, so a record is valid only
// as long as that buffer is.
struct GeoRecord {
  int16_t kind;
  int32_t n;
  const int32_t* x;
  const int32_t* y;
};

// The records of a decoded polygon file, in file order.
using GeoRecords = platform::LargeVector<GeoRecord>;

// A record is three header words (the second is not used here), then n x values, then n y values.
// An outline of 5 points takes 3 + 10 = 13 words, so the next header lies 13 words further on.
GeoRecords Records(const CellGeoRecords& geo) {
  GeoRecords out;
  out.reserve(size_t(geo.count));
  const auto& w = geo.words;
  size_t at = 0;
  for (int32_t i = 0; i < geo.count && at + 3 <= w.size(); ++i) {
    GeoRecord r{int16_t(w[at]), w[at + 2], nullptr, nullptr};
    at += 3;
    r.x = w.data() + at;
    r.y = w.data() + at + size_t(r.n);
    at += 2 * size_t(r.n);
    out.push_back(r);
  }
  return out;
}

void Summary(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Summary(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, not what it stored: a text of 600
  // characters is cut to the 511 that fit before the terminator. An error or an empty text writes
  // nothing.
  if (n > 0) WriteRunSummaryText(std::string_view(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1));
}

void Title(const char* first) { Summary("%40s %15s %15s\n", first, "X COORDINATE", "Y COORDINATE"); }

// One section's walk over a cell: the cell line before its first finding and the occurrence marks.
class CCellFindings {
 public:
  explicit CCellFindings(const CellRecord* cell) : cell_(cell) {}
  // WalkCells makes a new object for each cell in each walk, so the cell line appears at most once
  // per cell and section. The marks are cleared first, since they may still be those of the
  // previous cell with findings.
  void Found() {
    if (found_) return;
    found_ = true;
    Summary("CELL : %s\n", cell_->name);
    if (CurrentRuleSettings().DisplayFlagError) {
      ClearCellMarks();
      MarkCellsOnPathTo(CurrentRun().top_cell, cell_);
    }
  }
  void Point(const char* layer, int32_t x, int32_t y, const char* flag) {
    Found();
    // The summary shows thousandths as a fraction (12345 prints as 12.345), while the error below
    // takes the integer coordinates unchanged.
    Summary("%40s %12.3f %12.3f\n", layer, x / 1000.0, y / 1000.0);
    Error(1, &x, &y, flag);
  }
  void Error(int32_t n, const int32_t* x, const int32_t* y, const char* flag) {
    if (CurrentRuleSettings().DisplayFlagError)
      WriteErrorAtEveryOccurrence(CurrentRun().top_cell, cell_, n, x, y, flag);
  }
  const CellRecord* cell() const { return cell_; }

 private:
  const CellRecord* cell_;
  bool found_ = false;
};

using SectionFn = void (*)(CCellFindings& f, const char* layer, const GeoRecords& records, int32_t* count);

// The angle at every vertex of a closed list, from the next point to the previous one.
template <class Test>
bool AnyVertex(const GeoRecord& r, Test&& test) {
  // A hit does not end the loop: the test itself reports the vertex, so each bad vertex of the
  // shape must reach it.
  bool any = false;
  const int32_t m = r.n - 1;  // distinct points of the closed list
  for (int32_t i = 0; i < m; ++i) {
    // The last point repeats the first, so only the previous index needs wrapping. For a box of 5
    // points m is 4: vertex 0 has neighbours 3 and 1, vertex 3 has 2 and 4, which is the first
    // point again.
    const int32_t p = i == 0 ? m - 1 : i - 1, q = i + 1;
    // The coordinates are widened before subtracting, as the difference of two 32-bit values may
    // not fit in 32 bits.
    const double theta = AngleBetweenVectors(double(r.x[q]) - r.x[i], double(r.y[q]) - r.y[i],
                                             double(r.x[p]) - r.x[i], double(r.y[p]) - r.y[i]);
    if (test(theta, i)) any = true;
  }
  return any;
}

void AcuteSection(CCellFindings& f, const char* layer, const GeoRecords& records, int32_t* count) {
  constexpr double kHalfPi = 1.5707963267948966;
  for (const GeoRecord& r : records) {
    // A triangle takes 4 points in a closed list; anything shorter has no corner to measure.
    if (r.n < 4) continue;
    const bool ccw = IsPointListCounterClockwise(r.n, r.x, r.y);
    if (AnyVertex(r, [&](double theta, int32_t i) {
          // The angle from the next point to the previous one is the inner angle only for a
          // counter-clockwise outline; for a clockwise one the inner angle is the rest of the full
          // turn. A clockwise box measures 270 degrees at its corners, which becomes 90 and is not
          // acute.
          if (!ccw) theta = 2 * M_PI - theta;
          if (!(theta < kHalfPi)) return false;
          f.Point(layer, r.x[i], r.y[i], "FLAG-ACUTEANGLE");
          return true;
        }))
      ++*count;
  }
}

void Non45Section(CCellFindings& f, const char* layer, const GeoRecords& records, int32_t* count) {
  // The multiples of a quarter of pi up to the full turn. They are compared exactly, so an entry
  // must be the very double that the angle function gives for that angle; rounding one differently
  // would report ordinary corners.
  static const double kMultiples[] = {0.7853981633974483, 1.5707963267948966, 2.356194490192345,
                                      3.141592653589793,  3.9269908169872414, 4.71238898038469,
                                      5.497787143782138,  6.283185307179586};
  for (const GeoRecord& r : records) {
    if (r.n < 4) continue;
    if (AnyVertex(r, [&](double theta, int32_t i) {
          if (theta == 0) return false;
          for (double k : kMultiples)
            if (theta == k) return false;
          f.Point(layer, r.x[i], r.y[i], "FLAG-NON45");
          return true;
        }))
      ++*count;
  }
}

// The grid of the off-grid sections, set by ListProblemGeometry before their walks.
int32_t g_grid = 1;

template <int16_t Kind>
void OffGridSection(CCellFindings& f, const char* layer, const GeoRecords& records, int32_t* count) {
  // The kind is a template argument so that polygons and path outlines share one scan while each
  // instance still fits SectionFn.
  const char* flag = Kind == kGeoPolygon ? "FLAG-OFFGRID" : "FLAG-PTH-OFFGRID";
  for (const GeoRecord& r : records) {
    if (r.kind != Kind) continue;
    bool any = false;
    for (int32_t i = 0; i < r.n; ++i) {
      int32_t sx, sy;
      if (!SnapToOffGridGrid(r.x[i], r.y[i], g_grid, &sx, &sy)) continue;
      f.Point(layer, r.x[i], r.y[i], flag);
      any = true;
    }
    // Each off-grid point has its own line, but the shape is counted once.
    if (any) ++*count;
  }
}

// The switches of the self check. The full one is set only together with the intersection one.
bool g_self_inters = false, g_self_full = false, g_self_touch = false;

void SelfSection(CCellFindings& f, const char* layer, const GeoRecords& records, int32_t* count) {
  if (records.empty()) return;
  // Only the outlines that may cross or touch themselves go to the sweep: a strictly convex ring cannot,
  // and most shapes of a layout are boxes. The others keep their numbers, so the flags read as before.
  std::vector<int32_t> swept;
  for (size_t j = 0; j < records.size(); ++j) {
    const GeoRecord& r = records[j];
    if (r.kind == kGeoPolygon && r.n >= 2 && !IsStrictlyConvexRing(r.n, r.x, r.y)) swept.push_back(int32_t(j));
  }
  if (swept.empty()) return;
  // The flags are indexed by the record's number in the file, so there is room for all the records
  // and not just the swept ones.
  if (!AllocShapeFlagArrays(int32_t(records.size()))) {
    LogRunMessage("ERROR> NOT ENOUGH MEMORY...");
    return;
  }
  CEdgeBufDiskQ q1(1), q2(2);
  bool ok = true;
  for (size_t s = 0; s < swept.size() && ok; ++s) {
    const size_t j = size_t(swept[s]);
    const GeoRecord& r = records[j];
    const int orientation = IsPointListCounterClockwise(r.n, r.x, r.y) ? 2 : 1;
    ok = PolygonToEdgeQueues(&q1, &q2, g_self_full, int32_t(j), r.n, r.x, r.y, orientation, 0, int32_t(j));
  }
  // A failed load or first sweep skips what remains, but the queues and windings below are
  // released either way. The shape flags must outlive them, as the findings are read from them.
  ok = ok && SweepShapeOverlaps(&q1) && SweepShapeOverlaps(&q2);
  q1.Reset();
  q2.Reset();
  FreeShapeWindings();
  // The loop over the cells goes on after a failure here; the failure mark is what makes WalkCells
  // return false at its end.
  if (!ok) {
    FreeShapeFlags();
    MarkRunFailed();
    return;
  }
  for (const int32_t j : swept) {
    const GeoRecord& r = records[size_t(j)];
    const uint8_t bits = GetShapeFlags(j);
    const char* flag = nullptr;
    // Crossing takes precedence over touching: bits 1 and 4 together give FLAG-SELFINTERS when
    // both checks are on, and FLAG-SELFTOUCH when only touching is asked for.
    if ((g_self_inters && (bits & 1)) || (g_self_full && (bits & 2))) flag = "FLAG-SELFINTERS";
    else if (g_self_touch && (bits & 4)) flag = "FLAG-SELFTOUCH";
    if (!flag) continue;
    f.Found();
    // The flags belong to the whole shape and name no vertex, so the complete outline is listed,
    // with the layer name on its first line only.
    for (int32_t i = 0; i < r.n; ++i) Summary("%40s %12.3f %12.3f\n", i == 0 ? layer : " ", r.x[i] / 1000.0, r.y[i] / 1000.0);
    f.Error(r.n, r.x, r.y, flag);
    ++*count;
  }
  FreeShapeFlags();
}

// The instances and arrays of the cell whose origin is off the grid.
void OffGridInstances(CCellFindings& f, int32_t* count) {
  const CellRecord* cell = f.cell();
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    // Other shapes, and placements without a transform, have no origin to test.
    if ((s->kind != kShapeInstance && s->kind != kShapeArray) || !s->placed.placement) continue;
    int32_t x = 0, y = 0, sx, sy;
    // The child's origin carried through the placement gives its position in this cell. An array
    // is one record here, so it is tested and counted once.
    TransformPoint(0, 0, &x, &y, s->placed.placement->m);
    if (!SnapToOffGridGrid(x, y, g_grid, &sx, &sy)) continue;
    Summary("%14s:%15s %12.3f %12.3f\n", cell->name, s->placed.child_name ? s->placed.child_name : "", x / 1000.0,
            y / 1000.0);
    f.Error(1, &x, &y, "FLAG-OFFGRID");
    ++*count;
  }
}

// The decoded polygon files of the listing, kept from one section to the next while they fit: the
// sections walk the same files, and decoding a layer of millions of shapes again for each of them cost
// more than the sections' own tests. A file is read again in a later section only once the kept ones
// exceed the bound; a damaged file is reported once.
class CGeoFileCache {
 public:
  // The records point into the words of geo, so the two stay together. Entries are moved and not
  // copied: a copy's records would still point into the words of its source.
  struct Entry {
    WorkFileRead state = WorkFileRead::kMissing;
    CellGeoRecords geo;
    GeoRecords records;
  };
  static constexpr size_t kMaxKeptBytes = size_t(256) << 20;

  // The layer's records of `cell` (whose work folder is the current one); null when missing or damaged.
  const GeoRecords* Get(const CellRecord* cell, int layer, const char* name) {
    // The name is not part of the key: it only finds the file in the current folder, and the cell
    // and layer already identify it.
    const auto key = std::make_pair(cell, layer);
    auto found = kept_.find(key);
    if (found != kept_.end()) return Usable(found->second);
    Entry fresh;
    fresh.state = ReadCellGeoFile(name, &fresh.geo);
    if (fresh.state == WorkFileRead::kRead) fresh.records = Records(fresh.geo);
    const size_t bytes = fresh.geo.words.size() * sizeof(int32_t) + fresh.records.size() * sizeof(GeoRecord);
    // Only files that were read can be turned away. A missing or damaged one is kept even past the
    // bound, so later sections get null without another read or message. With 200 MiB kept, a file
    // of 100 goes to the scratch entry, yet a later one of 50 is still kept.
    if (kept_bytes_ + bytes > kMaxKeptBytes && fresh.state == WorkFileRead::kRead) {
      scratch_ = std::move(fresh);  // not kept: read again by the next section
      return Usable(scratch_);
    }
    kept_bytes_ += bytes;
    // Map nodes do not move when others are added, so this pointer lasts as long as the cache; one
    // into the scratch entry lasts only until that entry is replaced.
    return Usable(kept_.emplace(key, std::move(fresh)).first->second);
  }

 private:
  static const GeoRecords* Usable(const Entry& e) {
    return e.state == WorkFileRead::kRead ? &e.records : nullptr;
  }
  std::map<std::pair<const CellRecord*, int>, Entry> kept_;
  Entry scratch_;
  size_t kept_bytes_ = 0;
};

// Every read cell of every library, each layer's polygon file of its work folder.
bool WalkCells(CGeoFileCache& files, SectionFn section, int32_t* count, int32_t* instances) {
  CRunContext& run = CurrentRun();
  for (const LibraryRecord* lib = run.libraries; lib; lib = lib->next) {
    for (const CellRecord* cell = lib->cells; cell; cell = cell->next) {
      if (!cell->read) continue;
      std::string saved;
      // The top cell's files are read from the folder that is current already. For any other cell
      // the folder is entered before the first read and restored before the next cell.
      const bool own = cell != run.top_cell;
      if (own) EnterCellWorkDir(cell->name, &saved);
      CCellFindings findings(cell);
      for (int layer = 0; layer < LayerCount(); ++layer) {
        const char* name = LayerName(layer);
        if (!name || !*name) continue;
        if (const GeoRecords* records = files.Get(cell, layer, name)) section(findings, name, *records, count);
      }
      // Placements belong to no layer, so they are tested once per cell, and only in the walk that
      // passes a counter for them.
      if (instances) OffGridInstances(findings, instances);
      if (own) RestoreWorkDir(saved);
      PumpRunDialogMessages();
    }
  }
  // This reports the state of the whole run, so a failure from before this walk also gives false.
  return !run.failed;
}

}  // namespace

bool SnapToOffGridGrid(int32_t x, int32_t y, int32_t grid, int32_t* sx, int32_t* sy) {
  // Avoids a division by zero; with a grid of 1 no point is off the grid.
  if (grid <= 0) grid = 1;
  *sx = (x / grid) * grid;
  *sy = (y / grid) * grid;
  // The point is off the grid when either coordinate is not a multiple: with grid 5, (12, 20)
  // snaps to (10, 20) and gives true. Negative values work alike: -7 becomes -5, -10 stays.
  return *sx != x || *sy != y;
}

const ProblemGeometryCounts& LastProblemGeometryCounts() { return g_counts; }

bool ListProblemGeometry() {
  // Sections that are switched off therefore leave a count of 0 and not that of an earlier
  // listing.
  g_counts = {};
  ProblemGeometryFlags& flags = CurrentProblemFlags();
  const RuleSettings& settings = CurrentRuleSettings();
  bool ok = true;
  CGeoFileCache files;
  Summary("***** PROBLEM GEOMETRY ERROR LISTING *****\n");
  if (flags.FlagAcuteAngle) {
    LogRunMessage(">> REPORT THE COORDINATES OF ACUTE-ANGLE POLYGONS IN SUMMARY FILE");
    Title("[ACUTE ANGLE] LAYER");
    // The walk stands before ok in this and the later sections, so that one failed section does
    // not keep the next from running.
    ok = WalkCells(files, AcuteSection, &g_counts.acute, nullptr) && ok;
    Summary("\n");
  }
  if (flags.FlagNon45) {
    LogRunMessage(">> REPORT THE COORDINATES OF NONORTHOGONAL LINES IN SUMMARY FILE");
    Title("[NONORTHOGONAL LINE] LAYER");
    ok = WalkCells(files, Non45Section, &g_counts.non45, nullptr) && ok;
    Summary("\n");
  }
  // Without a grid of its own the check takes the deck's resolution, or 1 where that converts to
  // 0. The value is stored in the flags, so it stays in force after this call.
  if (flags.OffgridGrid <= 0) {
    const int32_t resolution = int32_t(CurrentDeck().ResolutionSetting);
    flags.OffgridGrid = resolution != 0 ? resolution : 1;
  }
  g_grid = flags.OffgridGrid;
  if (flags.FlagOffgrid) {
    LogRunMessage(">> REPORT THE COORDINATES OF OFF-GRID INSTANCES AND POLYGONS IN SUMMARY FILE");
    Title("[OFF-GRID] LAYER/NAME");
    ok = WalkCells(files, OffGridSection<kGeoPolygon>, &g_counts.offgrid_polygons, &g_counts.offgrid_instances) && ok;
    Summary("\n");
  }
  if (flags.FlagPathOffgrid) {
    LogRunMessage(">> REPORT THE COORDINATES OF OFF-GRID PATHS IN SUMMARY FILE");
    Title("[OFF-GRID] LAYER");
    ok = WalkCells(files, OffGridSection<kGeoPathOutline>, &g_counts.offgrid_paths, nullptr) && ok;
    Summary("\n");
  }
  g_self_inters = settings.FlagSelfinters != 0;
  g_self_full = g_self_inters && settings.FlagSelfintersFull != 0;
  g_self_touch = settings.FlagSelftouch != 0;
  // Stays null when neither self check is on, which also leaves out the count line at the end.
  const char* self_what = nullptr;  // the count line's words
  if (g_self_inters || g_self_touch) {
    if (g_self_inters && g_self_touch) {
      LogRunMessage(">> REPORT THE COORDINATES OF SELF-INTERSECTING OR TOUCHING VERTICES IN SUMMARY FILE");
      Title("[SELF-INTERSECT/TOUCH] LAYER");
      self_what = "SELF-INTERSECTING OR TOUCHING";
    } else if (g_self_inters) {
      LogRunMessage(">> REPORT THE COORDINATES OF SELF-INTERSECTING VERTICES IN SUMMARY FILE");
      Title("[SELF-INTERSECT] LAYER");
      self_what = "SELF-INTERSECTING";
    } else {
      LogRunMessage(">> REPORT THE COORDINATES OF SELF-TOUCHINGING VERTICES IN SUMMARY FILE");
      Title("[SELF-TOUCH] LAYER");
      self_what = "SELF-TOUCHING";
    }
    ok = WalkCells(files, SelfSection, &g_counts.self, nullptr) && ok;
    Summary("\n");
  }
  Summary("***** END OF PROBLEM GEOMETRY LISTING *****\n");
  if (flags.FlagAcuteAngle) Summary("     NUMBER OF ACUTE ANGLE INPUT POLYGONS              = %d\n", g_counts.acute);
  if (flags.FlagNon45) Summary("     NUMBER OF INPUT POLYGONS WITH NONORTHOGONAL LINES = %d\n", g_counts.non45);
  if (flags.FlagOffgrid) {
    Summary("     NUMBER OF INPUT POLYGONS WITH OFF-GRID = %d\n", g_counts.offgrid_polygons);
    Summary("     NUMBER OF INPUT INSTANCES WITH OFF-GRID = %d\n", g_counts.offgrid_instances);
  }
  if (flags.FlagPathOffgrid) Summary("     NUMBER OF INPUT PATHS WITH OFF-GRID = %d\n", g_counts.offgrid_paths);
  if (self_what) Summary("     NUMBER OF INPUT POLYGONS WITH %s VERTICES = %d\n", self_what, g_counts.self);
  return ok;
}

}  // namespace engine
