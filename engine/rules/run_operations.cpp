#include "engine/rules/run_operations.h"

#include <string>

#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/rules/rule_state.h"

namespace engine {

bool NotBuiltOperation(std::string_view name) {
  LogRunMessage("ERROR> THE '%s' OPERATION IS NOT BUILT YET .", std::string(name).c_str());
  MarkRunFailed();
  CurrentRuleState().StepLoopStop = true;
  return false;
}

bool StepLoopStopRequested() { return CurrentRuleState().StepLoopStop; }
void ClearStepLoopStop() { CurrentRuleState().StepLoopStop = false; }

CRunOperations& CurrentRunOperations() {
  CRuleState& state = CurrentRuleState();
  if (!state.Operations) state.Operations = std::make_shared<CEngineOperations>();
  return *state.Operations;
}

void InstallRunOperations(std::shared_ptr<CRunOperations> operations) {
  CurrentRuleState().Operations = std::move(operations);
}

bool CEngineOperations::GenerateAndLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateAndLayer(a, b, output);
}
bool CEngineOperations::GenerateOrLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateOrLayer(a, b, output);
}
bool CEngineOperations::GenerateNotLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateNotLayer(a, b, output);
}
bool CEngineOperations::GenerateXorLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateXorLayer(a, b, output);
}
bool CEngineOperations::OutputLayerToCell(const char*, const char*, int32_t, int32_t) {
  return NotBuiltOperation("OutputLayerToCell");
}
bool CEngineOperations::SelectLayerByArea(const char* input, const char* output, int32_t range, double low,
                                          double high, const char* message) {
  return engine::SelectLayerByArea(input, output, range, low, high, message);
}
bool CEngineOperations::SelectLayerByRelation(const StepPayload&) {
  return NotBuiltOperation("SelectLayerByRelation");
}
bool CEngineOperations::RelocateLayer(const char*, const char*, double, double, double) {
  return NotBuiltOperation("RelocateLayer");
}
bool CEngineOperations::ResizeLayer(const char*, const char*, double) { return NotBuiltOperation("ResizeLayer"); }
bool CEngineOperations::StampLayer(const char*, const char*, const char*, const char*) {
  return NotBuiltOperation("StampLayer");
}
bool CEngineOperations::FlattenLayer(const char*, const char*) { return NotBuiltOperation("FlattenLayer"); }
bool CEngineOperations::GenerateErrorLayer(const char*, const char*, const char*) {
  return NotBuiltOperation("GenerateErrorLayer");
}
bool CEngineOperations::SelectEdgesByLength(const char*, const char*, int32_t, double, double, const char*) {
  return NotBuiltOperation("SelectEdgesByLength");
}
bool CEngineOperations::GrowShrinkLayer(const char*, const char*, double, double, double, double) {
  return NotBuiltOperation("GrowShrinkLayer");
}
bool CEngineOperations::CornerLayer(int32_t, int32_t, const char*, const char*, double) {
  return NotBuiltOperation("CornerLayer");
}
bool CEngineOperations::OctbiasLayer(const char*, const char*, double) { return NotBuiltOperation("OctbiasLayer"); }
bool CEngineOperations::CheckAngle(const char*, const char*, int32_t, const char*) {
  return NotBuiltOperation("CheckAngle");
}
bool CEngineOperations::SoftConnectLayer(const char*, const char*, const char*, const char*) {
  return NotBuiltOperation("SoftConnectLayer");
}
bool CEngineOperations::IdentifyLayerText(const char*, const char*) {
  return NotBuiltOperation("IdentifyLayerText");
}
bool CEngineOperations::CopyLayerFile(const char* from, const char* to) { return CopyWorkDatFile(from, to); }

}  // namespace engine
