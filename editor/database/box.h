#pragma once
// An axis-parallel rectangle (kind 1), held wholly in the object header's box. Its outline order, used
// by its handles and by the conversion to a polygon, is (left, bottom), (right, bottom), (right, top),
// (left, top), (left, bottom).

#include "editor/database/obj.h"

class CBoundary;

class CBox : public CObj {
 public:
  CBox() = default;
  // A box of the given rectangle (kind 1, the rest of the header as constructed).
  explicit CBox(const Rect& r);

  const char* GetRuntimeClass() const override { return "CBox"; }
  void Serialize(CArchive& ar) override;
  int TouchedByObject(const CObj* selecting, const CDbSettings* settings) const override;
  int PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
               int depth) const override;
  CObj* Clone() const override;
  void Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
            const CTransform* transform) const override;
  int SetVertex(int, const Point&) override { return 0; }
  int PickHandle(const CDbView* view, const Rect& area, int* index) const override;
  int InsertVertex(int, const Point&) override { return 1; }
  int SetVertexAt(int, const Point&) override { return 0; }
  int FindHandle(const CDbView* view, const Rect& area, int vertex_mode) const override;
  int IsSelectable(const CDbSettings* settings) const override;
  void Move(int32_t dx, int32_t dy) override;
  CObj* ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void Scale(double factor) override;
  CObj* ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const override;
  void ScaleXY(double fx, double fy) override;

  // A new polygon (kind 2) of the five-vertex outline with the box, datatype, layer, selected, id and
  // group; no properties. Null on allocation failure.
  CBoundary* ToBoundary() const;
  // The five outline points in outline order.
  void Outline(Point out[5]) const;
};

// The creation function of the clipboard: a bare header.
CObj* CreateBox();
