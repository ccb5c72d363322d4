#pragma once
// The run-wide state of the rule compiler: the flags of the statement being parsed, the constant
// table, and the tables and record lists of a deck that the run settings (engine/layers/run_context.h) do
// not already hold. The current run holds one; the rule functions reach it through CurrentRuleState().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/layers/layout_records.h"
#include "engine/layers/record_pools.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/device_tables.h"
#include "engine/rules/parsed_rules.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_tables.h"

namespace engine {

// Longest name a table or record stores; longer names are refused, never cut.
constexpr size_t kMaxRuleName = 255;

class CRunOperations;  // run_operations.h

struct CRuleState {
  bool StatementErrorFlag = false;   // the statement being parsed has an error
  bool StatementWarningFlag = false; // ... or a warning
  bool ConjunctionPending = false;   // the previous check or ERC statement ended with "&"
  int ConjunctionFamily = 0;         // while pending: 1 a check's "&", 2 an ERC statement's

  std::vector<std::pair<std::string, double>> ConstantTable;

  // Tables of the layer block whose lists the run settings do not hold. Lists named in the Parts as
  // "newest first" are kept in append order here; readers walk them backwards.
  std::unordered_map<std::string, int> ConnectPositions;  // exact name -> connect-layer position
  std::vector<BackAnnotationPair> BackAnnotationPairs;
  uint32_t BackAnnotationMask = 0;
  std::unordered_set<std::string> OutputFiles;  // OutputFileKey of every registered target
  int32_t LastConnectOperationId = -1;

  // The operation list in statement order, and the id the next numbered record gets.
  RuleOperation* FirstOperation = nullptr;
  RuleOperation* LastOperation = nullptr;
  uint32_t NextOperationId = 1;
  std::unordered_set<std::string> SconnectLowerLayers;  // layer 2 of every SCONNECT record

  // Check groups: the last check appended (it stays after the group ends, so a later OUTPUT finds it)
  // and the first check of the last group started.
  RuleCheckRecord* CurrentCheck = nullptr;
  RuleCheckRecord* CurrentGroupFirst = nullptr;
  // ERC command sets in creation order, the current set and its last command.
  ErcCommandSet* FirstErcSet = nullptr;
  ErcCommandSet* LastErcSet = nullptr;
  ErcCommandSet* CurrentErcSet = nullptr;
  RuleOperation* CurrentErcTail = nullptr;

  // The rule reader: a statement parser failed or a block check or a final check failed.
  bool DeckErrorFlag = false;
  // The text-sequence table is rebuilt from the connect-layer sequence when next read.
  bool TextSequenceStale = false;

  std::vector<DeviceModelRecord> DeviceModels;
  std::vector<DeviceTerminalEntry> DeviceTerminalLayers;
  std::vector<DeviceTerminalEntry> DeviceTerminalIds;

  // The step list (step_list.h): first and last step, and the payload the next one of the same type
  // joins (null after BreakStepJoin).
  RuleStep* FirstStep = nullptr;
  RuleStep* LastStep = nullptr;
  StepPayload* StepJoinPoint = nullptr;
  // The work names the generator invented (case-folded) with their meaning and source layer, and
  // whether one of them took the name of another layer.
  std::unordered_map<std::string, std::pair<std::string, std::string>> WorkNames;
  bool WorkNameCollisionSeen = false;
  // The operations the executors call (run_operations.h), made on first use, and the request of an
  // operation that is not built yet to end the step loop after the current step.
  std::shared_ptr<CRunOperations> Operations;
  bool StepLoopStop = false;
  // Set by the soft-check operation (ABORT-SOFTCHK = YES and edges found): the step loop ends.
  bool SoftCheckStopFlag = false;
  // The run flow: the cells already run (the current cell is the deck state's, deck_settings.h).
  std::unordered_set<const CellRecord*> ProcessedCells;
};

// The state of the current run, made on first use. The run's pool set-up drops it, so every run starts
// with a fresh one.
CRuleState& CurrentRuleState();
// Start of a deck: the rule state and the deck's lists in the run settings emptied, as a fresh run has
// them (the layer table is the run's and stays).
void ResetRuleState();

// DraculaMode and LambdaFactor of the current run.
bool InDraculaMode();
double LambdaFactor();

// Statement reports. An error is a level-1 tagged line, marks the statement and returns false, so a
// builder can `return ReportRuleError(...)`; a warning is level 2 and marks the statement as warned;
// detail lines follow at level 0. User text goes in as an argument, never as the format.
bool ReportRuleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportRuleWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportRuleDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A plain run-log line that still counts the statement as an error (the out-of-memory report and the
// messages a Part keeps untagged); returns false.
bool ReportPlainRuleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Marks the statement as an error without a line of its own (the callee has logged why, as the run's
// pools do when they run out of memory); returns false.
bool MarkStatementFailed();
// The out-of-memory report for the allocations that report nothing themselves; returns false.
bool FailOutOfMemory();

// Refuses a name longer than kMaxRuleName with a statement error; true when the name fits.
bool CheckRuleNameLength(std::string_view name);

}  // namespace engine
