#include "engine/layers/select_operations.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/grown_polygons.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/rectilinear_rings.h"
#include "engine/layers/select_sweep.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"
#include "geometry/radix_sort.h"
#include "platform/base/abort_flag.h"
#include "platform/base/parallel_for.h"
#include "platform/base/threads.h"
#include "platform/base/text.h"

namespace engine {
namespace {

bool Fail() {
  MarkRunFailed();
  return false;
}

const char* Text(const RuleOperand& cell) { return cell.kind == 1 && cell.text ? cell.text : ""; }

int32_t Integer(const RuleOperand& cell) {
  return cell.kind == 2 ? cell.integer : cell.kind == 4 ? static_cast<int32_t>(cell.real) : 0;
}

bool StoreEmpty(const char* output) { return WriteEdgeFile(output, nullptr) && !CurrentRun().failed; }

// The source's merged polygons not in `selected` (the file "6TEMP10").
bool ComplementInto(const char* source, CEdgeBufDiskQ* selected, CEdgeBufDiskQ* out) {
  if (!WriteEdgeFile("6TEMP10", selected)) return Fail();
  selected->Reset();
  CEdgeBufDiskQ q1(1), q2(2);
  ReadEdgeFile(source, &q1);
  ReadEdgeFile("6TEMP10", &q2);
  if (CurrentRun().failed) return false;
  q2.SetReverseOnLoad();
  const bool ok = RunLayerMergeSweep(3, &q1, &q2, out, MergeTwoLayerEdge, EmitMergedRing);
  return ok && out->EndWrite(0);
}

// The source's own records of every node that had a selected polygon.
bool ExpandToNodes(const char* source, CEdgeBufDiskQ* selected, CEdgeBufDiskQ* out) {
  const int32_t largest = CurrentDeck().HighestNodeNumber;
  std::vector<uint8_t> bits;
  try {
    bits.assign(static_cast<size_t>(std::max(0, largest)) / 8 + 1, 0);
  } catch (const std::bad_alloc&) {
    LogRunMessage("ERROR> NOT ENOUGH MEMORY...");
    return Fail();
  }
  // Tags outside 0 ... largest name no node of the bit set and are ignored.
  auto in_range = [largest](int32_t t) { return t >= 0 && t <= largest; };
  EdgeRecord r;
  while (selected->ReadNext(&r))
    if (in_range(r.tag)) bits[size_t(r.tag) / 8] |= uint8_t(1u << (r.tag % 8));
  selected->Reset();
  CEdgeBufDiskQ q1(1);
  ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  while (q1.ReadNext(&r))
    if (in_range(r.tag) && (bits[size_t(r.tag) / 8] >> (r.tag % 8) & 1) && !out->AddRecord(r)) return Fail();
  return out->EndWrite(0);
}

void LogCounts2(int32_t a, int32_t b, int32_t out) { LogRunMessage("   '%d' AND '%d' TO '%d' EDGES", a, b, out); }
void LogCounts1(int32_t a, int32_t out) { LogRunMessage("   '%d' TO '%d' EDGES", a, out); }

// The source's merged polygons as closed outlines, numbered in the order they finish: "6TEMP10".
bool WriteOutlineLayer(CEdgeBufDiskQ* source) {
  CEdgeBufDiskQ q3(3);
  q3.SetSortOnSpill(false);
  q3.SetTrackIdRange(true);
  ResetPolygonCounter();
  const bool ok = RunLayerMergeSweep(1, source, nullptr, &q3, MergeOneLayerEdge, EmitRingOutline);
  source->Reset();
  return ok && q3.ConcatenateRuns(1) && WriteEdgeFile("6TEMP10", &q3);
}

// The layer's merged polygons numbered 1, 2, ... in the order they finish, stored as `name`; the range of
// numbers in *min and *max (max < min when there is none).
bool RenumberLayer(CEdgeBufDiskQ* source, const char* name, int32_t* min, int32_t* max) {
  CEdgeBufDiskQ q3(3);
  q3.SetTrackIdRange(true);
  ResetPolygonCounter();
  const bool ok = source->Total() == 0 || RunLayerMergeSweep(1, source, nullptr, &q3, MergeOneLayerEdge, EmitNumberedRing);
  source->Reset();
  if (!ok || !EndWriteEdgeFile(name, &q3)) return false;
  *min = q3.Total() ? q3.IdMin() : 1;
  *max = q3.Total() ? q3.IdMax() : 0;
  return true;
}

// The largest layer held in memory to number its lone rectangles without the sweep.
constexpr size_t kNumberedRectanglesLimit = size_t{1} << 24;

// How many boxes may be expected to meet one box where the polygons apart are still worth finding for
// a selection: its sweeps (the numbering and the counting sweep, or the relation sweep of both layers)
// cost several times more per polygon than the search. Measured on 10^6 random boxes a layer: at about
// 0.25 a layer (about 0.5 for two) the count range takes 0.4-0.55 of its time without the search and
// the relations 0.6-0.7; at about 1 for two layers the relations gain nothing.
constexpr double kSelectionMeetings = 0.6;

// A stored layer's pieces and its lone rectangles (FindApartRectangles), when it is an uncrowded layer of
// plain whole-number pieces in the layer order (`found`); read from its file, so a queue of it stays
// at its start. The layers' own work, which two layers may do on a thread each.
struct LoneRectangles {
  CLayerPieces pieces;
  std::vector<char> apart;
  bool found = false;
};

void FindLoneRectangles(const std::string& path, LoneRectangles* lone) {
  CLayerPieces* one = &lone->pieces;
  const CLayerPieces* mapped = one;
  if (!one->Map(path, kNumberedRectanglesLimit) || !FewMeetingsExpected(&mapped, 1, kSelectionMeetings) ||
      !one->Load())
    return;
  FindApartRectangles(&one, 1, nullptr, 0, &lone->apart);
  lone->found = true;
}

// The finishing place of a polygon in the numbering sweep: its right end, then the height of its top
// piece ending there.
struct Finish {
  int64_t x, y;
  bool operator<(const Finish& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// The places the numbers in the sweep's order come from: the swept polygons', by number (from 1, which
// is their order), and the lone rectangles', as their bottom pieces come in the layer order.
struct SweepPlaces {
  std::vector<Finish> swept, lone;
};

// A layer numbered by its rectangles (NumberByRectangles) before it is written: its swept records with
// their numbers in the layer order, its lone rectangles' bottom pieces with theirs, and its places.
struct RectangleNumbering {
  platform::LargeVector<EdgeRecord> numbered;
  std::vector<uint32_t> lone_bottom;
  std::vector<int32_t> lone_number;
  SweepPlaces places;
};

// How NumberByRectangles numbers a layer: with numbers that only tell the polygons apart (the lone
// rectangles after the swept polygons, in the layer order), or so for now with the sweep's order
// checked and its places kept, for SweepOrderNumbers to give the numbers in that order.
enum class Numbers { kApart, kSweepOrderLater };

// RenumberLayer for a stored layer, when FindLoneRectangles found its lone rectangles (`layer`): they
// are numbered without the sweep, where the sweep would have finished them, and only the rest is swept.
// The sweep finishes a polygon at the stop of its right end, and the polygons of one stop bottom to top,
// each where its top piece ending there is passed: the rectangles are numbered in that order among the
// swept polygons, which keep their order (`how`, Numbers). *taken false (nothing numbered): the layer
// is no such layer, or the swept polygons do not come in that order (then RenumberLayer numbers the
// whole layer), or, numbered for that order later, a number holds no record the layer keeps. The
// numbers' range is *min ... *max as the written layer holds them (every record but a point); `boxes`
// (may be null) gets the least whole box around each numbered polygon's records, number 1 first.
// WriteNumberedLayer writes the records.
bool NumberByRectangles(const LoneRectangles& layer, RectangleNumbering* out, int32_t* min, int32_t* max,
                        bool* taken, Numbers how, platform::PlainVector<WholeBox>* boxes) {
  *taken = false;
  if (CurrentSweep().fullWalk || !layer.found) return true;
  const CLayerPieces& pieces = layer.pieces;
  const std::vector<char>& apart = layer.apart;
  // The lone rectangles' places, by their bottom pieces in the layer order, for the sweep's order.
  const bool sweep_order = how == Numbers::kSweepOrderLater;
  std::vector<Finish>& lone = out->places.lone;
  lone.clear();
  if (sweep_order) lone.reserve(pieces.RectangleBottoms().size());
  std::vector<uint32_t>& lone_bottom = out->lone_bottom;
  lone_bottom.clear();
  lone_bottom.reserve(pieces.RectangleBottoms().size());
  CEdgeBufDiskQ rest(14), swept(15);
  rest.SetSortOnSpill(false);
  swept.SetSortOnSpill(false);
  for (size_t k = 0; k < pieces.Size(); ++k) {
    if (!apart[k]) {
      if (!rest.AddRecord(pieces.Record(k))) return false;
    } else if (pieces.At(k).dir == 1) {
      if (sweep_order) lone.push_back(Finish{pieces.At(k).x2, pieces.At(k + 1).y});
      lone_bottom.push_back(static_cast<uint32_t>(k));
    }
  }
  if (!rest.ConcatenateRuns(0)) return false;
  ResetPolygonCounter();
  if (rest.Total() > 0 && !RunLayerMergeSweep(1, &rest, nullptr, &swept, MergeOneLayerEdge, EmitNumberedRing))
    return false;
  rest.Reset();
  if (!swept.ConcatenateRuns(0)) return false;
  const int32_t swept_count = CurrentRun().polygon_counter;
  std::vector<Finish>& place = out->places.swept;
  place.assign(size_t(swept_count) + 1, Finish{std::numeric_limits<int64_t>::min(), 0});
  EdgeRecord r;
  while (swept.ReadNext(&r)) {
    if (r.polygon < 1 || r.polygon > swept_count) return true;
    Finish& f = place[size_t(r.polygon)];
    const Finish end{static_cast<int64_t>(std::max(r.x1, r.x2)), static_cast<int64_t>(r.x1 < r.x2 ? r.y2 : r.y1)};
    if (f.x < end.x || (f.x == end.x && f.y < end.y)) f = end;
  }
  if (swept.Failed() || !swept.Rewind(1)) return false;
  for (int32_t p = 2; p <= swept_count && how != Numbers::kApart; ++p)
    if (!(place[size_t(p - 1)] < place[size_t(p)])) return true;
  // The swept polygons keep their numbers and the lone rectangles follow them in the layer order.
  std::vector<int32_t>& lone_number = out->lone_number;
  lone_number.resize(lone_bottom.size());
  for (size_t j = 0; j < lone_bottom.size(); ++j) lone_number[j] = swept_count + static_cast<int32_t>(j) + 1;
  const int32_t number = swept_count + static_cast<int32_t>(lone_bottom.size());
  // The swept records put in the layer order (a stable sort, as the queue's), to be merged with the lone
  // rectangles' pieces, which are in it already: the layer is written in order without a sort of its own.
  platform::LargeVector<EdgeRecord>& numbered = out->numbered;
  numbered.clear();
  numbered.reserve(size_t(swept.Total()));
  while (swept.ReadNext(&r)) {
    EdgeRecord e{};
    e.dir = r.dir;
    e.x1 = r.x1, e.y1 = r.y1, e.x2 = r.x2, e.y2 = r.y2;
    e.tag = r.tag;
    e.polygon = r.polygon;
    numbered.push_back(e);
  }
  if (swept.Failed()) return false;
  swept.Reset();
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const EdgeRecord& a, const EdgeRecord& b) { return EdgeRecordLess(kSortGeometric, a, b); });
  if (boxes)
    boxes->assign(size_t(number), WholeBox{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                           std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()});
  // The range and the boxes of the records the layer keeps: every one but a point.
  int32_t low = std::numeric_limits<int32_t>::max(), high = std::numeric_limits<int32_t>::min();
  auto note = [&](const EdgeRecord& e) {
    if (e.x1 == e.x2 && e.y1 == e.y2) return;
    low = std::min(low, e.polygon), high = std::max(high, e.polygon);
    if (boxes && e.polygon >= 1 && e.polygon <= number) {
      const WholeBox w = WholeBoxAround(GrownBox{std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2),
                                                 std::max(e.y1, e.y2)});
      WholeBox& b = (*boxes)[size_t(e.polygon - 1)];
      b.left = std::min(b.left, w.left), b.bottom = std::min(b.bottom, w.bottom);
      b.right = std::max(b.right, w.right), b.top = std::max(b.top, w.top);
    }
  };
  for (const EdgeRecord& e : numbered) note(e);
  // A lone rectangle's two pieces are whole 32-bit numbers, left below right: its box is theirs.
  for (size_t i = 0; i < lone_bottom.size(); ++i) {
    const CLayerPieces::Piece &a = pieces.At(lone_bottom[i]), &b = pieces.At(lone_bottom[i] + 1);
    const int32_t n = lone_number[i];
    low = std::min(low, n), high = std::max(high, n);
    if (boxes && n >= 1 && n <= number) {
      WholeBox& w = (*boxes)[size_t(n - 1)];
      w.left = std::min({w.left, a.x1, b.x1}), w.bottom = std::min({w.bottom, a.y, b.y});
      w.right = std::max({w.right, a.x2, b.x2}), w.top = std::max({w.top, a.y, b.y});
    }
  }
  // In the sweep's order every number but those without a record the layer keeps would be another:
  // the range is the same only where every number has one.
  if (how == Numbers::kSweepOrderLater) {
    if (!boxes) return true;
    for (int32_t p = 1; p <= swept_count; ++p)
      if ((*boxes)[size_t(p - 1)].left > (*boxes)[size_t(p - 1)].right) return true;
  }
  CurrentRun().polygon_counter = number;
  *taken = true;
  *min = low <= high ? low : 1;
  *max = low <= high ? high : 0;
  return true;
}

// The order of the places, as indices: one radix sort by both whole 32-bit numbers, as offsets from
// their least values over the bits their spreads take.
std::vector<uint32_t> OrderOfPlaces(const std::vector<Finish>& places) {
  std::vector<uint32_t> order(places.size());
  if (places.empty()) return order;
  int64_t x0 = std::numeric_limits<int64_t>::max(), y0 = x0, x1 = std::numeric_limits<int64_t>::min(), y1 = x1;
  for (const Finish& f : places) {
    x0 = std::min(x0, f.x), x1 = std::max(x1, f.x);
    y0 = std::min(y0, f.y), y1 = std::max(y1, f.y);
  }
  const int y_bits = std::bit_width(uint64_t(y1 - y0)), x_bits = std::bit_width(uint64_t(x1 - x0));
  std::vector<KeyedIndex> keys(places.size()), spare(places.size());
  for (size_t j = 0; j < places.size(); ++j)
    keys[j] = KeyedIndex{uint64_t(places[j].x - x0) << y_bits | uint64_t(places[j].y - y0), static_cast<uint32_t>(j)};
  const KeyedIndex* sorted = RadixSortKeyed(keys.data(), spare.data(), keys.size(), x_bits + y_bits);
  for (size_t j = 0; j < places.size(); ++j) order[j] = sorted[j].index;
  return order;
}

// The numbers in the sweep's order of the polygons of a layer numbered for that order later, by
// their numbers for now, `now` (in rising order, within 1 ... the polygon count): each polygon's number
// is one more than the count of polygons whose places come before its own. Two lone rectangles never
// share a corner, nor a lone rectangle and a swept polygon, so no places tie.
std::vector<int32_t> SweepOrderNumbers(const SweepPlaces& places, const std::vector<int32_t>& now) {
  const std::vector<Finish>&swept = places.swept, &lone = places.lone;
  const int32_t swept_count = static_cast<int32_t>(swept.size()) - 1;
  const auto place = [&](int32_t n) { return n <= swept_count ? swept[size_t(n)] : lone[size_t(n - swept_count - 1)]; };
  std::vector<int32_t> numbers(now.size(), 0);
  if (now.empty()) return numbers;
  std::vector<Finish> asked(now.size());
  for (size_t i = 0; i < now.size(); ++i) asked[i] = place(now[i]);
  const std::vector<uint32_t> by_place = OrderOfPlaces(asked);
  for (size_t i = 0; i < now.size(); ++i) asked[i] = place(now[by_place[i]]);
  // The lone rectangles before each asked place: each counts for the first asked place after its own
  // and, through the sums, for every later one. Many asked places take the lone rectangles in order.
  std::vector<uint32_t> before(now.size() + 1, 0);
  if (now.size() * 8 < lone.size()) {
    // The places are whole 32-bit numbers: keys of their order, and a search without branches.
    const auto key = [](const Finish& f) { return uint64_t(f.x + 0x80000000LL) << 32 | uint64_t(f.y + 0x80000000LL); };
    std::vector<uint64_t> keys(asked.size());
    for (size_t i = 0; i < asked.size(); ++i) keys[i] = key(asked[i]);
    const uint64_t* const first = keys.data();
    for (const Finish& f : lone) {
      const uint64_t k = key(f);
      const uint64_t* at = first;
      for (size_t n = keys.size(); n > 1;) {
        const size_t half = n / 2;
        at = at[half] <= k ? at + half : at;
        n -= half;
      }
      ++before[size_t(at - first) + (*at <= k)];
    }
  } else {
    size_t at = 0;
    for (uint32_t k : OrderOfPlaces(lone)) {
      while (at < asked.size() && !(lone[k] < asked[at])) ++at;
      ++before[at];
    }
  }
  uint32_t lone_before = 0;
  for (size_t i = 0; i < now.size(); ++i) {
    lone_before += before[i];
    const int32_t n = now[by_place[i]];
    // The swept polygons come in the order of their places.
    const auto first_after = std::lower_bound(swept.begin() + 1, swept.end(), asked[i]);
    const int32_t swept_before = n <= swept_count ? n - 1 : static_cast<int32_t>(first_after - swept.begin() - 1);
    numbers[by_place[i]] = swept_before + static_cast<int32_t>(lone_before) + 1;
  }
  return numbers;
}

// The records of a layer numbered by NumberByRectangles (`pieces` its pieces) into `out` in the layer
// order, but those of the polygons marked in `alone` (`alone[number - 1]`; null: none), as the queue
// keeps them: every record but a point.
bool WriteNumberedLayer(const CLayerPieces& pieces, const RectangleNumbering& layer, const char* alone,
                        CEdgeBufDiskQ* out) {
  const platform::LargeVector<EdgeRecord>& numbered = layer.numbered;
  auto add = [out, alone](const EdgeRecord& e) {
    if (alone && e.polygon >= 1 && alone[e.polygon - 1]) return true;
    return out->AddEdgeKeyed(e.x1, e.y1, e.x2, e.y2, e.tag, e.polygon, e.dir);
  };
  size_t next = 0;
  // The merge puts a swept record before a rectangle's piece exactly when it is less, so a rectangle
  // left out is passed over before its pieces are made: the rest keep their order.
  for (size_t i = 0; i < layer.lone_bottom.size(); ++i) {
    if (alone && alone[layer.lone_number[i] - 1]) continue;
    for (uint32_t k : {layer.lone_bottom[i], layer.lone_bottom[i] + 1}) {
      EdgeRecord e = pieces.Record(k);
      e.polygon = layer.lone_number[i];
      for (; next < numbered.size() && EdgeRecordLess(kSortGeometric, numbered[next], e); ++next)
        if (!add(numbered[next])) return false;
      if (!add(e)) return false;
    }
  }
  for (; next < numbered.size(); ++next)
    if (!add(numbered[next])) return false;
  return true;
}

// FindLoneRectangles and NumberByRectangles of both layers of a count range (`layers[0]` the source at
// `paths[0]`, numbered for the sweep's order later; `layers[1]` the second layer, numbered apart), each
// layer's one after the other, the second's on a thread of its own in a run of its own (its sweep
// context, record pools and counters), which also files the second layer's boxes on a grid
// (*second_index) where it is numbered: neither reads what the other writes, so each numbering is the
// one it would be after the other. The other run shares this run's folders, memory figures and half
// of the queues' room left; what it logs follows this run's lines, and only where the source's
// numbering succeeded (after a failure of that one the second would not have been numbered).
// *second_counter gets the polygon counter as the second numbering leaves it. Without a thread to be
// had, one after the other here.
bool NumberBothByRectangles(const std::string* paths, LoneRectangles* layers, RectangleNumbering* out, int32_t min[2],
                            int32_t max[2], bool taken[2], platform::PlainVector<WholeBox>* boxes,
                            int32_t* second_counter, std::unique_ptr<CWholeBoxSetIndex>* second_index) {
  CRunContext& run = CurrentRun();
  std::vector<std::string> lines;
  std::atomic<bool> abort_seen{false};
  CRunSetup setup = run.setup;
  setup.echo = [&lines](std::string_view text) { lines.emplace_back(text); };
  // Asked on this thread once both are numbered: the worker only notes the request.
  setup.confirm_abort = [&abort_seen] {
    abort_seen = true;
    return false;
  };
  CRunContext worker(setup);
  worker.report_dir = run.report_dir;
  worker.result_dir = run.result_dir;
  worker.verify_dir = run.verify_dir;
  worker.work_dir = run.work_dir;
  worker.failed = run.failed;
  const bool full_walk = CurrentSweep().fullWalk;
  int64_t held = 0;
  if (run.queue_ceiling >= 0) {
    held = std::max<int64_t>(0, run.queue_ceiling - run.queue_bytes) / 2;
    worker.queue_ceiling = run.queue_ceiling;
    worker.queue_bytes = run.queue_bytes + held;
  }
  const int64_t worker_start = worker.queue_bytes;
  bool second_ok = false, source_ok = false;
  std::exception_ptr second_failure;
  {
    platform::CBackgroundJob second([&] {
      CRunScope scope(worker);
      SetSweepFullWalk(full_walk);
      FindLoneRectangles(paths[1], &layers[1]);
      second_ok = NumberByRectangles(layers[1], &out[1], &min[1], &max[1], &taken[1], Numbers::kApart, &boxes[1]);
      if (second_ok && taken[1]) *second_index = std::make_unique<CWholeBoxSetIndex>(boxes[1].data(), boxes[1].size());
    });
    run.queue_bytes += held;
    FindLoneRectangles(paths[0], &layers[0]);
    source_ok =
        NumberByRectangles(layers[0], &out[0], &min[0], &max[0], &taken[0], Numbers::kSweepOrderLater, &boxes[0]);
    try {
      second.Wait();
    } catch (...) {
      second_failure = std::current_exception();
    }
  }
  run.queue_bytes += worker.queue_bytes - worker_start - held;
  if (abort_seen) {
    platform::RequestAbort();
    PumpRunDialogMessages();
  }
  if (!source_ok) return false;
  if (second_failure) std::rethrow_exception(second_failure);
  for (const std::string& line : lines) {
    AppendToRunLog(line);
    ShowInLogPane(line);
  }
  if (worker.failed && !run.failed) MarkRunFailed();
  *second_counter = worker.polygon_counter;
  return second_ok;
}

// The largest second layer whose pieces are held in memory to number its polygons without the sweep.
constexpr size_t kNumberedApartLimit = size_t{1} << 24;

// The layer's merged polygons, each with a number of its own (1, 2, ..., in no order that means
// anything), stored as `name` in the layer order, the range of numbers in *min and *max: what the
// counting sweep needs of the second layer, whose numbers only tell its polygons apart and never reach
// the output. A merged rectilinear layer's polygons that are certain without the sweep (see
// CRectilinearRings) are numbered at once and only the rest is swept; any other layer is renumbered.
bool NumberPolygonsApart(CEdgeBufDiskQ* source, const char* name, int32_t* min, int32_t* max) {
  CRectilinearRings rings;
  const int32_t total = source->Total();
  if (total == 0 || !rings.Load(source, kNumberedApartLimit, static_cast<size_t>(total)) || !rings.Plain()) {
    if (total > 0 && !source->Rewind(1)) return false;
    return RenumberLayer(source, name, min, max);
  }
  source->Reset();
  rings.Build();
  CEdgeBufDiskQ q3(3), rest(14);
  q3.SetTrackIdRange(true);
  int32_t number = 0;
  for (size_t k = 0; k < rings.PolygonCount(); ++k) {
    ++number;
    for (size_t i = 0; i < rings.PolygonPieces(k); ++i) {
      const EdgeRecord r = rings.Record(rings.PolygonPiece(k, i));
      if (!q3.AddEdgeKeyed(r.x1, r.y1, r.x2, r.y2, r.tag, number, r.dir)) return false;
    }
  }
  if (rings.AnySwept()) {
    for (size_t k = 0; k < rings.Records(); ++k)
      if (rings.Swept(k) && !rest.AddRecord(rings.Record(k))) return false;
    if (!rest.EndWrite(0)) return false;
    // The swept polygons come out of the one-layer merge as they went in (the layer is merged), with
    // the numbers that follow.
    CurrentRun().polygon_counter = number;
    if (!RunLayerMergeSweep(1, &rest, nullptr, &q3, MergeOneLayerEdge, EmitNumberedRing)) return false;
    rest.Reset();
  }
  if (!EndWriteEdgeFile(name, &q3)) return false;
  *min = q3.Total() ? q3.IdMin() : 1;
  *max = q3.Total() ? q3.IdMax() : 0;
  return true;
}

// The boxes of a renumbered layer's polygons, numbers min ... max, appended to `boxes` (a number without
// records keeps an empty box, left above right).
void AddPolygonBoxes(CEdgeBufDiskQ* layer, int32_t min, int32_t max, platform::LargeVector<GrownBox>* boxes) {
  const size_t first = boxes->size();
  const double inf = std::numeric_limits<double>::infinity();
  boxes->resize(first + size_t(int64_t(max) - min + 1), GrownBox{inf, inf, -inf, -inf});
  EdgeRecord r;
  while (layer->ReadNext(&r)) {
    if (r.polygon < min || r.polygon > max) continue;
    GrownBox& b = (*boxes)[first + size_t(r.polygon - min)];
    b.left = std::min({b.left, r.x1, r.x2}), b.right = std::max({b.right, r.x1, r.x2});
    b.bottom = std::min({b.bottom, r.y1, r.y2}), b.top = std::max({b.top, r.y1, r.y2});
  }
}

// The records of a renumbered layer (read again from its start) but those of the polygons marked alone
// (`alone[number - min]`), into `near` in the layer's own order, which needs no sort.
bool CopyPolygonsNotAlone(CEdgeBufDiskQ* layer, int32_t min, int32_t max, const char* alone, CEdgeBufDiskQ* near) {
  if (!layer->Rewind(1)) return false;
  EdgeRecord r;
  while (layer->ReadNext(&r)) {
    if (r.polygon >= min && r.polygon <= max && alone[r.polygon - min]) continue;
    if (!near->AddRecord(r)) return false;
  }
  return !layer->Failed() && near->ConcatenateRuns(0);
}

// The polygons, by their least whole boxes `whole` (freed), whose box shares no point with another's,
// marked in *alone; false when there is none, or when a box is empty (a number without records, which
// would stop the grid).
bool MarkPolygonsAlone(platform::PlainVector<WholeBox>* whole, std::vector<char>* alone) {
  for (const WholeBox& b : *whole)
    if (!(b.left <= b.right && b.bottom <= b.top)) return false;
  *alone = WholeBoxesMeetingOthers(whole->data(), whole->size());
  platform::PlainVector<WholeBox>().swap(*whole);
  bool any = false;
  for (char& a : *alone) any |= (a = !a);
  return any;
}

// The polygons of two layers numbered by their rectangles (the boxes of numbers 1, 2, ... in `boxes`,
// the first `swept` numbers the swept polygons, the rest lone rectangles) that the counting sweep of a
// range from `low` (1 or more) need not see, marked in `left_out` (one mark a number); `second_index`
// (may be null) the second layer's boxes filed already. Only a polygon
// whose box meets no other box of its own layer, a ring of its own there, is left out:
// - of the source, one whose box meets fewer than `low` boxes of the second layer: it meets fewer of
//   its polygons, so its count stays below the range;
// - of the second layer, one whose box meets no box of a source polygon the sweep sees.
// Each shares no point with anything the sweep still sees of its own layer, nor, of the second layer,
// of the source; so what the sweep finds of the rest, their rings, relations and pairs, stays as it
// was. False when nothing is left out, or when a box is empty (a number without records).
bool MarkPolygonsNotCounted(const platform::PlainVector<WholeBox>* boxes, const int32_t* swept, int32_t low,
                            const CWholeBoxSetIndex* second_index, std::vector<char>* left_out) {
  for (int i = 0; i < 2; ++i)
    for (const WholeBox& b : boxes[i])
      if (!(b.left <= b.right && b.bottom <= b.top)) return false;
  // Kept whatever they meet: the swept polygons whose boxes meet another's (a lone rectangle's box
  // meets no other box of its layer).
  std::vector<char> kept[2];
  for (int i = 0; i < 2; ++i) {
    kept[i].assign(boxes[i].size(), 0);
    const std::vector<char> meets = WholeBoxesMeetingOthers(boxes[i].data(), size_t(swept[i]));
    std::copy(meets.begin(), meets.end(), kept[i].begin());
  }
  std::unique_ptr<CWholeBoxSetIndex> own_index;
  if (!second_index) {
    own_index = std::make_unique<CWholeBoxSetIndex>(boxes[1].data(), boxes[1].size());
    second_index = own_index.get();
  }
  const CWholeBoxSetIndex& second = *second_index;
  if (!second.Filed()) return false;
  const uint8_t most = static_cast<uint8_t>(std::min(low, 255));
  const std::vector<uint8_t> counts = second.Counts(boxes[0].data(), boxes[0].size(), most, &kept[0]);
  bool any = false;
  std::vector<char> met(boxes[1].size(), 0);
  for (size_t k = 0; k < boxes[0].size(); ++k) {
    if (kept[0][k] || counts[k] >= most) {
      second.MarkMet(boxes[0][k], &met);
      kept[0][k] = 1;
    }
    any |= !kept[0][k];
  }
  for (size_t k = 0; k < boxes[1].size(); ++k) {
    kept[1][k] |= met[k];
    any |= !kept[1][k];
  }
  for (int i = 0; i < 2; ++i) {
    left_out[i].resize(kept[i].size());
    for (size_t k = 0; k < kept[i].size(); ++k) left_out[i][k] = !kept[i][k];
  }
  return any;
}

// The counting sweep's inputs from the renumbered layers: all of their records but those of the
// polygons whose box shares no point with the box of any other polygon of either layer. Such a polygon
// meets nothing, so its count is 0 and a range (from 1) never keeps it, and its closed outline, away from
// everything, changes nothing the sweep finds of the rest. Null queues (nothing left out, or the
// reference mode that sweeps every polygon): the layers go to the sweep as they are.
bool PolygonsThatMeetAnother(CEdgeBufDiskQ* first, int32_t min, int32_t max, CEdgeBufDiskQ* second, int32_t min2,
                             int32_t max2, CEdgeBufDiskQ* near_first, CEdgeBufDiskQ* near_second, bool* filtered,
                             const platform::PlainVector<WholeBox>* first_boxes,
                             const platform::PlainVector<WholeBox>* second_boxes) {
  *filtered = false;
  if (CurrentSweep().fullWalk) return true;
  // Met on the least whole boxes around them, which meet every whole box the boxes meet: a polygon
  // off the whole numbers may count as meeting one it does not meet, and is swept. A layer's boxes
  // found as it was numbered (numbers from 1) are taken as they are; the others are read from it.
  platform::PlainVector<WholeBox> whole;
  whole.reserve(size_t(int64_t(max) - min + 1) + size_t(int64_t(max2) - min2 + 1));
  size_t count = 0;
  for (int i = 0; i < 2; ++i) {
    CEdgeBufDiskQ* layer = i ? second : first;
    const platform::PlainVector<WholeBox>* known = i ? second_boxes : first_boxes;
    const int32_t low = i ? min2 : min, high = i ? max2 : max;
    if (known && low == 1 && known->size() == size_t(high)) {
      whole.insert(whole.end(), known->begin(), known->end());
    } else {
      // Large arrays given back earlier in the run (the renumbering sweeps') are handed out again.
      platform::LargeVector<GrownBox> boxes;
      AddPolygonBoxes(layer, low, high, &boxes);
      if (layer->Failed()) return false;
      for (const GrownBox& b : boxes) {
        if (!(b.left <= b.right && b.bottom <= b.top)) return first->Rewind(1) && second->Rewind(1);
        whole.push_back(WholeBoxAround(b));
      }
    }
    if (i == 0) count = whole.size();
  }
  std::vector<char> alone;
  if (!MarkPolygonsAlone(&whole, &alone)) return first->Rewind(1) && second->Rewind(1);
  *filtered = true;
  return CopyPolygonsNotAlone(first, min, max, alone.data(), near_first) &&
         CopyPolygonsNotAlone(second, min2, max2, alone.data() + count, near_second);
}

// Whether none of the eight marks from `marks` on is 0.
bool EightMarked(const char* marks) {
  uint64_t eight;
  std::memcpy(&eight, marks, 8);
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  return ((eight - kOnes) & ~eight & kHighs) == 0;
}

// The largest layers held in memory to pass over the polygons that stand apart from the other layer.
constexpr size_t kApartLimit = size_t{1} << 24;

// The selection sweep's inputs without the polygons it need not see: the rectangles of either layer that
// share no point with any other outline of either layer (FindApartRectangles). Such a rectangle of the
// source lies outside the second layer and meets no relation but OUTSIDE; its two records go to `apart`
// (may be null) as the sweep would write them. Without `apart` (a relation OUTSIDE is not), every other
// polygon whose box meets no other outline's box is left out too: a source polygon of its own is
// selected by none of those relations, and a polygon of the second layer of its own meets no polygon
// of the source. With `leave_out` a source polygon of its own that INSIDE (kUncovered) or ENCLOSE
// (kHoldingNothing) cannot select by the boxes of the second layer is left out as well. Everything else goes to `near_source` and `near_second`
// in the layers' order. *split false (the queues, which the layers are read beside, left at their
// start): a layer that is not one of plain rectilinear pieces in the layer order, too large or too
// crowded a layer, nothing to leave out, or the reference mode that sweeps every polygon; the layers
// then go to the sweep as they are.
bool SplitOffApartPolygons(const char* source_name, CEdgeBufDiskQ* source, const char* second_name,
                           CEdgeBufDiskQ* second, CEdgeBufDiskQ* near_source, CEdgeBufDiskQ* near_second,
                           CEdgeBufDiskQ* apart, LeaveOut leave_out, bool* split) {
  *split = false;
  if (CurrentSweep().fullWalk) return true;
  CLayerPieces layers[2];
  const char* names[2] = {source_name, second_name};
  auto as_they_are = [&]() { return source->Rewind(1) && second->Rewind(1); };
  for (int i = 0; i < 2; ++i)
    if (!layers[i].Map(WorkDatFilePath(names[i]), kApartLimit)) return as_they_are();
  const CLayerPieces* mapped[2] = {&layers[0], &layers[1]};
  if (!FewMeetingsExpected(mapped, 2, kSelectionMeetings)) return as_they_are();
  bool loaded[2] = {false, false};
  platform::ParallelFor(2, [&](size_t i) { loaded[i] = layers[i].Load(); });
  if (!loaded[0] || !loaded[1]) return as_they_are();
  std::vector<char> alone[2];
  CLayerPieces* both[2] = {&layers[0], &layers[1]};
  FindApartRectangles(both, 2, nullptr, 0, alone, apart == nullptr, leave_out);
  const auto marked = [](char a) { return a != 0; };
  if (std::none_of(alone[0].begin(), alone[0].end(), marked) && std::none_of(alone[1].begin(), alone[1].end(), marked))
    return as_they_are();
  *split = true;
  CEdgeBufDiskQ* near[2] = {near_source, near_second};
  for (int i = 0; i < 2; ++i) {
    const CLayerPieces& layer = layers[i];
    const char* out = alone[i].data();
    const size_t n = layer.Size();
    const bool keep_apart = i == 0 && apart;
    for (size_t k = 0; k < n; ++k) {
      // Most pieces stand apart: without their records to keep, eight marked at once are passed over.
      while (!keep_apart && k + 8 <= n && EightMarked(out + k)) k += 8;
      if (k == n) break;
      if (!out[k]) {
        if (!near[i]->AddRecord(layer.Record(k))) return false;
      } else if (keep_apart && !apart->AddRecord(layer.Record(k))) {
        return false;
      }
    }
    if (!near[i]->ConcatenateRuns(0)) return false;
  }
  return true;
}

double RecordLength(const EdgeRecord& r) {
  const double dx = r.x2 - r.x1, dy = r.y2 - r.y1;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

SelectOperands SelectOperandsFromPayload(const StepPayload& p) {
  SelectOperands o;
  o.option = Integer(p.cells[0]);
  o.source = Text(p.cells[1]);
  o.second = Text(p.cells[2]);
  o.output = Text(p.cells[3]);
  o.low = Integer(p.cells[4]);
  o.high = Integer(p.cells[5]);
  o.complemented = Integer(p.cells[6]) != 0;
  o.node_mode = Integer(p.cells[7]) != 0;
  o.option_bits = static_cast<uint32_t>(Integer(p.cells[8]));
  o.text_table = Text(p.cells[9]);
  const int32_t count = Integer(p.cells[10]);
  for (int32_t i = 0; i < count && 11 + i < kStepPayloadCells; ++i) o.labels.push_back(Text(p.cells[11 + i]));
  return o;
}

bool SelectByRelation(const StepPayload& payload) { return SelectByOperands(SelectOperandsFromPayload(payload)); }

bool SelectByRegionRelation(int32_t code, const char* source, const char* second, const char* output,
                            bool complemented, bool node_mode) {
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  const int32_t ns = ReadEdgeFile(source, &q1);
  const int32_t nb = ReadEdgeFile(second, &q2);
  if (CurrentRun().failed) return false;
  if (ns == 0 || nb == 0) {
    q1.Reset();
    q2.Reset();
    // Against an empty second layer every polygon is OUTSIDE and none meets another relation: the
    // logical answer, and COMPLEMENTED the other one. An empty source selects nothing.
    const bool all = ns > 0 && ((code == 2) != complemented);
    if (!all) {
      if (!StoreEmpty(output)) return false;
      LogCounts2(ns, nb, 0);
      return true;
    }
    if (!MergeLayer(source, output)) return false;
    CEdgeBufDiskQ q(9);
    const int32_t n = ReadEdgeFile(output, &q);
    LogCounts2(ns, nb, n);
    return !CurrentRun().failed;
  }
  CEdgeBufDiskQ near1(7), near2(8);
  near1.SetSortOnSpill(false);
  near2.SetSortOnSpill(false);
  // The apart polygons of OUTSIDE go straight to the output queue: its sort puts them among the swept
  // ones, none of which shares a point with them.
  bool split = false;
  if (!SplitOffApartPolygons(source, &q1, second, &q2, &near1, &near2, code == 2 ? &q3 : nullptr,
                             code == 1    ? LeaveOut::kUncovered
                             : code == 32 ? LeaveOut::kHoldingNothing
                                          : LeaveOut::kNothingMore,
                             &split))
    return Fail();
  if (split) {
    q1.Reset();
    q2.Reset();
  }
  CEdgeBufDiskQ* sweep1 = split ? &near1 : &q1;
  CEdgeBufDiskQ* sweep2 = split ? &near2 : &q2;
  const bool swept = sweep1->Total() == 0 || RunSelectionSweep(code, sweep1, sweep2, &q3);
  q1.Reset();
  q2.Reset();
  near1.Reset();
  near2.Reset();
  if (!swept) return false;
  if (!q3.EndWrite(0)) return Fail();
  CEdgeBufDiskQ q4(4), q5(5);
  CEdgeBufDiskQ* result = &q3;
  if (node_mode) {
    if (!ExpandToNodes(source, result, &q4)) return false;
    result = &q4;
  }
  if (complemented) {
    if (!ComplementInto(source, result, &q5)) return Fail();
    result = &q5;
  }
  if (!WriteEdgeFile(output, result)) return Fail();
  LogCounts2(ns, nb, result->Total());
  return !CurrentRun().failed;
}

bool SelectByContactRelation(int32_t code, const char* source, const char* second, const char* output, int32_t low,
                             int32_t high, bool complemented, bool node_mode) {
  if (low == 0) return SelectByRegionRelation(code, source, second, output, complemented, node_mode);
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  const int32_t ns = ReadEdgeFile(source, &q1);
  const int32_t nb = ReadEdgeFile(second, &q2);
  if (CurrentRun().failed) return false;
  // A range starts at 1 or more: a polygon that meets nothing never has a count in it.
  auto nothing_met = [&]() {
    q1.Reset();
    q2.Reset();
    if (ns == 0 || !complemented) {
      if (!StoreEmpty(output)) return false;
      LogCounts2(ns, nb, 0);
      return true;
    }
    if (!MergeLayer(source, output)) return false;
    CEdgeBufDiskQ q(9);
    LogCounts2(ns, nb, ReadEdgeFile(output, &q));
    return !CurrentRun().failed;
  };
  if (ns == 0 || nb == 0) return nothing_met();
  // The candidates of the second layer: all of it for TOUCH and OVERLAP (read as it is), the polygons
  // that cut the source for CUT, those inside it for ENCLOSE.
  CEdgeBufDiskQ* candidates = &q2;
  if (code == 8 || code == 32) {
    const bool ok = RunSelectionSweep(code == 8 ? 8 : 1, &q2, &q1, &q3);
    q1.Reset();
    q2.Reset();
    if (!ok || !q3.EndWrite(0)) return Fail();
    candidates = &q3;
  }
  int32_t min = 0, max = -1, min2 = 0, max2 = -1;
  if (candidates == &q3) ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return Fail();
  // The layers numbered by their rectangles are read where they were numbered; the others are stored
  // renumbered as "6TEMP1" and "6TEMP2" and read again.
  CEdgeBufDiskQ numbered_source(16), numbered_second(17);
  platform::PlainVector<WholeBox> numbered_boxes[2];
  LoneRectangles lone[2];
  const std::string paths[2] = {WorkDatFilePath(source), WorkDatFilePath(second)};
  bool numbered = false, numbered_apart = false;
  RectangleNumbering numbering[2];
  // Both layers found and numbered by their rectangles side by side.
  int32_t second_counter = 0;
  std::unique_ptr<CWholeBoxSetIndex> second_index;
  const bool both_by_rectangles = candidates == &q2 && !CurrentSweep().fullWalk;
  if (both_by_rectangles) {
    int32_t mins[2] = {min, min2}, maxs[2] = {max, max2};
    bool taken[2] = {false, false};
    if (!NumberBothByRectangles(paths, lone, numbering, mins, maxs, taken, numbered_boxes, &second_counter,
                                &second_index))
      return Fail();
    min = mins[0], max = maxs[0], min2 = mins[1], max2 = maxs[1];
    numbered = taken[0], numbered_apart = taken[1];
  } else {
    if (!CurrentSweep().fullWalk) FindLoneRectangles(paths[0], &lone[0]);
    if (!NumberByRectangles(lone[0], &numbering[0], &min, &max, &numbered, Numbers::kSweepOrderLater,
                            &numbered_boxes[0]))
      return Fail();
  }
  if (numbered) {
    q1.Reset();
  } else if (!RenumberLayer(&q1, "6TEMP1", &min, &max)) {
    return Fail();
  }
  // The counter as the second layer's numbering, which comes after the source's, leaves it.
  if (both_by_rectangles && lone[1].found) CurrentRun().polygon_counter = second_counter;
  if (candidates == &q2 && !both_by_rectangles &&
      !NumberByRectangles(lone[1], &numbering[1], &min2, &max2, &numbered_apart, Numbers::kApart, &numbered_boxes[1]))
    return Fail();
  if (numbered_apart) {
    q2.Reset();
  } else if (!(candidates == &q2 ? NumberPolygonsApart(candidates, "6TEMP2", &min2, &max2)
                                  : RenumberLayer(candidates, "6TEMP2", &min2, &max2))) {
    return Fail();
  }
  if (max < min || max2 < min2) return nothing_met();
  CRelationPairTable pairs;
  if (!pairs.Allocate(min, max)) return false;
  CEdgeBufDiskQ* const first = numbered ? &numbered_source : &q1;
  CEdgeBufDiskQ* const other = numbered_apart ? &numbered_second : &q2;
  CEdgeBufDiskQ near1(7), near2(8);
  near1.SetSortOnSpill(false);
  near2.SetSortOnSpill(false);
  bool filtered = false, decided = false;
  // Both layers numbered by their rectangles: the polygons left out are known from their boxes before
  // either layer is written, and only the rest is written, straight for the sweep.
  if (numbered && numbered_apart && !CurrentSweep().fullWalk && min == 1 && numbered_boxes[0].size() == size_t(max) &&
      min2 == 1 && numbered_boxes[1].size() == size_t(max2)) {
    decided = true;
    const int32_t swept[2] = {static_cast<int32_t>(numbering[0].places.swept.size()) - 1,
                              static_cast<int32_t>(numbering[1].places.swept.size()) - 1};
    std::vector<char> left_out[2];
    if (MarkPolygonsNotCounted(numbered_boxes, swept, low, second_index.get(), left_out)) {
      filtered = true;
      if (!WriteNumberedLayer(lone[0].pieces, numbering[0], left_out[0].data(), &near1) ||
          !near1.ConcatenateRuns(0) ||
          !WriteNumberedLayer(lone[1].pieces, numbering[1], left_out[1].data(), &near2) || !near2.ConcatenateRuns(0))
        return Fail();
    }
  }
  for (int i = 0; i < 2 && !filtered; ++i) {
    if (!(i ? numbered_apart : numbered)) continue;
    CEdgeBufDiskQ* q = i ? &numbered_second : &numbered_source;
    q->SetTrackIdRange(true);
    if (!WriteNumberedLayer(lone[i].pieces, numbering[i], nullptr, q) || !q->EndWrite(0)) return Fail();
  }
  SweepPlaces source_places = std::move(numbering[0].places);
  for (RectangleNumbering& n : numbering) n = RectangleNumbering();
  if (!numbered) ReadEdgeFile("6TEMP1", &q1);
  if (!numbered_apart) ReadEdgeFile("6TEMP2", &q2);
  if (CurrentRun().failed || first->Failed() || other->Failed()) return Fail();
  if (!decided &&
      !PolygonsThatMeetAnother(first, min, max, other, min2, max2, &near1, &near2, &filtered,
                               numbered ? &numbered_boxes[0] : nullptr, numbered_apart ? &numbered_boxes[1] : nullptr))
    return Fail();
  if (filtered) {
    first->Reset();
    other->Reset();
  }
  CEdgeBufDiskQ* sweep1 = filtered ? &near1 : first;
  CEdgeBufDiskQ* sweep2 = filtered ? &near2 : other;
  CEdgeBufDiskQ q4(4);
  q4.SetSortOnSpill(false);
  const bool swept = sweep1->Total() == 0 ||
                     RunSelectionSweep(code, sweep1, sweep2, &q4, false, 0, 0, &pairs);
  first->Reset();
  other->Reset();
  near1.Reset();
  near2.Reset();
  if (!swept || !q4.ConcatenateRuns(0)) return Fail();
  // A source numbered for the sweep's order later: the numbers in that order of those kept.
  std::vector<int32_t> kept, in_order;
  EdgeRecord r;
  if (numbered) {
    while (q4.ReadNext(&r)) {
      if (r.polygon < min || r.polygon > max) continue;
      const int32_t n = pairs.Count(r.polygon);
      if (n >= low && n <= high) kept.push_back(r.polygon);
    }
    if (q4.Failed() || !q4.Rewind(1)) return Fail();
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    in_order = SweepOrderNumbers(source_places, kept);
  }
  while (q4.ReadNext(&r)) {
    if (r.polygon < min || r.polygon > max) continue;
    const int32_t n = pairs.Count(r.polygon);
    if (n < low || n > high) continue;
    if (numbered) r.polygon = in_order[size_t(std::lower_bound(kept.begin(), kept.end(), r.polygon) - kept.begin())];
    if (!q3.AddRecord(r)) return Fail();
  }
  q4.Reset();
  if (q4.Failed() || !q3.EndWrite(0)) return Fail();
  CEdgeBufDiskQ q5(5), q6(6);
  CEdgeBufDiskQ* result = &q3;
  if (node_mode) {
    if (!ExpandToNodes(source, result, &q5)) return false;
    result = &q5;
  }
  if (complemented) {
    if (!ComplementInto(source, result, &q6)) return Fail();
    result = &q6;
  }
  if (!WriteEdgeFile(output, result)) return Fail();
  LogCounts2(ns, nb, result->Total());
  return !CurrentRun().failed;
}

namespace {

// The source's polygons, renumbered into "6TEMP1", that hold one of `labels` (marked: keep_marked) or none.
bool SelectByHeldTexts(const char* source, const char* output, std::vector<TextRecord>* labels, bool keep_marked) {
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  if (n == 0) {
    q1.Reset();
    if (!StoreEmpty(output)) return false;
    LogCounts1(0, 0);
    return true;
  }
  int32_t min = 0, max = -1;
  if (!RenumberLayer(&q1, "6TEMP1", &min, &max)) return Fail();
  if (!labels->empty() && !SortTextRecords(labels->data(), int64_t(labels->size()), 1)) return Fail();
  std::vector<uint8_t> marks;
  try {
    marks.assign(size_t(std::max(max, 0)) + 1, 0);
  } catch (const std::bad_alloc&) {
    LogRunMessage("ERROR> NOT ENOUGH MEMORY...");
    return Fail();
  }
  ReadEdgeFile("6TEMP1", &q1);
  if (CurrentRun().failed) return false;
  const bool attached = labels->empty() || AttributeTextsToPolygons(&q1, labels->data(), int64_t(labels->size()), 3,
                                                                    nullptr, marks.data(), int64_t(marks.size()));
  q1.Reset();
  if (!attached) return Fail();
  ReadEdgeFile("6TEMP1", &q1);
  EdgeRecord r;
  while (q1.ReadNext(&r)) {
    const bool marked = r.polygon >= 0 && size_t(r.polygon) < marks.size() && marks[size_t(r.polygon)];
    if (marked == keep_marked && !q3.AddRecord(r)) return Fail();
  }
  q1.Reset();
  if (q1.Failed() || !EndWriteEdgeFile(output, &q3)) return Fail();
  LogCounts1(n, q3.Total());
  return !CurrentRun().failed;
}

}  // namespace

bool SelectByLabel(const char* source, const char* label, const char* output, const char* text_table,
                   bool complemented, uint32_t option_bits) {
  if (option_bits & kSelectLabelRegionBit) {
    std::vector<TextRecord> labels;
    if (!ReadNamedTextsOfLayer(source, label, &labels)) return Fail();
    return SelectByHeldTexts(source, output, &labels, !complemented);
  }
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  int32_t node = -1;
  if (n > 0) {
    char name[64] = {};
    std::snprintf(name, sizeof name, "%s", label ? label : "");
    CheckPowerGroundLabel(name);
    std::vector<TextRecord> table;
    if (!ReadTextFile(text_table, &table)) return Fail();
    for (const TextRecord& t : table) {
      if (platform::EqualsNoCase(std::string_view(t.name, strnlen(t.name, sizeof t.name)), name)) {
        node = t.node;
        break;
      }
    }
    // A label that names no node selects nothing, not the records that have no node either.
    if (node == -1) LogRunMessage("WARNING> LABEL '%s' IS NOT FOUND IN '%s' ...", name, source);
  }
  EdgeRecord r;
  while (n > 0 && q1.ReadNext(&r)) {
    const bool match = node != -1 && r.tag == node;
    if (match != complemented && !q3.AddRecord(r)) return Fail();
  }
  q1.Reset();
  if (q1.Failed() || !EndWriteEdgeFile(output, &q3)) return Fail();
  LogCounts1(n, q3.Total());
  return !CurrentRun().failed;
}

bool SelectByTexts(const SelectOperands& o) {
  std::vector<TextRecord> labels;
  if (!ReadTextsInNameList(o.second.c_str(), o.labels, &labels)) return Fail();
  // TEXTED keeps the polygons holding a listed label, NOT TEXTED the others; COMPLEMENTED swaps them.
  const bool texted = (o.option_bits & kSelectTextedBit) != 0;
  return SelectByHeldTexts(o.source.c_str(), o.output.c_str(), &labels, texted != o.complemented);
}

bool SelectByVertexCount(const char* source, const char* output, int32_t lower, int32_t upper, bool complemented) {
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  const bool ok = n == 0 || RunSelectionSweep(128, &q1, nullptr, &q3, complemented, lower, upper);
  q1.Reset();
  if (!ok || !EndWriteEdgeFile(output, &q3)) return Fail();
  LogCounts1(n, q3.Total());
  return !CurrentRun().failed;
}

bool SelectAnyIsland(const char* source, const char* output, bool complemented) {
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  if (n > 0) {
    if (!WriteOutlineLayer(&q1)) return Fail();
    // The main polygon: the longest perimeter, the later one on a tie.
    ReadEdgeFile("6TEMP10", &q1);
    EdgeRecord r;
    bool have = q1.ReadNext(&r);
    int32_t main = -1;
    double best = 0;
    while (have) {
      const int32_t polygon = r.polygon;
      double sum = 0;
      while (have && r.polygon == polygon) {
        sum += RecordLength(r);
        have = q1.ReadNext(&r);
      }
      if (sum / 1000 >= best) best = sum / 1000, main = polygon;
    }
    q1.Reset();
    ReadEdgeFile("6TEMP10", &q1);
    while (q1.ReadNext(&r))
      if (r.x1 != r.x2 && (r.polygon == main) == complemented && !q3.AddRecord(r)) return Fail();
    q1.Reset();
  }
  if (!EndWriteEdgeFile(output, &q3)) return Fail();
  LogCounts1(n, q3.Total());
  return !CurrentRun().failed;
}

bool SelectByAngle(const char* source, const char* output, int32_t angle, bool complemented) {
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  if (n > 0) {
    if (!WriteOutlineLayer(&q1)) return Fail();
    ReadEdgeFile("6TEMP10", &q1);
    ReadEdgeFile("6TEMP10", &q2);
    EdgeRecord r;
    bool have = q1.ReadNext(&r);
    while (have) {
      const int32_t polygon = r.polygon;
      int64_t k = 0, diagonal = 0, other = 0;
      while (have && r.polygon == polygon) {
        const double dx = r.x2 - r.x1, dy = r.y2 - r.y1;
        if (dx != 0 && dy != 0) {
          if (std::fabs(std::fabs(dy / dx) - 1) <= 1e-6) {
            ++diagonal;
          } else {
            ++other;
          }
        }
        ++k;
        have = q1.ReadNext(&r);
      }
      bool selected = false;
      switch (angle) {
        case 90: selected = diagonal == 0 && other == 0; break;
        case 45: selected = diagonal > 0 && other == 0; break;
        case -90: selected = diagonal > 0 || other > 0; break;
        case -45: selected = other > 0; break;
        default: selected = false; break;
      }
      if (complemented) selected = !selected;
      for (int64_t i = 0; i < k; ++i) {
        EdgeRecord e;
        if (!q2.ReadNext(&e)) return Fail();
        if (selected && e.x1 != e.x2 && !q3.AddRecord(e)) return Fail();
      }
    }
    q1.Reset();
    q2.Reset();
  }
  if (!EndWriteEdgeFile(output, &q3)) return Fail();
  LogCounts1(n, q3.Total());
  return !CurrentRun().failed;
}

bool SelectByOperands(const SelectOperands& o) {
  static const char* const kWords[] = {"INSIDE", "OUTSIDE", "TOUCH", "CUT", "HOLE", "ENCLOSE", "OVERLAP"};
  const char* out = o.output.c_str();
  const char* src = o.source.c_str();
  const char* not_word = o.complemented ? "COMPLEMENTED " : "";
  if (o.option >= 1 && o.option <= 7) {
    LogRunMessage(">> GENERATE '%s' FROM '%s' (WHICH ARE %s%s '%s') ...", out, src, not_word, kWords[o.option - 1],
                  o.second.c_str());
    static const int32_t kCodes[] = {1, 2, 4, 8, 16, 32, 64};
    const int32_t code = kCodes[o.option - 1];
    if (o.option == 3 || o.option == 4 || o.option == 6 || o.option == 7)
      return SelectByContactRelation(code, src, o.second.c_str(), out, o.low, o.high, o.complemented, o.node_mode);
    return SelectByRegionRelation(code, src, o.second.c_str(), out, o.complemented, o.node_mode);
  }
  switch (o.option) {
    case 8:
      LogRunMessage(">> GENERATE '%s' FROM '%s' (WHICH HAVE %sVERTEXES BETWEEN '%d' and '%d') ...", out, src, not_word,
                    o.low, o.high);
      return SelectByVertexCount(src, out, o.low, o.high, o.complemented);
    case 10:
      LogRunMessage(">> GENERATE '%s' FROM '%s' (WHICH HAVE %sANY ISLAND) ...", out, src, not_word);
      return SelectAnyIsland(src, out, o.complemented);
    case 11:
      LogRunMessage(">> GENERATE '%s' FROM '%s' (WHICH HAVE %sANGLE '%d') ...", out, src, not_word, o.low);
      return SelectByAngle(src, out, o.low, o.complemented);
    case 9: {
      const bool region = (o.option_bits & kSelectLabelRegionBit) != 0;
      LogRunMessage(">> GENERATE '%s' FROM '%s' (WHICH HAVE %sLABEL%s '%s') ...", out, src, not_word, region ? "[R]" : "",
                    o.second.c_str());
      const char* table = o.text_table.empty() ? kSelectLabelTextTable : o.text_table.c_str();
      return SelectByLabel(src, o.second.c_str(), out, table, o.complemented, o.option_bits);
    }
    case 12: {
      const bool texted = ((o.option_bits & kSelectTextedBit) != 0) != o.complemented;
      LogRunMessage(">> GENERATE '%s' FROM '%s' (WHICH %sTEXTED BY THE GIVEN LABELS ON '%s') ...", out, src,
                    texted ? "" : "NOT ", o.second.c_str());
      return SelectByTexts(o);
    }
    default:
      LogRunMessage("ERROR> INVALID SELECT OPTION ...");
      return false;
  }
}

}  // namespace engine
