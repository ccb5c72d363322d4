#pragma once
// What the quad-tree's drawing walks and an instance's own drawing ask of a cell view beyond the fields
// every object reads (CDbView): drawing one object at a hierarchy level, the slim marks, the edit-in-place
// depth, the instance picture cache and the drawing area. The frame's cell view implements it; the
// defaults below are what a view without those services gives (objects drawn through their own Draw, no
// edit-in-place level, no cache).

#include <cstdint>
#include <string>

#include "editor/database/db_services.h"
#include "platform/base/painter.h"

class CObj;
class CInstance;
class CTransform;

// A cached picture of an instance: the colour image (black where the picture is transparent) and its
// mask (black where the picture shows, white elsewhere), both width x height device pixels.
struct CInstanceImage {
  platform::Bitmap colour;
  platform::Bitmap mask;
};

class CDbCellView : public CDbView {
 public:
  // Draws one object through the placement of its hierarchy level. Default: the object's own Draw.
  virtual void DrawObject(platform::Painter* dc, const CObj& object, const CTransform& placement, int level,
                          int extra) const;
  // 1 when the object was drawn as a short line or point mark (its box on screen no larger than the slim
  // size), else 0 and the caller draws it in full. Default: the object's own slim shortcut.
  virtual int DrawSlimMark(platform::Painter* dc, const CObj& object, const CTransform& placement) const;
  // 1 when `box` at the view's scale times `magnification` is not both wider and taller than the slim
  // size; such instances are not collected for drawing.
  virtual int IsInstanceTooSmall(const Rect& box, double magnification) const;
  // The number of open edit-in-place levels.
  virtual int EditInPlaceLevelCount() const { return 0; }
  // The cached picture of `instance` drawn at `depth` through `placement`, `width` x `height` pixels, or
  // null (the caller then draws the placed cell's objects). The cache answers null when the settings
  // turn it off.
  virtual const CInstanceImage* InstanceImage(platform::Painter* /*dc*/, const CInstance& /*instance*/,
                                              int /*depth*/, const CTransform& /*placement*/, int /*width*/,
                                              int /*height*/) const {
    return nullptr;
  }
  // The settings' "SArefOption": instance labels show name, scale and rotation.
  virtual bool ArefOption() const { return false; }
  // The drawing area, 0..width x 0..height device pixels. Default: the device clip's far corner.
  virtual int32_t AreaWidth() const;
  virtual int32_t AreaHeight() const;
};

// The view as a cell view, or null.
inline const CDbCellView* AsCellView(const CDbView* view) { return dynamic_cast<const CDbCellView*>(view); }

// 1 when `box` mapped through `placement` and scaled to device units measures at most the slim size in
// width or in height (the slim size of the view's settings, 2 pixels without settings).
int IsBoxSlim(const CDbView& view, const Rect& box, const CTransform& placement);

// The world point of a device point (the inverse of ToDeviceX/ToDeviceY, rounded).
Point DeviceToWorld(const CDbView& view, int32_t x, int32_t y);
// The world rectangle a device rectangle covers, put in order.
Rect DeviceRectToWorld(const CDbView& view, const Rect& device);
