/*
 * Finds the trapezoids on chains between labelled trapezoids by a graph search over pairs of
 * trapezoid numbers. InitShortCheck empties the shared state, the attach step adds the labelled
 * numbers, and the connect and touch steps add pairs. The filter step must come last, since it
 * reads both lists; it rewrites the trapezoid file and reports what it kept as an error group. The
 * lists sit in ErcState(), so they outlast the single calls.
 */
#include "engine/netlist/short_path.h"

#include <algorithm>
#include <new>

#include "engine/layers/edge_queue.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/netlist/erc_checks.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/nodal_table.h"
#include "engine/netlist/touch_nets.h"

namespace engine {
namespace {

constexpr int64_t kMaxTrapezoidRange = int64_t(1) << 28;

struct CShortState {
  // After sorting, the neighbours of a trapezoid form one run under its number, which is why the
  // reverse of a pair is stored too. Duplicates may stand here until the filter step removes them.
  std::vector<std::pair<int32_t, int32_t>> pairs;  // both orders
  // The last two pairs recorded, smaller number first, newest at index 0.
  std::pair<int32_t, int32_t> history[2] = {{0, 0}, {0, 0}};
  // Trapezoid numbers in the order their labels were attached; the first is where the search
  // starts.
  std::vector<int32_t> labelled;
};

CShortState& Short() {
  CErcState& s = ErcState();
  if (!s.short_path) s.short_path = std::make_shared<CShortState>();
  return *static_cast<CShortState*>(s.short_path.get());
}

// (0, 0) matches no recorded pair, since recorded numbers are positive. The pairs themselves stay.
void ClearHistory() {
  Short().history[0] = Short().history[1] = {0, 0};
}

// The trapezoids of the file as edges: the lower edge direction 1, the upper direction 2, first id the
// trapezoid's number; the queue ended in geometric order.
bool ReadTrapezoidsAsEdges(const char* file, CEdgeBufDiskQ* q, bool* any) {
  std::vector<TrapezoidRecord> records;
  if (!ReadTrapezoidFile(file, &records)) return false;
  for (const TrapezoidRecord& t : records) {
    // The trapezoid's number travels as the first id, so the sweeps report trapezoid numbers where
    // they speak of nodes.
    if (!q->AddEdgeRaw(t.lower_x1, t.lower_y1, t.lower_x2, t.lower_y2, t.number, 0, 1) ||
        !q->AddEdgeRaw(t.upper_x1, t.upper_y1, t.upper_x2, t.upper_y2, t.number, 0, 2))
      return false;
  }
  *any = !records.empty();
  return q->EndWrite(0);
}

void RecordPair(int32_t a, int32_t b) { RecordTrapezoidPair(a, b); }

struct GraphEntry {
  // Index of the trapezoid's first pair in the sorted list, -1 for a number inside the range that
  // has no pair.
  int64_t first_pair = -1;
  int32_t parent = -1;
  // The path counter at the last entry; a trapezoid is entered again only after another path was
  // found.
  int32_t stamp = 0;
  bool labelled = false;
  bool on_path = false;
};

}  // namespace

bool InitShortCheck() {
  CShortState& s = Short();
  s.pairs.clear();
  s.labelled.clear();
  ClearHistory();
  return true;
}

// Puts the smaller number first, so (7, 3) and (3, 7) count as the same pair, then stores both
// orders. The history only thins out repeats that a sweep reports close together.
void RecordTrapezoidPair(int32_t a, int32_t b) {
  if (a == b || a <= 0 || b <= 0) return;
  CShortState& s = Short();
  const std::pair<int32_t, int32_t> p = a < b ? std::pair(a, b) : std::pair(b, a);
  if (p == s.history[0] || p == s.history[1]) return;
  try {
    s.pairs.push_back(p);
    s.pairs.emplace_back(p.second, p.first);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();  // the pair is dropped; the run is marked failed
    return;
  }
  s.history[1] = s.history[0];
  s.history[0] = p;
}

bool AttachForShortCheck(const char* trapezoids, const char* labels, const char* unattached) {
  LogRunMessage(">> ATTACH FOR SHORT CHECKING : '%s' LABEL TO '%s' LAYER", labels, trapezoids);
  std::vector<TextRecord> texts;
  if (!ReadTextFile(labels, &texts)) return false;
  if (texts.empty()) return true;
  CEdgeBufDiskQ q(1);
  bool any = false;
  if (!ReadTrapezoidsAsEdges(trapezoids, &q, &any)) return false;
  // Node 0 means unattached after the sweep, so a node left from the text file must not survive.
  for (TextRecord& t : texts) t.node = 0;
  // Without trapezoids (no short was selected) every label stays unattached: no sweep, no sort.
  if (!any) {
    q.Reset();
    return WriteTextRecords(unattached, texts.data(), int64_t(texts.size()));
  }
  SortTextRecords(texts.data(), int64_t(texts.size()), 1);
  if (!AttributeTextsToPolygons(&q, texts.data(), int64_t(texts.size()), 2, nullptr, nullptr, 0)) return false;
  q.Reset();
  std::vector<TextRecord> left;
  for (const TextRecord& t : texts) {
    if (t.node == 0) {
      left.push_back(t);
      continue;
    }
    LogRunMessage("   TRAPEZOID # (%ld) IS FLAGED AS LABELED NODE", long(t.node));
    try {
      Short().labelled.push_back(t.node);
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
    }
  }
  return WriteTextRecords(unattached, left.data(), int64_t(left.size()));
}

bool ConnectForShortCheck(const char* a, const char* b) {
  LogRunMessage(">> CONNECT FOR SHORT CHECKING : '%s' AND '%s' LAYER", a, b);
  CEdgeBufDiskQ qa(1), qb(2);
  bool any_a = false, any_b = false;
  if (!ReadTrapezoidsAsEdges(a, &qa, &any_a) || !ReadTrapezoidsAsEdges(b, &qb, &any_b)) return false;
  ClearHistory();
  bool ok = true;
  if (any_a && any_b) ok = SweepOverlappingNodes(&qa, &qb, RecordPair);
  // The callback returns nothing, so a pair dropped for lack of memory shows only in the run's
  // failed flag.
  return ok && !CurrentRun().failed;
}

bool TouchForShortCheck(const char* a) {
  LogRunMessage(">> TOUCH FOR SHORT CHECKING : '%s' LAYER", a);
  CEdgeBufDiskQ qa(1), qb(2);
  bool any = false, again = false;
  // The sweep takes two queues, so the same file is read into both.
  if (!ReadTrapezoidsAsEdges(a, &qa, &any) || !ReadTrapezoidsAsEdges(a, &qb, &again)) return false;
  ClearHistory();
  if (!any) return true;
  // The layer against itself: every trapezoid meets itself (ignored) and each neighbour it shares a side with.
  std::vector<NodeRecord> touching;
  if (!SweepTouchingNodes(&qa, &qb, &touching)) return false;
  for (const NodeRecord& p : touching) RecordTrapezoidPair(p.first, p.second);
  return !CurrentRun().failed;
}

bool FilterShortPathTrapezoids(const char* file, const char* title) {
  LogRunMessage(">> FILTER TRAPEZOID NOT IN ERROR SHORT PATH");
  CShortState& s = Short();
  if (s.pairs.empty()) return true;
  try {
    // The graph: pairs sorted and unique, one entry per trapezoid number of their range.
    std::vector<std::pair<int32_t, int32_t>> pairs = s.pairs;
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const auto& p : pairs) lo = std::min(lo, p.first), hi = std::max(hi, p.first);
    // The table has an entry for each number from lo to hi, used or not: numbers 3 to 8 take 6.
    // The difference is taken in 64 bits so that it can't overflow.
    if (int64_t(hi) - lo + 1 > kMaxTrapezoidRange) {
      ReportOutOfMemory();
      return false;
    }
    std::vector<GraphEntry> graph(size_t(int64_t(hi) - lo + 1));
    auto entry = [&](int32_t t) -> GraphEntry* {
      const int64_t k = int64_t(t) - lo;
      return k >= 0 && k < int64_t(graph.size()) ? &graph[size_t(k)] : nullptr;
    };
    // Walking down the list leaves the lowest index of each run in first_pair.
    for (size_t k = pairs.size(); k-- > 0;) entry(pairs[k].first)->first_pair = int64_t(k);
    for (int32_t t : s.labelled)
      if (GraphEntry* e = entry(t)) e->labelled = e->on_path = true;

    // The search, depth first from the first labelled trapezoid; explicit frames keep the order of the
    // recursive walk (and so its "FIND" lines) without its depth.
    if (!s.labelled.empty() && entry(s.labelled.front())) {
      const int32_t start = s.labelled.front();
      int32_t counter = 0, last = -1;
      struct Frame {
        int32_t t, parent, saved_last;
        int64_t next;
      };
      std::vector<Frame> frames;
      // Follows the parents back and stops at the first trapezoid already on a path, where the new
      // branch joins.
      auto mark_back = [&](int32_t p) {
        for (GraphEntry* e = entry(p); e && !e->on_path; e = entry(p)) {
          e->on_path = true;
          p = e->parent;
        }
      };
      auto enter = [&](int32_t t, int32_t parent) {
        GraphEntry* e = entry(t);
        if (!e) return;
        if (e->on_path) {
          // Coming back to the path trapezoid the walk last left is a loop and not a path.
          if (t != last) {
            LogRunMessage("   FIND %ldth SHORT PATH", long(counter));
            mark_back(parent);
            ++counter;
          }
          if (t != start) return;
        }
        if (e->stamp < counter) {
          e->stamp = counter;
          e->parent = parent;
          frames.push_back({t, parent, last, e->first_pair});
        }
      };
      // The start is labelled, so this logs path 0 and raises the counter to 1, which lets
      // unstamped entries be entered. With pairs 3-5 and 5-8 and labels on 3 and 8, the walk goes
      // 3, 5, then meets 8 while last is 3; it logs path 1 and marks 5.
      enter(start, -1);
      while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next >= 0 && size_t(f.next) < pairs.size() && pairs[size_t(f.next)].first == f.t) {
          const int32_t u = pairs[size_t(f.next)].second;
          ++f.next;
          if (u == f.parent) continue;
          if (entry(f.t)->on_path) last = f.t;
          enter(u, f.t);
          continue;
        }
        // Leaving a trapezoid restores the value from before its entry, so its siblings are judged
        // from the same path trapezoid.
        last = f.saved_last;
        frames.pop_back();
      }
    }

    std::vector<TrapezoidRecord> records, kept;
    if (!ReadTrapezoidFile(file, &records)) return false;
    for (const TrapezoidRecord& r : records)
      if (const GraphEntry* e = entry(r.number); e && e->on_path) kept.push_back(r);
    if (!WriteTrapezoidFile(file, kept)) return false;
    return WriteTrapezoidErrors(kept, title && *title ? title : "SHORT PATH");
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
}

}  // namespace engine
