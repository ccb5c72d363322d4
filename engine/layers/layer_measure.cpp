/*
 * Reads an edge file twice. The first pass sums signed areas edge by edge; the second sends the
 * same records through a one-layer merge sweep whose completed rings are counted. The sweep's ring
 * callback takes no argument for results, so the count reaches it through a pointer that is set
 * only around the sweep.
 */
#include "engine/layers/layer_measure.h"

#include <charconv>

#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "geometry/exact_math.h"

namespace engine {
namespace {

// The ring counter of the measuring sweep; one sweep runs at a time.
int64_t* g_rings = nullptr;

// Runs once per finished piece. The tally is kept on the ring's root, so a ring counts only when
// its last member arrives, and its records are freed then.
void CountRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = FindEdgeRingRoot(piece);
  if (++root->finished != root->members) return;
  ++*g_rings;
  FreeEdgeRing(root);
}

std::string Int128Text(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  // Negating the lowest __int128 would overflow, so v + 1 is negated and the one is added back
  // unsigned: -5 gives 4, then 5.
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string digits;
  while (u) {
    digits.insert(digits.begin(), char('0' + int(u % 10)));
    u /= 10;
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

bool MeasureLayerEdgeFile(const std::string& path, LayerMeasure* out) {
  *out = LayerMeasure();
  CEdgeBufDiskQ queue(1);
  if (!queue.OpenFile(path)) return false;
  long double rough = 0;
  EdgeRecord r;
  while (queue.ReadNext(&r)) {
    // Twice the signed area between the edge and y = 0. For a 10 by 10 square on the axis, the
    // bottom edge gives 0 and the top edge 20 * 10 = 200, so the area is 100.
    const long double e = (static_cast<long double>(r.y1) + r.y2) * (static_cast<long double>(r.x2) - r.x1);
    rough += r.dir == 1 ? -e : e;
    if (out->exact && IsExactInteger(r.x1) && IsExactInteger(r.y1) && IsExactInteger(r.x2) && IsExactInteger(r.y2)) {
      const __int128 t = static_cast<__int128>(static_cast<int64_t>(r.y1) + static_cast<int64_t>(r.y2)) *
                         (static_cast<int64_t>(r.x2) - static_cast<int64_t>(r.x1));
      out->twice_area += r.dir == 1 ? -t : t;
    } else {
      // One fractional coordinate ends exact summing for good; rough has taken in every record and
      // supplies the area.
      out->exact = false;
    }
  }
  out->records = queue.Total();
  out->area = out->exact ? static_cast<double>(out->twice_area) / 2 : static_cast<double>(rough / 2);
  queue.Reset();
  if (out->records == 0) return !CurrentRun().failed;
  if (!queue.OpenFile(path)) return false;
  g_rings = &out->polygons;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &queue;
  c.kind = 1;
  const bool ok = SweepScanLines(MergeOneLayerEdge, IgnoreSpan, IgnoreSpan, CountRing);
  g_rings = nullptr;
  return ok && !CurrentRun().failed;
}

std::string LayerAreaText(const LayerMeasure& m) {
  if (m.exact) return Int128Text(m.twice_area / 2) + (m.twice_area % 2 ? ".5" : "");
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, m.area).ptr;
  return std::string(text, end);
}

}  // namespace engine
