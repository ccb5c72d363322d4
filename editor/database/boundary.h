#pragma once
// A polygon (kind 2) held as a closed vertex list: the last vertex repeats the first, so a triangle has
// 4 entries. Base of circles, ellipses and pins, which inherit its storage, tests and vertex edits.
// Operations keep the box equal to the vertices' bounding box when they say RecalcBox; the others
// (InsertVertex, MoveEdge, RemoveRedundantVertices, SetFromBox) leave it.

#include <memory>

#include "editor/database/obj.h"

class CBox;
class PointBuffer;

class CBoundary : public CObj {
 public:
  CBoundary() = default;
  // The five-vertex outline of the object's box, the box copied (header otherwise as constructed).
  explicit CBoundary(const CObj& from);
  ~CBoundary() override;

  // --- vertex storage ---
  int GetVertexCount() const { return count_; }
  const Point* GetVertices() const { return vertices_; }
  Point* GetVertices() { return vertices_; }
  // Hands over an array of `count` points that the polygon then owns (the old one is freed); no check.
  void AdoptVertices(Point* vertices, int count);
  // Copies `n` points, closing them when the last differs from the first; 0 (and count 0 on allocation
  // failure) for fewer than 3 points. RecalcBox.
  int SetVertices(const Point* pts, int n);
  // Resizes the array to `n` entries, keeping the leading ones and zeroing new ones; 0 on failure.
  int SetVertexCount(int n);

  // --- overrides ---
  const char* GetRuntimeClass() const override { return "CBoundary"; }
  void Serialize(CArchive& ar) override;
  int TouchedByObject(const CObj* selecting, const CDbSettings* settings) const override;
  int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
               int depth) const override;
  CObj* Clone() const override;
  void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
            const CTransform* transform) const override;
  int MoveEdgeByNeighbourhood(const Point& point, const CEdgeNeighbourhood& record) override;
  int MoveEdgeParallel(int edge, const Point& point) override;
  int SetVertex(int index, const Point& point) override;
  int GetEdgeNeighbourhood(int edge, CEdgeNeighbourhood* out) const override;
  int PickHandle(const CDbView* view, const Rect& area, int* index) const override;
  int InsertVertex(int position, const Point& point) override;
  int SetVertexAt(int position, const Point& point) override;
  int FindHandle(const CDbView* view, const Rect& area, int vertex_mode) const override;
  int IsSelectable(const CDbSettings* settings) const override;
  void Move(int32_t dx, int32_t dy) override;
  int RecalcBox() override;
  int MoveEdge(int edge, const Point& delta) override;
  void CopyGeometry(const CObj* other) override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void Scale(double factor) override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void ScaleXY(double fx, double fy) override;

  // --- polygon tests ---
  // Count 5 and the sides alternate vertical and horizontal.
  int IsRectangle() const;
  // A new box (kind 1) of the polygon's box with datatype, layer, selected, id and group; null unless
  // IsRectangle.
  CBox* ToBox() const;
  // The five-vertex outline of the object's box; the polygon's own box is not changed. 0 for null.
  int SetFromBox(const CObj* box);
  int ContainsPoint(int32_t x, int32_t y) const;
  // This polygon lies inside `other` (boxes first).
  int InsideBoundary(const CBoundary* other) const;
  // `other` lies inside this polygon (boxes first).
  int ContainsBoundary(const CBoundary* other) const;
  // The boxes meet and the polygons overlap.
  int TouchesBoundary(const CBoundary* other) const;
  // Overlap with a point list (0 when `box` is given and apart from this box).
  int TouchesPolygon(const Point* pts, int n, const Rect* box = nullptr) const;
  // The point list lies inside this polygon; 0 for null.
  int ContainsPolygon(const Point* pts, int n) const;
  // Smallest distance from the area's centre to an edge; kNoDistance without edges.
  void NearestEdgeToBoxCentre(const Rect& area, int32_t* distance) const;

  // --- clean-up and corners ---
  // Drops repeated and collinear vertices (a spike back along its own line too); 1 when the count
  // changed. Needs the frame's settings; the box is not recomputed.
  int RemoveRedundantVertices();
  // Rounds (mode other than 1) or chamfers (mode 1, one segment) every corner; radius in database units,
  // at least 10. 1 when any corner changed.
  int FilletCorners(double radius, int segments, int mode);
  int FilletCorner(double radius, int index, int segments, int mode);

 protected:
  void CopyBoundaryTo(CBoundary* to) const;

 private:
  // Builds the new outline of one corner into `out` (vertices 0..count-2, the corner replaced).
  bool BuildCornerOutline(double radius, int index, int segments, int mode, int* warn, PointBuffer* out) const;
  void ScaleAbout(double fx, double fy, int32_t cx, int32_t cy);

  int32_t count_ = 0;  // fills the tail of the header
  Point* vertices_ = nullptr;
};

// The rectangle test on a raw vertex list (the cell reader decides box or polygon with it): 5 entries
// whose sides alternate vertical and horizontal.
int IsRectangleOutline(const Point* v, int count);

// The creation function of the clipboard: count 0, no array.
CObj* CreateBoundary();
