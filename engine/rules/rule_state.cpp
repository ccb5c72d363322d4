/*
 * Keeps one rule state per run and funnels the statement reports into it. The state is made when
 * first asked for and dropped at the start of a deck. The four report functions collect their
 * arguments and hand them to one formatter, which raises the statement flag and picks the log
 * call; the error forms return false so that a parser can report and leave in one statement.
 */
#include "engine/rules/rule_state.h"

#include <cstdarg>
#include <memory>

#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "platform/base/text.h"

namespace engine {

// The slot is a shared_ptr<void>, but make_shared stores the right destructor with it, so a plain
// reset destroys a CRuleState properly. A reference taken here must not be used after
// ResetRuleState.
CRuleState& CurrentRuleState() {
  std::shared_ptr<void>& slot = CurrentRun().rule_state;
  if (!slot) slot = std::make_shared<CRuleState>();
  return *static_cast<CRuleState*>(slot.get());
}

void ResetRuleState() {
  CRunContext& run = CurrentRun();
  run.rule_state.reset();
  run.deck = DeckState{};
  FreeParseLists();
  FreeNameEntryList();
  RunSettings& settings = run.settings;
  settings.substrate_layer.clear();
  // The position map went with the rule state above; counter and list restart with it, so the next
  // deck's first connect layer gets position 0 again.
  settings.connect_layer_id_counter = 0;
  settings.connect_layers = nullptr;
  settings.power_nodes.clear();
  settings.ground_nodes.clear();
  settings.edtext_files.clear();
  settings.hedtext_files.clear();
  run.devices.definitions.clear();
}

bool InDraculaMode() { return CurrentRun().dialect == 1; }

double LambdaFactor() { return CurrentRun().settings.lambda; }

namespace {

enum class ReportKind { kError, kWarning, kDetail, kPlainError };

// Formats and writes one report; user text reaches it only as an argument.
void Report(ReportKind kind, const char* format, va_list args) {
  // This uses up args, so the text is built once and the cases below share it.
  std::string text = platform::StrFormatV(format, args);
  CRuleState& state = CurrentRuleState();
  switch (kind) {
    case ReportKind::kError:
      // Flags are raised here and not lowered, so a later warning or detail line cannot undo an
      // error.
      state.StatementErrorFlag = true;
      LogTaggedMessage(1, "%s", text.c_str());
      break;
    case ReportKind::kWarning:
      state.StatementWarningFlag = true;
      LogTaggedMessage(2, "%s", text.c_str());
      break;
    case ReportKind::kDetail:
      LogTaggedMessage(0, "%s", text.c_str());
      break;
    case ReportKind::kPlainError:
      state.StatementErrorFlag = true;
      LogRunMessage("%s", text.c_str());
      break;
  }
}

}  // namespace

bool ReportRuleError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(ReportKind::kError, format, args);
  va_end(args);
  return false;
}

void ReportRuleWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(ReportKind::kWarning, format, args);
  va_end(args);
}

void ReportRuleDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(ReportKind::kDetail, format, args);
  va_end(args);
}

bool ReportPlainRuleError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(ReportKind::kPlainError, format, args);
  va_end(args);
  return false;
}

bool MarkStatementFailed() {
  CurrentRuleState().StatementErrorFlag = true;
  return false;
}

bool FailOutOfMemory() {
  ReportOutOfMemory();
  return MarkStatementFailed();
}

bool CheckRuleNameLength(std::string_view name) {
  // A name of exactly 255 characters passes. The copy below is needed because a string_view need
  // not end in a null character, which %s relies on.
  if (name.size() <= kMaxRuleName) return true;
  std::string copy(name);
  return ReportRuleError("NAME '%s' IS LONGER THAN 255 CHARACTERS ...", copy.c_str());
}

}  // namespace engine
