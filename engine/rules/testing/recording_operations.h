#pragma once
// A CRunOperations that records one line per call ("GenerateAndLayer A B OUT"; reals with %g, no message
// as "-") and answers from its script: every operation succeeds unless its name is in `failing`, in which
// case it logs "ERROR> <name> FAILED ." and marks the run failed, as an operation does.

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/rules/run_operations.h"

namespace engine::testing {

class CRecordingOperations : public CRunOperations {
 public:
  std::vector<std::string> calls;
  std::unordered_set<std::string> failing;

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

 private:
  // Records `name` with its arguments and answers the script.
  template <class... Args>
  bool Record(const char* name, const Args&... args);
};

}  // namespace engine::testing
