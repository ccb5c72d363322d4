#pragma once
// The library-wide part of a hatch plug-in: the holder of the current state, the pair SetOrigin hands
// back, and the setup dialog run through the host's slider dialog. Each plug-in links its own copy.

#include <cstdint>

#include "platform/base/hatch_module.h"
#include "hatches/common/hatch_state.h"

namespace hatch {

// The library-wide holder: the state the host selected last (null before the first selection and after
// that state was deleted) and the pair HatchModule_SetOrigin returns.
struct HatchStateHolder {
  HatchState* current = nullptr;
  HatchPoint previous_origin = {0, 0};
};
HatchStateHolder& Holder();

// Shows the pattern's sliders through `host` on `state`; every move goes into the state at once. Only
// HATCH_SETUP_OK keeps the moves: any other result puts back every field the state had. A null host, a
// host without a dialog or a null state give HATCH_SETUP_UNAVAILABLE.
int32_t RunHatchSetup(const HatchSetupHost* host, HatchState* state, const PatternDescriptor& pattern);

// The dialog's preview: four triangles meeting at the centre of a `width` x `height` area, filled with
// the pattern of `state`, covering one eighth to seven eighths of the area inside a one-pixel frame.
void DrawHatchPreview(HatchDraw* table, int32_t width, int32_t height, const HatchState& state,
                      const PatternDescriptor& pattern);

}  // namespace hatch
