/* A small hatch plug-in for the host's tests: horizontal lines every `pitch` rows, shifted by `offset`.
 * Variants come from compile definitions: TEST_HATCH_ID (identifier), TEST_HATCH_VERSION (what Clue
 * reports) and TEST_HATCH_OMIT_RESET (leaves one export out). */
#define HATCH_PLUGIN_BUILD 1
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "platform/base/hatch_module.h"

#ifndef TEST_HATCH_ID
/* Must be a string literal, since Setup joins it to the dialog title at compile time. It must also
   contain no spaces, or Melt could not read back what Freeze writes. */
#define TEST_HATCH_ID "Testhatch"
#endif
#ifndef TEST_HATCH_VERSION
#define TEST_HATCH_VERSION HATCH_INTERFACE_VERSION
#endif

typedef struct State {
  /* Scale in tenths: 10 leaves the pitch as it is, 15 makes it one and a half times as large. */
  int32_t scale10;
  HatchOrigin origin;
  int32_t pitch;
  int32_t offset;
} State;

/* The state the exported calls work on. It stays null until the host sets one, as creating a state
   does not select it. */
static State* g_current = NULL;
/* Static so that the pointer SetOrigin returns outlives the call; the next successful SetOrigin
   overwrites it. */
static HatchOrigin g_previous_origin;

int32_t* HatchModule_Clue(int32_t* version) {
  if (version) *version = TEST_HATCH_VERSION;
  return version;
}

static void Defaults(State* s) {
  s->scale10 = 10;
  s->origin.x = 0;
  s->origin.y = 0;
  s->pitch = 4;
  s->offset = 0;
}

HatchStateBlackbox* HatchModule_NewStateBlackbox(const HatchStateBlackbox* source) {
  State* s = (State*)malloc(sizeof(State));
  if (!s) return NULL;
  if (source) *s = *(const State*)source;
  else Defaults(s);
  return s;
}

void HatchModule_DeleteStateBlackbox(HatchStateBlackbox* state) {
  /* Deselects the state before it is freed, so later calls see null instead of released memory. */
  if (state == g_current) g_current = NULL;
  free(state);
}

HatchStateBlackbox* HatchModule_GetStateBlackbox(void) { return g_current; }

/* Hands back the former state without freeing it, so the host can select it again or delete it. */
HatchStateBlackbox* HatchModule_SetStateBlackbox(HatchStateBlackbox* state) {
  State* before = g_current;
  g_current = (State*)state;
  return before;
}

const char* HatchModule_GetIdentifier(void) { return TEST_HATCH_ID; }

#ifndef TEST_HATCH_OMIT_RESET
void HatchModule_Reset(void) {
  if (g_current) Defaults(g_current);
}
#endif

int32_t HatchModule_Freeze(char* buffer, int32_t size) {
  if (!g_current || !buffer || size <= 0) return 0;
  /* Returns the full text length even when the buffer was too small, so a result of size or more
     means the text was cut. Defaults give "[ Testhatch 4 0 ]", 17 characters. Scale and origin are
     not stored. */
  return snprintf(buffer, (size_t)size, "[ %s %d %d ]", TEST_HATCH_ID, g_current->pitch, g_current->offset);
}

int32_t HatchModule_Melt(const char* text) {
  char open[8], id[64], close[8];
  int pitch, offset;
  if (!g_current || !text) return 0;
  /* The field widths leave room for the terminator in each buffer. Brackets must stand apart by
     white space, and the state is untouched until every check has passed. */
  if (sscanf(text, "%7s %63s %d %d %7s", open, id, &pitch, &offset, close) != 5) return 0;
  if (strcmp(open, "[") != 0 || strcasecmp(id, TEST_HATCH_ID) != 0 || strcmp(close, "]") != 0) return 0;
  if (pitch < 1) pitch = 1; /* a zero pitch would never end */
  g_current->pitch = pitch;
  g_current->offset = offset;
  return 1;
}

/* Setup: two sliders, pitch (1..21) and offset (-10..10); the preview is the filled middle of the area. */
static void SliderChanged(void* context, int32_t index, int32_t position) {
  /* Writes into the live state, so the preview follows the sliders; Setup undoes this if the
     dialog is not accepted. */
  State* s = (State*)context;
  if (index == 0) s->pitch = position < 1 ? 1 : position;
  if (index == 1) s->offset = position;
}

static void DrawPreview(void* context, HatchDraw* dc, int32_t width, int32_t height) {
  (void)context;
  HatchModule_Rectangle(dc, width / 8, height / 8, width * 7 / 8, height * 7 / 8);
}

int32_t HatchModule_Setup(const HatchSetupHost* host) {
  HatchSlider sliders[2] = {{"Pitch:", 1002, 1, 21, 2, 0}, {"Offset:", 1004, -10, 10, 1, 0}};
  State saved;
  int32_t result;
  if (!g_current || !host || !host->RunSliderDialog) return HATCH_SETUP_UNAVAILABLE;
  saved = *g_current;
  sliders[0].position = g_current->pitch;
  sliders[1].position = g_current->offset;
  result = host->RunSliderDialog(host->host_context, "Hatch Setup - " TEST_HATCH_ID, sliders, 2, g_current,
                                 SliderChanged, DrawPreview);
  /* Any result but OK puts back the copy taken before the dialog. */
  if (result != HATCH_SETUP_OK) *g_current = saved;
  return result;
}

int32_t HatchModule_GetScale10(void) { return g_current ? g_current->scale10 : 10; }

int32_t HatchModule_SetScale10(int32_t scale10) {
  int32_t before;
  if (!g_current) return 10;
  before = g_current->scale10;
  g_current->scale10 = scale10;
  return before;
}

HatchOrigin* HatchModule_GetOrigin(void) { return g_current ? &g_current->origin : NULL; }

const HatchOrigin* HatchModule_SetOrigin(const HatchOrigin* origin) {
  if (!g_current || !origin) return &g_previous_origin;
  g_previous_origin = g_current->origin;
  g_current->origin = *origin;
  return &g_previous_origin;
}

void HatchModule_Polygon(HatchDraw* dc, const HatchPoint* points, int32_t count) {
  HatchRect box;
  int32_t depth, y, step;
  if (!g_current || !dc || count < 2) return;
  /* Saved because the polygon becomes part of the clip region; the restore below runs even when
     clipping fails. */
  depth = dc->SaveState(dc);
  if (dc->ClipPolygon(dc, points, count, HATCH_CLIP_INTERSECT) && dc->GetClipBox(dc, &box)) {
    step = g_current->pitch * g_current->scale10 / 10;
    /* Pitch 1 at scale 5 gives 5 / 10 = 0, and a zero step would divide by zero below. */
    if (step < 1) step = 1;
    for (y = box.top; y < box.bottom; ++y) {
      /* C's remainder can be negative, so step is added and the remainder taken again. With step 4
         and offset 1, row -3 gives -4 % 4 = 0 and is drawn, as are rows 1 and 5. */
      if ((((y - g_current->origin.y - g_current->offset) % step) + step) % step != 0) continue;
      dc->MoveTo(dc, box.left, y);
      dc->LineTo(dc, box.right, y);
    }
  }
  dc->RestoreState(dc, depth);
}

/* Right and bottom edges are exclusive: 0,0,8,8 has its far corner at 7,7. The fifth point repeats
   the first to close the outline. */
void HatchModule_Rectangle(HatchDraw* dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  HatchPoint p[5];
  p[0].x = x1; p[0].y = y1;
  p[1].x = x1; p[1].y = y2 - 1;
  p[2].x = x2 - 1; p[2].y = y2 - 1;
  p[3].x = x2 - 1; p[3].y = y1;
  p[4] = p[0];
  HatchModule_Polygon(dc, p, 5);
}
