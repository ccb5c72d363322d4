/*
 * Checks the seam through which the run calls its operations: the base class that stands in for
 * what is not built, the engine's own set, and a recording double. The tests open a RuleStateScope
 * and read the outcome from the run's failed flag, the stop request and the printed lines. The
 * flag and the request are separate: a built operation that fails sets only the flag, so later
 * steps can still run. A double must be installed before CurrentRunOperations is asked for the
 * set, and it lasts no longer than its scope.
 */
#include "engine/rules/run_operations.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/rules/rule_state.h"
#include "engine/rules/step_list.h"
#include "engine/rules/testing/recording_operations.h"
#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

using testing::CRecordingOperations;
using testing::RuleStateScope;

// An operation a set of operations does not provide names itself, fails the run and stops the step loop.
TEST(RunOperations, AMissingOperationNamesItselfFailsTheRunAndStopsTheStepLoop) {
  // Lambdas without captures turn into plain function pointers, so a further operation needs just
  // one more row.
  const struct {
    const char* name;
    bool (*call)(CRunOperations&);
  } cases[] = {
      {"VisitCellTreeOnce", [](CRunOperations& o) { return o.VisitCellTreeOnce(nullptr); }},
  };
  // This is the base class itself with nothing overridden, so its own default body gives the
  // answer.
  CRunOperations bare;
  for (const auto& c : cases) {
    RuleStateScope scope;
    EXPECT_FALSE(StepLoopStopRequested());
    EXPECT_FALSE(c.call(bare));
    EXPECT_TRUE(scope.Run().failed) << c.name;
    EXPECT_TRUE(StepLoopStopRequested()) << c.name;
    ASSERT_EQ(scope.Lines().size(), 1u);
    EXPECT_NE(scope.Lines()[0].find(std::string("ERROR> THE '") + c.name + "' OPERATION IS NOT BUILT YET ."),
              std::string::npos)
        << scope.Lines()[0];
    // The request is cleared by hand because the next case begins by expecting none.
    ClearStepLoopStop();
    EXPECT_FALSE(StepLoopStopRequested());
  }
}

TEST(RunOperations, TheLayerBooleansAndAreaSelectionReachTheEngine) {
  // Inputs that do not exist make the engine fail the run, but as a built operation: no "not built" line
  // and no stop request beyond the failure itself.
  RuleStateScope scope;
  // The process id keeps apart the folders of test processes that run at the same time.
  const std::filesystem::path work =
      std::filesystem::path(::testing::TempDir()) / ("run_operations_" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  scope.Run().work_dir = scope.Run().verify_dir = work.string();
  // No double is installed in this scope, so these are the engine's own operations.
  CRunOperations& ops = CurrentRunOperations();
  EXPECT_FALSE(ops.GenerateAndLayer("NO_SUCH_A", "NO_SUCH_B", "X"));
  EXPECT_FALSE(ops.GenerateXorLayer("NO_SUCH_A", "NO_SUCH_B", "X"));
  EXPECT_FALSE(ops.SelectLayerByArea("NO_SUCH_A", "X", 3, 1.0, 0.0, nullptr));
  EXPECT_FALSE(ops.CheckEnclosure(0, "NO_SUCH_A", "NO_SUCH_B", 3, 1, 0, "8A", "8B", "A", nullptr));
  EXPECT_FALSE(ops.CheckWidth(0, "NO_SUCH_A", 3, 1, 0, "8A", "A", nullptr));
  EXPECT_FALSE(ops.SizeLayer("NO_SUCH_A", "X", 0.5));
  EXPECT_FALSE(ops.GrowShrinkLayer("NO_SUCH_A", "X", 1, 2, 3, 4));
  EXPECT_FALSE(ops.RelocateLayer("NO_SUCH_A", "X", 5, 5, 1));
  EXPECT_FALSE(ops.CheckAngle("NO_SUCH_A", "8A", 1, nullptr));
  EXPECT_FALSE(ops.GenerateLayerPins("NO_SUCH_A", "X"));
  EXPECT_FALSE(ops.SoftConnectLayers("NO_SUCH_A", "NO_SUCH_B", "", ""));
  EXPECT_TRUE(scope.Run().failed);
  EXPECT_FALSE(StepLoopStopRequested());
  for (const std::string& line : scope.Lines()) EXPECT_EQ(line.find("NOT BUILT YET"), std::string::npos) << line;
  std::filesystem::remove_all(work);
}

TEST(RunOperations, AnInstalledDoubleRecordsEachCallAndAnswersItsScript) {
  RuleStateScope scope;
  auto recording = std::make_shared<CRecordingOperations>();
  recording->failing.insert("SizeLayer");
  // The test keeps its own shared pointer, so that it can read the recorded calls afterwards.
  InstallRunOperations(recording);
  CRunOperations& operations = CurrentRunOperations();
  EXPECT_TRUE(operations.GenerateNotLayer("M1", "M2", "6TEMP"));
  // The empty message is recorded as "-", which keeps the argument visible in the call line.
  EXPECT_TRUE(operations.SelectLayerByArea("M1", "A", 3, 0.5, 2, ""));
  EXPECT_TRUE(operations.CheckAngle("M1", "E", 2, "ANGLE ERROR"));
  EXPECT_FALSE(scope.Run().failed);
  EXPECT_FALSE(operations.SizeLayer("M1", "S", -0.25));
  EXPECT_TRUE(scope.Run().failed);
  EXPECT_FALSE(StepLoopStopRequested());  // a failed operation lets the run go on
  StepPayload* payload = NewStepPayload(7);
  SetWorkNameCell(payload->cells[1], "M1");
  EXPECT_TRUE(operations.SelectByRelation(*payload));
  std::string relation = "SelectByRelation 7 M1";  // every cell in order, empty ones as "_"
  // Cell 1 holds M1, so the empty cells start at 2.
  for (int cell = 2; cell < kStepPayloadCells; ++cell) relation += " _";
  const std::vector<std::string> expected = {
      "GenerateNotLayer M1 M2 6TEMP", "SelectLayerByArea M1 A 3 0.5 2 -", "CheckAngle M1 E 2 ANGLE ERROR",
      "SizeLayer M1 S -0.25", relation,
  };
  EXPECT_EQ(recording->calls, expected);
}

TEST(RunOperations, EachRunStartsWithTheEngineOperations) {
  {
    // This scope ends with the double still installed; the next scope must not inherit it.
    RuleStateScope scope;
    InstallRunOperations(std::make_shared<CRecordingOperations>());
    EXPECT_TRUE(CurrentRunOperations().SizeLayer("A", "B", 1));
  }
  RuleStateScope scope;
  EXPECT_NE(dynamic_cast<CEngineOperations*>(&CurrentRunOperations()), nullptr);
}

}  // namespace
}  // namespace engine
