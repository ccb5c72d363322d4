#pragma once
// A ready-made setup dialog for hatch plug-ins: one slider per parameter (range and tick interval), a
// preview drawn by the caller on every change, OK and Cancel. Cancel puts every value back as it was.

#include <functional>
#include <string>
#include <vector>

#include "platform/base/painter.h"

namespace platform::ui {

struct SliderSpec {
  std::string label;
  int min = 0;
  int max = 100;
  int tick_interval = 0;
  int* value = nullptr;  // read at start, written on every move
};

// Control ids: sliders 1100 + i, their value texts 1200 + i, the preview 1300.
enum { kSliderSetupFirstSlider = 1100, kSliderSetupFirstValue = 1200, kSliderSetupPreview = 1300 };

// 1 for OK, 2 for Cancel, -1 when the dialog could not be made. `preview` draws into the whole preview box (its painter's Bounds()) with the
// values as they stand; it may be empty.
int RunSliderSetup(const std::string& caption, const std::vector<SliderSpec>& sliders,
                   std::function<void(Painter&)> preview);

}  // namespace platform::ui
