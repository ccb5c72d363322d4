#pragma once
// The wire object (kind 4): a centre line of two or more vertices, a full width and a path type, from
// which the path derives and keeps a closed outline polygon. The outline is the path's area for the
// box, selection, overlap tests and drawing; the centre line is what the user edits. Every change of
// the centre line, width, type or extensions ends in a rebuild of the outline.
//
// Path types: 0 square end, 1 round end, 2 square end extended by half the width, 4 square end with the
// extension pair (begin, end). Other types get no end caps and no outer joins.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "editor/database/obj.h"
#include "geometry/path_edge_loop.h"

class CBoundary;

// One directed edge of a path's outline loop, in database units (not yet rounded).
class CPath : public CObj {
 public:
  CPath() = default;
  ~CPath() override = default;

  // --- fields ---
  int32_t GetWidth() const { return width_; }
  void SetWidth(int32_t width) { width_ = width; }
  int32_t GetPathType() const { return type_; }
  void SetPathType(int32_t type) { type_ = type; }
  // The centre line.
  int GetVertexCount() const { return static_cast<int>(centre_.size()); }
  const Point* GetVertices() const { return centre_.data(); }
  const std::vector<Point>& GetCentre() const { return centre_; }
  void SetCentre(std::vector<Point> pts) { centre_ = std::move(pts); }
  void AppendCentrePoint(const Point& p) { centre_.push_back(p); }
  // The closed outline.
  int GetOutlineCount() const { return static_cast<int>(outline_.size()); }
  const Point* GetOutline() const { return outline_.data(); }
  const std::vector<Point>& GetOutlinePoints() const { return outline_; }
  void SetOutline(std::vector<Point> pts) { outline_ = std::move(pts); }
  // Begin and end extension (database units); none unless set.
  const std::optional<std::pair<int32_t, int32_t>>& GetExtensions() const { return extensions_; }
  void SetExtensions(std::optional<std::pair<int32_t, int32_t>> ext) { extensions_ = ext; }
  // Marks of the path-cutting operations (one per centre vertex, or empty); the path itself neither sets
  // nor reads them and copies do not carry them. The cleaning and vertex insertion keep each mark with
  // its vertex (a new vertex is unmarked); marks not one per vertex are dropped by them.
  std::vector<int32_t>& GetVertexFlags() { return flags_; }
  const std::vector<int32_t>& GetVertexFlags() const { return flags_; }

  // --- outline and cleaning ---
  // Recomputes the outline from centre line, width, type and extensions. Fewer than two centre points
  // keep the old outline; width 0 traces the centre line there and back; otherwise the loop of edges
  // around the path is merged into one polygon (the old outline stays when the merge gives none or
  // several). Ends with RecalcBox.
  void BuildOutline();
  // Drops repeated and collinear centre points (a point where the line turns back along itself too);
  // 0 when there are no centre points, else 1.
  int RemoveRedundantPoints();
  void Rebuild();
  // Drops interior centre points where the line doubles back; 1 when any was removed.
  int RemoveSpikes();
  void RemoveSpikesAndBuildOutline();
  // The backward extension e (length h against the direction) and the right-hand offset o (length h) of
  // a segment direction; diagonals use 0.708 h per component, other slants h x 701/700.
  static void SegmentOffsets(double dx, double dy, double h, double* ex, double* ey, double* ox, double* oy);
  // The directed edges of the counter-clockwise loop around the path (steps of BuildOutline before the
  // merge). Empty with fewer than two points or width 0.
  std::vector<PathEdge> OutlineEdges() const;

  // --- tests ---
  int ContainsPoint(int32_t x, int32_t y) const;
  // Index k of the centre segment k -> k+1 nearest the point; tolerance in pixels of the active view
  // (0 or less: any distance); -1 with fewer than 2 vertices or none within the tolerance.
  int NearestCentreSegment(const Point& p, int tolerance) const;
  int NearestCentreVertex(const Point& p, int tolerance) const { return NearestCentreSegment(p, tolerance); }
  int OutlineInsidePolygon(const CObj* polygon) const;
  int PolygonInsideOutline(const CObj* polygon) const;
  int OutlineOverlapsPolygon(const CObj* polygon) const;
  int OutlineOverlapsPolygonInRect(const CObj* polygon, const Rect* r) const;
  int OutlineTouchesRect(const Rect& r) const;
  int CenterLineInsidePolygon(const CObj* polygon) const;
  int CenterLineInRect(const Rect& r) const;
  int CenterLineCrossesRect(const Rect& r) const;
  int CenterLineTouchesPolygon(const CObj* polygon) const;
  int32_t OutlineDistance(const Rect& area, bool with_outline, bool with_centre) const;

  // --- overrides ---
  const char* GetRuntimeClass() const override { return "CPath"; }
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
  int MoveEdge(int, const Point&) override { return 0; }
  void CopyGeometry(const CObj* other) override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void Scale(double factor) override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void ScaleXY(double fx, double fy) override;

 private:
  // The centre the scalings use: the outline's area centroid, else the box centre (a path of width 0
  // encloses no area).
  bool ScaleCentre(int32_t* cx, int32_t* cy) const;
  void ScaleCentreLine(double fx, double fy, int32_t cx, int32_t cy);

  int32_t width_ = 0;
  int32_t type_ = 0;
  std::optional<std::pair<int32_t, int32_t>> extensions_;
  std::vector<Point> centre_;
  std::vector<Point> outline_;
  std::vector<int32_t> flags_;
};

CObj* CreatePath();

// The cleaning step after appending the point at index length - 1: drops a repeat of the point before,
// and replaces the middle of a collinear last three by the last while that holds. Returns the new length.
int AppendPointDroppingRedundant(std::vector<Point>& list, int length);

// Settings the outline reads: the arc step count of round ends and joins ("SCirclesize"; 100 when the
// frame has none). Clamped to 4..10000.
int PathArcSteps();
void SetPathArcSteps(int steps);  // 0 restores the default
