#pragma once
// The layout object: the header every drawn thing of a cell carries and the virtual operations through
// which cells, quad-trees, drawing and editing handle any object without knowing its class. Each class
// overrides the operations it supports; the defaults below are what the others answer.
//
// Conventions: coordinates are int32 database units, y upward. An *area* is a rectangle around the
// cursor whose centre is the pick point and whose half-width is the pick tolerance. A *position* counts
// coordinates: the x of vertex k is at position 2k. Settings, views and painters may be null; every
// operation then takes the default its contract states.

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "geometry/geo_types.h"

namespace platform {
class Painter;
}
class CArchive;
class CDbSettings;
class CDbView;
class CTransform;

// Object kinds: the kind byte of the header and the bits of selection masks.
enum ObjKind : uint8_t {
  kKindBox = 1,
  kKindBoundary = 2,
  kKindPath = 4,
  kKindText = 8,
  kKindInstance = 16,
  kKindCircle = 32,
  kKindEllipse = 64,
};

// One user property of an object or a cell. A chain of nodes is owned by its object; a node does not
// delete its successor (FreePropertyList does, iteratively).
struct PropertyNode {
  std::optional<std::string> name;   // missing stays missing when copied
  int32_t kind = 48;                 // 48..51, the editing dialogs' value kinds
  std::optional<std::string> value;
  int32_t x = 0;
  int32_t y = 0;
  int32_t size = 0;                  // text size; the text measures extent x round(size x 0.001)
  uint8_t orientation = 0;           // 0 horizontal, else turned a quarter (extends left and up)
  uint8_t display = 0;               // 1 name, 2 value, 3 name "=" value, else nothing shown
  PropertyNode* next = nullptr;
};

void FreePropertyList(PropertyNode* list);
// Deep copy, node by node in order; null for null.
PropertyNode* CopyPropertyList(const PropertyNode* list);
// The union of the boxes of the shown property texts, measured with the frame's stroke font; the empty
// box when nothing is shown or there is no font.
Rect PropertyTextBox(const PropertyNode* list);

// The record of an edge and its two neighbours that an edge move works from (GetEdgeNeighbourhood).
// vertex[] are indexes into the vertex list: before, start, end, after. A "sloped" flag is true when that
// edge is not vertical; slope and intercept (y - slope x at its first vertex) are then meaningful.
struct CEdgeNeighbourhood {
  int vertex[4] = {0, 0, 0, 0};
  bool edge_sloped = false;
  double edge_slope = 0;
  bool prev_sloped = false;
  double prev_slope = 0;
  double prev_intercept = 0;
  bool next_sloped = false;
  double next_slope = 0;
  double next_intercept = 0;
};

class CObj {
 public:
  CObj() = default;
  CObj(const CObj&) = delete;
  CObj& operator=(const CObj&) = delete;

  // Objects live in the database's object pools (object_pool.h), not on the general heap.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, size_t size) noexcept;

  // --- header accessors ---
  uint8_t GetKind() const { return kind_; }
  void SetKind(uint8_t kind) { kind_ = kind; }
  uint8_t GetDatatype() const { return datatype_; }
  void SetDatatype(uint8_t datatype) { datatype_ = datatype; }
  uint8_t GetLayer() const { return layer_; }
  void SetLayer(uint8_t layer) { layer_ = layer; }
  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  int32_t GetGroup() const { return group_; }
  void SetGroup(int32_t group) { group_ = group; }
  const Rect& GetBox() const { return box_; }
  void SetBox(const Rect& box) { box_ = box; }
  PropertyNode* GetProperties() const { return properties_; }
  // Replaces (and frees) the property list; the object owns `list`.
  void SetProperties(PropertyNode* list);

  // The slim shortcut every Draw runs first: 1 when it handled the object (drew nothing or one line),
  // 0 when the object must be drawn in full.
  int DrawReduced(platform::Painter* dc, const CDbView* view, const CTransform* transform, int dx, int dy) const;

  // --- virtual operations, in their table order ---
  // 1. The class name of the run-time class ("CObj", "CBox", ...).
  virtual const char* GetRuntimeClass() const { return "CObj"; }
  // 2. Frees what the object owns (the property list here).
  virtual ~CObj();
  // 3. Clipboard archive: the 28-byte header (kind, datatype, layer, selected, id, group, box); then the
  // class's own fields. Properties are not archived; reading leaves none.
  virtual void Serialize(CArchive& ar);
  // 4, 5. Diagnostics hooks; nothing in every class.
  virtual void AssertValid() const {}
  virtual void Dump(std::string* /*out*/) const {}
  // 6. 1 when this object is visible and selectable and hit by the selecting polygon-kind object.
  virtual int TouchedByObject(const CObj* selecting, const CDbSettings* settings) const;
  // 7. Rectangle selection (*mode != 0) or pick (*mode == 0, *distance set). Callers pass depth -1.
  virtual int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode,
                       int* distance, int depth) const;
  // 8. Deep copy: same class, header (id and group included), box, properties and geometry.
  virtual CObj* Clone() const;
  // 9. The copy handed to the boolean operations (circles and ellipses give their outline polygon).
  virtual CObj* CloneForGeometry() const { return Clone(); }
  // 10. Draws the outline through the transform into device units, shifted by dx, dy.
  virtual void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
                    const CTransform* transform) const;
  // 11. Moves the recorded edge parallel to itself through the point, its ends sliding on the neighbour
  // edges' lines; keeps the polygon closed; RecalcBox.
  virtual int MoveEdgeByNeighbourhood(const Point& point, const CEdgeNeighbourhood& record);
  // 12. The same for edge `edge` (vertex edge-1 to edge).
  virtual int MoveEdgeParallel(int edge, const Point& point);
  // 13. Vertex index := point (index 0 also sets the closing vertex); result of RecalcBox.
  virtual int SetVertex(int index, const Point& point);
  // 14. Fills the record of edge `edge` (vertex edge-1 to edge); 0 when the object has no such edge.
  virtual int GetEdgeNeighbourhood(int edge, CEdgeNeighbourhood* out) const;
  // 15. Cursor class of the handle under the area: 0 n/a, 1 none, 2 body, 3 vertex (*index), 4..7 an
  // edge by direction (*index = k for the edge k-1 -> k).
  virtual int PickHandle(const CDbView* view, const Rect& area, int* index) const;
  // 16. Inserts the point before the vertex at the position; the box is not recomputed.
  virtual int InsertVertex(int position, const Point& point);
  // 17. The vertex whose x is at the position := point; the closing vertex is not kept in step.
  virtual int SetVertexAt(int position, const Point& point);
  // 18. Vertex mode: 2k+1 for the nearest vertex k inside the area; else 2k for the nearest edge k-1 -> k
  // within half the area's width; 0 when none or slim.
  virtual int FindHandle(const CDbView* view, const Rect& area, int vertex_mode) const;
  // 19.
  virtual uint8_t GetSelected() const { return selected_; }
  // 20. Datatype visible and selectable and the kind's flags on.
  virtual int IsSelectable(const CDbSettings* settings) const;
  // 21. 1 when the box covers at most the slim size in the view (or the active view); 0 without one.
  virtual int IsSlim(const CDbView* view) const;
  // 22. Translates geometry and box.
  virtual void Move(int32_t dx, int32_t dy);
  // 23. Box from the geometry.
  virtual int RecalcBox() { return 1; }
  // 24.
  virtual void SetSelected(uint8_t selected) { selected_ = selected; }
  // 25. Adds the delta to both ends of edge `edge` (vertex edge -> edge+1); polygons of kind 2 only.
  virtual int MoveEdge(int edge, const Point& delta);
  // 26. Deep copy of a property list.
  virtual PropertyNode* CopyProperties(const PropertyNode* list) const { return CopyPropertyList(list); }
  // 27. Takes datatype, layer, selected, id, box and geometry of another object of the same kind.
  virtual void CopyGeometry(const CObj* /*other*/) {}
  // 28. A Clone scaled about (x, y); a missing coordinate defaults to the object's centre.
  virtual CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const;
  // 29. Scales in place about the object's centre.
  virtual void Scale(double /*factor*/) {}
  // 30, 31. The same with a factor per axis.
  virtual CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const;
  virtual void ScaleXY(double /*fx*/, double /*fy*/) {}
  // 32. Circles and ellipses: radii grow by the amount in um; nothing elsewhere.
  virtual void Inflate(double /*amount*/) {}

 protected:
  // Copies kind, datatype, layer, selected (through SetSelected), id, group, box and a deep copy of
  // the properties into `to`.
  void CopyHeaderTo(CObj* to) const;
  // c + round((v - c) x factor).
  static int32_t ScaleCoord(int32_t v, int32_t c, double factor);

  // Laid out so that derived classes' first int32 fills the tail of the header (48 bytes with vptr).
  PropertyNode* properties_ = nullptr;
  uint8_t kind_ = 0;
  uint8_t datatype_ = 0;
  uint8_t layer_ = 0;
  uint8_t selected_ = 0;
  int32_t id_ = -1;
  int32_t group_ = 0;
  Rect box_;
};

// The visible-kind flag the slim drawing tests for a kind; 0 for kinds not tested there.
int VisibleFlagOfKind(uint8_t kind);
// The device box of an object box (no placement): left/right, top/bottom in device units.
Rect DeviceBox(const CDbView& view, const Rect& box);
// PickHandle's edge class of a direction in degrees (edge angle plus display angle): 4..7.
int EdgeDirectionClass(double degrees);
// The slim size in pixels under these settings ("SSlimSize" when "SHideSlim", else 2).
int SlimSizeOf(const CDbSettings& settings);
// Boxes and boundaries take part in selection: their datatype and the boundary kind both visible and
// selectable under `settings` (false for null).
bool PolygonKindOpens(const CObj& object, const CDbSettings* settings);
// The settings handle picking reads: the frame's when it has some, else the view's; null for neither.
const CDbSettings* HandleSettings(const CDbView* view);

// Maps the points through the transform (skipped when null or identity) to device units, shifts them by
// dx, dy, clips them to the view's clip rectangle (closed: as a polygon, closing it; else as an open
// polyline) and draws them as one polyline in the current pen. Points far beyond the int32 device range
// (very high zoom) are cut in doubles first, so the visible part stays on the true lines. Answers the
// number of points drawn; on allocation failure logs "ERROR>\tA memory problem occurred.\r\n" and draws
// nothing.
int DrawClippedPoints(platform::Painter* dc, const CDbView& view, const Point* pts, int n,
                      const CTransform* transform, int dx, int dy, bool closed);
// DrawClippedPoints of a closed outline.
void DrawPolygonOutline(platform::Painter* dc, const CDbView& view, const Point* pts, int n,
                        const CTransform* transform, int dx, int dy);
