#include "engine/rules/step_executors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/work_files.h"
#include "engine/rules/run_operations.h"
#include "engine/rules/step_list.h"
#include "engine/rules/testing/recording_operations.h"
#include "engine/rules/tests/rule_test_support.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::CRecordingOperations;
using testing::RuleStateScope;

using Value = std::variant<const char*, int32_t, double>;

struct PayloadSpec {
  int32_t subtype;
  std::vector<Value> cells;  // cells 1 on; "" leaves a cell empty
  const char* message = "";
};

StepPayload* Chain(const std::vector<PayloadSpec>& specs) {
  StepPayload* first = nullptr;
  StepPayload** link = &first;
  for (const PayloadSpec& spec : specs) {
    StepPayload* p = NewStepPayload(spec.subtype);
    int n = 1;
    for (const Value& v : spec.cells) {
      RuleOperand& cell = p->cells[n++];
      if (const auto* text = std::get_if<const char*>(&v)) {
        if (**text) SetWorkNameCell(cell, *text);
      } else if (const auto* integer = std::get_if<int32_t>(&v)) {
        SetIntegerCell(cell, *integer);
      } else {
        SetRealCell(cell, std::get<double>(v));
      }
    }
    SetPayloadMessage(*p, spec.message);
    *link = p;
    link = &p->next;
  }
  return first;
}

// One row per (type, subtypes): the payloads of one step and the calls they make, in order.
TEST(StepExecutors, PayloadsBecomeTheirOperationCalls) {
  const struct {
    int32_t type;
    std::vector<PayloadSpec> payloads;
    std::vector<std::string> calls;
  } rows[] = {
      // GROW/SHRINK: source, target, right, top, left, bottom in cell order; OUTPUT as it stands.
      {35, {{1, {"M1", "G", 1.0, 2.0, 3.0, 4.0}}, {2, {"G", "OUT", int32_t{70000}, int32_t{1}}}},
       {"GrowShrinkLayer M1 G 1 2 3 4", "WriteOutputLayerTrapezoids G OUT 70000 1"}},
      // Message or none; the OUTPUT numbers of AREA, PLENGTH, ANGLE and ERROR are 16-bit values.
      {2,
       {{1, {"M1", "A", int32_t{3}, 4.0, 0.0}, "SMALL"}, {1, {"M1", "B", int32_t{3}, 4.0, 0.0}},
        {2, {"A", "OUT", int32_t{65537}, int32_t{65535}}}},
       {"SelectLayerByArea M1 A 3 4 0 SMALL", "SelectLayerByArea M1 B 3 4 0 -", "WriteOutputLayerTrapezoids A OUT 1 -1"}},
      {33, {{1, {"M1", "E"}}, {1, {"M1", "F"}, "BAD"}, {9, {"X"}}},
       {"RunErrorCommand M1 E -", "RunErrorCommand M1 F BAD"}},
      {50, {{1, {"M1", "AN", int32_t{6}}, "ACUTE"}}, {"CheckAngle M1 AN 6 ACUTE"}},
      {34, {{2, {"P", "OUT", int32_t{-2}, int32_t{0}}}}, {"WriteOutputLayerTrapezoids P OUT -2 0"}},
      {37, {{1, {int32_t{2}, int32_t{1}, "M1", "C", 0.5}}}, {"CornerLayer 2 1 M1 C 0.5"}},
      {19, {{0, {"M1", "F1"}}, {0, {"M2", "F2"}}}, {"FlattenLayer M1 F1", "FlattenLayer M2 F2"}},
      {15, {{0, {"M1"}}, {13, {"M1"}}, {15, {"S", "OUT", int32_t{3}, int32_t{0}}}},
       {"WriteOutputLayerTrapezoids S OUT 3 0"}},
      // Region numbers are reset once a step.
      {7, {{0, {"M1", "M1"}}, {0, {"M2", "M2"}}}, {"ResetRegionNumbers", "IdentifyRegions M1 M1", "IdentifyRegions M2 M2"}},
      // One compression, before the first conversion.
      {8, {{1, {"0V1", "M1"}}, {2, {"M1", "M1"}}, {3, {"9PIN"}}, {2, {"M2", "M2"}}},
       {"CreateNodalRelationTable", "ConnectLayers 0V1 M1", "CompressNodes", "ConvertNodes M1 M1",
        "ConvertPinNodes 9PIN", "ConvertNodes M2 M2"}},
      // "6PAD" is written also with no text attached.
      {10, {{10, {"M1", "T1", "0T1", int32_t{0}}}, {13, {"0T1", "T1"}}},
       {"InitTextArray", "AttachTextLayer M1 T1 0T1 0", "DisplayUnattachedText 0T1 T1", "SortTextRecords",
        "WriteTextRecords 6PAD 0"}},
      // SetErcFlags once, after the leading edge reads; OUTPUT with -1 writes no cell, an empty message no errors.
      {30,
       {{1, {"M1", int32_t{0}}}, {1, {"M2", int32_t{1}}}, {7, {"9PAD"}}, {10, {"6TEMP", "", int32_t{-1}, int32_t{-1}}},
        {6, {"9PAD"}}, {10, {"E", "CELL", int32_t{4}, int32_t{0}}, "ERRS"}},
       {"InitErcModule", "ReadErcEdgeFile M1", "ReadErcEdgeFile M2", "SetErcFlags", "CheckShortPath 9PAD",
        "ResetErcOutput", "OpenErcOutput 6TEMP", "FilterErcEdgeFile M1 0", "OpenErcTrapezoidFile M1",
        "MergeErcTrapezoidFile M1 6TEMP -", "FilterErcEdgeFile M2 1", "OpenErcTrapezoidFile M2",
        "MergeErcTrapezoidFile M2 6TEMP -", "CheckOpenPath 9PAD", "ResetErcOutput", "OpenErcOutput E",
        "FilterErcEdgeFile M1 0", "OpenErcTrapezoidFile M1", "MergeErcTrapezoidFile M1 E ERRS",
        "FilterErcEdgeFile M2 1", "OpenErcTrapezoidFile M2", "MergeErcTrapezoidFile M2 E ERRS",
        "WriteErcErrors E ERRS", "WriteOutputLayerTrpFile E CELL 4 0"}},
      // WIDTH with 0x400 measures by length and leaves the limited extensions off; plain WIDTH and EXT with H
      // have them on during the check only; pair records are emptied and released around every payload.
      {49,
       {{7, {int32_t{0x400}, "M1", "", int32_t{3}, 1.0, 0.0, "8M1", "M1"}},
        {7, {int32_t{0}, "M2", "", int32_t{3}, 1.0, 0.0, "8M2", "M2"}, "NARROW"},
        {3, {int32_t{0x100}, "M1", "", int32_t{3}, 1.0, 0.0, "8M1", "M1"}},
        {8, {"8M1", "8M2", "GR", int32_t{65540}, int32_t{2}}}},
       {"UseLimitedExtensions 0", "EmptyPairRecords", "CheckWidthByLength 1024 M1 3 1 0 8M1 M1 -", "ReleasePairRecords",
        "EmptyPairRecords", "UseLimitedExtensions 1", "CheckWidth 0 M2 3 1 0 8M2 M2 NARROW", "UseLimitedExtensions 0",
        "ReleasePairRecords", "EmptyPairRecords", "UseLimitedExtensions 1", "CheckExternal 256 M1 3 1 0 8M1 M1 -",
        "UseLimitedExtensions 0", "ReleasePairRecords", "EmptyPairRecords", "WriteOutputLayerEdges 8M1 8M2 GR 4 2",
        "ReleasePairRecords"}},
      // Boundary payloads that follow one another go to the operation for both, which by default makes the
      // two calls in order; each payload keeps its pair records. A third one after them is a pair's first.
      {49,
       {{16, {"A", "A"}}, {16, {"B", "B"}}, {16, {"C", "C"}}, {7, {int32_t{0}, "C", "", int32_t{3}, 1.0, 0.0, "8C", "C"}},
        {16, {"D", "D"}}, {16, {"E", "E"}}},
       {"UseLimitedExtensions 0", "EmptyPairRecords", "GenerateBoundaryEdges A A", "GenerateBoundaryEdges B B",
        "ReleasePairRecords", "EmptyPairRecords", "ReleasePairRecords", "EmptyPairRecords", "GenerateBoundaryEdges C C",
        "ReleasePairRecords", "EmptyPairRecords", "UseLimitedExtensions 1", "CheckWidth 0 C 3 1 0 8C C -",
        "UseLimitedExtensions 0", "ReleasePairRecords", "EmptyPairRecords", "GenerateBoundaryEdges D D",
        "GenerateBoundaryEdges E E", "ReleasePairRecords", "EmptyPairRecords", "ReleasePairRecords"}},
      {23, {{128, {"ZEN", int32_t{2}, "N1", "N2", "", "", "R"}}, {64, {"X"}}},
       {"BuildElementNetwork ZEN 2 N1 N2 - - R"}},
  };
  for (const auto& row : rows) {
    RuleStateScope scope;
    auto recording = std::make_shared<CRecordingOperations>();
    InstallRunOperations(recording);
    ASSERT_TRUE(ExecuteStepOfType(row.type, Chain(row.payloads))) << row.type;
    EXPECT_EQ(recording->calls, row.calls) << "type " << row.type;
    EXPECT_NE(scope.Joined().find(StepBanner(row.type)), std::string::npos) << row.type;
  }
}

// The engine's operations, the pair of boundary payloads made one after the other as the interface's
// default does; and counting the pairs handed to the engine's own operation.
class COneByOneOperations : public CEngineOperations {
 public:
  bool GenerateBoundaryEdgesOfBoth(const char* a, const char* out_a, const char* b, const char* out_b) override {
    return CRunOperations::GenerateBoundaryEdgesOfBoth(a, out_a, b, out_b);
  }
};
class CCountingOperations : public CEngineOperations {
 public:
  int pairs = 0;
  bool GenerateBoundaryEdgesOfBoth(const char* a, const char* out_a, const char* b, const char* out_b) override {
    ++pairs;
    return CEngineOperations::GenerateBoundaryEdgesOfBoth(a, out_a, b, out_b);
  }
};

void WriteBoxes(const char* layer, const std::vector<std::vector<int32_t>>& boxes) {
  CEdgeBufDiskQ q(1);
  for (const std::vector<int32_t>& b : boxes) {
    const int32_t xs[] = {b[0], b[2], b[2], b[0], b[0]}, ys[] = {b[1], b[1], b[3], b[3], b[1]};
    ASSERT_TRUE(q.AddPointListEdges(5, xs, ys, 2, 0, 0));
  }
  ASSERT_TRUE(q.EndWrite(0));
  ASSERT_TRUE(WriteEdgeFile(layer, &q));
}

// A check step's boundary payloads through the executor, the pairs made by the engine's operation for
// both against the payloads one by one: the same lines, files, polygon counter and failure mark with both
// merges fine, either failing (its output a folder), an input missing or empty, one output twice, either
// step kept ready from a step before, and in a run that had failed before. The second payload runs also
// after a failed first, as it does one by one.
TEST(StepExecutors, BoundaryPayloadPairsMakeWhatThePayloadsMakeOneByOne) {
  const struct {
    std::vector<std::pair<const char*, const char*>> before, payloads;  // (input, output) of each payload
    const char* blocked;  // an output made a folder
    bool failed_before;
  } cases[] = {
      {{}, {{"X", "QA"}, {"Y", "QB"}}, "", false},
      {{}, {{"Y", "QA"}, {"X", "QB"}}, "", false},
      {{}, {{"X", "QA"}, {"Y", "QB"}}, "QA", false},
      {{}, {{"X", "QA"}, {"Y", "QB"}}, "QB", false},
      {{}, {{"NONE", "QA"}, {"Y", "QB"}}, "", false},
      {{}, {{"X", "QA"}, {"NONE", "QB"}}, "", false},
      {{}, {{"EMPTY", "QA"}, {"Y", "QB"}}, "", false},
      {{}, {{"X", "QA"}, {"EMPTY", "QB"}}, "", false},
      {{}, {{"X", "QA"}, {"Y", "QA"}}, "", false},
      {{}, {{"X", "QA"}, {"X", "QA"}}, "", false},
      {{}, {{"X", "QA"}, {"QA", "QB"}}, "", false},
      {{{"X", "QA"}}, {{"X", "QA"}, {"Y", "QB"}}, "", false},
      {{{"Y", "QB"}}, {{"X", "QA"}, {"Y", "QB"}}, "", false},
      {{{"X", "QA"}, {"Y", "QB"}}, {{"X", "QA"}, {"Y", "QB"}}, "", false},
      {{}, {{"X", "QA"}, {"Y", "QB"}, {"Y", "QC"}}, "", false},
      {{}, {{"X", "QA"}, {"Y", "QB"}}, "", true},
      {{}, {{"NONE", "QA"}, {"Y", "QB"}}, "", true},
  };
  struct Outcome {
    std::string log;
    bool failed = false;
    int32_t counter = 0;
    std::map<std::string, std::string> files;  // every file of the folder
  };
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("boundary_pairs_" + std::to_string(getpid()));
  int n = 0;
  for (const auto& c : cases) {
    Outcome got[2];
    for (const bool pairs : {false, true}) {
      RuleStateScope scope;
      const std::filesystem::path work = root / ((pairs ? "P" : "S") + std::to_string(n));
      std::filesystem::create_directories(work);
      scope.Run().work_dir = scope.Run().verify_dir = work.string();
      WriteBoxes("X", {{0, 0, 100, 100}, {50, 50, 150, 150}, {300, 0, 400, 100}, {310, 10, 320, 20}});
      WriteBoxes("Y", {{-50, 0, 20, 40}, {1000, 0, 1100, 20}, {0, 300, 10, 310}, {0, 305, 5, 400}});
      WriteBoxes("EMPTY", {});
      if (::testing::Test::HasFatalFailure()) return;
      std::vector<PayloadSpec> before, specs;
      for (const auto& [in, out] : c.before) before.push_back({16, {in, out}});
      for (const auto& [in, out] : c.payloads) specs.push_back({16, {in, out}});
      auto counting = std::make_shared<CCountingOperations>();
      std::shared_ptr<CRunOperations> ops = counting;
      if (!pairs) ops = std::make_shared<COneByOneOperations>();
      InstallRunOperations(ops);
      if (!before.empty()) {
        ASSERT_TRUE(ExecuteStepOfType(49, Chain(before)));
        counting->pairs = 0;
      }
      if (*c.blocked) {
        ASSERT_TRUE(platform::CreateFolders(WorkDbeFilePath(c.blocked)));
      }
      scope.Run().failed = c.failed_before;
      scope.Run().polygon_counter = 77;
      scope.ClearLog();
      ASSERT_TRUE(ExecuteStepOfType(49, Chain(specs)));
      if (pairs) {
        EXPECT_EQ(counting->pairs, 1) << n;
      }
      Outcome& o = got[pairs];
      for (std::string line : scope.Lines()) {
        for (size_t at; (at = line.find(work.string())) != std::string::npos;) line.replace(at, work.string().size(), "<work>");
        o.log += line + "\n";
      }
      o.failed = scope.Run().failed;
      o.counter = scope.Run().polygon_counter;
      for (const auto& entry : std::filesystem::directory_iterator(work)) {
        std::string bytes;
        if (entry.is_regular_file()) {
          ASSERT_TRUE(platform::ReadWholeFile(entry.path().string(), &bytes));
        }
        o.files[entry.path().filename().string()] = entry.is_regular_file() ? bytes : "<folder>";
      }
    }
    EXPECT_EQ(got[1].log, got[0].log) << "case " << n;
    EXPECT_EQ(got[1].failed, got[0].failed) << "case " << n;
    EXPECT_EQ(got[1].counter, got[0].counter) << "case " << n;
    EXPECT_TRUE(got[1].files == got[0].files) << "case " << n;
    ++n;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace engine
