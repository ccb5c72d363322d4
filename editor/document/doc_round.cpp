// The parameter commands of circles, arcs, donuts and ellipses: each selected object of the kind is
// replaced by a clone with the new parameters and a rebuilt outline under its id (code 3); objects of
// other kinds stay selected where they were. Radii are kept in order: the inner one never exceeds the
// outer one.

#include <memory>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"

namespace {

// Microns to database units, 1000 to the micron, so 1.5 becomes 1500. Values beyond int32 are
// clamped rather than wrapped.
int32_t Units(double microns) { return SaturateToInt32(RoundToInt(microns * 1000)); }

// A full set of circle values. The setter takes them all at once, so a command that changes one
// value reads the set, edits one field and writes everything back.
struct CircleParams {
  int32_t edges, inner, outer;
  Point centre;
  double start, end;
};

CircleParams ParamsOf(const CCircle& c) {
  return {c.GetEdgeCount(), c.GetInnerRadius(), c.GetOuterRadius(), c.GetCentre(), c.GetStartAngle(), c.GetEndAngle()};
}

// Builds the replacement on a clone and leaves the original untouched. The caller owns the result;
// null means the clone is not a circle, and the clone is then freed.
CObj* CircleWith(const CObj& o, CircleParams p) {
  std::unique_ptr<CObj> copy(o.Clone());
  auto* c = dynamic_cast<CCircle*>(copy.get());
  if (!c) return nullptr;
  // Keeps the inner radius from exceeding the outer: inner 5000 with outer 3000 is stored as 3000
  // and 5000.
  if (p.outer < p.inner) std::swap(p.outer, p.inner);
  c->SetParameters(p.edges, p.inner, p.outer, p.centre, p.start, p.end);
  // The outline is derived from the parameters, so it has to be rebuilt after they are set.
  c->Polygonise();
  return copy.release();
}

struct EllipseParams {
  int32_t edges, a, b;
  Point centre;
  double rotation;
};

EllipseParams ParamsOf(const CEllipse& e) {
  return {e.GetEdgeCount(), e.GetRadiusA(), e.GetRadiusB(), e.GetCentre(), e.GetRotation()};
}

// The ellipse counterpart of CircleWith, with the same ownership. The half axes are not sorted,
// since each belongs to its own direction and swapping them would turn the shape.
CObj* EllipseWith(const CObj& o, const EllipseParams& p) {
  std::unique_ptr<CObj> copy(o.Clone());
  auto* e = dynamic_cast<CEllipse*>(copy.get());
  if (!e) return nullptr;
  e->SetParameters(p.edges, p.a, p.b, p.centre, p.rotation);
  e->RebuildOutline();
  return copy.release();
}

// True means the command must stop, and the error has been logged. NaN fails the comparison and is
// refused as well.
bool NegativeRadius(double radius) {
  if (radius >= 0) return false;
  platform::LogText(platform::kLogError, "ERROR>  A radius cannot be negative.\r\n");
  return true;
}

}  // namespace

// Common frame of the commands below. The kinds argument is a bit mask, and the change callback
// returns a new object, or null when it has nothing to replace. The command name is stored only
// after RunModify reports success, so a run that changes nothing keeps the previous one.
int CCellDoc::RunRoundChange(int kinds, bool single, const char* word, const ModifyChange& change) {
  if (!view_ || !edit_) return 0;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  const CSelection& selection = std::as_const(*edit_).Selection();
  if (selection.GetSize() == 0) return 0;
  // Single mode is for commands that set a whole shape: exactly one object must be selected, and
  // it must be of an accepted kind.
  if (single && (selection.GetSize() != 1 || !(selection.GetAt(0)->GetKind() & kinds))) return 0;
  if (!RunModify(kinds, change)) return 0;
  latest_command = word;
  return 1;
}

// A value above the outer radius becomes the new outer one, and the old outer becomes the inner.
// On a 2000/5000 ring, 8000 gives 5000/8000, while 3000 gives 3000/5000. A value equal to either
// radius changes nothing.
int CCellDoc::SetInnerRadius(double radius) {
  if (NegativeRadius(radius)) return 0;
  const int32_t v = Units(radius);
  return RunRoundChange(kKindCircle, false, "SetInnerRadius", [v](const CObj& o, bool*) -> CObj* {
    CircleParams p = ParamsOf(static_cast<const CCircle&>(o));
    if (v == p.outer || v == p.inner) return nullptr;
    if (v > p.outer) {
      p.inner = p.outer;
      p.outer = v;
    } else {
      p.inner = v;
    }
    return CircleWith(o, p);
  });
}

// Mirror of SetInnerRadius: a value below the inner radius becomes the new inner one, and the old
// inner becomes the outer. On a 2000/5000 ring, 1000 gives 1000/2000, while 4000 gives 2000/4000.
int CCellDoc::SetOuterRadius(double radius) {
  if (NegativeRadius(radius)) return 0;
  const int32_t v = Units(radius);
  return RunRoundChange(kKindCircle, false, "SetOuterRadius", [v](const CObj& o, bool*) -> CObj* {
    CircleParams p = ParamsOf(static_cast<const CCircle&>(o));
    if (v == p.outer || v == p.inner) return nullptr;
    if (v < p.inner) {
      p.outer = p.inner;
      p.inner = v;
    } else {
      p.outer = v;
    }
    return CircleWith(o, p);
  });
}

// The angle is stored as given, without being brought into a range here. The comparison is exact,
// so even a tiny difference replaces the object.
int CCellDoc::SetStartingAngle(double angle) {
  return RunRoundChange(kKindCircle, false, "SetStartingAngle", [angle](const CObj& o, bool*) -> CObj* {
    CircleParams p = ParamsOf(static_cast<const CCircle&>(o));
    if (p.start == angle) return nullptr;
    p.start = angle;
    return CircleWith(o, p);
  });
}

int CCellDoc::SetEndingAngle(double angle) {
  return RunRoundChange(kKindCircle, false, "SetEndingAngle", [angle](const CObj& o, bool*) -> CObj* {
    CircleParams p = ParamsOf(static_cast<const CCircle&>(o));
    if (p.end == angle) return nullptr;
    p.end = angle;
    return CircleWith(o, p);
  });
}

// The length is compared after conversion to database units, so a difference lost in rounding does
// not replace the object. The result stays an ellipse even if both half axes become equal; only
// EShapeChange turns it into a circle.
int CCellDoc::SetHalfXAxis(double length) {
  const int32_t v = Units(length);
  return RunRoundChange(kKindEllipse, false, "SetHalfXAxis", [v](const CObj& o, bool*) -> CObj* {
    EllipseParams p = ParamsOf(static_cast<const CEllipse&>(o));
    if (p.a == v) return nullptr;
    p.a = v;
    return EllipseWith(o, p);
  });
}

int CCellDoc::SetHalfYAxis(double length) {
  const int32_t v = Units(length);
  return RunRoundChange(kKindEllipse, false, "SetHalfYAxis", [v](const CObj& o, bool*) -> CObj* {
    EllipseParams p = ParamsOf(static_cast<const CEllipse&>(o));
    if (p.b == v) return nullptr;
    p.b = v;
    return EllipseWith(o, p);
  });
}

// Replaces only the rotation; centre, half axes and edge count are carried over from the ellipse.
int CCellDoc::SetRotation(double angle) {
  return RunRoundChange(kKindEllipse, false, "SetRotation", [angle](const CObj& o, bool*) -> CObj* {
    EllipseParams p = ParamsOf(static_cast<const CEllipse&>(o));
    if (p.rotation == angle) return nullptr;
    p.rotation = angle;
    return EllipseWith(o, p);
  });
}

// Accepts a mixed selection. Because the mask admits just two kinds, whatever is not a circle can
// be cast to an ellipse.
int CCellDoc::SetCenterPoint(double x, double y) {
  const Point at{Units(x), Units(y)};
  return RunRoundChange(kKindCircle | kKindEllipse, false, "SetCenterPoint", [at](const CObj& o, bool*) -> CObj* {
    if (o.GetKind() == kKindCircle) {
      CircleParams p = ParamsOf(static_cast<const CCircle&>(o));
      if (p.centre == at) return nullptr;
      p.centre = at;
      return CircleWith(o, p);
    }
    EllipseParams p = ParamsOf(static_cast<const CEllipse&>(o));
    if (p.centre == at) return nullptr;
    p.centre = at;
    return EllipseWith(o, p);
  });
}

// An edge count outside the circle limits is refused without a message, and the same limits apply
// to ellipses.
int CCellDoc::SetSize(int edges) {
  if (edges < CCircle::kMinEdges || edges > CCircle::kMaxEdges) return 0;
  return RunRoundChange(kKindCircle | kKindEllipse, false, "SetSize", [edges](const CObj& o, bool*) -> CObj* {
    if (o.GetKind() == kKindCircle) {
      CircleParams p = ParamsOf(static_cast<const CCircle&>(o));
      if (p.edges == edges) return nullptr;
      p.edges = edges;
      return CircleWith(o, p);
    }
    EllipseParams p = ParamsOf(static_cast<const CEllipse&>(o));
    if (p.edges == edges) return nullptr;
    p.edges = edges;
    return EllipseWith(o, p);
  });
}

// Sets everything but the edge count, which is a placeholder 0 in the given set and is filled in
// from the object. Radii passed in the wrong order are sorted by CircleWith. There is no test for
// unchanged values, so the circle is rebuilt even when they all match.
int CCellDoc::CShapeChange(double x, double y, double inner, double outer, double start, double end) {
  if (NegativeRadius(inner) || NegativeRadius(outer)) return 0;
  const CircleParams given{0, Units(inner), Units(outer), {Units(x), Units(y)}, start, end};
  return RunRoundChange(kKindCircle, true, "CShapeChange", [given](const CObj& o, bool*) -> CObj* {
    CircleParams p = given;
    p.edges = static_cast<const CCircle&>(o).GetEdgeCount();
    return CircleWith(o, p);
  });
}

// Like CShapeChange, takes the edge count from the object. Equality of the half axes is tested in
// database units, after rounding.
int CCellDoc::EShapeChange(double x, double y, double half_x, double half_y, double rotation) {
  if (NegativeRadius(half_x) || NegativeRadius(half_y)) return 0;
  const EllipseParams given{0, Units(half_x), Units(half_y), {Units(x), Units(y)}, rotation};
  return RunRoundChange(kKindEllipse, true, "EShapeChange", [given](const CObj& o, bool*) -> CObj* {
    EllipseParams p = given;
    p.edges = static_cast<const CEllipse&>(o).GetEdgeCount();
    std::unique_ptr<CObj> e(EllipseWith(o, p));
    // The circle is made from the updated clone, so it carries the new values, and the clone is
    // freed on return. If no circle can be made, the ellipse with equal axes is returned instead.
    if (e && p.a == p.b) {
      // Equal half axes: the circle takes the ellipse's place under its id.
      std::unique_ptr<CObj> circle(static_cast<const CEllipse*>(e.get())->ToCircle());
      if (circle) return circle.release();
    }
    return e.release();
  });
}
