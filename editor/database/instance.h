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
  // The array extent over `cell_box` (x0, y0, x1, y1 as left, bottom, right, top).
  Rect ArrayExtent(const Rect& cell_box) const;
  // The outline (x0,y1) (x1,y1) (x1,y0) (x0,y0) (x0,y1) of the mapped extent; with the cell missing the
  // own box in that order. Refreshes the box when the cell is found. 0 without a project, or without a
  // transform while the cell is found.
  int GetCorners(Point out[5]);
  int OutlineTouchesArea(const Rect& area);
  int OutlineOverlapsPolygon(const Point* pts, int n, const Rect* rect);

  // --- overrides ---
  const char* GetRuntimeClass() const override { return "CInstance"; }
  void Serialize(CArchive& ar) override;
  int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
               int depth) const override;
  CObj* Clone() const override;
  int IsSelectable(const CDbSettings* settings) const override;
  void Move(int32_t dx, int32_t dy) override;
  // The bounding box of the mapped extent corners; unchanged when the cell is missing, has not been read
  // yet (its box is still empty) or there is no transform.
  int RecalcBox() override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;

 private:
  void OutlineOf(const Rect& extent, Point out[5]) const;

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
