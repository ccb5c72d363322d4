#pragma once
// A circle (kind 32) kept both as parameters and as the closed polygon that approximates it: a full
// disc (inner radius 0, equal angles), an arc (a sector, or a band between two radii, from the start to
// the end angle counter-clockwise) or a donut (a full ring, one polygon with a zero-width slit along
// angle 0). Every test that looks at vertices sees the polygon; the parameters let the shape be rebuilt
// exactly after a change of radius, angle, edge count or scale.
//
// Units: radii and centre in database units; angles in degrees, stored as passed. Parameter setters
// take micrometres and store round(value x 1000); a radius is a length, so its sign is dropped.

#include <cfloat>
#include <cstdint>

#include "editor/database/boundary.h"

// The value parameter setters take for "leave unchanged" (the smallest positive normal double).
constexpr double kKeepValue = 2.2250738585072014e-308;

class CCircle : public CBoundary {
 public:
  static constexpr int kMinEdges = 4;
  static constexpr int kMaxEdges = 10000;

  CCircle() = default;

  int32_t GetEdgeCount() const { return edges_; }
  int32_t GetInnerRadius() const { return inner_; }
  int32_t GetOuterRadius() const { return outer_; }
  Point GetCentre() const { return {cx_, cy_}; }
  double GetStartAngle() const { return start_; }
  double GetEndAngle() const { return end_; }
  // Raw field setters for readers (cell file, clipboard); they do not rebuild.
  void SetParameters(int32_t edges, int32_t inner, int32_t outer, Point centre, double start, double end);

  int IsArc() const { return start_ != end_; }
  int IsDonutArc() const { return inner_ != 0 && start_ != end_; }
  int IsFullDisc() const { return inner_ == 0 && start_ == end_; }
  int IsDonut() const { return inner_ != 0; }

  // Rebuilds the vertices and the box from the parameters. An edge count outside 4..10000 is used as
  // the nearer limit; an arc sweeping more than a full turn is built as a full turn. A failed allocation
  // leaves no vertices and the empty box.
  void Polygonise();
  // Sets the given parameters (kKeepValue leaves one unchanged; an edge count outside 4..10000 leaves
  // the edge count), puts the radii in order and rebuilds. Nothing at all when every double is kKeepValue
  // and the edge count is out of range.
  void BuildFromParameters(double cx, double cy, double inner, double outer, double start, double end, int edges);
  // A polygon (kind 2) of the same header, properties and vertices; null on allocation failure.
  CBoundary* ToBoundary() const;
  // The reshaping handle nearest the point: 0 the disc's radius, 1 inner arc, 2 outer arc, 3 start side,
  // 4 end side, 5 inner circle, 6 outer circle of a donut, -1 none.
  int FindDragHandle(const Point& point) const;
  int NearestVertex(const CDbView*, const Point& point) const { return FindDragHandle(point); }
  // Reshapes by dragging the handle `code` from `from` to `to`; always 1.
  int DragHandle(int unused, int code, const Point& from, const Point& to);

  const char* GetRuntimeClass() const override { return "CCircle"; }
  void Serialize(CArchive& ar) override;
  int TouchedByObject(const CObj* selecting, const CDbSettings* settings) const override;
  int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
               int depth) const override;
  CObj* Clone() const override;
  CObj* CloneForGeometry() const override { return ToBoundary(); }
  void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
            const CTransform* transform) const override;
  int PickHandle(const CDbView* view, const Rect& area, int* index) const override;
  int IsSelectable(const CDbSettings* settings) const override;
  void Move(int32_t dx, int32_t dy) override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void Scale(double factor) override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void Inflate(double amount) override;

 private:
  // The edge k-1 -> k nearest the point (strictly nearer replaces); 0 when none has length.
  int NearestEdge(const Point& p) const;
  // The angle in degrees of edge k's first vertex seen from its midpoint against the centre.
  double EdgeAngle(int k) const;

  int32_t edges_ = 0;
  int32_t inner_ = 0;
  int32_t outer_ = 0;
  int32_t cx_ = 0;
  int32_t cy_ = 0;
  double start_ = 0;
  double end_ = 0;
};

CObj* CreateCircle();

// Shared by circles and ellipses.
// Boundary-style selection with the kind flag `flag` in place of the polygon flag.
int RoundShapeOpens(const CObj& o, const CDbSettings* s, int flag);
int RoundShapeTouched(const CBoundary& o, const CObj* selecting, const CDbSettings* s, int flag);
int RoundShapePickTest(const CBoundary& o, const CDbView* view, const Rect& area, const CDbSettings* s, int* mode,
                       int* distance, int flag);
// The polygon as CBoundary draws it, then the centre marker (a diamond with a cross); nothing more when
// the slim shortcut handled the shape or it has no vertices.
void DrawRoundShape(const CBoundary& o, const Point& centre, platform::Painter* dc, const CDbView* view, int dx,
                    int dy, const CTransform* transform);
// The editor settings handles are judged by: the frame's, else the view's.
const CDbSettings* RoundShapeSettings(const CDbView* view);
