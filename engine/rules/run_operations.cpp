#include "engine/rules/run_operations.h"

#include <string>

#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/rules/output_layer_files.h"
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

void SetSoftCheckStop() { CurrentRuleState().SoftCheckStopFlag = true; }
bool SoftCheckStopRequested() { return CurrentRuleState().SoftCheckStopFlag; }

constexpr char kRunSummaryName[] = "DRC.sum";

// The summary stays open until the run's state goes, which may be after the run scope has ended.
CEngineOperations::~CEngineOperations() {
  if (summary_) std::fclose(summary_);
}

bool CEngineOperations::CreateRunSummary() {
  if (summary_) CloseSummaryFile(summary_, kRunSummaryName, 0);
  summary_ = OpenSummaryFile(kRunSummaryName, "w");
  if (summary_) return true;
  LogRunMessage("ERROR> CAN'T CREATE THE VERIFY'S SUMMARY FILE '%s' ...", kRunSummaryName);
  return false;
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
bool CEngineOperations::WriteOutputLayerTrapezoids(const char* layer, const char* cell, int32_t number,
                                                   int32_t datatype) {
  return engine::WriteOutputLayerTrapezoids(layer, cell, number, datatype);
}
bool CEngineOperations::WriteOutputLayerEdges(const char* first, const char* second, const char* cell,
                                              int32_t number, int32_t datatype) {
  return engine::WriteOutputLayerEdges(first, second, cell, number, datatype);
}
bool CEngineOperations::WriteOutputLayerTrpFile(const char* layer, const char* cell, int32_t number,
                                                int32_t datatype) {
  return engine::WriteOutputLayerTrpFile(layer, cell, number, datatype) >= 0;
}
bool CEngineOperations::SelectLayerByArea(const char* input, const char* output, int32_t range, double low,
                                          double high, const char* message) {
  return engine::SelectLayerByArea(input, output, range, low, high, message);
}
bool CEngineOperations::CopyWorkDatFile(const char* from, const char* to) { return engine::CopyWorkDatFile(from, to); }
bool CEngineOperations::PrepareEditTextFiles() { return engine::PrepareEditTextFiles(); }

}  // namespace engine
