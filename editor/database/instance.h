#pragma once
// An instance (kind 16) places another cell, named by its cell name, through a placement transform and
// optionally as a regular array of columns and rows. Every operation looks the placed cell up by name in
// the current project when it needs it, so the instance follows edits of that cell; an instance whose
// cell is missing keeps the box it had.
//
// Element (i, j) is the placed cell shifted by (i x column spacing, j x row spacing) in its own frame,
// then mapped through the transform. The array extent is the rectangle all elements cover in the placed
// cell's frame.

#include <memory>
#include <string>

#include "editor/database/obj.h"
#include "editor/database/transform.h"

class CCell;

class CInstance : public CObj {
 public:
  CInstance();
  ~CInstance() override;

  const std::string& GetCellName() const { return name_; }
  void SetCellName(const std::string& name) { name_ = name; }
  CCell* GetCell() const { return cell_; }
  void SetCell(CCell* cell) { cell_ = cell; }
  int32_t GetColumns() const { return columns_; }
  void SetColumns(int32_t n) { columns_ = n; }
  int32_t GetRows() const { return rows_; }
  void SetRows(int32_t n) { rows_ = n; }
  int32_t GetColumnSpacing() const { return column_spacing_; }
  void SetColumnSpacing(int32_t d) { column_spacing_ = d; }
  int32_t GetRowSpacing() const { return row_spacing_; }
  void SetRowSpacing(int32_t d) { row_spacing_ = d; }
  // The owned placement, or null.
  const CTransform* GetTransform() const { return transform_.get(); }
  CTransform* GetTransform() { return transform_.get(); }
  // Takes ownership (null removes it).
  void SetTransform(CTransform* transform) { transform_.reset(transform); }
  int32_t GetViewLevel() const { return view_level_; }
  void SetViewLevel(int32_t level) { view_level_ = level; }
  bool IsArray() const { return columns_ != 1 || rows_ != 1; }

  // The placed plain cell in the current project, or null.
  CCell* FindPlacedCell() const;
  // The array extent over `cell_box` (x0, y0, x1, y1 as left, bottom, right, top), saturated to int32:
  // right for drawing and picking, where only the visible part matters.
  Rect ArrayExtent(const Rect& cell_box) const;
  // False when the box RecalcBox would store does not fit int32 (counts, spacings or magnification from
  // a file taking the array beyond the coordinate range); true when the box would stay as it is.
  bool RecalcBoxFits() const;
  // The outline (x0,y1) (x1,y1) (x1,y0) (x0,y0) (x0,y1) of the mapped extent; with the cell missing the
  // own box in that order. Refreshes the box when the cell is found. 0 without a project, or without a
  // transform while the cell is found.
  int GetCorners(Point out[5]);
  int OutlineTouchesArea(const Rect& area);
  int OutlineOverlapsPolygon(const Point* pts, int n, const Rect* rect);

  // The origin square: 6 pixels of the active view around the transform's offset, in database units;
  // false without a transform or an active view.
  bool OriginSquare(Rect* out) const;
  // The origin square lies inside the rectangle / overlaps the area (edges included).
  int HitOrigin(const Rect& rect) const;
  int OriginTouchesArea(const Rect& area) const;
  // Asks the placed cell's layer trees in layer order, then its instance tree, whether an object is hit
  // by the area (PickTest in `mode`) / touched by the polygon; a swapped-out cell is loaded first. 0 when
  // the cell is missing.
  int PickInCell(int depth, const Rect& area, int mode, int* distance) const;
  int OverlapInCell(int depth, const CObj* polygon) const;
  // TouchedByObject with a depth: a negative one becomes the active view's display level plus the view
  // level; above 0 the test descends into the placed cell.
  int TouchedByObjectAt(const CObj* selecting, const CDbSettings* settings, int depth) const;

  // The elements (columns i0..i1, rows j0..j1, inclusive) whose cell box, shifted to the element, can
  // meet `local`, a rectangle in the placed cell's frame. False when none can. `collapse` keeps a single
  // column (row) when the column (row) spacing is 0, where every element is the same.
  bool ElementRange(const Rect& cell_box, const Rect& local, bool collapse, int* i0, int* i1, int* j0,
                    int* j1) const;

  // --- overrides ---
  const char* GetRuntimeClass() const override { return "CInstance"; }
  void Serialize(CArchive& ar) override;
  int TouchedByObject(const CObj* selecting, const CDbSettings* settings) const override;
  int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
               int depth) const override;
  CObj* Clone() const override;
  // Contents while the view's edit-in-place level count is below `depth`, else the box; arrays by
  // element, or as a grid when one element is slim on screen; the origin marker when shown.
  void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
            const CTransform* transform) const override;
  int IsSelectable(const CDbSettings* settings) const override;
  void Move(int32_t dx, int32_t dy) override;
  // The bounding box of the mapped extent corners; unchanged when the cell is missing, has not been read
  // yet (its box is still empty) or there is no transform.
  int RecalcBox() override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;

 private:
  void OutlineOf(const Rect& extent, Point out[5]) const;
  int DefaultDepth(int depth) const;
  CTransform ElementInverse(int i, int j) const;

  // The drawing forms (instance_draw.cpp). `composed` places the placed cell in the view's frame.
  void DrawContents(platform::Painter* dc, const CDbView& view, int dx, int dy, int depth,
                    const CTransform& composed) const;
  void DrawBoxForm(platform::Painter* dc, const CDbView& view, int dx, int dy, const CTransform& transform,
                   const CTransform& composed) const;
  void DrawLabel(platform::Painter* dc, const CDbView& view, int dx, int dy, const CTransform& transform,
                 const CTransform& composed) const;
  void DrawArrayBoxes(platform::Painter* dc, const CDbView& view, int dx, int dy, const CTransform& transform,
                      const CTransform& composed) const;
  void DrawArrayContents(platform::Painter* dc, const CDbView& view, int dx, int dy, int depth,
                         const CTransform& composed) const;
  void DrawArrayGrid(platform::Painter* dc, const CDbView& view, int dx, int dy, bool contents,
                     const CTransform& transform, const CTransform& composed) const;
  void DrawOriginMarker(platform::Painter* dc, const CDbView& view, int dx, int dy,
                        const CTransform& transform) const;

  std::string name_;
  CCell* cell_ = nullptr;
  int32_t columns_ = 1;
  int32_t rows_ = 1;
  int32_t column_spacing_ = 0;
  int32_t row_spacing_ = 0;
  std::unique_ptr<CTransform> transform_;
  int32_t view_level_ = 0;
};

CObj* CreateInstance();

// The placement of instance label line 0..3 in the view's frame before the holding placement: from the
// array extent of the placed plain cell; false (out untouched) without a name or such a cell.
bool GetInstanceLabelPlacement(const CInstance& instance, CTransform* out, int line);
// The same lines from the instance's own box taken back through its transform (placed cell missing).
bool GetMissingInstanceLabelPlacement(const CInstance& instance, CTransform* out, int line);

// The instance name colour of the colour settings ("SetInstanceNameColor": "ChangeEnable" and the red,
// green and blue values), read once and kept; the settings call RefreshInstanceNameColor after a change.
struct CInstanceNameColor {
  bool enabled = false;
  uint32_t color = 0;  // 0x00BBGGRR
};
const CInstanceNameColor& InstanceNameColor();
void RefreshInstanceNameColor();
