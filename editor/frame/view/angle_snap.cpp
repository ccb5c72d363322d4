// The angle ruler's snap: the vertex of an object nearest to a point, with the object's point list, so
// the ruler tool can measure the angle at that vertex between its two neighbours.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/item_array.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/snap_filter.h"
#include "editor/frame/view/view_frame.h"
#include "geometry/planar.h"
#include "platform/base/log.h"

namespace {

constexpr int32_t kNone = 0x7FFFFFFF;

enum class Verdict { kUse, kHidden, kRound };

// An angle has no meaning at a vertex of a curve's approximation, and a hidden object must not be
// measured unseen: either ends the snap rather than being passed over.
Verdict Judge(const CObj* o, const CEditorSettings& s, const CLayerServices& layers) {
  if (!SnapLayerShown(o, s, layers)) return Verdict::kHidden;
  if (o->GetKind() == kKindCircle || o->GetKind() == kKindEllipse) return Verdict::kRound;
  return SnapKindShown(o, s) ? Verdict::kUse : Verdict::kHidden;
}

// The object's vertex nearest to (x, y), the first of equal ones; kNone when it offers none.
int32_t NearestVertex(const CObj* o, bool angle_mode, int32_t x, int32_t y, Point* at) {
  int32_t best = kNone;
  const auto offer = [&](const Point& p) {
    const int32_t d = PointDistanceRounded(x, y, p.x, p.y);
    if (d < best) {
      best = d;
      *at = p;
    }
  };
  if (o->GetKind() == kKindBox) {
    const Rect& r = o->GetBox();
    for (const Point& p : {Point{r.left, r.bottom}, Point{r.right, r.bottom}, Point{r.right, r.top}, Point{r.left, r.top}})
      offer(p);
  } else if (o->GetKind() == kKindPath) {
    const auto* path = static_cast<const CPath*>(o);
    if (angle_mode) {
      for (const Point& p : path->GetCentre()) offer(p);
    } else {
      for (int i = 0; i + 1 < path->GetOutlineCount(); ++i) offer(path->GetOutline()[i]);
    }
  } else {
    const auto* b = static_cast<const CBoundary*>(o);
    for (int i = 0; i + 1 < b->GetVertexCount(); ++i) offer(b->GetVertices()[i]);
  }
  return best;
}

// The points the angle is measured along: a rectangle as a closed ring from its upper-left corner.
void AppendPoints(const CObj* o, std::vector<Point>* out) {
  if (o->GetKind() == kKindBox) {
    const Rect& r = o->GetBox();
    out->insert(out->end(), {Point{r.left, r.top}, Point{r.left, r.bottom}, Point{r.right, r.bottom},
                             Point{r.right, r.top}, Point{r.left, r.top}});
  } else if (o->GetKind() == kKindPath) {
    const std::vector<Point>& centre = static_cast<const CPath*>(o)->GetCentre();
    out->insert(out->end(), centre.begin(), centre.end());
  } else {
    const auto* b = static_cast<const CBoundary*>(o);
    out->insert(out->end(), b->GetVertices(), b->GetVertices() + b->GetVertexCount());
  }
}

}  // namespace

int CCellView::AngleSnap(int32_t x, int32_t y, int32_t* dx, int32_t* dy, std::vector<Point>* points,
                         int include_selected, bool report) {
  CViewFrame* frame = ViewFrame();
  if (!settings_ || !layers_ || !doc_ || (frame && !frame->HasLayerPane())) return 0;
  int64_t c = 1;
  if (ctrl_down_ || (settings_->SnapEnable && settings_->SnapIncludeRuler)) {
    const int64_t distance = std::abs(int64_t(settings_->SnapDistance));
    if (settings_->GravityCoordMode == 0)
      c = distance == 0 ? 1 : distance;
    else if (settings_->GravityCoordMode == 1)
      c = std::max<int64_t>(1, RoundToInt(double(distance) * map_.units_per_pixel) / 1000);
    else
      return 0;
  }
  const Rect square = SnapSquare(x, y, c);
  CObjArray candidates;
  doc_->QueryLayersInRect(square, &candidates, kSnapKinds);
  if (include_selected) doc_->CollectSelectedInRect(square, &candidates, kSnapKinds);

  const CObj* winner = nullptr;
  int32_t best = kNone;
  Point vertex{};
  for (const CObj* o : candidates) {
    if (!o) continue;
    switch (Judge(o, *settings_, *layers_)) {
      case Verdict::kRound:
        if (report) platform::LogText(platform::kLogError, "ERROR>  Circle / Arc / Donut / Ellipse / Label object detected\r\n");
        return 0;
      case Verdict::kHidden: return 0;
      case Verdict::kUse: break;
    }
    Point at{};
    const int32_t d = NearestVertex(o, ruler_angle_mode_, x, y, &at);
    if (d < best) {
      best = d;
      vertex = at;
      winner = o;
    }
  }
  if (!winner) return 0;
  if (points) AppendPoints(winner, points);
  if (best > c) return 0;
  *dx = vertex.x - x;
  *dy = vertex.y - y;
  return 1;
}
