#pragma once
// The engine operations the step executors call, behind one interface so that a run can be driven over a
// recording double and so that operations still to be built fail by name instead of silently. The run's
// operations default to CEngineOperations; a test or a driver installs its own after the deck is read.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/layers/record_pools.h"

namespace engine {

// Names are layer or work-layer names; a null message means "no message" (no verification errors).
// Each answers false when the operation failed (it has logged why).
class CRunOperations {
 public:
  virtual ~CRunOperations() = default;
  virtual bool GenerateAndLayer(const char* a, const char* b, const char* output) = 0;
  virtual bool GenerateOrLayer(const char* a, const char* b, const char* output) = 0;
  virtual bool GenerateNotLayer(const char* a, const char* b, const char* output) = 0;
  virtual bool GenerateXorLayer(const char* a, const char* b, const char* output) = 0;
  virtual bool OutputLayerToCell(const char* layer, const char* cell, int32_t number, int32_t datatype) = 0;
  virtual bool SelectLayerByArea(const char* input, const char* output, int32_t range, double low, double high,
                                 const char* message) = 0;
  virtual bool SelectLayerByRelation(const StepPayload& payload) = 0;
  virtual bool RelocateLayer(const char* input, const char* output, double x, double y, double magnification) = 0;
  virtual bool ResizeLayer(const char* input, const char* output, double amount) = 0;
  virtual bool StampLayer(const char* a, const char* b, const char* c, const char* d) = 0;
  virtual bool FlattenLayer(const char* input, const char* output) = 0;
  virtual bool GenerateErrorLayer(const char* input, const char* output, const char* message) = 0;
  virtual bool SelectEdgesByLength(const char* input, const char* output, int32_t range, double low, double high,
                                   const char* message) = 0;
  virtual bool GrowShrinkLayer(const char* input, const char* output, double right, double left, double top,
                               double bottom) = 0;
  virtual bool CornerLayer(int32_t angle_mode, int32_t flags, const char* input, const char* output,
                           double distance) = 0;
  virtual bool OctbiasLayer(const char* input, const char* output, double amount) = 0;
  virtual bool CheckAngle(const char* input, const char* output, int32_t mode, const char* message) = 0;
  virtual bool SoftConnectLayer(const char* a, const char* b, const char* c, const char* d) = 0;
  virtual bool IdentifyLayerText(const char* layer, const char* text_layer) = 0;
  virtual bool CopyLayerFile(const char* from, const char* to) = 0;
};

// The engine's own operations: what is built is called, every other operation reports itself as not built
// (NotBuiltOperation).
class CEngineOperations : public CRunOperations {
 public:
  bool GenerateAndLayer(const char* a, const char* b, const char* output) override;
  bool GenerateOrLayer(const char* a, const char* b, const char* output) override;
  bool GenerateNotLayer(const char* a, const char* b, const char* output) override;
  bool GenerateXorLayer(const char* a, const char* b, const char* output) override;
  bool OutputLayerToCell(const char* layer, const char* cell, int32_t number, int32_t datatype) override;
  bool SelectLayerByArea(const char* input, const char* output, int32_t range, double low, double high,
                         const char* message) override;
  bool SelectLayerByRelation(const StepPayload& payload) override;
  bool RelocateLayer(const char* input, const char* output, double x, double y, double magnification) override;
  bool ResizeLayer(const char* input, const char* output, double amount) override;
  bool StampLayer(const char* a, const char* b, const char* c, const char* d) override;
  bool FlattenLayer(const char* input, const char* output) override;
  bool GenerateErrorLayer(const char* input, const char* output, const char* message) override;
  bool SelectEdgesByLength(const char* input, const char* output, int32_t range, double low, double high,
                           const char* message) override;
  bool GrowShrinkLayer(const char* input, const char* output, double right, double left, double top,
                       double bottom) override;
  bool CornerLayer(int32_t angle_mode, int32_t flags, const char* input, const char* output,
                   double distance) override;
  bool OctbiasLayer(const char* input, const char* output, double amount) override;
  bool CheckAngle(const char* input, const char* output, int32_t mode, const char* message) override;
  bool SoftConnectLayer(const char* a, const char* b, const char* c, const char* d) override;
  bool IdentifyLayerText(const char* layer, const char* text_layer) override;
  bool CopyLayerFile(const char* from, const char* to) override;
};

// Logs "ERROR> THE '<name>' OPERATION IS NOT BUILT YET .", marks the run failed and asks the step loop to
// stop after the current step. Answers false.
bool NotBuiltOperation(std::string_view name);
// Set by NotBuiltOperation; the step loop reads it after each step.
bool StepLoopStopRequested();
void ClearStepLoopStop();

// The operations of the current run: the installed ones, else the run's CEngineOperations. Reading a deck
// starts a fresh rule state, which drops an installed set: install after the deck is read.
CRunOperations& CurrentRunOperations();
void InstallRunOperations(std::shared_ptr<CRunOperations> operations);

}  // namespace engine
