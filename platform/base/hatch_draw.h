/* The drawing table a hatch plug-in receives in place of a device context. Plain C, so a plug-in needs
 * neither Qt nor the host's classes. Coordinates are device pixels (y downwards) as 32-bit integers.
 *
 * Lines are drawn in the host's current pen, colour and raster operation, which the plug-in cannot
 * change; a null pen draws nothing. LineTo leaves out its end point and moves the current position there.
 *
 * Clipping: ClipPolygon narrows the clip to a polygon (pixel centres inside under the host's polygon fill
 * rule, the rule the shape itself is filled with).
 * HATCH_CLIP_INTERSECT combines it with the current clip; HATCH_CLIP_REPLACE combines it with the clip the
 * host had when it handed the table over, so a plug-in never draws outside the host's clip. SaveState /
 * RestoreState push and pop the clip together with the current position. Everything a plug-in pushed
 * and did not pop is popped by the host after the call.
 *
 * A table is valid only during the plug-in call it was passed to. */
#ifndef PLATFORM_BASE_HATCH_DRAW_H_
#define PLATFORM_BASE_HATCH_DRAW_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HatchPoint {
  int32_t x;
  int32_t y;
} HatchPoint;

/* left/top inclusive, right/bottom exclusive. */
typedef struct HatchRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} HatchRect;

enum { HATCH_CLIP_INTERSECT = 1, HATCH_CLIP_REPLACE = 5 };

typedef struct HatchDraw HatchDraw;

struct HatchDraw {
  /* sizeof(HatchDraw) as the host built it: a plug-in checks it covers the entries it calls. */
  uint32_t size;
  /* The host's own data; plug-ins leave it alone. */
  void* host;

  void (*MoveTo)(HatchDraw* dc, int32_t x, int32_t y);
  void (*LineTo)(HatchDraw* dc, int32_t x, int32_t y);
  HatchPoint (*GetCurrentPosition)(HatchDraw* dc);
  /* Segments between consecutive points, each without its end point; fewer than 2 points draw nothing.
   * The current position is neither used nor moved. */
  void (*Polyline)(HatchDraw* dc, const HatchPoint* points, int32_t count);

  /* Returns the depth after the push (1 for the first). */
  int32_t (*SaveState)(HatchDraw* dc);
  /* Pops back to depth - 1 for a positive depth returned by SaveState, or one level for -1.
   * Returns 0 when there was nothing to pop, else 1. */
  int32_t (*RestoreState)(HatchDraw* dc, int32_t depth);
  /* Fewer than 3 points clip everything away. Returns 0 when the clip is now empty, else 1. */
  int32_t (*ClipPolygon)(HatchDraw* dc, const HatchPoint* points, int32_t count, int32_t mode);
  /* The bounding box of the current clip. Returns 0 (and an empty box) when nothing is visible. */
  int32_t (*GetClipBox)(HatchDraw* dc, HatchRect* box);
};

#ifdef __cplusplus
}
#endif

#endif /* PLATFORM_BASE_HATCH_DRAW_H_ */
