/*
 * Holds the library's selected state and runs the setup dialog on a state. RunHatchSetup copies
 * the state, converts parameters to slider positions and hands the host two callbacks: one writes
 * slider moves straight into the state, the other redraws the preview from it. The preview
 * therefore shows each stored move, and the copy is what makes cancelling possible.
 */
#include "hatches/common/hatch_frame.h"

#include <cstdio>

#include "hatches/common/hatch_fill.h"

namespace hatch {

HatchStateHolder& Holder() {
  static HatchStateHolder holder;
  return holder;
}

namespace {

// Passed through the host as an untyped pointer. It borrows both pointers and lives on
// RunHatchSetup's stack, so the callbacks may use it only while the dialog call runs.
struct SetupContext {
  HatchState* state;
  const PatternDescriptor* pattern;
};

// A factor of 0 counts as 1, which keeps the division in RunHatchSetup defined.
int32_t Factor(const SliderInfo& slider) { return slider.factor != 0 ? slider.factor : 1; }

void SliderMoved(void* context, int32_t index, int32_t position) {
  auto* setup = static_cast<SetupContext*>(context);
  if (!setup || index < 0 || index >= setup->pattern->parameter_count) return;
  // Widened before multiplying so that the product can be held to the int32 range instead of
  // overflowing.
  int64_t value = int64_t{position} * Factor(setup->pattern->sliders[index]);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  HatchState& state = *setup->state;
  if (state.parameters[index] == value) return;
  // The rotation must go through SetRotation, which keeps the cosine and sine in step with the
  // degrees and wraps the angle: 270 is stored as -90.
  if (index == setup->pattern->rotation_index)
    state.SetRotation(*setup->pattern, value);
  else
    state.parameters[index] = static_cast<int32_t>(value);
}

void PreviewDraw(void* context, HatchDraw* table, int32_t width, int32_t height) {
  auto* setup = static_cast<SetupContext*>(context);
  if (setup) DrawHatchPreview(table, width, height, *setup->state, *setup->pattern);
}

}  // namespace

int32_t RunHatchSetup(const HatchSetupHost* host, HatchState* state, const PatternDescriptor& pattern) {
  if (!host || !host->RunSliderDialog || !state) return HATCH_SETUP_UNAVAILABLE;
  const HatchState saved = *state;
  HatchSlider sliders[kMaxParameters];
  for (int i = 0; i < pattern.parameter_count; ++i) {
    const SliderInfo& info = pattern.sliders[i];
    // A value of 25 with factor 10 is shown as 2. The state still holds 25 unless the slider
    // reports a move, which would store a multiple of 10.
    sliders[i] = {info.label, info.control_id, info.minimum, info.maximum, info.tick,
                  state->parameters[i] / Factor(info)};
  }
  char title[256];
  std::snprintf(title, sizeof title, "Hatch Setup - %s", pattern.identifier);
  SetupContext context = {state, &pattern};
  const int32_t result = host->RunSliderDialog(host->host_context, title, sliders, pattern.parameter_count,
                                               &context, SliderMoved, PreviewDraw);
  if (result != HATCH_SETUP_OK) *state = saved;
  return result;
}

void DrawHatchPreview(HatchDraw* table, int32_t width, int32_t height, const HatchState& state,
                      const PatternDescriptor& pattern) {
  // The area inside the frame; the points stay in the area's own coordinates.
  const int64_t w = int64_t{width} - 2, h = int64_t{height} - 2;
  if (w <= 0 || h <= 0) return;
  // Multiplying before dividing keeps the precision: for n = 98 the eighths 1, 4 and 7 land on 12,
  // 49 and 85, while dividing first would put the last on 84.
  auto e = [](int64_t k, int64_t n) { return static_cast<int32_t>(k * n / 8); };
  const HatchPoint centre = {e(4, w), e(4, h)};
  const HatchPoint top_left = {e(1, w), e(1, h)}, top_right = {e(7, w), e(1, h)};
  const HatchPoint bottom_left = {e(1, w), e(7, h)}, bottom_right = {e(7, w), e(7, h)};
  const HatchPoint triangles[4][4] = {{top_left, top_right, centre, top_left},
                                      {bottom_left, bottom_right, centre, bottom_left},
                                      {top_left, bottom_left, centre, top_left},
                                      {top_right, bottom_right, centre, top_right}};
  // Each call restores the clip it found, so one triangle's clip does not cut the next.
  for (const auto& triangle : triangles) FillPolygonWithHatch(table, triangle, 4, state, pattern);
}

}  // namespace hatch
