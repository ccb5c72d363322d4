/*
 * Connects the technology layer's slider runner to the platform's slider dialog, copying each
 * slider's label, range, tick interval and value across and returning the dialog's result
 * unchanged.
 */
#include "editor/technology/ui/hatch_setup_dialog.h"

#include "editor/technology/hatch_setup.h"
#include "platform/ui/slider_setup.h"

void InstallHatchSliderDialog() {
  SetHatchSliderRunner([](const std::string& caption, const std::vector<HatchSliderSpec>& sliders,
                          const std::function<void(platform::Painter&)>& preview) {
    std::vector<platform::ui::SliderSpec> specs;
    for (const HatchSliderSpec& s : sliders) specs.push_back({s.label, s.min, s.max, s.tick_interval, s.value});
    return platform::ui::RunSliderSetup(caption, specs, preview);
  });
}

void RemoveHatchSliderDialog() { SetHatchSliderRunner({}); }
