#include "engine/checks/spacing_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "engine/checks/check_results.h"
#include "engine/checks/edge_quad_tree.h"
#include "engine/checks/error_writers.h"
#include "engine/checks/pair_kernels.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/grown_polygons.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/rule_range.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "platform/base/mapped_file.h"
#include "platform/base/parallel_for.h"
#include "platform/base/threads.h"

namespace engine {
namespace {

constexpr uint32_t kOptC = 0x4, kOptD = 0x10, kOptE = 0x20, kOptH = 0x100, kOptO = 0x2000, kOptR = 0x10000,
                   kOptRPrime = 0x20000, kOptT = 0x80000;

int32_t g_last_errors = 0;
bool g_query_every_edge = false;

enum class Check { kExternal, kSpacing, kEnclose, kIntersect, kWidth };
enum class RefFilter { kAll, kOutside, kInside };  // class 0 or 1; class 0 or 2
enum class Kernel { kPlain, kSpacingCorners, kWidthCorners };

struct Plan {
  const char* title;
  bool two_layer;
  bool tree_over_b;  // else over A
  int build_mode;
  int pair_kind;
  bool refs_from_b;
  RefFilter refs;
  int side;
  CornerCallback corner;
  bool same_result_queue;  // the query's two result queues are both 12
  bool extensions;
  Kernel kernel;
  int side_a, side_b;
  int region_kind;
  bool candidate_table_b;  // else A
  bool zero_flags1, zero_flags2;
};

Plan PlanOf(Check c, uint32_t flags) {
  switch (c) {
    case Check::kExternal:
      return {"EXTERNAL CHECK", false, false, 3, kPairExternal, false, RefFilter::kAll, 1, ReportExteriorCornerPair,
              true, true, (flags & kOptH) ? Kernel::kSpacingCorners : Kernel::kPlain, 1, 1, 3, false, true, true};
    case Check::kSpacing:
      return {"EXTERNAL CHECK", true, true, 4, kPairSpacing, false, RefFilter::kOutside, 1, ReportExteriorCornerPair,
              false, false, Kernel::kPlain, 1, 1, 4, true, true, false};
    case Check::kEnclose:
      return {"ENCLOSE CHECK", true, false, 2, kPairEnclosure, true, RefFilter::kOutside, 2, ReportInteriorCornerPair,
              false, false, Kernel::kPlain, 2, 1, 2, false, true, true};
    case Check::kIntersect:
      return {"INTERSECT CHECK", true, true, 5, kPairIntersect, false, RefFilter::kInside, 2, ReportInteriorCornerPair,
              false, false, Kernel::kPlain, 2, 2, 5, true, true, true};
    case Check::kWidth:
    default:
      return {"WIDTH CHECK", false, false, 7, kPairWidth, false, RefFilter::kAll, 2, ReportInteriorCornerPair, true,
              true, Kernel::kWidthCorners, 2, 2, 7, false, false, false};
  }
}

bool ReportCornersFor(Check c, uint32_t flags, int kind) {
  switch (c) {
    case Check::kExternal: return (flags & kOptH) != 0;
    case Check::kWidth: return !((flags & (kOptC | kOptD | kOptR)) || kind == 9);
    default: return !((flags & (kOptC | kOptR)) || kind == 9);
  }
}

// What one check run holds.
struct CheckRun {
  const DistanceRule* rule;
  Plan plan;
  Check check;
  const char* message;  // null when errors are not written
  int kind;
  int32_t errors = 0;
  CEdgeBufDiskQ qa{1}, qb{2}, q12{12}, q13{13};
  CEdgeIntervalTable table_a, table_b;
};

int32_t EdgeError(const char* message, const EdgeRecord& e) {
  CCheckErrorWriter* w = CurrentCheckErrorWriter();
  if (!message || !w) return 0;
  return w->WriteCheckEdgeError(int32_t(RoundHalfAway(e.x1)), int32_t(RoundHalfAway(e.y1)),
                                int32_t(RoundHalfAway(e.x2)), int32_t(RoundHalfAway(e.y2)), message);
}

// The edge (or its marker strip under `as_markers`) into the result queue.
bool AppendErrorEdge(CEdgeBufDiskQ* out, const EdgeRecord& e, bool as_markers, double width) {
  if (!as_markers) return out->AddRecord(e);
  EdgeRecord m[4];
  const int k = MakeErrorMarkerEdges(e, m, width > 0 ? width : 2);
  for (int i = 0; i < k; ++i) {
    if (!out->AddRecord(m[i])) return false;
  }
  return true;
}

// Edges of the layer with one of the classes become edge errors in the result queue.
bool EdgeClassPrePass(CheckRun& run, CEdgeBufDiskQ* layer, uint16_t classes_mask_8, uint16_t classes_mask_2,
                      bool as_markers) {
  EdgeRecord e;
  bool ok = true;
  while (ok && layer->ReadNext(&e)) {
    const bool hit = (classes_mask_8 && e.flags == classes_mask_8) || (classes_mask_2 && e.flags == classes_mask_2);
    if (!hit) continue;
    run.errors += EdgeError(run.message, e);
    ok = AppendErrorEdge(&run.q12, e, as_markers, run.rule->error_width);
  }
  return ok && !layer->Failed() && layer->Rewind(1);
}

// Reads the next polygon's edges (consecutive records of one polygon) from `layer`, calling f on each;
// the number read.
template <typename F>
int32_t ReadPolygon(CEdgeBufDiskQ* layer, F&& f) {
  const EdgeRecord* r = layer->Peek();
  if (!r) return 0;
  const int32_t polygon = r->polygon;
  int32_t n = 0;
  while ((r = layer->Peek()) && r->polygon == polygon) {
    f(*r);
    layer->Advance();
    ++n;
  }
  return n;
}

bool PolygonError(CheckRun& run, int32_t n, CEdgeBufDiskQ* second, CEdgeBufDiskQ* out) {
  CCheckErrorWriter* w = CurrentCheckErrorWriter();
  if (run.message && w) {
    run.errors += w->WritePolygonErrorFromQueue(n, second, out, run.message, 0);
    return !second->Failed();
  }
  return CopyPolygonFromQueue(n, second, out);
}

bool SkipRecords(CEdgeBufDiskQ* q, int32_t n) {
  EdgeRecord r;
  for (int32_t i = 0; i < n; ++i) {
    if (!q->ReadNext(&r)) return false;
  }
  return true;
}

// Option E: clear polygons (no edge outside the other layer or abutting it) as polygon errors; option O:
// of the other polygons, the edges inside the other layer or on a same-direction edge as edge errors.
bool FlagSpacingPolygons(CheckRun& run, const char* layer_name, CEdgeBufDiskQ* layer, CEdgeBufDiskQ* out) {
  CEdgeBufDiskQ second(10);
  ReadEdgeFileDbe(layer_name, &second);
  const uint32_t flags = run.rule->flags;
  bool ok = true;
  for (;;) {
    bool clear = true;
    const int32_t n = ReadPolygon(layer, [&](const EdgeRecord& e) { clear = clear && e.flags != 1 && e.flags != 4; });
    if (n == 0) break;
    if ((flags & kOptE) && clear) {
      ok = PolygonError(run, n, &second, out);
    } else if ((flags & kOptO) && !clear) {
      EdgeRecord e;
      for (int32_t i = 0; ok && i < n; ++i) {
        ok = second.ReadNext(&e);
        if (ok && (e.flags == 2 || e.flags == 8)) {
          run.errors += EdgeError(run.message, e);
          ok = out->AddRecord(e);
        }
      }
    } else {
      ok = SkipRecords(&second, n);
    }
    if (!ok) break;
  }
  return ok && !layer->Failed() && layer->Rewind(1);
}

// ENCLOSE option E: polygons of A wholly outside B as polygon errors.
bool FlagPolygonsAllOutside(CheckRun& run, CEdgeBufDiskQ* layer, CEdgeBufDiskQ* out) {
  CEdgeBufDiskQ second(10);
  ReadEdgeFileDbe(run.rule->a, &second);
  bool ok = true;
  for (;;) {
    bool outside = true;
    const int32_t n = ReadPolygon(layer, [&](const EdgeRecord& e) { outside = outside && e.flags == 1; });
    if (n == 0) break;
    ok = outside ? PolygonError(run, n, &second, out) : SkipRecords(&second, n);
    if (!ok) break;
  }
  return ok && !layer->Failed() && layer->Rewind(1);
}

bool EmptyOutputs(const CheckRun& run) {
  const DistanceRule& r = *run.rule;
  const int code = r.code;
  bool ok = true;
  if (code == 3 || code == 4 || code == 9) {
    if (r.flags & kOptR) {
      ok = WriteEdgeFile(r.out1, nullptr);
      if (ok) LogRunMessage("    OUTPUT - '%s'", r.out1);
    } else if (r.flags & kOptRPrime) {
      ok = WriteEdgeFile(r.out1, nullptr);
      if (ok) LogRunMessage("    OUTPUT - '%s'", r.out1);
    } else {
      ok = WriteEdgeFileDbe(r.out1, nullptr);
      if (run.plan.two_layer) ok = ok && WriteEdgeFileDbe(r.out2, nullptr);
      if (ok) {
        if (run.plan.two_layer) LogRunMessage("    OUTPUT - '%s' AND '%s'", r.out1, r.out2);
        else LogRunMessage("    OUTPUT - '%s'", r.out1);
        LogRunMessage(" ");
        LogRunMessage(">> NUMBER OF ERROR(S) : %d", 0);
      }
    }
  } else {
    ok = WriteEdgeFile(r.out1, nullptr);
    if (ok) LogRunMessage("    OUTPUT - '%s'", r.out1);
  }
  return ok;
}

bool RefSelected(RefFilter f, const EdgeRecord& e) {
  switch (f) {
    case RefFilter::kOutside: return e.flags == 0 || e.flags == 1;
    case RefFilter::kInside: return e.flags == 0 || e.flags == 2;
    default: return true;
  }
}

// The polygons of a one-layer check whose edges can give nothing, by polygon number from `lo`: their
// queries are left out. A query looks `distance` around its edge (the tree's float boxes rounded
// outward, which a margin covers). EXT sees only other polygons' edges, so a polygon whose box, widened
// by that much, meets no other polygon's box gives nothing (a two-layer check, which sees only the other
// layer's edges, tells such polygons as it reads them: see Measure); WIDTH sees only its own polygon's
// edges, so a rectangle wider and higher than that finds its neighbouring sides at right-angled corners
// and nothing else; EXT[H] also sees its own edges, so both must hold. Empty (nothing left out) where a
// file cannot be mapped or its polygons' records do not follow each other by dense numbers.
//
// In a one-layer check the same holds the other way round: no query of another polygon takes a quiet
// polygon's edges (EXT's queries do not reach them, WIDTH's take their own polygon's alone), so the
// tree need not hand them to any query either.
using QuietPolygons = PolygonMarks;

struct PolygonBox {
  // Made without a value: the parts that read a large layer's boxes fill every place themselves.
  PolygonBox() {}
  PolygonBox(double left, double bottom, double right, double top, bool is_present, bool is_rectangle)
      : x1(left), y1(bottom), x2(right), y2(top), present(is_present), rectangle(is_rectangle) {}
  double x1, y1, x2, y2;
  bool present, rectangle;
};

// Layers from this many records on have their polygons' boxes read on several threads.
constexpr size_t kThreadedRecords = size_t(1) << 16;

// Each polygon's box of the boundary edge file `layer` read by `queue`, by number from *lo, and whether
// it is a rectangle (four records, each a whole side of its box); *far grows to the largest coordinate.
// The file is read through the queue's mapping, which the tree's build and queries read too.
bool ReadPolygonBoxes(CEdgeBufDiskQ* queue, const char* layer, int32_t* lo, std::vector<PolygonBox>* polygons,
                      double* far) {
  platform::CMappedFile map;
  int32_t n = queue->Total();
  const unsigned char* records = queue->MappedRecords();
  if (!records) {
    if (!map.Open(WorkDbeFilePath(layer)) || map.Size() < 4) return false;
    std::memcpy(&n, map.Data(), 4);
    if (n <= 0 || map.Size() != 4 + sizeof(EdgeRecord) * size_t(n)) return false;
    records = map.Data() + 4;
  }
  // Only the ends and the polygon number of each record are read.
  auto polygon_of = [records](size_t i) {
    int32_t v;
    std::memcpy(&v, records + i * sizeof(EdgeRecord) + offsetof(EdgeRecord, polygon), sizeof v);
    return v;
  };
  struct Ends {
    double x1, y1, x2, y2;
  };
  static_assert(offsetof(EdgeRecord, y1) == offsetof(EdgeRecord, x1) + 8 &&
                    offsetof(EdgeRecord, x2) == offsetof(EdgeRecord, x1) + 16 &&
                    offsetof(EdgeRecord, y2) == offsetof(EdgeRecord, x1) + 24,
                "the ends lie side by side");
  auto ends_of = [records](size_t i) {
    Ends e;
    std::memcpy(&e, records + i * sizeof(EdgeRecord) + offsetof(EdgeRecord, x1), sizeof e);
    return e;
  };
  // The box of the run of one polygon's records from i, and whether it is a rectangle (four records,
  // each a whole side of its box); false where an end is not finite. *next is where the run ends.
  auto run_box = [&](size_t i, PolygonBox* p, size_t* next) {
    const int32_t number = polygon_of(i);
    const Ends first = ends_of(i);
    double x1 = first.x1, y1 = first.y1, x2 = first.x1, y2 = first.y1;
    size_t count = 0, j = i;
    Ends e[4];
    for (; j < size_t(n); ++j) {
      if (polygon_of(j) != number) break;
      const Ends r = ends_of(j);
      // Zero for finite ends, not a number where one is infinite or not a number.
      if (!((r.x1 - r.x1) + (r.y1 - r.y1) + (r.x2 - r.x2) + (r.y2 - r.y2) == 0)) return false;
      if (count < 4) e[count] = r;
      ++count;
      x1 = std::min(x1, std::min(r.x1, r.x2)), x2 = std::max(x2, std::max(r.x1, r.x2));
      y1 = std::min(y1, std::min(r.y1, r.y2)), y2 = std::max(y2, std::max(r.y1, r.y2));
    }
    *p = PolygonBox(x1, y1, x2, y2, true, false);
    int bottom = 0, top = 0, left = 0, right = 0;
    if (count == 4) {
      for (const Ends& r : e) {
        const bool spans_x = std::min(r.x1, r.x2) == x1 && std::max(r.x1, r.x2) == x2;
        const bool spans_y = std::min(r.y1, r.y2) == y1 && std::max(r.y1, r.y2) == y2;
        if (r.y1 == r.y2 && spans_x && r.y1 == y1) ++bottom;
        if (r.y1 == r.y2 && spans_x && r.y1 == y2) ++top;
        if (r.x1 == r.x2 && spans_y && r.x1 == x1) ++left;
        if (r.x1 == r.x2 && spans_y && r.x1 == x2) ++right;
      }
    }
    p->rectangle = bottom == 1 && top == 1 && left == 1 && right == 1 && x1 < x2 && y1 < y2;
    *next = j;
    return true;
  };
  auto far_of = [](const PolygonBox& p) {
    return std::max({std::fabs(p.x1), std::fabs(p.y1), std::fabs(p.x2), std::fabs(p.y2)});
  };
  *lo = polygon_of(0);
  polygons->clear();
  // Where the polygons' numbers rise from run to run, as the boundary and relation steps number them,
  // no two runs share a number: the runs are read in a few parts of the file side by side, each part
  // from the start of a run, straight into their places. Each part owns the places from its first
  // number to the next part's and fills every one (those of numbers it does not hold as absent); one
  // that meets a number outside them, or not above the one before, leaves the file to be read one run
  // after another.
  constexpr size_t kParts = 4;
  if (size_t(n) >= kThreadedRecords) {
    size_t begin[kParts + 1];
    begin[0] = 0, begin[kParts] = size_t(n);
    for (size_t k = 1; k < kParts; ++k) {
      size_t b = std::max(begin[k - 1], size_t(n) * k / kParts);
      while (b > 0 && b < size_t(n) && polygon_of(b) == polygon_of(b - 1)) ++b;
      begin[k] = b;
    }
    const int64_t last = int64_t(polygon_of(size_t(n) - 1)) - *lo;
    // The places each part owns: from its first number's to the next part's.
    int64_t first_place[kParts + 1];
    first_place[0] = 0, first_place[kParts] = last + 1;
    for (size_t k = 1; k < kParts; ++k)
      first_place[k] = begin[k] < size_t(n) ? int64_t(polygon_of(begin[k])) - *lo : last + 1;
    bool ordered = last >= 0 && last <= 4 * int64_t(n) + 1024;
    for (size_t k = 0; k < kParts; ++k) ordered = ordered && first_place[k] <= first_place[k + 1];
    if (ordered) {
      polygons->resize(size_t(last) + 1);
      bool sound[kParts], rising[kParts];
      double farthest[kParts];
      platform::ParallelFor(
          kParts,
          [&](size_t k) {
            bool ok = true, up = true;
            double f = 0;
            int64_t next = first_place[k];
            for (size_t i = begin[k]; ok && up && i < begin[k + 1];) {
              const int64_t place = int64_t(polygon_of(i)) - *lo;
              up = place >= next && place < first_place[k + 1];
              if (!up) break;
              for (; next < place; ++next) (*polygons)[size_t(next)] = PolygonBox(0, 0, 0, 0, false, false);
              PolygonBox& p = (*polygons)[size_t(place)];
              ok = run_box(i, &p, &i);
              next = place + 1;
              if (ok) f = std::max(f, far_of(p));
            }
            if (ok && up)
              for (; next < first_place[k + 1]; ++next) (*polygons)[size_t(next)] = PolygonBox(0, 0, 0, 0, false, false);
            sound[k] = ok, rising[k] = up, farthest[k] = f;
          },
          kParts);
      bool all_rising = true;
      double f = *far;
      for (size_t k = 0; k < kParts; ++k) {
        if (!sound[k]) return false;
        all_rising = all_rising && rising[k];
        f = std::max(f, farthest[k]);
      }
      if (all_rising) {
        *far = f;
        return true;
      }
      // A number out of order: the file is read one run after another below.
      polygons->clear();
    }
  }
  for (size_t i = 0; i < size_t(n);) {
    const int32_t number = polygon_of(i);
    const int64_t k = int64_t(number) - *lo;
    if (k < 0 || k > 4 * int64_t(n) + 1024) return false;
    if (size_t(k) >= polygons->size()) polygons->resize(size_t(k) + 1, PolygonBox(0, 0, 0, 0, false, false));
    PolygonBox& p = (*polygons)[size_t(k)];
    if (p.present) return false;  // the polygon's records do not follow each other
    if (!run_box(i, &p, &i)) return false;
    *far = std::max(*far, far_of(p));
  }
  return true;
}

// A one-layer check's quiet polygons.
QuietPolygons FindQuietPolygons(CEdgeBufDiskQ* queue, const char* layer, int pair_kind, uint32_t flags,
                                double distance) {
  QuietPolygons out;
  const bool width = pair_kind == kPairWidth, isolated = !width,
             own = width || (pair_kind == kPairExternal && (flags & kOptH));
  if (!(distance >= 0) || !std::isfinite(distance)) return out;
  if (!width && pair_kind != kPairExternal) return out;
  int32_t lo = 0;
  double far = 0;
  std::vector<PolygonBox> polygons;
  if (!ReadPolygonBoxes(queue, layer, &lo, &polygons, &far)) return out;
  const double reach = distance + 16 + far * 0x1p-20;
  std::vector<char> meets;
  if (isolated) {
    std::vector<GrownBox> boxes;
    boxes.reserve(polygons.size());
    for (const PolygonBox& p : polygons) {
      if (p.present) boxes.push_back(GrownBox{p.x1 - reach / 2, p.y1 - reach / 2, p.x2 + reach / 2, p.y2 + reach / 2});
    }
    meets = BoxesMeetingOthers(boxes, nullptr);
  }
  out.lo = lo;
  out.marked.assign(polygons.size(), 0);
  size_t at = 0;
  for (size_t k = 0; k < polygons.size(); ++k) {
    const PolygonBox& p = polygons[k];
    if (!p.present) continue;
    const bool apart = !isolated || !meets[at++];
    const bool plain = !own || (p.rectangle && p.x2 - p.x1 > reach && p.y2 - p.y1 > reach);
    out.marked[k] = apart && plain;
  }
  return out;
}

// The box of each run of one polygon's records in a queue, read through once (and rewound), with the
// largest coordinate.
bool PolygonRunBoxes(CEdgeBufDiskQ* queue, std::vector<GrownBox>* boxes, double* far) {
  int32_t polygon = 0;
  for (const EdgeRecord* r; (r = queue->Peek()); queue->Advance()) {
    const GrownBox b{std::min(r->x1, r->x2), std::min(r->y1, r->y2), std::max(r->x1, r->x2), std::max(r->y1, r->y2)};
    if (boxes->empty() || r->polygon != polygon) {
      polygon = r->polygon;
      boxes->push_back(b);
      continue;
    }
    GrownBox& g = boxes->back();
    g.left = std::min(g.left, b.left), g.bottom = std::min(g.bottom, b.bottom);
    g.right = std::max(g.right, b.right), g.top = std::max(g.top, b.top);
  }
  for (const GrownBox& b : *boxes)
    *far = std::max({*far, std::fabs(b.left), std::fabs(b.bottom), std::fabs(b.right), std::fabs(b.top)});
  return !queue->Failed() && queue->Rewind(1);
}

// What measuring a run of a one-layer check's references on a thread of its own hands on, in the
// references' order, for the check's thread to write as its own measuring would have: each corner the
// queries reported and each reference's pairs, the candidates copied (the thread's candidate list is
// reset for every reference).
struct HeldResults {
  struct Entry {
    int32_t ref;    // the reference's index in the layer file
    int32_t pairs;  // its pairs' count; -1 for a corner
  };
  std::vector<Entry> entries;
  std::vector<EdgeRecord> corners;  // two for each corner, in the order handed to the callback
  std::vector<EdgePairRecord> pairs;
  std::vector<EdgeRecord> candidates;  // each pair's candidate
  int32_t current = 0;  // the reference being measured
  // The reference where a failure stopped the run, held up to the one before it: the check's thread
  // measures the rest itself, so that the failure is reported as it would have been. -1 when none.
  int64_t stopped = -1;
};
thread_local HeldResults* held_results = nullptr;

// The corner callbacks' stand-ins on such a thread: a corner the callback would write (the same test)
// is held.
bool HoldCorner(bool reversed, const EdgeRecord& a, const EdgeRecord& b) {
  if (reversed ? CornerIsNotAcuteReversed(a, b) : CornerIsNotAcute(a, b)) return true;
  HeldResults& h = *held_results;
  h.entries.push_back(HeldResults::Entry{h.current, -1});
  h.corners.push_back(a);
  h.corners.push_back(b);
  return true;
}
bool HoldInteriorCorner(CEdgeBufDiskQ*, CEdgeBufDiskQ*, const EdgeRecord& a, const EdgeRecord& b, const char*,
                        int32_t*) {
  return HoldCorner(false, a, b);
}
bool HoldExteriorCorner(CEdgeBufDiskQ*, CEdgeBufDiskQ*, const EdgeRecord& a, const EdgeRecord& b, const char*,
                        int32_t*) {
  return HoldCorner(true, a, b);
}

// A one-layer check's references are measured in this many runs side by side.
constexpr size_t kMeasureRuns = 4;

bool Measure(CheckRun& run) {
  const DistanceRule& rule = *run.rule;
  const Plan& p = run.plan;
  CEdgeBufDiskQ* tree_queue = p.tree_over_b ? &run.qb : &run.qa;
  CEdgeBufDiskQ* ref_queue = p.refs_from_b ? &run.qb : &run.qa;
  const double d1 = rule.limit1 * 1000, d2 = rule.limit2 * 1000;
  const double query_distance = run.kind == 9 ? d2 : d1;
  const double quiet_distance = std::max({d1, d2, query_distance});
  // A one-layer check's quiet polygons are found before the tree is built, so that their scratch is
  // gone by then.
  const QuietPolygons quiet = g_query_every_edge || p.two_layer
                                  ? QuietPolygons{}
                                  : FindQuietPolygons(tree_queue, rule.a, p.pair_kind, rule.flags, quiet_distance);
  // A two-layer check's tree holds the other layer's edges alone: a reference polygon whose box, widened
  // by the query distance and the float boxes' rounding, meets no polygon box of that layer finds
  // nothing. Its box is found from its records as they are read, below.
  std::vector<GrownBox> other_boxes;
  double far = 0;
  const bool probe = p.two_layer && !g_query_every_edge && std::isfinite(quiet_distance) && quiet_distance >= 0;
  if (probe && !PolygonRunBoxes(tree_queue, &other_boxes, &far)) return false;
  const CBoxSetIndex others(other_boxes.data(), other_boxes.size());
  CExtQLQT tree;
  if (!tree.Build(tree_queue, p.build_mode, p.two_layer ? nullptr : &quiet)) {
    ReportOutOfMemory();
    return false;
  }
  if (!tree_queue->Rewind(1) || !InitCandidateEdges()) return false;
  const bool regions = (rule.flags & kOptR) != 0;
  CEdgeIntervalTable* cand_table = p.two_layer ? (p.candidate_table_b ? &run.table_b : &run.table_a) : &run.table_a;
  CEdgeIntervalTable* ref_table = p.two_layer ? (p.candidate_table_b ? &run.table_a : &run.table_b) : &run.table_a;
  CEdgeBufDiskQ* qq = p.same_result_queue ? &run.q12 : &run.q13;
  PairList results;
  InitPairList(&results);
  int64_t n = 0;
  // A reference edge's query and pairs (into *pairs, on the calling thread's candidate list), its
  // corners handed to `corner`; false on a failure. Nothing else is written, so that the references
  // of a one-layer check can be measured on several threads.
  auto find_pairs = [&](const EdgeRecord& ref, CornerCallback corner, PairList* pairs) {
    ClearPairList(pairs);
    if (!ResetCandidateEdges()) return false;
    if (p.extensions) SetEndExtensions(d1, d1);
    if (!tree.Query(tree_queue, ref, query_distance, p.side, p.pair_kind, rule.flags, &run.q12, qq, run.message,
                    &run.errors, corner))
      return false;
    const EdgeList& cands = CandidateEdges();
    if (cands.count == 0) return true;
    switch (p.kernel) {
      case Kernel::kPlain:
        return FindEdgePairs(ref, p.side_a, cands.storage, cands.count, p.side_b, run.kind, d1, d1 * d1, d2, d2 * d2,
                             rule.flags, pairs);
      case Kernel::kSpacingCorners:
        return FindEdgePairsSpacingCorners(tree_queue, tree, ref, p.side_a, cands.storage, cands.count, p.side_b,
                                           run.kind, d1, d1 * d1, d2, d2 * d2, rule.flags, pairs);
      case Kernel::kWidthCorners:
      default:
        return FindEdgePairsWidthCorners(tree_queue, tree, ref, p.side_a, cands.storage, cands.count, p.side_b,
                                         run.kind, d1, d1 * d1, d2, d2 * d2, rule.flags, pairs);
    }
  };
  // A reference's pairs as errors, regions and intervals.
  auto write_pairs = [&](const EdgeRecord& ref, const EdgePairRecord* pairs, int32_t count) {
    if (regions) return EmitErrorRegions(ref, pairs, count, &run.q12, p.region_kind);
    run.errors += WriteEdgePairErrors(ref, run.message, pairs, count);
    PairList& mirror = PairRecords();
    ClearPairList(&mirror);
    return MergeEdgeErrorIntervals(cand_table, pairs, count) && MirrorPairResults(ref, pairs, count, &mirror) &&
           MergeEdgeErrorIntervals(ref_table, mirror.storage, mirror.count);
  };
  // One reference edge: its query, its pairs and their errors; false on a failure.
  auto measure = [&](const EdgeRecord& ref) {
    if ((++n & 0xfff) == 0) PumpRunDialogMessages();
    if (!RefSelected(p.refs, ref) || quiet.Has(ref.polygon)) return true;
    if (!find_pairs(ref, p.corner, &results)) return false;
    return results.count == 0 || write_pairs(ref, results.storage, results.count);
  };
  EdgeRecord ref;
  bool ok = true;
  // A one-layer check's layer file was read whole through its mapping to build the tree (each record
  // tested as the queue's reading does, else the build failed): its references are read there too,
  // a quiet polygon's records by their polygon number alone.
  const unsigned char* records = !p.two_layer && ref_queue == tree_queue ? ref_queue->MappedRecords() : nullptr;
  if (records) {
    const size_t total = size_t(ref_queue->Total());
    auto measure_from = [&](size_t begin, size_t end) {
      for (size_t i = begin; ok && i < end; ++i) {
        const unsigned char* at = records + i * sizeof(EdgeRecord);
        int32_t polygon;
        std::memcpy(&polygon, at + offsetof(EdgeRecord, polygon), sizeof polygon);
        if (quiet.Has(polygon)) {
          if ((++n & 0xfff) == 0) PumpRunDialogMessages();
          continue;
        }
        std::memcpy(&ref, at, sizeof ref);
        ok = measure(ref);
      }
    };
    // A large layer's references are measured in a few runs of the file: the first here as above, each
    // other on a thread of its own, which finds the queries' corners and the pairs (the tree, the layer's
    // mapping and the kernels are only read; the candidate lists, window extensions and search paths are
    // the thread's own) and holds them, in a run of its own for what a failure would report. They are
    // written here after the first run's, run by run, in the references' order: the errors, the result
    // queue and the intervals as if every reference had been measured here. A run that stopped at a
    // failure is measured here from that reference on, so that the failure is met and reported here.
    const size_t runs = total >= kThreadedRecords && !g_query_every_edge ? kMeasureRuns : 1;
    if (runs == 1) {
      measure_from(0, total);
    } else {
      CRunContext& owner = CurrentRun();
      CRunSetup setup = owner.setup;
      setup.echo = [](std::string_view) {};
      setup.confirm_abort = [] { return false; };
      const CornerCallback hold = !p.corner                              ? nullptr
                                  : p.corner == ReportExteriorCornerPair ? HoldExteriorCorner
                                                                         : HoldInteriorCorner;
      // The first run is a little shorter: its thread also writes the others' results.
      auto cut = [total, runs](size_t k) {
        return k == 0 ? 0 : k == runs ? total : size_t(uint64_t(total) * (4 * k - 1) / (4 * runs - 1));
      };
      std::vector<HeldResults> held(runs);
      auto hold_run = [&](size_t k) {
        CRunContext shadow(setup);
        CRunScope scope(shadow);
        HeldResults& h = held[k];
        held_results = &h;
        PairList pairs;
        InitPairList(&pairs);
        const size_t begin = cut(k), end = cut(k + 1);
        size_t i = begin;
        try {
          if (!InitCandidateEdges()) h.stopped = int64_t(i);
          for (; h.stopped < 0 && i < end; ++i) {
            const unsigned char* at = records + i * sizeof(EdgeRecord);
            int32_t polygon;
            std::memcpy(&polygon, at + offsetof(EdgeRecord, polygon), sizeof polygon);
            if (quiet.Has(polygon)) continue;
            EdgeRecord r;
            std::memcpy(&r, at, sizeof r);
            if (!RefSelected(p.refs, r)) continue;
            h.current = int32_t(i);
            if (!find_pairs(r, hold, &pairs)) {
              h.stopped = int64_t(i);
              break;
            }
            if (pairs.count > 0) {
              h.entries.push_back(HeldResults::Entry{int32_t(i), pairs.count});
              for (int32_t j = 0; j < pairs.count; ++j) {
                h.pairs.push_back(pairs.storage[j]);
                h.candidates.push_back(*pairs.storage[j].candidate);
              }
            }
          }
        } catch (...) {
          h.stopped = int64_t(i);
        }
        if (h.stopped >= 0) {
          // What the failed reference held is dropped with the rest after it.
          size_t kept = 0, pairs_kept = 0, corners_kept = 0;
          for (; kept < h.entries.size() && h.entries[kept].ref < h.stopped; ++kept) {
            if (h.entries[kept].pairs < 0) corners_kept += 2;
            else pairs_kept += size_t(h.entries[kept].pairs);
          }
          h.entries.resize(kept), h.corners.resize(std::min(corners_kept, h.corners.size()));
          h.pairs.resize(std::min(pairs_kept, h.pairs.size()));
          h.candidates.resize(std::min(pairs_kept, h.candidates.size()));
        }
        FreePairList(&pairs);
        FreeCandidateEdges();
        held_results = nullptr;
      };
      // Waited for however the measuring here ends (their destructors wait), before what they use goes.
      std::vector<std::unique_ptr<platform::CBackgroundJob>> jobs;
      for (size_t k = 1; k < runs; ++k)
        jobs.push_back(std::make_unique<platform::CBackgroundJob>([&hold_run, k] { hold_run(k); }));
      measure_from(0, cut(1));
      for (size_t k = 1; k < runs; ++k) {
        jobs[k - 1]->Wait();
        if (!ok) continue;
        HeldResults& h = held[k];
        size_t corner = 0, pair = 0;
        for (const HeldResults::Entry& e : h.entries) {
          if ((++n & 0xfff) == 0) PumpRunDialogMessages();
          if (e.pairs < 0) {
            ok = p.corner(&run.q12, qq, h.corners[corner], h.corners[corner + 1], run.message, &run.errors);
            corner += 2;
          } else {
            EdgeRecord r;
            std::memcpy(&r, records + size_t(e.ref) * sizeof(EdgeRecord), sizeof r);
            // The pairs point at their candidates' copies, as they pointed into the candidate list.
            EdgePairRecord* pairs = h.pairs.data() + pair;
            for (int32_t j = 0; j < e.pairs; ++j) pairs[j].candidate = &h.candidates[pair + size_t(j)];
            ok = write_pairs(r, pairs, e.pairs);
            pair += size_t(e.pairs);
          }
          if (!ok) break;
        }
        if (ok && h.stopped >= 0) {
          measure_from(size_t(h.stopped), total);
          break;
        }
      }
    }
  } else if (!probe) {
    while (ok && ref_queue->ReadNext(&ref)) ok = measure(ref);
  } else {
    // The records of one polygon, one run of the file, are held (up to a bound) to find their box; when
    // it is quiet they are left out. A run longer than the bound is measured edge by edge.
    constexpr size_t kHeldRecords = 1024;
    std::vector<EdgeRecord> held;
    held.reserve(kHeldRecords);
    bool have = ref_queue->ReadNext(&ref);
    while (ok && have) {
      const int32_t polygon = ref.polygon;
      double x1 = std::min(ref.x1, ref.x2), y1 = std::min(ref.y1, ref.y2), x2 = std::max(ref.x1, ref.x2),
             y2 = std::max(ref.y1, ref.y2);
      held.clear();
      bool whole = true;
      do {
        if (held.size() == kHeldRecords) {
          whole = false;
          break;
        }
        held.push_back(ref);
        x1 = std::min(x1, std::min(ref.x1, ref.x2)), x2 = std::max(x2, std::max(ref.x1, ref.x2));
        y1 = std::min(y1, std::min(ref.y1, ref.y2)), y2 = std::max(y2, std::max(ref.y1, ref.y2));
      } while ((have = ref_queue->ReadNext(&ref)) && ref.polygon == polygon);
      const double reach = quiet_distance + 16 + std::max({far, std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)}) * 0x1p-20;
      const bool near = !whole || others.Meets(GrownBox{x1 - reach, y1 - reach, x2 + reach, y2 + reach});
      for (size_t i = 0; ok && i < held.size(); ++i) {
        if (near) {
          ok = measure(held[i]);
        } else if ((++n & 0xfff) == 0) {
          PumpRunDialogMessages();
        }
      }
      for (; ok && !whole && have && ref.polygon == polygon; have = ref_queue->ReadNext(&ref)) ok = measure(ref);
    }
  }
  FreePairList(&results);
  FreeCandidateEdges();
  if (ref_queue->Failed() || tree_queue->Failed()) ok = false;
  if (!ok) MarkRunFailed();
  return ok;
}

bool RunCheck(Check check, const DistanceRule& rule, const char* value_name) {
  CheckRun run;
  run.rule = &rule;
  run.check = check;
  run.plan = PlanOf(check, rule.flags);
  const Plan& p = run.plan;
  run.message = ReportedMessage(rule.message);
  CCheckErrorWriter* writer = CurrentCheckErrorWriter();
  if (run.message) {
    writer->WriteReportRuleHeader("SPACE", rule.options, rule.a, p.two_layer ? rule.b : nullptr, rule.code, rule.limit1,
                                  rule.limit2, run.message);
  }
  run.kind = LogRuleRange(p.title, value_name, rule.a, p.two_layer ? rule.b : nullptr, rule.options, rule.code,
                          rule.limit1, rule.limit2);
  g_last_errors = 0;
  const bool known = (rule.code >= 3 && rule.code <= 4) || (rule.code >= 9 && rule.code <= 14);
  if (!known) {
    LogRunMessage("ERROR> UNKNOWN RANGE CODE %d FOR '%s' ...", rule.code, rule.a ? rule.a : "");
    MarkRunFailed();
    return false;
  }
  run.q12.SetSortMode(kSortByPolygon);
  run.q13.SetSortMode(kSortByPolygon);
  const int32_t na = ReadEdgeFileDbe(rule.a, &run.qa);
  const int32_t nb = p.two_layer ? ReadEdgeFileDbe(rule.b, &run.qb) : 0;
  auto finish = [&](bool ok) {
    if (ok && run.message) writer->WriteReportRuleTotals();
    g_last_errors = run.errors;
    return ok && !CurrentRun().failed;
  };
  if (na == 0 || (p.two_layer && nb == 0)) {
    run.qa.Reset();
    run.qb.Reset();
    return finish(EmptyOutputs(run));
  }
  const uint32_t flags = rule.flags;
  const bool regions = (flags & kOptR) != 0;
  if (!regions && (!run.table_a.Init(na) || (p.two_layer && !run.table_b.Init(nb)))) return finish(false);
  bool ok = true;
  switch (check) {
    case Check::kSpacing:
    case Check::kIntersect:
      if (flags & kOptT) ok = EdgeClassPrePass(run, &run.qa, 4, 0, regions);
      if (ok && check == Check::kSpacing && (flags & (kOptE | kOptO))) {
        ok = FlagSpacingPolygons(run, rule.a, &run.qa, &run.q12) && FlagSpacingPolygons(run, rule.b, &run.qb, &run.q13);
      }
      break;
    case Check::kEnclose:
      if (flags & (kOptT | kOptO)) {
        ok = EdgeClassPrePass(run, &run.qb, (flags & kOptT) ? 8 : 0, (flags & kOptO) ? 2 : 0,
                              regions && (flags & kOptT));
      }
      if (ok && (flags & kOptE)) ok = FlagPolygonsAllOutside(run, &run.qa, &run.q12);
      break;
    default: break;
  }
  if (!ok) {
    MarkRunFailed();
    return finish(false);
  }
  SetReportCorners(ReportCornersFor(check, flags, run.kind));
  if (!Measure(run)) return finish(false);
  run.qa.Rewind(1);
  if (p.two_layer) run.qb.Rewind(1);
  CheckOutputs o{};
  o.layer1 = rule.a;
  o.first = &run.qa;
  o.second = p.two_layer ? &run.qb : nullptr;
  o.table1 = &run.table_a;
  o.table2 = p.two_layer ? &run.table_b : &run.table_a;
  o.q12 = &run.q12;
  o.q13 = &run.q13;
  o.out1 = rule.out1;
  o.out2 = p.two_layer ? rule.out2 : nullptr;
  o.code = rule.code;
  o.flags = flags;
  o.error_width = rule.error_width;
  o.zero_flags1 = p.zero_flags1;
  o.zero_flags2 = p.zero_flags2;
  o.errors = run.errors;
  ok = RunCheckOutputStage(&o);
  run.qa.Reset();
  run.qb.Reset();
  return finish(ok);
}

}  // namespace

void SetQueryEveryEdge(bool on) { g_query_every_edge = on; }

bool CheckSpacing(const DistanceRule& rule) { return RunCheck(Check::kSpacing, rule, "SPACING"); }
bool CheckExternal(const DistanceRule& rule) { return RunCheck(Check::kExternal, rule, "SPACING"); }
bool CheckEnclosure(const DistanceRule& rule) { return RunCheck(Check::kEnclose, rule, "SPACING"); }
bool CheckIntersect(const DistanceRule& rule) { return RunCheck(Check::kIntersect, rule, "SPACING"); }
bool CheckWidth(const DistanceRule& rule) { return RunCheck(Check::kWidth, rule, "SPACING"); }
int32_t LastCheckErrorCount() { return g_last_errors; }

}  // namespace engine
