#pragma once
// An ellipse (kind 64) kept both as parameters (centre, the half axes along its own x and y, rotation,
// edge count) and as the closed polygon that approximates it: the axis-parallel ellipse of the two radii
// turned about the centre by the rotation. The polygon's last kept point may repeat its first.
//
// Units: radii and centre in database units, rotation in degrees (stored as passed). Polygonise takes
// micrometres and stores round(value x 1000).

#include <cstdint>

#include "editor/database/boundary.h"

class CCircle;

class CEllipse : public CBoundary {
 public:
  CEllipse() = default;

  int32_t GetEdgeCount() const { return edges_; }
  int32_t GetRadiusA() const { return a_; }
  int32_t GetRadiusB() const { return b_; }
  Point GetCentre() const { return {cx_, cy_}; }
  double GetRotation() const { return rotation_; }
  // Raw field setters for readers and commands; RebuildOutline makes the polygon follow.
  void SetParameters(int32_t edges, int32_t a, int32_t b, Point centre, double rotation);

  // Stores the parameters and rebuilds. An edge count below 4 logs "ERROR>  Edge of ellipse must be more
  // than 4.\r\n" (level 2) and an outline of fewer than 4 distinct points is refused silently; both leave
  // the ellipse unchanged.
  void Polygonise(double cx, double cy, double a, double b, double rotation, int edges);
  // The same from the stored parameters.
  void RebuildOutline();
  CBoundary* ToBoundary() const;
  // A circle (kind 32) with the same header, properties and vertices, the centre, inner radius 0,
  // outer radius = the first radius and both angles 0; null on allocation failure.
  CCircle* ToCircle() const;
  // 0 right, 1 top, 2 left, 3 bottom axis end, 4 elsewhere on the outline, -1 none (or no view, slim).
  int FindDragHandle(const CDbView* view, const Point& point) const;
  int NearestHandle(const CDbView* view, const Point& point) const { return FindDragHandle(view, point); }
  // Codes 0, 2: the first radius becomes the centre's distance to `to`; 1, 3 the second; 4 turns by the
  // angle from `from` to `to` about the centre. Always 0.
  int DragHandle(int unused, int code, const Point& from, const Point& to);

  const char* GetRuntimeClass() const override { return "CEllipse"; }
  void Serialize(CArchive& ar) override;
  int TouchedByObject(const CObj* selecting, const CDbSettings* settings) const override;
  int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
               int depth) const override;
  CObj* Clone() const override;
  CObj* CloneForGeometry() const override { return ToBoundary(); }
  void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
            const CTransform* transform) const override;
  // The area is not changed (the handle search widens a copy).
  int PickHandle(const CDbView* view, const Rect& area, int* index) const override;
  int IsSelectable(const CDbSettings* settings) const override;
  void Move(int32_t dx, int32_t dy) override;
  void Scale(double factor) override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void Inflate(double amount) override;

 private:
  bool Rebuild(int32_t cx, int32_t cy, int32_t a, int32_t b, double rotation, int edges);
  // The axis-end handle rectangles (right, top, left, bottom) turned with the ellipse.
  void AxisEndRects(Rect out[4]) const;

  int32_t edges_ = 0;
  int32_t a_ = 0;
  int32_t b_ = 0;
  int32_t cx_ = 0;
  int32_t cy_ = 0;
  double rotation_ = 0;
};

CObj* CreateEllipse();
