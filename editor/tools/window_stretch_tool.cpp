/*
 * Supplies the stretch half of the window gesture: it collects records for what the window
 * catches, draws the displaced working copies and reports their extent. The base class calls
 * Collect at the displacement press, then DisplacedExtent and DrawDisplaced in turn as the mouse
 * moves, all working on records_. The extent is read from the copies, so it describes the last
 * drawing and has to be asked for before the copies move on.
 */
#include "editor/tools/window_stretch_tool.h"

#include <algorithm>

#include "editor/document/doc_services.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"

CWindowStretchTool::CWindowStretchTool(CCellView* view) : CWindowDragTool(view, kModeWindowStretch) {}

CWindowStretchTool::~CWindowStretchTool() = default;

void CWindowStretchTool::TakeInstall(CToolInstall& record) { SetVariant(record.variant); }

bool CWindowStretchTool::Collect(const std::vector<CObj*>& selection) {
  const CDocLayerPane* layers = DocFrame() ? DocFrame()->GetLayerPane() : nullptr;
  const int result = CollectStretchRecords(selection, GetWindow(), variant_, layers, &records_);
  if (result == kStretchHiddenLayer) {
    platform::LogText(platform::kLogError, "ERROR>  There are an invisible layer or unselectable layer.\r\n");
  } else if (result == kStretchNothing) {
    platform::LogText(platform::kLogError,
                      variant_ ? "ERROR>  Window Vertices Stretch Rectangle does not overlap with any selected objects' point.\r\n"
                               : "ERROR>  Window Stretch Rectangle does not overlap with any selected objects' point.\r\n");
  }
  return result == kStretchCollected;
}

void CWindowStretchTool::HeldList(std::vector<const CObj*>* out) const {
  out->clear();
  for (const CStretchRecord& r : records_) out->push_back(r.object);
}

void CWindowStretchTool::DrawDisplaced(const Point& d) {
  for (CStretchRecord& r : records_) {
    DisplaceStretchRecord(r, d.x, d.y);
    // The move is already written into the copy's own points, so it is drawn without a shift;
    // passing d here would count it twice.
    if (r.copy) DrawObjectShifted(*r.copy, {0, 0});
  }
  ShowExtent(DisplacedExtent(d));
}

Rect CWindowStretchTool::DisplacedExtent(const Point& /*d*/) const {
  // The copies stand at the displacement last drawn.
  Rect r{kNoPointX, 0, 0, 0};
  bool any = false;
  for (const CStretchRecord& rec : records_) {
    if (!rec.copy) continue;
    Rect b = NormalizedRect(rec.copy->GetBox());
    // An instance's box is widened to take in its shifted origin with 10 units around it: old
    // origin x 100 and shown x 50 make it reach at least from 140 to 160.
    if (rec.copy->GetKind() == kKindInstance) {
      const Point o{rec.old_origin.x + rec.shown.x, rec.old_origin.y + rec.shown.y};
      b = {std::min(b.left, o.x - 10), std::min(b.bottom, o.y - 10), std::max(b.right, o.x + 10), std::max(b.top, o.y + 10)};
    }
    r = any ? Rect{std::min(r.left, b.left), std::min(r.bottom, b.bottom), std::max(r.right, b.right), std::max(r.top, b.top)} : b;
    any = true;
  }
  return r;
}
