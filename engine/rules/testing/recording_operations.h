#pragma once
// A CRunOperations that records one line per call ("GenerateAndLayer A B OUT"; reals with %g, no message
// as "-", a cell or tree by its cell name) and answers from its script:
// - `failing`: the operation logs "ERROR> <name> FAILED .", marks the run failed and answers false, as an
//   operation's own failure does;
// - `not_built`: the operation answers as one not built yet;
// - `abort_at`: the first call of that name unwinds the run as a confirmed abort (CRunAborted);
// - `tree`: the HCELL tree BuildHcellTree answers, written "TOP(A*(B*),C)": each cell with its placed
//   cells in brackets, "*" marking an HCELL; the first cell is the run's top cell;
// - `soft_edges`: the soft-check layer has edges (with ABORT-SOFTCHK = YES the step loop then stops);
// - `texts_per_attach`: the texts each AttachTextLayer adds to the pad text array, which WriteTextRecords
//   records with its count.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/rules/run_operations.h"

namespace engine::testing {

// Records every operation and answers `failing`, `not_built` and `abort_at`.
class CCallRecorder : public CRunOperations {
 public:
  std::vector<std::string> calls;
  std::unordered_set<std::string> failing;
  std::unordered_set<std::string> not_built;
  std::string abort_at;
  // Called with each recorded line.
  std::function<void(const std::string&)> on_call;

#define SUITE_RECORD_RUN_OPERATION(name, parameters, arguments) bool name parameters override;
  SUITE_RUN_OPERATIONS(SUITE_RECORD_RUN_OPERATION)
#undef SUITE_RECORD_RUN_OPERATION

 protected:
  // Records `name` with its arguments and answers the script.
  template <class... Args>
  bool Record(const char* name, const Args&... args);
  bool Answer(const char* name, const std::string& line);
};

class CRecordingOperations : public CCallRecorder {
 public:
  std::string tree = "TOP";
  bool soft_edges = false;
  int32_t texts_per_attach = 0;

  bool ReadCellLayouts() override;
  bool BuildHcellTree(HcellTreeNode** root) override;
  bool InitTextArray() override;
  bool AttachTextLayer(const char* target, const char* text, const char* unattached, int32_t source) override;
  bool WriteTextRecords(const char* name) override;
  bool GenerateSoftchkLayer(const char* lower, const char* output, const char* upper) override;

 private:
  // The cells and tree of the script, made when the layout is read.
  void ReadTree();
  HcellTreeNode* root_ = nullptr;
  std::deque<CellRecord> cells_;
  std::deque<HcellTreeNode> nodes_;
  int32_t pad_texts_ = 0;
};

}  // namespace engine::testing
