#include "engine/netlist/device_parameters.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include "engine/layers/edge_files.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/counted_records.h"
#include "engine/netlist/touch_nets.h"

namespace engine {
namespace {

// Id ranges wider than this are refused as out of memory rather than allocated.
constexpr int64_t kMaxIdRange = int64_t(1) << 28;

// One active piece as a stop saw it.
struct StopPiece {
  double y;  // at the stop
  double x1, y1, x2, y2;
  int32_t tag;
  int8_t delta;    // +1 direction 1, -1 direction 2
  uint8_t layer;   // 0 the first queue, 1 the second
  bool collinear;  // lies on the same line as the previous right piece at this height
};

struct LayerCount {
  int count = 0;
  int32_t open = 0;  // the tag of the piece that made the count non-zero
  void Toggle(const StopPiece& p) {
    const int before = count;
    count += p.delta;
    if (before == 0 && count != 0) open = p.tag;
    else if (count == 0) open = 0;
  }
  bool Inside() const { return count != 0; }
};

// The boundary measure: the pieces met at the first stop of an x that exist left of it, and those of the
// last stop of that x that go on right of it (the sweep stops twice at an x where it cuts collinear
// pieces). When the sweep moves on, the vertical boundary on the stop line and every boundary piece up to
// the next x are handed to `add`.
struct MeasureWalk {
  bool two_layers = false;
  bool started = false;
  bool first_of_x = true;
  uint32_t stop_number = 0;
  double x = 0;
  std::vector<StopPiece> left, right;
  const EdgeRingRecord* last_right = nullptr;
  // (id of the first layer's region, id of the second's or 0, length)
  std::function<void(int32_t, int32_t, double)> add;
};

MeasureWalk* g_measure = nullptr;

double YAt(const StopPiece& p, double x) {
  if (p.x2 == p.x1) return p.y2;
  return p.y1 + (p.y2 - p.y1) * (x - p.x1) / (p.x2 - p.x1);
}

// A boundary of `measured` between two states, and where its region lies.
void Measure(MeasureWalk& w, const LayerCount below[2], const LayerCount above[2], double length) {
  if (length <= 0) return;
  if (!w.two_layers) {
    if (below[0].Inside() == above[0].Inside()) return;
    w.add(below[0].Inside() ? below[0].open : above[0].open, 0, length);
    return;
  }
  if (below[1].Inside() == above[1].Inside()) return;
  if (!below[0].Inside() && !above[0].Inside()) return;
  const int32_t node = below[1].Inside() ? below[1].open : above[1].open;
  const int32_t device = below[0].Inside() ? below[0].open : above[0].open;
  w.add(device, node, length);
}

void FinishStop(MeasureWalk& w, double next_x) {
  // The stop line: left and right states between consecutive heights.
  LayerCount l[2], r[2];
  size_t i = 0, j = 0;
  bool have_y = false;
  double prev_y = 0;
  while (i < w.left.size() || j < w.right.size()) {
    const double y = j >= w.right.size() || (i < w.left.size() && w.left[i].y < w.right[j].y) ? w.left[i].y
                                                                                                 : w.right[j].y;
    if (have_y && y > prev_y) Measure(w, l, r, y - prev_y);
    while (i < w.left.size() && w.left[i].y == y) l[w.left[i].layer].Toggle(w.left[i]), ++i;
    while (j < w.right.size() && w.right[j].y == y) r[w.right[j].layer].Toggle(w.right[j]), ++j;
    prev_y = y;
    have_y = true;
  }
  // The pieces going on right, to the next x, one line at a time.
  if (!(next_x > w.x)) return;
  LayerCount c[2];
  for (size_t k = 0; k < w.right.size();) {
    size_t end = k + 1;
    while (end < w.right.size() && w.right[end].collinear) ++end;
    const LayerCount below[2] = {c[0], c[1]};
    for (size_t m = k; m < end; ++m) c[w.right[m].layer].Toggle(w.right[m]);
    const StopPiece& p = w.right[k];
    const double dy = YAt(p, next_x) - p.y;
    Measure(w, below, c, std::hypot(next_x - w.x, dy));
    k = end;
  }
}

void MeasureVisitor(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  MeasureWalk& w = *g_measure;
  EdgeRingRecord* r = node->record;
  if (!r) return;
  r->freeOnExit = 1;
  if (!w.started || c.stopNumber != w.stop_number) {
    if (!w.started || stop != w.x) {
      if (w.started) FinishStop(w, stop);
      w.left.clear();
      w.first_of_x = true;
      w.x = stop;
    } else {
      w.first_of_x = false;
    }
    w.right.clear();
    w.last_right = nullptr;
    w.stop_number = c.stopNumber;
    w.started = true;
  }
  StopPiece p{r->curY, r->x1, r->y1, r->x2, r->y2, r->tag, int8_t(r->dir == 1 ? 1 : -1),
              uint8_t(r->layerBits == 2 ? 1 : 0), false};
  if (w.first_of_x && !r->opened) w.left.push_back(p);
  if (r->x2 != stop) {
    p.collinear = w.last_right && w.last_right->curY == r->curY && CompareRingSlopes(*w.last_right, *r) == 0;
    w.right.push_back(p);
    w.last_right = r;
  }
}

// Sweeps one or two queues with the boundary measure.
bool SweepMeasure(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, const std::function<void(int32_t, int32_t, double)>& add) {
  MeasureWalk walk;
  walk.two_layers = b != nullptr;
  walk.add = add;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = a;
  c.queueB = b;
  c.kind = 20;
  MeasureWalk* previous = g_measure;
  g_measure = &walk;
  bool ok = false;
  try {
    ok = SweepScanLines(MeasureVisitor, IgnoreSpan, IgnoreSpan, IgnorePiece);
    if (ok && walk.started) FinishStop(walk, walk.x);
  } catch (...) {
    g_measure = previous;
    throw;
  }
  g_measure = previous;
  return ok;
}

// Records for every id of the queue's range, value 0; false after the out-of-memory line.
bool RangeRecords(CEdgeBufDiskQ* q, std::vector<ParameterRecord>* records, int32_t* min_id) {
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  EdgeRecord e;
  while (q->ReadNext(&e)) lo = std::min(lo, e.tag), hi = std::max(hi, e.tag);
  if (q->Failed() || CurrentRun().failed || !q->Rewind(1)) return false;
  records->clear();
  *min_id = lo;
  if (lo > hi) return true;
  const int64_t n = int64_t(hi) - lo + 1;
  if (n > kMaxIdRange) {
    ReportOutOfMemory();
    return false;
  }
  try {
    records->resize(size_t(n));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
  for (int64_t k = 0; k < n; ++k) (*records)[size_t(k)] = {int32_t(lo + k), 0, 0.0};
  return true;
}

}  // namespace

bool ReadParameterFile(const char* name, const char* suffix, std::vector<ParameterRecord>* records) {
  return ReadCountedWorkFile(WorkPrmFilePath(name, suffix), (std::string(name) + suffix).c_str(), "PARAMETER",
                             records);
}

bool WriteParameterFile(const char* name, const char* suffix, const std::vector<ParameterRecord>& records) {
  return WriteCountedWorkFile(WorkPrmFilePath(name, suffix), (std::string(name) + suffix).c_str(), "PARAMETER",
                              records.data(), records.size());
}

bool DecodeParameterFile(const std::string& path, std::vector<ParameterRecord>* records, std::string* error) {
  return DecodeCountedFile(path, records, error);
}

bool GenerateAreaParameterFile(const char* layer, const char* output) {
  LogRunMessage(">> GENERATE THE '%s' AREA PARAMETER FILE FROM '%s'", output, layer);
  std::vector<ParameterRecord> records;
  CEdgeBufDiskQ q(1);
  if (ReadEdgeFile(layer, &q) > 0) {
    int32_t lo = 0;
    if (!RangeRecords(&q, &records, &lo)) return false;
    EdgeRecord e;
    while (q.ReadNext(&e)) {
      const double a = (e.y1 + e.y2) * (e.x2 - e.x1) / 2;
      ParameterRecord& r = records[size_t(int64_t(e.tag) - lo)];
      r.value += e.dir == 1 ? -a : a;
    }
  }
  q.Reset();
  if (CurrentRun().failed) return false;
  return WriteParameterFile(output, kAreaSuffix, records);
}

bool GeneratePerimeterParameterFile(const char* layer, const char* output) {
  LogRunMessage(">> GENERATE '%s' PERIMETER PARAMETER FILE FROM '%s' ...", output, layer);
  std::vector<ParameterRecord> records;
  CEdgeBufDiskQ q(1);
  if (ReadEdgeFile(layer, &q) > 0) {
    int32_t lo = 0;
    if (!RangeRecords(&q, &records, &lo)) return false;
    const bool ok = SweepMeasure(&q, nullptr, [&](int32_t id, int32_t, double length) {
      const int64_t k = int64_t(id) - lo;
      if (k >= 0 && k < int64_t(records.size())) records[size_t(k)].value += length;
    });
    if (!ok) return false;
  }
  q.Reset();
  if (CurrentRun().failed) return false;
  return WriteParameterFile(output, kPerimeterSuffix, records);
}

bool GenerateWidthParameterFile(const char* device_layer, const char* terminal_layer, const char* net,
                                const char* output) {
  LogRunMessage(">> GENERATE THE '%s' WIDTH PARAMETER FILE FROM '%s' AND '%s'", output, device_layer, terminal_layer);
  std::vector<NodeRecord> pairs;
  if (!ReadNetFile(net, &pairs)) return false;
  std::vector<ParameterRecord> records;
  try {
    records.reserve(pairs.size());
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (const NodeRecord& p : pairs) {
    records.push_back({p.first, p.second, 0.0});
    lo = std::min(lo, p.first), hi = std::max(hi, p.first);
  }
  if (!records.empty()) {
    if (int64_t(hi) - lo + 1 > kMaxIdRange) {
      ReportOutOfMemory();
      return false;
    }
    // The position of each device id's first record; the net file is sorted by device id.
    std::vector<int64_t> first(size_t(int64_t(hi) - lo + 1), -1);
    for (size_t k = records.size(); k-- > 0;) first[size_t(int64_t(records[k].id) - lo)] = int64_t(k);
    CEdgeBufDiskQ qa(1), qb(2);
    const int32_t na = ReadEdgeFile(device_layer, &qa), nb = ReadEdgeFile(terminal_layer, &qb);
    if (CurrentRun().failed) return false;
    if (na > 0 && nb > 0) {
      bool warned_null = false;
      const bool ok = SweepMeasure(&qa, &qb, [&](int32_t device, int32_t node, double length) {
        if (device <= 0) {
          if (!warned_null) LogRunMessage("WARNING> IN WIDTH SCAN LINE : PAIRED WITH NULL EDGE.");
          warned_null = true;
          return;
        }
        const int64_t k = int64_t(device) - lo;
        if (k < 0 || k >= int64_t(first.size()) || first[size_t(k)] < 0) return;
        for (size_t m = size_t(first[size_t(k)]); m < records.size() && records[m].id == device; ++m)
          if (records[m].node == node) {
            records[m].value += length;
            return;
          }
      });
      if (!ok) return false;
    }
    qa.Reset();
    qb.Reset();
  }
  if (CurrentRun().failed) return false;
  return WriteParameterFile(output, kWidthSuffix, records);
}

}  // namespace engine
