/*
 * Builds step payloads from the device, model and layer tables and appends them to the rule step
 * list. GenerateExtractorSteps fixes the order: display, then net shapes, then back-annotation.
 * Each step goes through Payload, which fills the name cells, and Append, which also takes a null
 * payload as failure. The first failure ends the sequence, and steps already appended stay in the
 * list.
 */
#include "engine/rules/extractor_steps.h"

#include <initializer_list>
#include <string_view>

#include "engine/layers/run_context.h"
#include "engine/rules/device_tables.h"
#include "engine/rules/rule_options.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/step_list.h"

namespace engine {
namespace {

constexpr int32_t kStepDisplay = 26;
constexpr int32_t kStepNetShapes = 32;
constexpr int32_t kStepBackAnnotate = 53;
constexpr char kNetlistName[] = "EXTRACT";

// Names fill the cells from index 1 upward in the order given; cell 0 is left as NewStepPayload
// made it. Two names thus occupy cells 1 and 2.
StepPayload* Payload(int32_t subtype, std::initializer_list<std::string_view> names) {
  StepPayload* payload = NewStepPayload(subtype);
  if (!payload) return nullptr;
  int cell = 1;
  for (std::string_view name : names) SetWorkNameCell(payload->cells[cell++], name);
  return payload;
}

bool Append(int32_t type, StepPayload* payload) { return payload && AppendRuleStep(type, payload); }

int32_t DisplaySubtype(int16_t kind) {
  switch (kind) {
    case kDeviceMos: return 4;
    case kDeviceLdd: return 5;
    case kDeviceCap: return 6;
    case kDeviceRes: return 7;
    case kDeviceDio: return 8;
    case kDeviceBjt: return 9;
    case kDeviceBoxElement: return 11;
    default: return 0;  // PAD elements write no card
  }
}

}  // namespace

// An exact match on both subtypes wins at once. Otherwise the loop runs to the end and keeps
// overwriting the fallback: with models A and B of the same kind, neither matching, the result is
// B.
std::string ElementModelName(const DeviceDefinition& element) {
  if (element.kind == kDeviceBoxElement) return element.name;
  const DeviceModelRecord* last_of_kind = nullptr;
  for (const DeviceModelRecord& model : CurrentRuleState().DeviceModels) {
    if (model.kind != element.kind) continue;
    if (model.subtype1 == element.subtype1 && model.subtype2 == element.subtype2) return model.model;
    last_of_kind = &model;
  }
  return last_of_kind ? last_of_kind->model : std::string();
}

bool GenerateDisplaySteps() {
  if (!Append(kStepDisplay, Payload(1, {"6PIN", kPadWorkLayer}))) return false;
  for (const DeviceDefinition& element : CurrentRun().devices.definitions) {
    PumpRunDialogMessages();
    const int32_t subtype = DisplaySubtype(element.kind);
    if (!subtype) continue;
    // The model name is a temporary string that lives until the end of this statement, so the view
    // of it is valid while Payload runs.
    StepPayload* payload =
        Payload(subtype, {element.device_id, ElementModelName(element), kNetlistName, kPadWorkLayer});
    // Only the LDD payload carries the two subtypes. The four names above take cells 1 to 4, so
    // these go into 5 and 6.
    if (payload && subtype == 5) {
      SetIntegerCell(payload->cells[5], element.subtype1);
      SetIntegerCell(payload->cells[6], element.subtype2);
    }
    if (!Append(kStepDisplay, payload)) return false;
  }
  return Append(kStepDisplay, Payload(3, {"9INST", "9PIN", kPadWorkLayer})) && Append(kStepDisplay, Payload(2, {}));
}

bool GenerateNetShapesStep() { return Append(kStepNetShapes, Payload(0, {})); }

bool GenerateBackAnnotateSteps() {
  const CRuleState& state = CurrentRuleState();
  // Without pairs not even the opening and closing payloads are appended.
  if (state.BackAnnotationPairs.empty()) return true;
  if (!Append(kStepBackAnnotate, Payload(1, {}))) return false;
  const CLayerTable& layers = CurrentRun().layers;
  for (auto pair = state.BackAnnotationPairs.rbegin(); pair != state.BackAnnotationPairs.rend(); ++pair) {
    const LayerTableEntry* nodal = layers.Entry(pair->nodal_layer);
    const LayerTableEntry* technology = layers.Entry(pair->technology_layer);
    // A pair whose layer has no table entry is skipped without failing the generator.
    if (!nodal || !technology) continue;
    if (!Append(kStepBackAnnotate, Payload(2, {nodal->name, "9BAK" + technology->name}))) return false;
  }
  return Append(kStepBackAnnotate, Payload(3, {}));
}

bool GenerateExtractorSteps() {
  if (!GenerateDisplaySteps()) return false;
  if (CurrentRun().settings.shapefile && !GenerateNetShapesStep()) return false;
  return GenerateBackAnnotateSteps();
}

}  // namespace engine
