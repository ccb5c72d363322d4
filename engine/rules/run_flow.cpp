#include "engine/rules/run_flow.h"

#include <string>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/coordinate_file.h"
#include "engine/netlist/spice_writer.h"
#include "engine/rules/parsed_rules.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/step_executors.h"
#include "engine/rules/step_list.h"

namespace engine {
namespace {

constexpr char kNetlistBaseName[] = "EXTRACT";

// The result files opened by the flow are discarded unless the flow reached its end, so that a stopped or
// aborted run leaves the previous complete results in place.
class CResultFilesGuard {
 public:
  void Opened() { open_ = true; }
  void Committed() { open_ = false; }
  ~CResultFilesGuard() {
    if (open_) CurrentRunOperations().DiscardVerificationFiles();
  }

 private:
  bool open_ = false;
};

// Returns to the remembered work folder however the cell's steps end.
class CWorkDirGuard {
 public:
  explicit CWorkDirGuard(const char* cell_name) { EnterCellWorkDir(cell_name, &saved_); }
  ~CWorkDirGuard() { RestoreWorkDir(saved_); }
  CWorkDirGuard(const CWorkDirGuard&) = delete;
  CWorkDirGuard& operator=(const CWorkDirGuard&) = delete;

 private:
  std::string saved_;
};

class CCellInstancesGuard {
 public:
  explicit CCellInstancesGuard(const CellRecord* cell) : cell_(cell) {}
  ~CCellInstancesGuard() { CurrentRunOperations().ReleaseCellInstances(cell_); }

 private:
  const CellRecord* cell_;
};

int TreeDepth(const HcellTreeNode* node, int depth) {
  int deepest = depth;
  for (; node; node = node->sibling) {
    if (node->child) {
      const int below = TreeDepth(node->child, depth + 1);
      if (below > deepest) deepest = below;
      if (deepest > kMaxHcellDepth) break;
    }
  }
  return deepest;
}

bool IsTopCell(const CellRecord* cell) { return cell == CurrentRun().top_cell; }

bool HasWindows() {
  const ParsedRuleLists& lists = CurrentParsedLists();
  return !lists.Windows.empty() || !lists.Windels.empty();
}

}  // namespace

bool DispatchRuleStep(const RuleStep* step, const CellRecord*) {
  if (!step) return false;
  if (!ExecuteStepOfType(step->type, step->payload)) {
    LogRunMessage("ERROR> CAN NOT DRIVE THIS COMMAND ..");
    return false;
  }
  FreeScratchArrays();
  return true;
}

bool RunStepsForCell(const CellRecord* cell) {
  CurrentDeck().HighestNodeNumber = 0;
  if (!IsTopCell(cell) && !CurrentRunOperations().SortPlacementHistory(cell)) return false;
  for (const RuleStep* step = FirstRuleStep(); step; step = step->next) {
    PumpRunDialogMessages();
    if (!DispatchRuleStep(step, cell)) return false;
    if (SoftCheckStopRequested() || StepLoopStopRequested()) return false;
  }
  return true;
}

// `parent`: the tree cell whose table lists the placements of the cells from `first` on (null for the
// root).
bool RunHierarchically(const HcellTreeNode* first, const CellRecord* parent) {
  CRuleState& state = CurrentRuleState();
  CRunOperations& ops = CurrentRunOperations();
  for (const HcellTreeNode* node = first; node; node = node->sibling) {
    if (node->child && !RunHierarchically(node->child, node->cell)) return false;
    const CellRecord* cell = node->cell;
    if (!cell || state.ProcessedCells.count(cell)) continue;
    CurrentDeck().RunCell = cell;
    // The cell's placement table is in the folder of the tree cell that places it: the top cell's for
    // the HCELLs directly below it, an HCELL's own for the HCELLs below that one.
    bool read = false;
    {
      CCellWorkFolder in_parent(parent);
      read = ops.ReadCellInstancesOf(cell);
    }
    if (!read) {
      LogRunMessage("ERROR> CANNOT OPEN CELL INSTANCE DATA FILE ...");
      MarkRunFailed();
    }
    CCellInstancesGuard instances(cell);
    if (IsTopCell(cell)) {
      if (!RunStepsForCell(cell)) return false;
    } else {
      CWorkDirGuard folder(cell->name);
      if (!RunStepsForCell(cell)) return false;
    }
    state.ProcessedCells.insert(cell);
  }
  return true;
}

bool RunFlow() {
  CRunContext& run = CurrentRun();
  CRuleState& state = CurrentRuleState();
  CRunOperations& ops = CurrentRunOperations();
  ClearStepLoopStop();
  CResultFilesGuard results;
  const char* kResultBaseName = run.setup.program.result_base.c_str();

  // The summary is the first of the result files: a run that stops later keeps the previous one.
  results.Opened();
  if (!ops.CreateRunSummary()) return false;

  LogStepTitle("DATA IN");
  if (!ops.ReadCellLayouts()) return false;
  FreeNameEntryList();  // the DELCEL patterns are needed only while reading

  LogStepTitle("OPEN THE VERIFICATION ERROR FILE");
  if (!ops.StartVerificationErrorFile(kResultBaseName)) return false;
  LogStepTitle("OPEN THE VERIFICATION REPORT FILE");
  if (!ops.OpenVerificationReport(kResultBaseName)) return false;

  LogStepTitle("CHECKING THE GEOMETRIES");
  if (!ops.ListProblemGeometry()) return false;

  LogStepTitle("EXPAND AND GENERATE THE EDGE FILES");
  int& mode = run.settings.check_mode;
  const auto hierarchical = [&mode] { return mode >= 1 && mode <= 3; };
  if (hierarchical() && !ops.ChooseHcells()) return false;
  if (!ops.ExpandCells()) return false;
  FreeScratchArrays();
  if (!ops.ResetCheckModeWithoutHcell()) return false;

  if (HasWindows()) {
    LogStepTitle("WINDOW AND/OR WINDEL COMMANDS");
    RuleSettings& settings = CurrentRuleSettings();
    if (settings.WindowCut == 0) settings.WindowCut = (mode == 1 || mode == 3) ? 2 : 1;
    ops.ApplyWindows();  // a window problem never stops the run
  }

  HcellTreeNode* root = nullptr;
  if (hierarchical()) {
    if (!ops.BuildHcellTree(&root) || !root) return false;
    if (TreeDepth(root, 0) > kMaxHcellDepth) {
      LogRunMessage("ERROR> THE DEPTH OF HIERARCHY HAS SOME PROBLEM.");
      return false;
    }
    if (!root->child) {
      mode = 0;
    } else {
      if (!ops.WriteInstanceTables(root)) return false;
      LogStepTitle("GENERATE CELL BOUNDARY");
      if (!ops.VisitCellTreeOnce(root)) return false;
    }
    if (!ops.WritePlacementHistories(root)) return false;
  }

  // From here on only edge and work files are read.
  ReleaseShapePool();
  ReleasePlacementPool();

  LogStepTitle("GENERATE COMPOSITE/HCELL TEXT");
  if (!ops.PrepareEditTextFiles()) return false;

  // The extractor's netlist and coordinate file take the cells' blocks as the steps run.
  const bool extractor = run.setup.program.extractor;
  if (extractor && (!CreateSpiceOutputFile(kNetlistBaseName) || !OpenCoordinateFile())) return false;

  state.ProcessedCells.clear();
  switch (mode) {
    case 0:
    case 3:
      CurrentDeck().RunCell = run.top_cell;
      if (!RunStepsForCell(run.top_cell)) return false;
      break;
    case 1:  // the top cell itself is not checked, its HCELLs are
      if (run.top_cell) state.ProcessedCells.insert(run.top_cell);
      if (!RunHierarchically(root, nullptr)) return false;
      break;
    case 2:
      if (!RunHierarchically(root, nullptr)) return false;
      break;
    default: break;
  }
  // A failed operation let the steps go on so that every problem is listed; nothing is committed.
  if (run.failed) return false;

  LogStepTitle("WRITE THE VERIFICATION GDSII FILE");
  if (!ops.WriteResultGdsii()) return false;
  if (extractor && (!CloseSpiceOutputFile(kNetlistBaseName) || !CloseCoordinateFile())) return false;
  LogStepTitle("CLOSE THE VERIFICATION ERROR FILE");
  if (!ops.CloseVerificationErrorFile(kResultBaseName)) return false;
  LogStepTitle("CLOSE THE VERIFICATION REPORT FILE");
  if (!ops.CloseVerificationReport(kResultBaseName)) return false;
  results.Committed();
  // The copy follows the commit, so that it is always a complete netlist.
  return !extractor || CopyNetlistToOutputPath(kNetlistBaseName);
}

}  // namespace engine
