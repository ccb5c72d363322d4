/*
 * Connects a plug-in's slider description to the installed dialog runner. The runner edits local
 * copies of the positions, moves are reported to the plug-in before each preview, and the final
 * positions are written back only on OK. The host is offered only while a runner is installed.
 */
#include "editor/technology/hatch_setup.h"

#include <algorithm>

#include "platform/base/hatch_draw_host.h"

namespace {

HatchSliderRunner& Runner() {
  // A function-local static is built on first use, so installing a runner during start-up does not
  // depend on initialisation order.
  static HatchSliderRunner runner;
  return runner;
}

int32_t RunSliderDialog(void*, const char* title, HatchSlider* sliders, int32_t count, void* plugin_context,
                        HatchSliderChanged changed, HatchPreviewDraw preview) {
  const HatchSliderRunner& runner = Runner();
  if (!runner || count < 0 || (count > 0 && !sliders)) return HATCH_SETUP_UNAVAILABLE;
  const size_t n = static_cast<size_t>(count);
  // Neither vector is resized after this, because each spec keeps a pointer into `values`.
  std::vector<int> values(n), sent(n);
  std::vector<HatchSliderSpec> specs(n);
  for (size_t i = 0; i < n; ++i) {
    const HatchSlider& s = sliders[i];
    HatchSliderSpec& spec = specs[i];
    spec.label = s.label ? s.label : "";
    // Reversed limits are put in order: 90 and 10 become the range 10 to 90.
    spec.min = std::min(s.minimum, s.maximum);
    spec.max = std::max(s.minimum, s.maximum);
    spec.tick_interval = s.tick;
    values[i] = sent[i] = s.position;
    spec.value = &values[i];
  }
  // The plug-in learns of every slider that moved since it was last told.
  auto deliver = [&] {
    for (size_t i = 0; i < n; ++i)
      if (values[i] != sent[i]) {
        // Recorded before the callback, so each change is reported once.
        sent[i] = values[i];
        if (changed) changed(plugin_context, static_cast<int32_t>(i), values[i]);
      }
  };
  auto draw = [&](platform::Painter& painter) {
    deliver();
    const platform::PixRect box = painter.Bounds();
    painter.FillRect(box, platform::Brush{platform::BrushStyle::kSolid, platform::Rgb(255, 255, 255), {}});
    if (!preview) return;
    painter.SaveState();
    painter.SetPen(platform::Pen{platform::PenStyle::kSolid, 1, platform::Rgb(0, 0, 0), false});
    painter.SetRasterOp(platform::RasterOp::kCopy);
    {
      // The inner scope ends the host's use of the painter before its state is restored.
      platform::CHatchDrawHost host(painter);
      preview(plugin_context, host.Table(), box.Width(), box.Height());
    }
    painter.RestoreState();
  };
  const int result = runner(title ? title : "", specs, draw);
  if (result != HATCH_SETUP_OK) return HATCH_SETUP_CANCEL;
  // Catches moves made after the last preview was drawn.
  deliver();
  for (size_t i = 0; i < n; ++i) sliders[i].position = values[i];
  return HATCH_SETUP_OK;
}

const HatchSetupHost kHost = {nullptr, RunSliderDialog};

}  // namespace

void SetHatchSliderRunner(HatchSliderRunner runner) { Runner() = std::move(runner); }

const HatchSetupHost* GetHatchSetupHost() { return Runner() ? &kHost : nullptr; }
