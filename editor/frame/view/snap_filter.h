#pragma once
// What the view's point snap and its angle-ruler snap both look at: the search square around a point and
// the test of whether an object is shown, so the two snaps never disagree on what the user can see.

#include <cstdint>

#include "editor/database/obj.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/settings/editor_settings.h"
#include "geometry/planar.h"

// Rectangles, polygons, paths, circles and ellipses; labels and instances never attract a point.
inline constexpr int kSnapKinds = kKindBox | kKindBoundary | kKindPath | kKindCircle | kKindEllipse;

// The square of half-size d around (x, y), kept inside the coordinate range.
inline Rect SnapSquare(int32_t x, int32_t y, int64_t d) {
  return Rect{SaturateToInt32(int64_t(x) - d), SaturateToInt32(int64_t(y) - d), SaturateToInt32(int64_t(x) + d),
              SaturateToInt32(int64_t(y) + d)};
}

// The object's datatype and layer are shown.
inline bool SnapLayerShown(const CObj* o, const CEditorSettings& s, const CLayerServices& layers) {
  if (!s.IsDatatypeVisible(o->GetDatatype())) return false;
  const LayDrawInfo* layer = layers.GetLayerDisplay(o->GetLayer());
  return layer && layer->visible;
}

// The object's kind is among the kinds shown.
inline bool SnapKindShown(const CObj* o, const CEditorSettings& s) {
  const KindFlags& k = s.VKind;
  switch (o->GetKind()) {
    case kKindBox:
    case kKindBoundary: return k[kKindFlagBD] != 0;
    case kKindPath: return k[kKindFlagPB] != 0 || k[kKindFlagPC] != 0;
    case kKindCircle: return k[kKindFlagCB] != 0;
    case kKindEllipse: return k[kKindFlagEB] != 0;
    default: return false;
  }
}
