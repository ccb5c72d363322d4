/*
 * Finds pairs of edges that break a distance rule and reports the offending stretches of both.
 * CheckEdge queries the index around one reference edge; ConsiderCandidate drops each edge found,
 * reports it as a corner or keeps it for Measure. Measure clips the candidates to a window on the
 * reference and then the reference to a window on each candidate left, and Report writes an error
 * only when both clips give an interval. Prepare must come first, and reference_ and candidates_
 * hold the state of the single CheckEdge call in progress.
 */
#include "editor/verification/rtdrc/edge_pairs.h"

#include <algorithm>
#include <cmath>

#include "editor/verification/rtdrc/rt_engine.h"
#include "editor/verification/rtdrc/rule_program.h"

namespace {

// A fraction of an edge's length, not a distance: on an edge 20000 units long it amounts to 2
// units.
constexpr double kTolerance = 0.0001;

enum class Relation { kParallel, kPerpendicular, kOblique };

Relation RelationOf(const BoolEdge& r, const BoolEdge& c) {
  const bool rv = r.x1 == r.x2, rh = r.y1 == r.y2;
  if (c.x1 == c.x2) return rv ? Relation::kParallel : rh ? Relation::kPerpendicular : Relation::kOblique;
  if (c.y1 == c.y2) return rh ? Relation::kParallel : rv ? Relation::kPerpendicular : Relation::kOblique;
  const double rdx = r.x2 - r.x1, rdy = r.y2 - r.y1, cdx = c.x2 - c.x1, cdy = c.y2 - c.y1;
  if (rdx * cdy - rdy * cdx == 0) return Relation::kParallel;
  if (rdx * cdx + rdy * cdy == 0) return Relation::kPerpendicular;
  return Relation::kOblique;
}

// Squared distance from (px, py) to the segment, end points included.
double Distance2(double px, double py, const BoolEdge& s) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double len2 = dx * dx + dy * dy;
  // A zero-length segment takes t 0 and is treated as a point. For (13, 4) and the segment (0, 0)
  // to (10, 0), t is 1.3, clamped to 1, and the result is 9 + 16 = 25.
  double t = len2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = s.x1 + t * dx - px, ey = s.y1 + t * dy - py;
  return ex * ex + ey * ey;
}

// One of the four end-point distances between the edges is below (or, not strict, at most) the bound.
bool EndPointsNear(const BoolEdge& m, const BoolEdge& e, double bound, bool strict) {
  // Segments that do not cross are nearest at an end point of one of them, so four distances are
  // enough. Squaring the bound saves the square roots.
  const double b2 = bound * bound;
  const double d[4] = {Distance2(m.x1, m.y1, e), Distance2(m.x2, m.y2, e), Distance2(e.x1, e.y1, m),
                       Distance2(e.x2, e.y2, m)};
  for (double v : d)
    if (strict ? v < b2 : v <= b2) return true;
  return false;
}

// The point at parameter t, rounded; a coordinate that does not change along the edge is copied.
Point At(const BoolEdge& e, double t) {
  const double x = e.x1 == e.x2 ? e.x1 : e.x1 + t * (e.x2 - e.x1);
  const double y = e.y1 == e.y2 ? e.y1 : e.y1 + t * (e.y2 - e.y1);
  return {RtDrcRound(x), RtDrcRound(y)};
}

// The frame in which a measuring edge runs from (0, 0) to (length, 0).
struct Frame {
  explicit Frame(const BoolEdge& m) : ox(m.x1), oy(m.y1) {
    const double dx = m.x2 - m.x1, dy = m.y2 - m.y1;
    // Also takes a zero-length edge, whose length would otherwise become a divisor of 0 below.
    if (dy == 0) {
      turn = dx >= 0 ? 0 : 2;
      length = std::fabs(dx);
    } else if (dx == 0) {
      turn = dy > 0 ? 1 : 3;
      length = std::fabs(dy);
    } else {
      length = std::hypot(dx, dy);
      c = dx / length;
      s = dy / length;
      turn = 4;
    }
  }
  // Points left of the run from the first to the second end point get a positive y. For the edge
  // (10, 10) to (10, 30), turn is 1 and (5, 20) maps to (10, 5). Quarter turns only swap and
  // negate, so they add no error from a sine or cosine.
  void Map(double x, double y, double* mx, double* my) const {
    const double X = x - ox, Y = y - oy;
    switch (turn) {
      case 0: *mx = X, *my = Y; break;
      case 1: *mx = Y, *my = -X; break;   // by -90 degrees
      case 2: *mx = -X, *my = -Y; break;  // by 180 degrees
      case 3: *mx = -Y, *my = X; break;   // by +90 degrees
      default: *mx = X * c + Y * s, *my = -X * s + Y * c; break;
    }
  }
  double ox, oy, c = 1, s = 0, length = 0;
  int turn = 0;
};

}  // namespace

RtDrcClip RtDrcClipToWindow(double ex1, double ey1, double ex2, double ey2, const RtDrcBox& w) {
  // Ordering the ends makes x rise, or y on a vertical edge, so the axis-parallel branches can
  // assume which end leaves on which side. The parameters are turned back at the end.
  const bool swapped = ex1 > ex2 || (ex1 == ex2 && ey1 > ey2);
  if (swapped) {
    std::swap(ex1, ex2);
    std::swap(ey1, ey2);
  }
  RtDrcClip r;
  if (std::max(ex1, ex2) < w.x1 || std::min(ex1, ex2) > w.x2 || std::max(ey1, ey2) < w.y1 ||
      std::min(ey1, ey2) > w.y2)
    return r;
  auto inside = [&](double x, double y) { return x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2; };
  const bool horizontal = ey1 == ey2, vertical = ex1 == ex2;
  const bool in1 = inside(ex1, ey1), in2 = inside(ex2, ey2);
  if (in1 && in2) {
    r.t0 = 0;
    r.t1 = 1;
    const bool along = (horizontal && (ey1 == w.y1 || ey1 == w.y2)) || (vertical && (ex1 == w.x1 || ex1 == w.x2));
    r.code = along ? 1 : 0;
  } else if (horizontal) {
    // An edge from x 0 to 100 in a window 25..75 gives 0.25..0.75. One that merely reaches the
    // side from outside gets code 2 with t0 equal to t1, which is why Pass also tests the length
    // of the interval.
    r.t0 = ex1 < w.x1 ? (w.x1 - ex1) / (ex2 - ex1) : 0;
    r.t1 = ex2 > w.x2 ? (w.x2 - ex1) / (ex2 - ex1) : 1;
    r.code = (ey1 == w.y1 || ey1 == w.y2) ? 1 : 2;
    if (r.t0 > r.t1) r.code = 5;
  } else if (vertical) {
    r.t0 = ey1 < w.y1 ? (w.y1 - ey1) / (ey2 - ey1) : 0;
    r.t1 = ey2 > w.y2 ? (w.y2 - ey1) / (ey2 - ey1) : 1;
    r.code = (ex1 == w.x1 || ex1 == w.x2) ? 1 : 2;
    if (r.t0 > r.t1) r.code = 5;
  } else {
    // The cuts with the side lines in the order bottom, right, top, left.
    double cuts[2];
    int distinct = 0;
    auto side = [&](bool at_y, double v) {
      if (distinct == 2) return;
      const double t = at_y ? (v - ey1) / (ey2 - ey1) : (v - ex1) / (ex2 - ex1);
      if (t < 0 || t > 1) return;
      if (at_y) {
        const double x = ex1 + t * (ex2 - ex1);
        if (x < w.x1 || x > w.x2) return;
      } else {
        const double y = ey1 + t * (ey2 - ey1);
        if (y < w.y1 || y > w.y2) return;
      }
      // A cut through a window corner turns up on two sides with the same t and must count once.
      if (distinct == 1 && cuts[0] == t) return;
      cuts[distinct++] = t;
    };
    side(true, w.y1);
    side(false, w.x2);
    side(true, w.y2);
    side(false, w.x1);
    if (distinct == 2) {
      r.t0 = std::min(cuts[0], cuts[1]);
      r.t1 = std::max(cuts[0], cuts[1]);
      r.code = 2;
    } else if (distinct == 1) {
      const double n = cuts[0];
      if (n == 0 || n == 1) {
        r.t0 = r.t1 = n;
        r.code = 1;
      } else {
        // With one end inside, the interval runs from that end to the cut. With neither inside,
        // the edge just touches a corner and the interval is the single point n.
        r.t0 = in1 ? 0 : n;
        r.t1 = in1 ? n : in2 ? 1 : n;
        r.code = 2;
      }
    } else {
      return r;
    }
  }
  // Callers apply the parameters to the edge as they passed it, so the interval is mirrored:
  // 0.2..0.5 becomes 0.5..0.8.
  if (swapped && r.code != 5) {
    const double t0 = r.t0;
    r.t0 = 1 - r.t1;
    r.t1 = 1 - t0;
  }
  return r;
}

CRtDrcCheck::CRtDrcCheck(CRtDrcEngine& engine, int kind, uint32_t options, int condition, double lower,
                         double upper, std::string message)
    : engine_(engine),
      kind_(kind),
      options_(options),
      condition_(condition),
      lower_(1000.0 * lower),
      upper_(1000.0 * upper),
      message_(std::move(message)) {
  // Side 1 measures into the inside of the edge's shape, side 0 away from it. Width and overlap
  // look inward from both edges, enclosure inward from the reference but outward from the
  // candidate.
  reference_side_ = (kind == kRtPairEnclosure || kind == kRtPairOverlap || kind == kRtPairWidth) ? 1 : 0;
  candidate_side_ = (kind == kRtPairOverlap || kind == kRtPairWidth) ? 1 : 0;
}

// Besides building the index this sorts the operand and rewrites its marks. Until it has
// succeeded, CheckEdge returns without doing anything.
int CRtDrcCheck::Prepare(BoolEdgeList& searched) { return index_.Build(searched) ? 1 : 0; }

bool CRtDrcCheck::Faces(const BoolEdge& candidate) const {
  return candidate.ProjectionsOverlap(*reference_) != 0;
}

void CRtDrcCheck::CheckEdge(const BoolEdge& reference) {
  if (!Measures() || !index_.Root()) return;
  reference_ = &reference;
  const double c = condition_ == kRtRange ? upper_ : lower_;
  RtDrcBox q;
  const BoolEdge& r = reference;
  // The side the window stands on: the inside lies left of the direction of travel.
  const double tx = r.direction == 2 ? r.x1 - r.x2 : r.x2 - r.x1, ty = r.direction == 2 ? r.y1 - r.y2 : r.y2 - r.y1;
  // Normal towards the measured side. For (0, 0) to (10, 0) with direction 1, side 1 gives ny 10,
  // a window above the edge, and side 0 gives -10, one below.
  const double nx = reference_side_ ? -ty : ty, ny = reference_side_ ? tx : -tx;
  if (r.y1 == r.y2) {
    q = {r.x1 - c, ny > 0 ? r.y1 : r.y1 - c, r.x2 + c, ny > 0 ? r.y1 + c : r.y1};
  } else if (r.x1 == r.x2) {
    const double lo = std::min(r.y1, r.y2), hi = std::max(r.y1, r.y2);
    q = {nx < 0 ? r.x1 - c : r.x1, lo - c, nx < 0 ? r.x1 : r.x1 + c, hi + c};
  } else {
    // An oblique edge is searched on both sides; Pass later sorts out the wrong side in the edge's
    // own frame.
    q = {r.x1 - c, std::min(r.y1, r.y2) - c, r.x2 + c, std::max(r.y1, r.y2) + c};
  }
  index_.Query(q, [this](const BoolEdge& candidate) { ConsiderCandidate(candidate); });
  if (!candidates_.empty()) {
    Measure();
    candidates_.clear();
  }
}

void CRtDrcCheck::ConsiderCandidate(const BoolEdge& c) {
  const BoolEdge& r = *reference_;
  if (&c == &r) return;
  const Relation rel = RelationOf(r, c);
  // Both relation filters come before the corner handling, so a corner between edges they reject
  // is not reported either.
  if ((options_ & kRtOptC) && rel != Relation::kParallel) return;
  if ((options_ & kRtOptCp) && rel != Relation::kOblique) return;
  const bool shares = r.SharesEndPoint(c) != 0;
  const bool corners = (options_ & kRtOptA) != 0;
  switch (kind_) {
    case kRtPairEnclosure:
    case kRtPairOverlap:
      if (c.classCode != 0 && c.classCode != 2) return;
      if (shares) {
        if (corners) Corner(c, true);
        return;
      }
      break;
    case kRtPairSeparation:
      if (c.classCode != 0 && c.classCode != 1) return;
      if (shares) {
        if (corners) Corner(c, false);
        return;
      }
      break;
    case kRtPairSpacing:
      // Takes each pair once: edges with marks 3 and 7 are compared when 3 is the reference, not
      // when 7 is. This needs the marks that Build wrote.
      if (c.mark <= r.mark) return;
      if (c.sourceId == r.sourceId) {
        // Edges with one sourceId are compared only under kRtOptH, and that option alone, not
        // kRtOptA, also lets their corners through.
        if (!(options_ & kRtOptH)) return;
        if (shares) {
          Corner(c, false);
          return;
        }
        if (!Faces(c)) return;
      } else if ((options_ & kRtOptPp) && Faces(c)) {
        return;
      }
      if (rel != Relation::kPerpendicular) candidates_.push_back(&c);
      return;
    case kRtPairWidth:
      if (c.sourceId != r.sourceId || c.mark <= r.mark) return;
      if (shares) {
        if (corners) Corner(c, true);
        return;
      }
      break;
    default:
      return;
  }
  if (rel == Relation::kPerpendicular) return;
  if ((options_ & kRtOptPp) && Faces(c)) return;
  candidates_.push_back(&c);
}

void CRtDrcCheck::Corner(const BoolEdge& c, bool first_turn) {
  const BoolEdge& r = *reference_;
  // Only an acute turn is an error. It is reported at once with both edges in full, while the
  // index query is still running, and does not pass through Measure.
  if (!(first_turn ? r.IsAcuteLeftTurn(c) : r.IsAcuteRightTurn(c))) return;
  engine_.BeginError();
  engine_.AddErrorSegment(RtDrcRound(c.x1), RtDrcRound(c.y1), RtDrcRound(c.x2), RtDrcRound(c.y2), c.name);
  engine_.AddErrorSegment(RtDrcRound(r.x1), RtDrcRound(r.y1), RtDrcRound(r.x2), RtDrcRound(r.y2), r.name);
  engine_.SetErrorLabel(RtDrcRound(c.x1), RtDrcRound(c.y1), message_);
  engine_.EndError();
}

void CRtDrcCheck::Pass(const BoolEdge& m, const BoolEdge* const* edges, size_t n, int side, bool end_point_test,
                       std::vector<Intervals>* out) const {
  out->assign(n, Intervals{});
  const Frame frame(m);
  // The frame runs from the first end point to the second, but direction 2 travels the other way.
  // Side 1 is therefore above for direction 1 and below for direction 2.
  const bool above = (m.direction == 1) == (side == 1);
  const bool no_extension = (options_ & (kRtOptP | kRtOptR)) != 0;
  auto window = [&](double d) {
    const double e = no_extension ? 0 : d;
    return above ? RtDrcBox{-e, 0, frame.length + e, d} : RtDrcBox{-e, -d, frame.length + e, 0};
  };
  const RtDrcBox inner = window(lower_);
  const RtDrcBox outer = condition_ == kRtRange ? window(upper_) : inner;
  for (size_t i = 0; i < n; ++i) {
    const BoolEdge& e = *edges[i];
    double x1, y1, x2, y2;
    frame.Map(e.x1, e.y1, &x1, &y1);
    frame.Map(e.x2, e.y2, &x2, &y2);
    Intervals& iv = (*out)[i];
    // Has no bounds check of its own; the branches below call it at most twice for an edge.
    auto add = [&iv](double t0, double t1) {
      iv.t[iv.count][0] = t0;
      iv.t[iv.count][1] = t1;
      ++iv.count;
    };
    if (condition_ == kRtLT || condition_ == kRtLE) {
      const RtDrcClip clip = RtDrcClipToWindow(x1, y1, x2, y2, inner);
      const bool lt = condition_ == kRtLT;
      // An edge lying exactly on the border has code 1. A parallel edge 200 away under a bound of
      // 200 thus passes "at most" but fails "less than".
      const bool counts = lt ? clip.code == 0 || (clip.code == 2 && std::fabs(clip.t1 - clip.t0) > kTolerance)
                             : clip.code == 0 || clip.code == 1 || clip.code == 2;
      // The extended window has square corners: with a bound of 200 it holds (-150, 150), which is
      // about 212 from the edge's end. The distance test drops such edges.
      if (!counts || (end_point_test && !EndPointsNear(m, e, lower_, lt))) continue;
      add(clip.t0, clip.t1);
      continue;
    }
    const RtDrcClip o = RtDrcClipToWindow(x1, y1, x2, y2, outer);
    if ((o.code != 0 && o.code != 2) || std::fabs(o.t1 - o.t0) <= kTolerance) continue;
    if (end_point_test && !EndPointsNear(m, e, upper_, true)) continue;
    const RtDrcClip in = RtDrcClipToWindow(x1, y1, x2, y2, inner);
    if (in.code == 0) continue;
    if (in.code == 5) {
      add(o.t0, o.t1);
    } else if (in.t0 > 0 && in.t1 < 1) {
      if (std::fabs(o.t0 - in.t0) > kTolerance) add(o.t0, in.t0);
      if (std::fabs(o.t1 - in.t1) > kTolerance) add(in.t1, o.t1);
    } else if (in.t0 == 0 && in.t1 < 1) {
      add(in.t1, o.t1);
    } else if (in.t0 > 0 && in.t1 == 1) {
      add(o.t0, in.t0);
    }
  }
}

void CRtDrcCheck::Measure() {
  std::vector<Intervals> on_candidates, on_reference;
  // The end-point test is made in this pass only, because its four distances are the same
  // whichever edge measures. The second pass then finds the matching stretch of the reference.
  Pass(*reference_, candidates_.data(), candidates_.size(), reference_side_, true, &on_candidates);
  for (size_t i = 0; i < candidates_.size(); ++i) {
    if (on_candidates[i].count == 0) continue;
    const BoolEdge* reference = reference_;
    Pass(*candidates_[i], &reference, 1, candidate_side_, false, &on_reference);
    if (on_reference[0].count == 0) continue;
    Report(*candidates_[i], on_candidates[i], on_reference[0]);
  }
}

void CRtDrcCheck::Report(const BoolEdge& c, const Intervals& on_c, const Intervals& on_r) {
  const BoolEdge& r = *reference_;
  // The candidate's intervals set the number of errors, so a second interval found only on the
  // reference is not reported.
  for (int k = 0; k < on_c.count; ++k) {
    // A second interval on the candidate without one on the reference repeats the reference's only one.
    const int kr = k < on_r.count ? k : 0;
    // Parameters become points on the original edge: 0.25..0.75 on an edge from x 0 to 1000 gives
    // 250 and 750.
    const Point r0 = At(r, on_r.t[kr][0]), r1 = At(r, on_r.t[kr][1]);
    const Point c0 = At(c, on_c.t[k][0]), c1 = At(c, on_c.t[k][1]);
    engine_.BeginError();
    engine_.AddErrorSegment(r0.x, r0.y, r1.x, r1.y, r.name);
    engine_.AddErrorSegment(c0.x, c0.y, c1.x, c1.y, c.name);
    if (!message_.empty()) engine_.SetErrorLabel(c0.x, c0.y, message_);
    engine_.EndError();
  }
}
