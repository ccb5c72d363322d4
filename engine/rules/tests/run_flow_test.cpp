/*
 * Runs whole small decks through the run flow with a recording double in place of the real
 * operations, and judges each run by its transcript and exit status. The fixture writes a deck to
 * a temp file, RunDeckFlow reads and runs it, and a script given by the test can shape the double:
 * the cell tree it reports, the operations that fail, the point where it aborts. In the
 * transcript, stage banners begin with "== " and operation calls with two blanks, so the tests can
 * tell which stages ran, in what order and in which folder.
 */
#include "engine/rules/run_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/rules/step_list.h"
#include "platform/base/paths.h"
#include "engine/rules/testing/recording_operations.h"
#include "engine/rules/tests/rule_reader_support.h"

namespace engine {
namespace {

using testing::CRecordingOperations;
using testing::DeckFlowResult;

// Returns the rest of each line that starts with the prefix, in the order of the text; rfind with
// position 0 can match only at the start. With the prefix "  SortPlacementHistory " the line "
// SortPlacementHistory B @B._00" gives "B @B._00".
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  return lines;
}
// Matches across line ends too, so a part with "\n" inside it proves that two lines are adjacent,
// and a part that ends in "\n" pins the end of a call.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The order counts: the tests compare whole banner lists, so a stage that is added, dropped or
// moved fails them.
const std::vector<std::string> kOpening = {
    "DATA IN", "OPEN THE VERIFICATION ERROR FILE", "OPEN THE VERIFICATION REPORT FILE", "CHECKING THE GEOMETRIES",
    "EXPAND AND GENERATE THE EDGE FILES"};
const std::vector<std::string> kClosing = {"WRITE THE VERIFICATION GDSII FILE", "CLOSE THE VERIFICATION ERROR FILE",
                                           "CLOSE THE VERIFICATION REPORT FILE"};

class RunFlowTest : public testing::RuleReaderTest {
 protected:
  // Puts the block headers and *END around the two texts, so callers pass only the statements they
  // care about.
  DeckFlowResult Flow(const std::string& description, const std::string& operations,
                      const std::function<void(CRecordingOperations&)>& script = {}) {
    testing::DeckParseRequest request;
    // A description that brings its own *INPUT-LAYER header, as the soft check test does to add
    // CONNECT-LAYER, must not get a second one.
    const std::string input = description.find("*INPUT-LAYER") == std::string::npos ? "*INPUT-LAYER\n" : "";
    request.deck_path =
        WriteTempFile("deck.rul", "*DESCRIPTION\n" + description + input + "*OPERATION\n" + operations + "*END\n");
    request.layer_list = "M1 1\nM2 2\nV1 3\n";
    // The cell trees that the tests script are rooted at this name.
    request.top_cell = "TOP";
    request.out_dir = TempPath("out");
    request.diagnostics = [](std::string_view) {};
    return testing::RunDeckFlow(request, script);
  }
  static std::vector<std::string> Banners(const DeckFlowResult& r) { return Lines(r.transcript, "== "); }
  // Gives the cell and folder of each sort, which shows the order in which the cells were run.
  static std::vector<std::string> Sorted(const DeckFlowResult& r) {
    return Lines(r.transcript, "  SortPlacementHistory ");
  }
};

// There is one AND per pass over the steps, so the number of GenerateAndLayer calls is the number
// of cells the steps ran on.
constexpr char kSteps[] = "AND M1 M2 A1\nEXT M1 LT 1 \"SPACE\"\n";

TEST_F(RunFlowTest, EachCheckModeRunsTheStepsOnItsCells) {
  // In the tree text, brackets hold a cell's children and a star marks an HCELL. The double's tree
  // decides which cells count, whatever the deck's HCELL line says: "TOP(A,B)" has none although
  // the deck names A.
  auto tree = [](const char* text) { return [text](CRecordingOperations& o) { o.tree = text; }; };
  std::vector<std::string> flat = kOpening;
  for (const char* b : {"GENERATE COMPOSITE/HCELL TEXT", "ID LABEL", "BOOLEAN OPERATION", "DESIGN RULE CHECKING"})
    flat.push_back(b);
  flat.insert(flat.end(), kClosing.begin(), kClosing.end());

  const DeckFlowResult r0 = Flow("CHECK-MODE = FLAT\n", kSteps);
  EXPECT_EQ(r0.status, 0) << r0.transcript;
  EXPECT_EQ(Banners(r0), flat);
  EXPECT_FALSE(Has(r0.transcript, "BuildHcellTree"));
  EXPECT_TRUE(Has(r0.transcript, "  CheckExternal 0 M1 3 1 0 8M1 M1 SPACE\n"));

  // CELL without an HCELL below the top falls back to FLAT: the top cell runs once.
  const DeckFlowResult r1 = Flow("CHECK-MODE = CELL\nHCELL = A\n", kSteps, tree("TOP(A,B)"));
  EXPECT_EQ(r1.status, 0);
  EXPECT_EQ(Banners(r1), flat);
  EXPECT_TRUE(Has(r1.transcript, "BuildHcellTree TOP"));
  EXPECT_FALSE(Has(r1.transcript, "WriteInstanceTables"));
  EXPECT_EQ(Lines(r1.transcript, "  GenerateAndLayer").size(), 1u);

  // CELL with HCELLs: children first, each in its own folder; the top cell is not run.
  const DeckFlowResult r2 = Flow("CHECK-MODE = CELL\nHCELL = A\n", kSteps, tree("TOP(A*(B*),C(D*))"));
  EXPECT_EQ(r2.status, 0);
  // B lies inside A and so comes first. D is reached through C, which has no star and gets no run
  // of its own.
  EXPECT_EQ(Sorted(r2), (std::vector<std::string>{"B @B._00", "A @A._00", "D @D._00"}));
  EXPECT_EQ(Lines(r2.transcript, "  GenerateAndLayer").size(), 3u);
  EXPECT_FALSE(Has(r2.transcript, "ReadCellInstancesOf TOP"));
  EXPECT_TRUE(Has(r2.transcript, "== GENERATE CELL BOUNDARY\n  VisitCellTreeOnce TOP\n"));
  // The steps run inside the cells' folders, so the flow has to come back to the verify folder
  // afterwards.
  EXPECT_EQ(r2.work_dir_after, r2.verify_dir);

  // HIER: the same, then the top cell last in the run's own folder (its history is not sorted).
  const DeckFlowResult r3 = Flow("CHECK-MODE = HIER\nHCELL = A\n", kSteps, tree("TOP(A*(B*),C(D*))"));
  EXPECT_EQ(r3.status, 0);
  EXPECT_EQ(Sorted(r3), (std::vector<std::string>{"B @B._00", "A @A._00", "D @D._00"}));
  // Three HCELLs and the top cell make four passes.
  EXPECT_EQ(Lines(r3.transcript, "  GenerateAndLayer").size(), 4u);
  // Each cell's placements from the table of the tree cell that places it: B's in A's folder.
  const std::string run_folder = "@" + platform::PathFileName(r3.verify_dir);
  EXPECT_EQ(Lines(r3.transcript, "  ReadCellInstancesOf "),
            (std::vector<std::string>{"B @A._00", "A " + run_folder, "D " + run_folder, "TOP " + run_folder}));

  // COMP: the hierarchy is prepared, the steps run once on the top cell.
  const DeckFlowResult r4 = Flow("CHECK-MODE = COMP\nHCELL = A\n", kSteps, tree("TOP(A*(B*))"));
  EXPECT_EQ(r4.status, 0);
  EXPECT_TRUE(Has(r4.transcript, "WriteInstanceTables TOP"));
  EXPECT_EQ(Lines(r4.transcript, "  GenerateAndLayer").size(), 1u);
  EXPECT_TRUE(Sorted(r4).empty());

  // An HCELL placed below two tree cells is checked once.
  const DeckFlowResult r5 = Flow("CHECK-MODE = CELL\nHCELL = A\n", kSteps, tree("TOP(A*(X*),B*(X*))"));
  // X is reached below A first; meeting it again below B adds nothing, so there are three entries
  // and not four.
  EXPECT_EQ(Sorted(r5), (std::vector<std::string>{"X @X._00", "A @A._00", "B @B._00"}));
}

TEST_F(RunFlowTest, WindowsHierarchyDepthAndUnknownSteps) {
  const DeckFlowResult windowed = Flow("CHECK-MODE = FLAT\nWINDOW = 0 0 10 10\n", kSteps);
  EXPECT_TRUE(Has(windowed.transcript, "== WINDOW AND/OR WINDEL COMMANDS\n  ApplyWindows\n"));
  EXPECT_FALSE(Has(Flow("CHECK-MODE = FLAT\n", kSteps).transcript, "WINDOW"));

  // A chain of HCELLs 100 below the top is run; 101 is refused.
  auto chain = [](int depth) {
    // Each level opens a bracket and the return closes them all: chain(2) gives "TOP(C0*(C1*))".
    std::string tree = "TOP";
    for (int i = 0; i < depth; ++i) tree += "(C" + std::to_string(i) + "*";
    return tree + std::string(depth, ')');
  };
  for (int depth : {100, 101}) {
    const DeckFlowResult r = Flow("CHECK-MODE = CELL\nHCELL = A\n", "AND M1 M2 A1\n",
                                  [&](CRecordingOperations& o) { o.tree = chain(depth); });
    EXPECT_EQ(r.status, depth == 100 ? 0 : 2) << depth;
    EXPECT_EQ(Has(r.transcript, "ERROR> THE DEPTH OF HIERARCHY HAS SOME PROBLEM."), depth == 101);
  }

  // A step type without an executor stops the run there; the steps before it have run.
  const DeckFlowResult unknown = Flow("CHECK-MODE = FLAT\n", "AND M1 M2 A1\n", [](CRecordingOperations&) {
    // Type 99 has no executor. The type 1 step after it is there to show the stop: the single
    // GenerateAndLayer counted below is the deck's own AND.
    AppendRuleStep(99, NewStepPayload(1));
    BreakStepJoin();
    AppendRuleStep(1, NewStepPayload(1));
  });
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(Has(unknown.transcript, "ERROR> CAN NOT DRIVE THIS COMMAND ..\n"));
  EXPECT_EQ(Lines(unknown.transcript, "  GenerateAndLayer").size(), 1u);
  EXPECT_FALSE(Has(unknown.transcript, "WriteResultGdsii"));
}

TEST_F(RunFlowTest, AbortSoftchkStopsAfterTheSoftCheckOnlyWithEdges) {
  // SCONNECT comes first because SOFTCHK accepts only a layer that an SCONNECT has made a lower
  // one. The AND behind the soft check shows whether the run went on.
  const std::string deck = "SCONNECT M1 M2 BY V1\nSOFTCHK M2 SOFT OUTPUT SC 6\nAND M1 M2 A1\n";
  for (bool edges : {false, true}) {
    const DeckFlowResult r = Flow("CHECK-MODE = FLAT\nABORT-SOFTCHK = YES\n*INPUT-LAYER\nCONNECT-LAYER = M1 M2\n", deck,
                                  [edges](CRecordingOperations& o) { o.soft_edges = edges; });
    EXPECT_TRUE(Has(r.transcript, "GenerateSoftchkLayer M2")) << r.transcript;
    EXPECT_EQ(r.status, edges ? 2 : 0) << edges;
    EXPECT_EQ(Has(r.transcript, "GenerateAndLayer M1 M2 A1"), !edges);
  }
  // With the option off, soft edges neither stop the run nor change its status.
  const DeckFlowResult no = Flow("CHECK-MODE = FLAT\nABORT-SOFTCHK = NO\n*INPUT-LAYER\nCONNECT-LAYER = M1 M2\n", deck,
                                 [](CRecordingOperations& o) { o.soft_edges = true; });
  EXPECT_EQ(no.status, 0);
}

TEST_F(RunFlowTest, AFailedStageStopsTheFlowAndDiscardsTheNewResults) {
  // Each name is both the operation told to fail and the start of its transcript line. The deck
  // below uses CELL mode with one HCELL, so that one run passes through all of them.
  const char* stages[] = {"CreateRunSummary",  "ReadCellLayouts",     "StartVerificationErrorFile",
                          "OpenVerificationReport", "ListProblemGeometry", "ChooseHcells",
                          "ExpandCells",       "BuildHcellTree",      "WriteInstanceTables",
                          "VisitCellTreeOnce", "WritePlacementHistories", "PrepareEditTextFiles",
                          "SortPlacementHistory", "WriteResultGdsii", "CloseVerificationErrorFile",
                          "CloseVerificationReport"};
  for (size_t i = 0; i < std::size(stages); ++i) {
    const std::string stage = stages[i];
    const DeckFlowResult r = Flow("CHECK-MODE = CELL\nHCELL = A\n", "AND M1 M2 A1\n", [&](CRecordingOperations& o) {
      o.tree = "TOP(A*)";
      o.failing.insert(stage);
    });
    EXPECT_EQ(r.status, 2) << stage;
    std::vector<std::string> calls = Lines(r.transcript, "  ");
    // After the failed stage only the clean-up: the cell's placements released, the new results (the
    // summary first among them) discarded.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "DiscardVerificationFiles") << stage;
    calls.pop_back();
    // The release appears for some of the stages only, so it is dropped when present.
    if (calls.back().rfind("ReleaseCellInstances", 0) == 0) calls.pop_back();
    // With the clean-up taken off, the last call must be the failed stage itself, which proves
    // that no later stage was started.
    EXPECT_EQ(calls.back().rfind(stage, 0), 0u) << stage << "\n" << r.transcript;
  }
}

TEST_F(RunFlowTest, OperationFailuresNotBuiltOperationsAndAborts) {
  // An operation's own failure lets the steps go on so that every problem is listed, and commits nothing.
  const DeckFlowResult failed = Flow("CHECK-MODE = FLAT\n", kSteps,
                                     [](CRecordingOperations& o) { o.failing.insert("GenerateAndLayer"); });
  EXPECT_EQ(failed.status, 2);
  EXPECT_TRUE(Has(failed.transcript, "CheckExternal"));
  EXPECT_FALSE(Has(failed.transcript, "WriteResultGdsii"));
  EXPECT_TRUE(Has(failed.transcript, "DiscardVerificationFiles"));

  // An operation not built yet ends the run after its step, with its line.
  const DeckFlowResult missing = Flow("CHECK-MODE = FLAT\n", kSteps,
                                      [](CRecordingOperations& o) { o.not_built.insert("GenerateAndLayer"); });
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Has(missing.transcript, "ERROR> THE 'GenerateAndLayer' OPERATION IS NOT BUILT YET .\n"));
  // This banner belongs to the EXT step, so its absence shows that the run ended right after the
  // AND.
  EXPECT_FALSE(Has(missing.transcript, "DESIGN RULE CHECKING"));

  // An abort inside a cell's folder unwinds to the starter with the work folder restored.
  const DeckFlowResult aborted = Flow("CHECK-MODE = CELL\nHCELL = A\n", kSteps, [](CRecordingOperations& o) {
    o.tree = "TOP(A*(B*))";
    // Children run first, so the abort is met in B's folder, two levels below the top.
    o.abort_at = "CheckExternal";
  });
  // An abort has a status of its own, 3, apart from the 2 of a failed run.
  EXPECT_EQ(aborted.status, 3);
  EXPECT_EQ(aborted.work_dir_after, aborted.verify_dir);
  EXPECT_TRUE(Has(aborted.transcript, "ReleaseCellInstances B"));
  EXPECT_TRUE(Has(aborted.transcript, "DiscardVerificationFiles"));
  EXPECT_FALSE(Has(aborted.transcript, "WriteResultGdsii"));
}

}  // namespace
}  // namespace engine
