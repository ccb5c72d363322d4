/*
 * Walks the merged polygons of one layer and appends a small marker shape at each vertex that
 * passes an angle test. Both processes run alike: a merge sweep hands ring pieces to a ring-done
 * callback, a completed ring is walked, and the kernel receives the previous point, the corner and
 * the next point. These callbacks have no argument for settings, so g_corner and g_angle carry
 * them together with the output queue and must be filled before the sweep starts. Corner markers
 * pass through a second sweep before they are written; angle triangles go straight to the output
 * file.
 */
#include "engine/layers/corner_markers.h"

#include <cmath>

#include "engine/layers/check_errors.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/verification_report.h"

namespace engine {
namespace {

constexpr double kPi = 3.141592653589793;

// `out` points at a queue local to CornerLayerEdges, so it is set only for the duration of the
// sweep.
struct CornerProcess {
  int32_t mode = 1;
  int32_t relations = 0;
  double size = 0;
  CEdgeBufDiskQ* out = nullptr;
};
CornerProcess g_corner;

struct AngleProcess {
  int32_t angle_class = 1;
  double marker = 200;
  CEdgeBufDiskQ* out = nullptr;
  const char* message = nullptr;  // errors are written while set
  int32_t error_count = 0;
};
AngleProcess g_angle;

// The corners must come in ring order, since the fourth edge closes d back to a. Without an output
// queue nothing is emitted.
void Quad(const WalkPoint& a, const WalkPoint& b, const WalkPoint& c, const WalkPoint& d) {
  CEdgeBufDiskQ* q = g_corner.out;
  if (!q) return;
  q->AddEdge(a.x, a.y, b.x, b.y, 0, 0);
  q->AddEdge(b.x, b.y, c.x, c.y, 0, 0);
  q->AddEdge(c.x, c.y, d.x, d.y, 0, 0);
  q->AddEdge(d.x, d.y, a.x, a.y, 0, 0);
}

WalkPoint Along(const WalkPoint& c, const WalkPoint& u, double d) { return WalkPoint{c.x + d * u.x, c.y + d * u.y}; }

// The corner's angle on the region side, in [0, 2 pi].
double RegionAngle(double a_in, double a_out) {
  // For directions in [0, 2 pi) the raw value lies between -pi and 3 pi, so one correction is
  // enough. Incoming 0 and outgoing pi/2 give pi/2, a convex corner; outgoing 3 pi/2 gives -pi/2,
  // folded to 3 pi/2, a concave one.
  double s = kPi - (a_out - a_in);
  if (s < 0) {
    s += 2 * kPi;
  } else if (s > 2 * kPi) {
    s -= 2 * kPi;
  }
  return s;
}

// The values are bits: kBoth is kInside | kOutside, and EmitCornerMarkers tests each side with a
// mask.
enum Marker { kNone = 0, kInside = 1, kOutside = 2, kBoth = 3 };

// Which markers a corner gets from the relation bits (INSIDE before OUTSIDE, INNER before OUTER).
int MarkersFor(int32_t bits, bool convex) {
  // With both side bits set only INSIDE counts, and likewise INNER wins over OUTER. Bits 5
  // (INSIDE, INNER) mark a convex corner inside and a concave one not at all.
  const int side = (bits & 1) ? kInside : ((bits & 2) ? kOutside : kNone);
  const int form = (bits & 4) ? 1 : ((bits & 8) ? 2 : 0);  // 1 INNER, 2 OUTER
  // With no side named, the form picks one: INNER takes the side where the angle is below pi, so
  // inside at a convex corner and outside at a concave one; OUTER takes the opposite side. No bits
  // at all give both markers.
  if (side == kNone) {
    if (form == 0) return kBoth;
    const bool inner_side = (form == 1) == convex;
    return inner_side ? kInside : kOutside;
  }
  if (form == 0) return side;
  // INNER: a corner convex seen from the chosen side; OUTER: one concave seen from it.
  const bool convex_from_side = side == kInside ? convex : !convex;
  return (form == 1) == convex_from_side ? side : kNone;
}

// The kernel is a template argument so that each instantiation is a plain function that fits
// BoundaryWalkMember::step. One pair of ring records yields at most two corners, the size of the
// array.
template <void (*Kernel)(const WalkPoint&, const WalkPoint&, const WalkPoint&)>
void MarkerStep(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  WalkPoint corners[2][3];
  const int n = PairStepCorners(a, b, corners);
  for (int i = 0; i < n; ++i) Kernel(corners[i][0], corners[i][1], corners[i][2]);
}

// Runs for every piece the sweep reports, but goes on only once CompleteEdgeRing returns a root.
// The ring is freed here, after the walk, so kernels must not keep pointers into it.
void CornerRingDone(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  BoundaryWalkMember member;
  member.step = MarkerStep<EmitCornerMarkers>;
  member.warning = "WARNING> THE CORNER PROCESS HAVE AN ERROR. ONE BOUNDARY MAYBE NOT GENERATED.";
  WalkRingChains(root, member);
  FreeEdgeRing(root);
}

void AngleRingDone(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  BoundaryWalkMember member;
  member.step = MarkerStep<EmitAngleMarker>;
  member.warning = "WARNING> THE ANGLE PROCESS HAVE AN ERROR. ONE BOUNDARY MAYBE NOT GENERATED.";
  WalkRingChains(root, member);
  FreeEdgeRing(root);
  // Advances once per completed ring and only after its walk; CheckAngle starts the count at 1.
  ++CurrentRun().polygon_counter;
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

bool Fail() {
  MarkRunFailed();
  return false;
}

}  // namespace

// Relations 5 give "INSIDE AND INNER"; 0 gives an empty text.
std::string CornerRelationText(int32_t relations) {
  static const char* const kWords[] = {"INSIDE", "OUTSIDE", "INNER", "OUTER"};
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (!(relations & (1 << i))) continue;
    if (!text.empty()) text += " AND ";
    text += kWords[i];
  }
  return text;
}

bool IsCornerAngleClass(double s, int32_t angle_class) {
  if (angle_class != 1 && angle_class != 2) return false;
  if (Near(s, kPi / 2, 1e-6) || Near(s, 3 * kPi / 2, 1e-6)) return true;
  if (angle_class == 1) return false;
  // The odd k give 45, 135, 225 and 315 degrees; the right angles were accepted above.
  for (int k = 1; k < 8; k += 2)
    if (Near(s, k * kPi / 4, 1e-6)) return true;
  return false;
}

WalkPoint MiterPoint(const WalkPoint& c, double b, double a_in, double d) {
  // f is the stretch that keeps the point at distance d from both edges: for a right-angle turn it
  // is 1.414, the diagonal of a square of side d. If the directions wrap, as with 350 and 10
  // degrees, the mean points backwards (180), but f turns negative as well and the two signs
  // cancel.
  const double f = Cosecant(kPi / 2 - b + a_in);
  double dx, dy;
  // At a very sharp turn the mitre would reach more than five times d from the corner, so the
  // point is set from the incoming direction and the plain distance instead.
  if (std::fabs(f) > 5) {
    PolarComponents(a_in, d, &dx, &dy);
  } else {
    PolarComponents(b, d * f, &dx, &dy);
  }
  return WalkPoint{RoundToEightDecimals(c.x + dx), RoundToEightDecimals(c.y - dy)};
}

void EmitCornerMarkers(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n) {
  const double a_in = EdgeDirectionAngle(c.x - p.x, c.y - p.y);
  const double a_out = EdgeDirectionAngle(n.x - c.x, n.y - c.y);
  const double s = RegionAngle(a_in, a_out);
  // A straight vertex is no corner. The test is exact, so it catches equal directions, where the
  // difference is exactly 0.
  if (s == kPi) return;
  // Modes 1 and 2 filter by angle; any other mode lets every remaining corner through.
  if (g_corner.mode == 1 && !IsCornerAngleClass(s, 1)) return;
  if (g_corner.mode == 2 && !IsCornerAngleClass(s, 2)) return;
  const double w = g_corner.size;
  const double b = (a_in + a_out) / 2;
  // The sign of the distance selects the side: -w gives the point on the region side, w the one
  // outside.
  const WalkPoint bi = MiterPoint(c, b, a_in, -w), bo = MiterPoint(c, b, a_in, w);
  const WalkPoint u_in = UnitVector(p, c, nullptr), u_out = UnitVector(c, n, nullptr);
  const bool convex = s < kPi;
  const int markers = MarkersFor(g_corner.relations, convex);
  // Where the marked side has an angle below pi, the quad runs back along the edges themselves;
  // where it is above pi, it uses their extensions past the corner. The point orders differ so
  // that all four quads wind the same way. With w = 1, corner (0,0), incoming (1,0) and outgoing
  // (0,1), the inside quad is (-1,0), (0,0), (0,1), (-1,1).
  if (markers & kInside) {
    if (convex) {
      Quad(Along(c, u_in, -w), c, Along(c, u_out, w), bi);
    } else {
      Quad(c, Along(c, u_in, w), bi, Along(c, u_out, -w));
    }
  }
  if (markers & kOutside) {
    if (convex) {
      Quad(Along(c, u_in, w), c, Along(c, u_out, -w), bo);
    } else {
      Quad(c, Along(c, u_in, -w), bo, Along(c, u_out, w));
    }
  }
}

bool CornerLayerEdges(int32_t mode, int32_t relations, const char* source, const char* target, int32_t size) {
  CEdgeBufDiskQ q1(1), q3(3), q4(4);
  const int32_t n = ReadEdgeFile(source, &q1);
  // ReadEdgeFile answers 0 for an unreadable layer as well as for an empty one, so the run's
  // failure flag has to tell them apart.
  if (CurrentRun().failed) return false;
  if (n == 0) {
    q1.Reset();
    if (!WriteEdgeFile(target, nullptr)) return false;
    LogRunMessage("   '%d' TO '%d' EDGES", 0, 0);
    return !CurrentRun().failed;
  }
  g_corner.mode = mode;
  g_corner.relations = relations;
  g_corner.size = size;
  g_corner.out = &q3;
  const bool swept = RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeOneLayerEdge, CornerRingDone);
  // Cleared before any return below, so the global never keeps the address of a local queue.
  g_corner.out = nullptr;
  q1.Reset();
  if (!swept || !q3.EndWrite(0)) return Fail();
  // The quads of neighbouring corners can overlap, hence the second sweep over them. With no quads
  // it is skipped and q4 is written empty.
  const bool merged = q3.Total() == 0 || RunLayerMergeSweep(1, &q3, nullptr, &q4, MergeTwoLayerEdge, EmitMergedRing);
  q3.Reset();
  if (!merged || !EndWriteEdgeFile(target, &q4)) return Fail();
  LogRunMessage("   '%d' TO '%d' EDGES", n, q4.Total());
  return !CurrentRun().failed;
}

bool CornerLayer(int32_t mode, int32_t relations, const char* source, const char* target, double size) {
  LogRunMessage(">> CORNER '%s' FROM '%s' BY %g ...", target, source, size);
  static const char* const kModes[] = {"90", "45", "ANY"};
  if (mode >= 1 && mode <= 3) {
    LogRunMessage("    REPORTING : %s DEGREE ANGLE", kModes[mode - 1]);
    LogRunMessage("    RELATION : %s", CornerRelationText(relations).c_str());
  }
  // User units become database units at 1000 to one: 0.25 gives 250.
  return CornerLayerEdges(mode, relations, source, target, static_cast<int32_t>(RoundHalfAway(size * 1000)));
}

bool IsAngleClassVertex(double a, int32_t angle_class) {
  constexpr double kTolerance = 1e-10;
  // Steps are eighths of a full turn: multiple(2) tests 90, 180, 270 and 360 degrees, multiple(1)
  // every 45. The loop starts at the first step, so an angle of 0 is not a multiple and falls into
  // classes 3 and 5.
  auto multiple = [&](int step_eighths) {
    for (int k = step_eighths; k <= 8; k += step_eighths)
      if (Near(a, k * kPi / 4, kTolerance)) return true;
    return false;
  };
  switch (angle_class) {
    case 1: return true;
    case 2: return multiple(2);
    case 3: return !multiple(2);
    case 4: return multiple(1);
    case 5: return !multiple(1);
    // Classes 6 and 7 are exact complements: an angle within the tolerance of 90 degrees counts as
    // not acute.
    case 6: return a < kPi / 2 && !Near(a, kPi / 2, kTolerance);
    case 7: return a >= kPi / 2 || Near(a, kPi / 2, kTolerance);
    default: return false;
  }
}

void EmitAngleMarker(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n) {
  const double a = AngleBetweenVectors(n.x - c.x, n.y - c.y, p.x - c.x, p.y - c.y);
  if (!IsAngleClassVertex(a, g_angle.angle_class)) return;
  const double s = g_angle.marker;
  double l_in = 0, l_out = 0;
  const WalkPoint u_in = UnitVector(p, c, &l_in), u_out = UnitVector(c, n, &l_out);
  // The marker never reaches past the neighbouring vertex. With a marker of 200, a 500 long edge
  // is cut 200 from the corner, while a 150 long one is used whole.
  const WalkPoint pp = l_in > s ? Along(c, u_in, -s) : p;
  const WalkPoint np = l_out > s ? Along(c, u_out, s) : n;
  if (CEdgeBufDiskQ* q = g_angle.out) {
    // Read once, so that the three edges of a triangle carry the same number.
    const int32_t number = PolygonCounter();
    q->AddEdge(pp.x, pp.y, c.x, c.y, 0, number);
    q->AddEdge(c.x, c.y, np.x, np.y, 0, number);
    q->AddEdge(np.x, np.y, pp.x, pp.y, 0, number);
  }
  if (g_angle.message) {
    WriteCheckCornerError(int32_t(RoundHalfAway(pp.x)), int32_t(RoundHalfAway(pp.y)), int32_t(RoundHalfAway(c.x)),
                          int32_t(RoundHalfAway(c.y)), int32_t(RoundHalfAway(np.x)), int32_t(RoundHalfAway(np.y)),
                          g_angle.message, &g_angle.error_count);
  }
}

// A mode outside 1 to 7 matches no vertex, so the output layer is still written, without markers.
bool CheckAngle(const char* input, const char* output, int32_t mode, const char* message) {
  static const char* const kWords[] = {"ALL ANGLE", "MULTIPLES OF 90", "OTHER THAN MULTIPLES OF 90",
                                       "MULTIPLES OF 45", "OTHER THAN MULTIPLES OF 45", "ACUTE ANGLE",
                                       "NOT ACUTE ANGLE"};
  static const char* const kOptions[] = {"ALL", "90", "NON-90", "45", "NON-45", "ACUTE", "NON-ACUTE"};
  const bool known = mode >= 1 && mode <= 7;
  if (known) LogRunMessage(">> CHECK ANGLE OF '%s' [%s] ...", input, kWords[mode - 1]);
  g_angle.angle_class = mode;
  const double resolution = CurrentDeck().ResolutionSetting;
  g_angle.marker = resolution > 0 ? 2 * resolution : 200.0;
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(input, &q1);
  if (CurrentRun().failed) return false;
  const bool reported = message && *message;
  g_angle.message = reported ? message : nullptr;
  g_angle.error_count = 0;
  // The header has to precede the sweep, because the kernel writes its errors while the sweep
  // runs.
  if (reported) WriteReportRuleHeader("ANGLE", known ? kOptions[mode - 1] : nullptr, input, nullptr, 0, 0, 0, message);
  g_angle.out = &q3;
  CurrentRun().polygon_counter = 1;
  const bool swept = n == 0 || RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeOneLayerEdge, AngleRingDone);
  g_angle.out = nullptr;
  g_angle.message = nullptr;
  q1.Reset();
  if (!swept || !EndWriteEdgeFile(output, &q3)) return Fail();
  LogRunMessage("   '%d' TO '%d' EDGES", n, q3.Total());
  if (reported) {
    // Counts error groups, not vertices: one vertex can add several when its error is replayed per
    // placement.
    LogRunMessage(">> NUMBER OF ERROR(S) : %d", g_angle.error_count);
    LogRunMessage(" ");
    WriteReportRuleTotals();
  }
  return !CurrentRun().failed;
}

}  // namespace engine
