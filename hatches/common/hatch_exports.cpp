// The sixteen exports of a hatch plug-in, compiled into every plug-in beside its pattern. They are the
// library's only visible symbols. Nothing here throws, and every call without a current state answers
// as if the state were missing rather than touching freed memory.
#define HATCH_PLUGIN_BUILD 1
#include <new>

#include "hatches/common/hatch_fill.h"
#include "hatches/common/hatch_frame.h"
#include "platform/base/hatch_module.h"
#include "hatches/common/hatch_plugin.h"

using hatch::HatchState;
using hatch::PluginPattern;

namespace {
HatchState*& CurrentState() { return hatch::Holder().current; }
}  // namespace

extern "C" {

int32_t* HatchModule_Clue(int32_t* version) {
  if (version) *version = HATCH_INTERFACE_VERSION;
  return version;
}

// The caller owns the returned state and must pass it to HatchModule_DeleteStateBlackbox. It is
// not selected here: the other exports see it only after HatchModule_SetStateBlackbox. Null means
// that allocation failed.
HatchStateBlackbox* HatchModule_NewStateBlackbox(const HatchStateBlackbox* source) {
  auto* state = new (std::nothrow) HatchState;
  if (!state) return nullptr;
  // The new expression leaves the fields uninitialised, so one of the two branches has to fill
  // them all.
  if (source)
    state->CopyFrom(*static_cast<const HatchState*>(source));
  else
    state->Reset(PluginPattern());
  return state;
}

void HatchModule_DeleteStateBlackbox(HatchStateBlackbox* state) {
  if (!state) return;
  // The selection must be cleared before the delete, or later exports would use the freed state.
  // Deleting another state leaves the selection alone.
  if (CurrentState() == state) CurrentState() = nullptr;
  delete static_cast<HatchState*>(state);
}

HatchStateBlackbox* HatchModule_GetStateBlackbox(void) { return CurrentState(); }

HatchStateBlackbox* HatchModule_SetStateBlackbox(HatchStateBlackbox* state) {
  // Only the pointer is swapped, so ownership stays with the caller. Null deselects, and the
  // returned pointer lets the caller select the earlier state again.
  HatchState* before = CurrentState();
  CurrentState() = static_cast<HatchState*>(state);
  return before;
}

const char* HatchModule_GetIdentifier(void) { return PluginPattern().identifier; }

void HatchModule_Reset(void) {
  if (HatchState* state = CurrentState()) state->Reset(PluginPattern());
}

int32_t HatchModule_Freeze(char* buffer, int32_t size) {
  HatchState* state = CurrentState();
  if (!state) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return state->Freeze(PluginPattern(), buffer, size);
}

int32_t HatchModule_Melt(const char* text) {
  HatchState* state = CurrentState();
  return state && state->Melt(PluginPattern(), text) ? 1 : 0;
}

int32_t HatchModule_Setup(const HatchSetupHost* host) {
  // The current state may be null here, because RunHatchSetup checks it.
  return hatch::RunHatchSetup(host, CurrentState(), PluginPattern());
}

int32_t HatchModule_GetScale10(void) {
  HatchState* state = CurrentState();
  return state ? state->scale10 : 10;
}

int32_t HatchModule_SetScale10(int32_t scale10) {
  HatchState* state = CurrentState();
  if (!state) return 10;
  const int32_t before = state->scale10;
  state->scale10 = scale10;
  return before;
}

// The pointer leads into the current state: writing through it moves the pattern at once, and it
// dies with that state.
HatchOrigin* HatchModule_GetOrigin(void) {
  HatchState* state = CurrentState();
  return state ? &state->origin : nullptr;
}

const HatchOrigin* HatchModule_SetOrigin(const HatchOrigin* origin) {
  // The returned pair lives in the holder and is overwritten by the next call that finds a current
  // state, so a caller who wants to keep it must copy it. A null origin changes nothing and just
  // reports the present one.
  HatchOrigin& pair = hatch::Holder().previous_origin;
  HatchState* state = CurrentState();
  if (!state) return &pair;
  pair = state->origin;
  if (origin) state->origin = *origin;
  return &pair;
}

void HatchModule_Polygon(HatchDraw* table, const HatchPoint* points, int32_t count) {
  if (HatchState* state = CurrentState()) hatch::FillPolygonWithHatch(table, points, count, *state, PluginPattern());
}

void HatchModule_Rectangle(HatchDraw* table, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (HatchState* state = CurrentState())
    hatch::FillRectangleWithHatch(table, x1, y1, x2, y2, *state, PluginPattern());
}

}  // extern "C"
