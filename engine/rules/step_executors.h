#pragma once
// One executor per step type: logs the step's banner, then walks the step's payloads in order and calls
// the run's operations (run_operations.h) by each payload's subtype. Payloads of a subtype the executor
// does not know are skipped. State that the payloads of a step share is set up once per step.

#include <cstdint>

#include "engine/layers/record_pools.h"

namespace engine {

// The executor of `type` with the step's first payload; false for a type without an executor.
bool ExecuteStepOfType(int32_t type, const StepPayload* first);
// The banner of a step type; null for a type without an executor.
const char* StepBanner(int32_t type);

void ExecuteBooleanStep(const StepPayload* first);
void ExecuteAreaStep(const StepPayload* first);
void ExecuteRegionStep(const StepPayload* first);
void ExecuteNodalStep(const StepPayload* first);
void ExecuteIdLabelStep(const StepPayload* first);
void ExecutePreAttachStep(const StepPayload* first);
void ExecutePostAttachStep(const StepPayload* first);
void ExecuteVirtualWiringStep(const StepPayload* first);
void ExecuteCellPinStep(const StepPayload* first);
void ExecuteSelectStep(const StepPayload* first);
void ExecuteRelocateStep(const StepPayload* first);
void ExecuteSizeStep(const StepPayload* first);
void ExecuteStampStep(const StepPayload* first);
void ExecuteFlattenStep(const StepPayload* first);
void ExecuteCreateNetStep(const StepPayload* first);
void ExecuteMergeNetStep(const StepPayload* first);
void ExecuteParameterStep(const StepPayload* first);
void ExecuteDeviceNetworkStep(const StepPayload* first);
void ExecuteMergeCapStep(const StepPayload* first);
void ExecuteMergeDiodeStep(const StepPayload* first);
void ExecuteDisplayStep(const StepPayload* first);
void ExecuteIdTextStep(const StepPayload* first);
void ExecuteErcCheckStep(const StepPayload* first);
void ExecuteErcShortTestStep(const StepPayload* first);
void ExecuteNetShapesStep(const StepPayload* first);
void ExecuteErrorStep(const StepPayload* first);
void ExecutePlengthStep(const StepPayload* first);
void ExecuteGrowShrinkStep(const StepPayload* first);
void ExecuteCornerStep(const StepPayload* first);
void ExecuteOctbiasStep(const StepPayload* first);
void ExecuteDrcStep(const StepPayload* first);
void ExecuteAngleStep(const StepPayload* first);
void ExecuteSconnectStep(const StepPayload* first);
void ExecuteSoftchkStep(const StepPayload* first);
void ExecuteBackAnnotateStep(const StepPayload* first);
void ExecuteRegionIdMergeStep(const StepPayload* first);
// The ERC OUTPUT payload `output` of the step that begins with `first`.
void WriteErcOutput(const StepPayload* first, const StepPayload& output);

}  // namespace engine
