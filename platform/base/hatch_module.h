#ifndef PLATFORM_BASE_HATCH_MODULE_H
#define PLATFORM_BASE_HATCH_MODULE_H
/*
 * The C interface between a hatch plug-in (a shared library in "bin/hatches") and its hosts. Every
 * plug-in exports the sixteen functions below under exactly these names, with C linkage. Plain C: only
 * int32_t, pointers and the structs declared here and in hatch_draw.h cross the boundary, nothing throws.
 *
 * A plug-in keeps one current pattern state per library. Hosts own the states: they create them with
 * NewStateBlackbox, select one with SetStateBlackbox before EVERY other call that concerns it (several
 * hosts in one process share the library and therefore its current state), and delete them with
 * DeleteStateBlackbox before they unload the library. Calls never overlap (one user-interface thread).
 */

#include <stdint.h>

#include "platform/base/hatch_draw.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version Clue reports. Hosts refuse a library reporting HATCH_INTERFACE_OLDEST_REFUSED or
 * less. */
#define HATCH_INTERFACE_VERSION 773
#define HATCH_INTERFACE_OLDEST_REFUSED 772

/* A buffer of this size holds every text form Freeze writes (with its NUL). */
#define HATCH_FREEZE_BUFFER 256

/* Results of Setup: only HATCH_SETUP_OK keeps changes; everything else is a cancel. */
#define HATCH_SETUP_OK 1
#define HATCH_SETUP_CANCEL 2
#define HATCH_SETUP_UNAVAILABLE (-1)

/* A pattern state; hosts never look inside. */
typedef void HatchStateBlackbox;

/* An origin or point in device pixels (the drawing table's point type). */
typedef HatchPoint HatchOrigin;

/*
 * Setup dialogs are shown by the host, so a plug-in needs no user-interface toolkit: the plug-in
 * describes one slider per parameter and the host shows them with a preview.
 */
typedef struct HatchSlider {
  const char* label;  /* "Rotation angle:" */
  int32_t control_id; /* the id tests and scripts find the slider by */
  int32_t minimum;    /* range of positions, inclusive */
  int32_t maximum;
  int32_t tick;       /* tick frequency */
  int32_t position;   /* in: the position shown first; out: the last position */
} HatchSlider;

/* Called by the host with a slider's index and new position whenever the slider moved since the
 * plug-in was last told: at the latest before the preview is drawn again and when OK closes the dialog
 * (several moves may arrive as one). The plug-in stores the value into the state. */
typedef void (*HatchSliderChanged)(void* plugin_context, int32_t index, int32_t position);
/* Called by the host whenever the preview must be drawn: the plug-in fills its preview shapes into the
 * table, which is clipped to the preview area of `width` x `height` pixels, origin top-left. */
typedef void (*HatchPreviewDraw)(void* plugin_context, HatchDraw* table, int32_t width,
                                 int32_t height);

typedef struct HatchSetupHost {
  void* host_context;
  /* Runs a modal dialog titled `title` with the sliders and a preview; returns HATCH_SETUP_OK,
   * HATCH_SETUP_CANCEL or HATCH_SETUP_UNAVAILABLE. The host does not restore anything on cancel: the
   * plug-in puts its saved state back itself. */
  int32_t (*RunSliderDialog)(void* host_context, const char* title, HatchSlider* sliders, int32_t count,
                             void* plugin_context, HatchSliderChanged changed, HatchPreviewDraw preview);
} HatchSetupHost;

/*
 * The exports, in table order.
 *
 * Clue: writes HATCH_INTERFACE_VERSION into *version; returns `version`.
 * NewStateBlackbox: a copy of `source`, or the pattern's defaults for null; null when out of memory. The
 *   current state does not change.
 * DeleteStateBlackbox: frees a state (null allowed). When it is the current state the library's holder is
 *   cleared, so later state operations find no state rather than freed memory.
 * GetStateBlackbox / SetStateBlackbox: the current state; Set returns the one current before.
 * GetIdentifier: the pattern's fixed identifier ("Crosses"); needs no current state.
 * Reset: the current state back to its defaults (scale 10, origin 0,0).
 * Freeze: writes the current state's text form "[ <identifier> <parameters...> ]" into `buffer` of
 *   `size` bytes (always terminated when size > 0, cut to fit); returns the characters of the whole text
 *   form without the NUL. 0 without a current state.
 * Melt: parses a text form (identifier without regard to ASCII case, all parameters, "]"); 1 and the
 *   values stored exactly as read (any int32, so Freeze writes the text back unchanged), or 0 and the
 *   state unchanged. Drawing holds the lengths it derives to what keeps it finite.
 * GetScale10 / SetScale10: the current state's scale in tenths (10 on screen); Set returns the previous.
 * GetOrigin: pointer to the current state's origin (valid while the state lives).
 * SetOrigin: sets the current state's origin; returns a pointer to a library-wide pair holding the
 *   previous origin, overwritten by the next SetOrigin of any state: copy it at once.
 * Setup: the settings dialog through `host` on the current state (null host: HATCH_SETUP_UNAVAILABLE);
 *   on anything but HATCH_SETUP_OK the state is as before.
 * Polygon: fills the closed polygon through `count` points with the pattern, clipped to the polygon and
 *   to the table's clip; nothing for fewer than 2 points. Draws with move/line only, in the pen the host
 *   selected; the table's clip and current position are as before afterwards.
 * Rectangle: fills pixels x1..x2-1, y1..y2-1 (corners in any order) the same way.
 */
typedef int32_t* (*HatchModule_Clue_Fn)(int32_t* version);
typedef HatchStateBlackbox* (*HatchModule_NewStateBlackbox_Fn)(const HatchStateBlackbox* source);
typedef void (*HatchModule_DeleteStateBlackbox_Fn)(HatchStateBlackbox* state);
typedef HatchStateBlackbox* (*HatchModule_GetStateBlackbox_Fn)(void);
typedef HatchStateBlackbox* (*HatchModule_SetStateBlackbox_Fn)(HatchStateBlackbox* state);
typedef const char* (*HatchModule_GetIdentifier_Fn)(void);
typedef void (*HatchModule_Reset_Fn)(void);
typedef int32_t (*HatchModule_Freeze_Fn)(char* buffer, int32_t size);
typedef int32_t (*HatchModule_Melt_Fn)(const char* text);
typedef int32_t (*HatchModule_Setup_Fn)(const HatchSetupHost* host);
typedef int32_t (*HatchModule_GetScale10_Fn)(void);
typedef int32_t (*HatchModule_SetScale10_Fn)(int32_t scale10);
typedef HatchOrigin* (*HatchModule_GetOrigin_Fn)(void);
typedef const HatchOrigin* (*HatchModule_SetOrigin_Fn)(const HatchOrigin* origin);
typedef void (*HatchModule_Polygon_Fn)(HatchDraw* table, const HatchPoint* points, int32_t count);
typedef void (*HatchModule_Rectangle_Fn)(HatchDraw* table, int32_t x1, int32_t y1, int32_t x2,
                                         int32_t y2);

/* Declarations a plug-in compiles its exports against (hosts look them up by name instead). */
#if defined(HATCH_PLUGIN_BUILD)
#define HATCH_EXPORT __attribute__((visibility("default")))
HATCH_EXPORT int32_t* HatchModule_Clue(int32_t* version);
HATCH_EXPORT HatchStateBlackbox* HatchModule_NewStateBlackbox(const HatchStateBlackbox* source);
HATCH_EXPORT void HatchModule_DeleteStateBlackbox(HatchStateBlackbox* state);
HATCH_EXPORT HatchStateBlackbox* HatchModule_GetStateBlackbox(void);
HATCH_EXPORT HatchStateBlackbox* HatchModule_SetStateBlackbox(HatchStateBlackbox* state);
HATCH_EXPORT const char* HatchModule_GetIdentifier(void);
HATCH_EXPORT void HatchModule_Reset(void);
HATCH_EXPORT int32_t HatchModule_Freeze(char* buffer, int32_t size);
HATCH_EXPORT int32_t HatchModule_Melt(const char* text);
HATCH_EXPORT int32_t HatchModule_Setup(const HatchSetupHost* host);
HATCH_EXPORT int32_t HatchModule_GetScale10(void);
HATCH_EXPORT int32_t HatchModule_SetScale10(int32_t scale10);
HATCH_EXPORT HatchOrigin* HatchModule_GetOrigin(void);
HATCH_EXPORT const HatchOrigin* HatchModule_SetOrigin(const HatchOrigin* origin);
HATCH_EXPORT void HatchModule_Polygon(HatchDraw* table, const HatchPoint* points, int32_t count);
HATCH_EXPORT void HatchModule_Rectangle(HatchDraw* table, int32_t x1, int32_t y1, int32_t x2,
                                        int32_t y2);
#endif

#ifdef __cplusplus
}
#endif

#endif /* PLATFORM_BASE_HATCH_MODULE_H */
