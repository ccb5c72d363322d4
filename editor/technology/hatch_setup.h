#pragma once
// The settings dialog of a hatch plug-in as its host shows it. A plug-in describes one slider per
// parameter through the HatchSetupHost it receives; the host runs those sliders with a preview through
// a slider runner that the user-interface layer installs once at start, so the technology itself needs
// no toolkit. Without a runner (batch programs, tests that install none) the host is absent and every
// Setup counts as a cancel.

#include <functional>
#include <string>
#include <vector>

#include "platform/base/hatch_module.h"
#include "platform/base/painter.h"

// One slider as the runner shows it. `value` is read when the dialog opens, written on every move and
// put back by the runner on Cancel.
struct HatchSliderSpec {
  std::string label;
  int min = 0;
  int max = 0;
  int tick_interval = 0;
  int* value = nullptr;
};

// Runs a modal dialog titled `caption` with the sliders and a preview area; `preview` draws into the
// whole preview (the painter's Bounds()) and is called whenever it must be drawn, after every move.
// Returns 1 for OK, anything else is a cancel.
using HatchSliderRunner = std::function<int(const std::string& caption, const std::vector<HatchSliderSpec>& sliders,
                                            const std::function<void(platform::Painter&)>& preview)>;

// Installs the runner (an empty one removes it).
void SetHatchSliderRunner(HatchSliderRunner runner);

// The host handed to HatchModule_Setup: null while no runner is installed. Slider moves reach the
// plug-in before each preview is drawn and once more when OK closes the dialog; the preview is drawn
// in a black one-pixel pen on white, through a drawing table lent for the call.
const HatchSetupHost* GetHatchSetupHost();
