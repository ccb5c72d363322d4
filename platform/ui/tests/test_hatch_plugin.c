/* A plug-in as the hatch modules are built: plain C, drawing only through the table. It fills the
 * polygon with horizontal lines every 3 pixels and one diagonal, clipped to the polygon. */
#include <stdint.h>

#include "platform/base/hatch_draw.h"

__attribute__((visibility("default"))) void TestHatch_Polygon(HatchDraw* dc, const HatchPoint* pts, int32_t count) {
  if (!dc || dc->size < sizeof(HatchDraw) || count < 2) return;
  int32_t depth = dc->SaveState(dc);
  HatchRect box;
  if (dc->ClipPolygon(dc, pts, count, HATCH_CLIP_INTERSECT) && dc->GetClipBox(dc, &box)) {
    for (int32_t y = box.top; y < box.bottom; y += 3) {
      dc->MoveTo(dc, box.left - 5, y);
      dc->LineTo(dc, box.right + 5, y);
    }
    HatchPoint diagonal[2] = {{box.left - 10, box.top - 10}, {box.right + 10, box.bottom + 10}};
    dc->Polyline(dc, diagonal, 2);
  }
  dc->RestoreState(dc, depth);
}
