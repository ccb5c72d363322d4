/*
 * Turns the pairs found by the distance checks into output layers. Violating parameter ranges are
 * gathered per edge in an interval table, cut out of the edges as records and collected in queues;
 * region quadrilaterals go into a queue directly. The output stage writes these queues to
 * temporary edge files, then copies them, merges them into one layer or uses their polygon numbers
 * to select whole polygons. Calls report failure by returning false and the callers stop at once,
 * and the output stage sets the run's failure mark. The merge works on the current sweep context,
 * which is reset before each use.
 */
#include "engine/checks/check_results.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/checks/check_faults.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/transforms.h"
#include "platform/base/parallel_for.h"

namespace engine {

bool CEdgeIntervalTable::Init(int32_t n) {
  Free();
  if (CheckAllocationFails(CheckAllocation::kIntervalTable)) {
    ReportOutOfMemory();
    return false;
  }
  try {
    // A head of -1 is an edge without intervals. A negative n gives an empty table, in which Merge
    // refuses every seq.
    heads_.assign(size_t(n > 0 ? n : 0), -1);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
  return true;
}

void CEdgeIntervalTable::Free() {
  // Swapping with an empty vector gives the memory back, which clear() need not do. The free list
  // must be reset as well, since its index would point into events that are gone.
  platform::LargeVector<int32_t>().swap(heads_);
  platform::LargeVector<Event>().swap(events_);
  free_ = -1;
}

// Takes a slot from the free list, which is chained through next, or appends one. Appending may
// move the events, so callers hold indices and must not keep a reference into events_ across this
// call. On failure the edge's list is unchanged.
bool CEdgeIntervalTable::NewEvent(int16_t kind, double parameter, int32_t next, int32_t* index) {
  if (free_ >= 0) {
    *index = free_;
    free_ = events_[size_t(free_)].next;
  } else {
    try {
      events_.push_back(Event{});
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
      return false;
    }
    *index = int32_t(events_.size() - 1);
  }
  events_[size_t(*index)] = Event{parameter, next, kind};
  return true;
}

// The caller unlinks the event first, because its next is overwritten here with the free chain.
void CEdgeIntervalTable::DeleteEvent(int32_t index) {
  events_[size_t(index)].next = free_;
  free_ = index;
}

// An edge's list ascends by parameter and alternates start and end. The merge finds the place of
// s, drops the events between s and e, and adds a start or an end only where the union needs one.
// With [2,5] stored, merging [4,8] finds s inside the interval, deletes the end at 5 and adds an
// end at 8, leaving [2,8].
bool CEdgeIntervalTable::Merge(int32_t seq, double s, double e) {
  if (seq < 0 || size_t(seq) >= heads_.size()) {
    LogRunMessage("ERROR> EDGE NUMBER %d OUTSIDE THE ERROR INTERVAL TABLE...", seq);
    MarkRunFailed();
    return false;
  }
  if (s > e) std::swap(s, e);
  int32_t* head = &heads_[size_t(seq)];
  // `link` is the slot that points at `cur`: the head or the previous event's next.
  auto next_of = [this](int32_t i) -> int32_t& { return events_[size_t(i)].next; };
  int32_t prev = -1;
  auto link = [&]() -> int32_t& { return prev < 0 ? *head : next_of(prev); };
  auto insert = [&](int16_t kind, double t) {
    int32_t idx;
    const int32_t cur = link();
    if (!NewEvent(kind, t, cur, &idx)) return false;
    // The slot is looked up again after NewEvent, because growing the events may have moved the
    // one it lives in. Stepping prev to the new event makes a following insert land behind it.
    link() = idx;
    prev = idx;
    return true;
  };
  int32_t cur = *head;
  while (cur >= 0 && events_[size_t(cur)].parameter < s) prev = cur, cur = next_of(cur);
  // Everything stored lies before s, so the new interval goes at the tail as a whole.
  if (cur < 0) return insert(1, s) && insert(2, e);
  if (events_[size_t(cur)].parameter == s) {
    // An old interval ends exactly at s. Removing that end joins the two: [2,5] and [5,7] become
    // [2,7], which keeps stored intervals from touching.
    if (events_[size_t(cur)].kind == 2) {
      link() = next_of(cur);
      DeleteEvent(cur);
    } else {
      prev = cur;
    }
  } else if (events_[size_t(cur)].kind == 1) {
    if (!insert(1, s)) return false;
  }
  cur = link();
  // Events strictly between s and e are swallowed by the new interval. The link is moved on before
  // the delete, which overwrites next.
  while (cur >= 0 && events_[size_t(cur)].parameter < e) {
    link() = next_of(cur);
    DeleteEvent(cur);
    cur = link();
  }
  if (cur < 0) return insert(2, e);
  // A start exactly at e is removed so that both intervals share the later end; an end at e
  // already closes the union.
  if (events_[size_t(cur)].parameter == e) {
    if (events_[size_t(cur)].kind == 1) {
      link() = next_of(cur);
      DeleteEvent(cur);
    }
    return true;
  }
  // A start beyond e leaves a gap, so the union is closed at e. An end beyond e belongs to an
  // interval that reaches over e and stays as the end.
  if (events_[size_t(cur)].kind == 1) return insert(2, e);
  return true;
}

bool MergeEdgeErrorIntervals(CEdgeIntervalTable* table, const EdgePairRecord* results, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const EdgePairRecord& r = results[i];
    // The first piece is merged whatever the piece count says; the second counts only when there
    // are two. After a failure the ranges merged so far remain in the table.
    if (!table->Merge(r.candidateSeq, r.candA0, r.candA1)) return false;
    if (r.candPieces == 2 && !table->Merge(r.candidateSeq, r.candB0, r.candB1)) return false;
  }
  return true;
}

bool MirrorPairResults(const EdgeRecord& ref, const EdgePairRecord* results, int32_t n, PairList* list) {
  for (int32_t i = 0; i < n; ++i) {
    const EdgePairRecord& r = results[i];
    // Only the candidate half is filled, with the reference's pieces, which is the half
    // MergeEdgeErrorIntervals reads. The record points at ref itself, so ref must outlive the
    // list.
    EdgePairRecord m{};
    m.candidate = &ref;
    m.candidateSeq = ref.seq;
    m.candidatePolygon = ref.polygon;
    m.candPieces = r.refPieces;
    m.candA0 = r.refA0, m.candA1 = r.refA1, m.candB0 = r.refB0, m.candB1 = r.refB1;
    if (!AppendPairRecord(list, m)) return false;
  }
  return true;
}

bool EmitEdgeErrorParts(CEdgeBufDiskQ* queue, const CEdgeIntervalTable& table, CEdgeBufDiskQ* out) {
  EdgeRecord e;
  bool ok = true;
  auto emit = [&](const EdgeRecord& edge) {
    table.ForEach(edge.seq, [&](double t0, double t1) {
      // ForEach cannot be stopped from inside, so after a failed append the remaining intervals
      // are passed over here.
      if (!ok) return;
      double x1, y1, x2, y2;
      PointOnEdgeAtParameter(edge, t0, &x1, &y1);
      PointOnEdgeAtParameter(edge, t1, &x2, &y2);
      EdgeRecord p{};
      p.dir = edge.dir, p.tag = edge.tag, p.polygon = edge.polygon, p.seq = edge.seq;
      p.x1 = RoundHalfAway(x1), p.y1 = RoundHalfAway(y1), p.x2 = RoundHalfAway(x2), p.y2 = RoundHalfAway(y2);
      ok = out->AddRecord(p);
    });
  };
  // A file queue read through its mapping: the records with intervals are found first, in parts of
  // the file side by side where it is large, every record tested as the queue's reading tests it; only
  // when every one is sound are they emitted, in file order. Otherwise the queue's reading meets the
  // record it refuses as before.
  if (const unsigned char* records = queue->MappedRecords()) {
    const size_t total = size_t(queue->Total());
    // From 65536 records on the file is scanned in four parts, below that in one.
    const size_t parts = total >= (size_t(1) << 16) ? 4 : 1;
    std::vector<uint32_t> found[4];
    bool sound[4] = {true, true, true, true};
    platform::ParallelFor(
        parts,
        [&](size_t k) {
          // The bounds of neighbouring parts are the same expression, so no record is missed or
          // read twice: 70000 records split at 17500, 35000 and 52500. Each part writes only its
          // own found and sound entries, so no lock is needed.
          for (size_t i = total * k / parts, end = total * (k + 1) / parts; i < end; ++i) {
            EdgeRecord r;
            std::memcpy(&r, records + i * sizeof(EdgeRecord), sizeof r);
            if (!EdgeRecordIsSound(r)) {
              sound[k] = false;
              return;
            }
            if (table.Any(r.seq)) found[k].push_back(uint32_t(i));
          }
        },
        parts);
    // Entries of parts that were not used are still true, so testing all four is right for a
    // single part too.
    if (sound[0] && sound[1] && sound[2] && sound[3]) {
      for (size_t k = 0; ok && k < parts; ++k) {
        for (size_t j = 0; ok && j < found[k].size(); ++j) {
          std::memcpy(&e, records + size_t(found[k][j]) * sizeof(EdgeRecord), sizeof e);
          emit(e);
        }
      }
      return ok;
    }
  }
  while (ok && queue->ReadNext(&e)) emit(e);
  // ReadNext stops the loop at the end and on a failed read alike; Failed tells the two apart.
  return ok && !queue->Failed();
}

EdgeRecord MakeRegionEdge(int32_t tag, int32_t polygon, double px, double py, double qx, double qy) {
  EdgeRecord r{};
  // The ends are stored left to right, or bottom to top when vertical, and dir keeps the travel: 1
  // along the stored order, 2 against it. From (10,0) to (0,0) gives x1 = 0, x2 = 10 and dir 2.
  if (px < qx || (px == qx && py <= qy)) {
    r.x1 = px, r.y1 = py, r.x2 = qx, r.y2 = qy, r.dir = 1;
  } else {
    r.x1 = qx, r.y1 = qy, r.x2 = px, r.y2 = py, r.dir = 2;
  }
  r.tag = tag;
  r.polygon = polygon;
  return r;
}

int BuildPairRegion(const double a[4], int ref_dir, const double b[4], int cand_dir, EdgeRecord out[4], int kind) {
  const double *T, *Z, *U, *V;
  const double* a1 = a;
  const double* a2 = a + 2;
  const double* b1 = b;
  const double* b2 = b + 2;
  // The outline runs T, Z, V, U and back to T; the kind and both directions decide which end takes
  // which letter. For kind 7, a reference from (0,0) to (10,0) with dir 1 and a candidate stored
  // as (0,5) to (10,5) with dir 2 give T (0,0), Z (10,0), V (10,5) and U (0,5), which is
  // counter-clockwise.
  switch (kind) {
    case 2:
      T = ref_dir == 1 ? a1 : a2, Z = ref_dir == 1 ? a2 : a1;
      U = cand_dir == 1 ? b1 : b2, V = cand_dir == 1 ? b2 : b1;
      break;
    case 3:
    case 4:
      T = ref_dir == 1 ? a2 : a1, Z = ref_dir == 1 ? a1 : a2;
      U = cand_dir == 1 ? b1 : b2, V = cand_dir == 1 ? b2 : b1;
      break;
    case 5:
    case 7:
      T = ref_dir == 1 ? a1 : a2, Z = ref_dir == 1 ? a2 : a1;
      U = cand_dir == 1 ? b2 : b1, V = cand_dir == 1 ? b1 : b2;
      break;
    default: return 0;
  }
  out[0] = MakeRegionEdge(0, 0, T[0], T[1], Z[0], Z[1]);
  out[1] = MakeRegionEdge(0, 0, Z[0], Z[1], V[0], V[1]);
  out[2] = MakeRegionEdge(0, 0, V[0], V[1], U[0], U[1]);
  out[3] = MakeRegionEdge(0, 0, U[0], U[1], T[0], T[1]);
  return 4;
}

bool EmitErrorRegions(const EdgeRecord& ref, const EdgePairRecord* results, int32_t n, CEdgeBufDiskQ* out, int kind) {
  for (int32_t i = 0; i < n; ++i) {
    const EdgePairRecord& r = results[i];
    for (int j = 0; j < r.candPieces; ++j) {
      // The second candidate piece is paired with the second reference piece if there is one, else
      // with the first again, so one reference piece can border two quadrilaterals.
      const bool second_ref = j == 1 && r.refPieces == 2;
      const double ra0 = second_ref ? r.refB0 : r.refA0, ra1 = second_ref ? r.refB1 : r.refA1;
      const double ca0 = j == 1 ? r.candB0 : r.candA0, ca1 = j == 1 ? r.candB1 : r.candA1;
      double a[4], b[4];
      PointOnEdgeAtParameter(ref, ra0, &a[0], &a[1]);
      PointOnEdgeAtParameter(ref, ra1, &a[2], &a[3]);
      PointOnEdgeAtParameter(*r.candidate, ca0, &b[0], &b[1]);
      PointOnEdgeAtParameter(*r.candidate, ca1, &b[2], &b[3]);
      // Corners are rounded before the edges are built, so that two edges meeting in a corner
      // share exactly the same point and the outline closes.
      for (double& v : a) v = RoundHalfAway(v);
      for (double& v : b) v = RoundHalfAway(v);
      EdgeRecord edges[4];
      const int m = BuildPairRegion(a, ref.dir, b, r.candidate->dir, edges, kind);
      for (int k = 0; k < m; ++k) {
        if (!out->AddRecord(edges[k])) return false;
      }
    }
  }
  return true;
}

int MakeErrorMarkerEdges(const EdgeRecord& e, EdgeRecord out[4], double w) {
  auto side = [&e](double px, double py, double qx, double qy) {
    // A side of the strip travelled counter-clockwise from p to q.
    EdgeRecord r = e;
    r.flags = e.flags;
    if (px < qx || (px == qx && py < qy)) r.x1 = px, r.y1 = py, r.x2 = qx, r.y2 = qy, r.dir = 1;
    else r.x1 = qx, r.y1 = qy, r.x2 = px, r.y2 = py, r.dir = 2;
    if (px == qx) r.dir = py < qy ? 1 : 2;
    return r;
  };
  const double x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
  // The edge's travel: from the first end for dir 1, else from the second; the outer side is on its right.
  const double sx = e.dir == 1 ? x1 : x2, sy = e.dir == 1 ? y1 : y2, ex = e.dir == 1 ? x2 : x1, ey = e.dir == 1 ? y2 : y1;
  // A zero-length edge also ends up here, which keeps the division by L further down from meeting
  // zero. For (0,0) to (10,0) with dir 1 and w = 2, d is -2 and the strip covers y from -2 to 0.
  if (y1 == y2) {
    const double d = ex > sx ? -w : w;  // right of a rightward travel is below
    // Counter-clockwise around the strip: the edge travelled against its own direction, then the copy.
    out[0] = side(ex, ey, sx, sy);
    out[1] = side(sx, sy + d, ex, ey + d);
    return 2;
  }
  if (x1 == x2) {
    const double d = ey > sy ? w : -w;  // right of an upward travel
    // Strip [x, x + d] along the edge: its horizontal sides.
    const double lo = std::min(y1, y2), hi = std::max(y1, y2);
    const double xa = std::min(x1, x1 + d), xb = std::max(x1, x1 + d);
    out[0] = side(xa, lo, xb, lo);
    out[1] = side(xb, hi, xa, hi);
    return 2;
  }
  const double L = std::hypot(ex - sx, ey - sy);
  // The offset is the travel turned right by a quarter and scaled to length w. For (0,0) to (3,4)
  // and w = 5, L is 5 and the offset is (4,-3).
  const double ox = w * (ey - sy) / L, oy = -w * (ex - sx) / L;  // to the right of the travel
  // The strip right of the travel s -> e is counter-clockwise as e -> s -> s+o -> e+o.
  out[0] = side(ex, ey, sx, sy);
  out[1] = side(sx, sy, sx + ox, sy + oy);
  out[2] = side(sx + ox, sy + oy, ex + ox, ey + oy);
  out[3] = side(ex + ox, ey + oy, ex, ey);
  return 4;
}

bool SelectEdgesByFlaggedIds(CEdgeBufDiskQ* flagged, CEdgeBufDiskQ* layer, CEdgeBufDiskQ* out, int code) {
  // A code outside the range writes nothing and counts as success.
  if (code < 10 || code > 16) return true;
  const bool keep_unflagged = code == 10 || code == 11;
  EdgeRecord r;
  while (layer->ReadNext(&r)) {
    const EdgeRecord* f = flagged->Peek();
    // Both queues ascend, so one pass is enough. The flagged record that stops the loop is left in
    // place, because later layer records may belong to the same polygon.
    while (f && f->polygon < r.polygon) {
      flagged->Advance();
      f = flagged->Peek();
    }
    const bool in_set = f && f->polygon == r.polygon;
    // With flagged polygons 2 and 5 and layer records of polygons 1, 2, 2 and 3, code 12 writes
    // both records of polygon 2, while code 10 writes those of 1 and 3.
    if (in_set != keep_unflagged && r.x1 != r.x2 && !out->AddRecordFrom(r, 0, 0)) return false;
  }
  return !layer->Failed() && !flagged->Failed();
}

bool MergeQueueInto(CEdgeBufDiskQ* in, CEdgeBufDiskQ* out) {
  // The reset must come before the fields are set, or it would act on the new values instead of
  // those left by an earlier sweep.
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = in;
  c.output = out;
  c.kind = 1;
  return SweepScanLines(MergeTwoLayerEdge, IgnoreSpan, IgnoreSpan, EmitMergedRing);
}

namespace {

bool CopyNumbered(const char* from, const char* to, bool zero_flags) {
  CEdgeBufDiskQ in(3), copy(3);
  // The order is chosen before the first record is added; the copy is then written sorted by
  // polygon.
  copy.SetSortMode(kSortByPolygon);
  ReadEdgeFile(from, &in);
  EdgeRecord r;
  bool ok = true;
  while (ok && in.ReadNext(&r)) {
    if (zero_flags) r.flags = 0;
    ok = copy.AddRecord(r);
  }
  return ok && !in.Failed() && copy.EndWrite(1) && WriteEdgeFileDbe(to, &copy);
}

// The R and R' outputs: regions or markers from "6TEMP11", merged into out1.
bool MergeRegionsInto(CheckOutputs* o, bool markers) {
  CEdgeBufDiskQ in(3), raw(1), merged(3);
  ReadEdgeFile("6TEMP11", &in);
  EdgeRecord r;
  bool ok = true;
  const double width = o->error_width > 0 ? o->error_width : 2;
  while (ok && in.ReadNext(&r)) {
    if (markers) {
      EdgeRecord m[4];
      const int k = MakeErrorMarkerEdges(r, m, width);
      // Vertical sides are passed over as sound, since the merge takes only non-vertical records.
      for (int i = 0; ok && i < k; ++i) ok = m[i].x1 == m[i].x2 || raw.AddRecordFrom(m[i], 0, 0);
    } else if (r.x1 != r.x2) {
      ok = raw.AddEdgeRaw(r.x1, r.y1, r.x2, r.y2, 0, 0, r.dir);
    }
  }
  ok = ok && !in.Failed() && raw.EndWrite(0);
  // Without records the sweep is skipped, and the empty merged queue is still ended and written,
  // so the output file exists for a check without errors.
  if (ok && raw.Total() > 0) ok = MergeQueueInto(&raw, &merged);
  raw.Reset();
  ok = ok && merged.EndWrite(0) && WriteEdgeFile(o->out1, &merged);
  if (ok) LogRunMessage("    OUTPUT - '%s'", o->out1);
  return ok;
}

}  // namespace

bool RunCheckOutputStage(CheckOutputs* o) {
  const bool regions = (o->flags & 0x10000) != 0;
  const bool markers = !regions && (o->flags & 0x20000) != 0;
  bool ok = true;
  // For regions q12 is taken as the caller filled it, and the interval tables are not read.
  if (!regions) {
    o->first->Rewind(1);
    ok = EmitEdgeErrorParts(o->first, *o->table1, o->q12);
    if (ok && o->second) {
      o->second->Rewind(1);
      // Markers of both layers go into one queue because they are merged into a single output; the
      // plain output keeps the second layer's parts apart in q13.
      ok = EmitEdgeErrorParts(o->second, *o->table2, markers ? o->q12 : o->q13);
    }
    o->table1->Free();
    // In a one-layer check both pointers name the same table. Freeing it twice is harmless, since
    // Free leaves an empty table behind.
    if (o->table2) o->table2->Free();
  }
  ok = ok && o->q12->EndWrite(0) && WriteEdgeFile("6TEMP11", o->q12);
  ok = ok && o->q13->EndWrite(0) && WriteEdgeFile("6TEMP12", o->q13);
  if (!ok) {
    MarkRunFailed();
    return false;
  }
  const int code = o->code;
  if (code == 3 || code == 4 || code == 9) {
    if (regions || markers) {
      ok = MergeRegionsInto(o, markers);
    } else {
      ok = CopyNumbered("6TEMP11", o->out1, o->zero_flags1);
      if (ok && o->out2) ok = CopyNumbered("6TEMP12", o->out2, o->zero_flags2);
      if (ok) {
        if (o->out2) LogRunMessage("    OUTPUT - '%s' AND '%s'", o->out1, o->out2);
        else LogRunMessage("    OUTPUT - '%s'", o->out1);
        LogRunMessage(" ");
        LogRunMessage(">> NUMBER OF ERROR(S) : %d", o->errors);
      }
    }
  } else if (code >= 10 && code <= 14) {
    CEdgeBufDiskQ layer(10), flagged(3), out(3);
    ReadEdgeFileDbe(o->layer1, &layer);
    ReadEdgeFile("6TEMP11", &flagged);
    // The flagged file supplies only polygon numbers; the records written come from the layer.
    ok = SelectEdgesByFlaggedIds(&flagged, &layer, &out, code) && out.EndWrite(0) && WriteEdgeFile(o->out1, &out);
    if (ok) LogRunMessage("    OUTPUT - '%s'", o->out1);
  }
  if (!ok) MarkRunFailed();
  // A failure marked earlier in the run also makes the stage report false, even when its own files
  // were written.
  return ok && !CurrentRun().failed;
}

}  // namespace engine
