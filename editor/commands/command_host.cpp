/*
 * Holds the one installed host pointer and answers the commands' questions through it: the active
 * view, its document and edit cell, running a bare word and journaling a command. The document and
 * edit-cell lookups go through GetActiveCellView, which logs when no window is open, while
 * journaling takes the quiet lookup. Until SetCommandHost installs a host, these calls give null
 * or 0. The default methods of the host and layer pane start helper programs and set layer flags
 * through the virtuals a derived class supplies.
 */
#include "editor/commands/command_host.h"

#include <utility>

#include "editor/commands/automation.h"
#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/cell_journal.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace {
CCommandHost* g_host = nullptr;
}  // namespace

bool CCommandHost::StartConverter(const std::vector<std::string>& args, const std::string& /*import_project*/) {
  platform::StartOptions options;
  options.detached = true;
  std::string error;
  return platform::StartProcess(platform::JoinPath(platform::GetProgramDirectory(), "tolvanepro"), args, options,
                                nullptr, &error);
}

bool CCommandHost::StartScriptHost(const std::string& script_path) {
  platform::StartOptions options;
  options.detached = true;
  // The host drives this editor, whichever others run.
  if (!OwnAutomationEndpoint().empty())
    options.environment.emplace_back(platform::ipc::kAutomationVariable, OwnAutomationEndpoint());
  std::string error;
  return platform::StartProcess(platform::JoinPath(platform::GetProgramDirectory(), "wscript"), {script_path}, options,
                                nullptr, &error);
}

CCommandHost* CommandHost() { return g_host; }
// Hands back the previous host so a caller can restore it; neither one is deleted here.
CCommandHost* SetCommandHost(CCommandHost* host) { return std::exchange(g_host, host); }

CCommandView* GetActiveCellView() {
  if (!g_host || !g_host->HasMainWindow()) return nullptr;
  CCommandView* view = g_host->GetActiveView();
  // Past the silent check above, a missing view is worth a message, and the project decides which
  // one.
  if (!view) {
    platform::LogText(platform::kLogError, g_host->GetProject() ? "ERROR>  No cell is opened.\r\n"
                                                                : "ERROR>  No project is opened.\r\n");
  }
  return view;
}

CCellDoc* GetActiveDocument() {
  CCommandView* view = GetActiveCellView();
  return view ? view->GetDocument() : nullptr;
}

CCell* GetActiveEditCell() {
  CCommandView* view = GetActiveCellView();
  return view ? view->GetEditCell() : nullptr;
}

CCell* ActiveEditCellQuiet() {
  // Repeats the lookup of GetActiveCellView without its log line, for callers to whom no open cell
  // is normal.
  if (!g_host || !g_host->HasMainWindow()) return nullptr;
  CCommandView* view = g_host->GetActiveView();
  return view ? view->GetEditCell() : nullptr;
}

int RunCommandWord(const char* word) {
  CCommandInterpreter* interpreter = g_host ? g_host->GetInterpreter() : nullptr;
  // Checked before the echo, so a word that cannot run leaves no line in the log.
  if (!interpreter || !word) return 0;
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", word);
  CCommand command;
  command.SetName(word);
  return interpreter->Execute(command);
}

int RecordCommand(const CCommand& command) {
  CCell* cell = ActiveEditCellQuiet();
  CCellJournal* journal = cell ? cell->GetJournal() : nullptr;
  // Having no journal is an ordinary outcome, reported as 0 without a message.
  if (!journal) return 0;
  journal->RecordCommand(command.GetName(), command.Args());
  return 1;
}

void CCommandLayerPane::SelectLayer(std::string_view name) {
  if (!SetCurrentLayer(name))
    platform::LogMessage(platform::kLogWarning, "ERROR>  Not defined layer name '%s'\r\n", std::string(name).c_str());
}

bool CCommandLayerPane::SetLayerFlagByName(int kind, std::string_view name, bool state) {
  // Any kind other than 0 or 1 falls through to the filled flag.
  const auto set = [&](int index) {
    if (kind == 0)
      SetLayerVisible(index, state);
    else if (kind == 1)
      SetLayerSelectable(index, state);
    else
      SetLayerFilled(index, state);
  };
  // An empty name means every slot that holds a layer, and answers true even when there are none.
  if (name.empty()) {
    for (int i = 0; i < LayerSlots(); ++i)
      if (!LayerName(i).empty()) set(i);
    return true;
  }
  const int index = SearchLayer(name);
  if (index < 0) {
    platform::LogMessage(platform::kLogWarning, "ERROR>  Not defined layer name '%s'\r\n", std::string(name).c_str());
    return false;
  }
  set(index);
  return true;
}

bool CCommandHost::ToggleFramePart(int part) {
  static const char* const names[] = {"project pane", "layer pane", "command window", "status bar", "workbook mode"};
  // A host that has these parts overrides this default, which answers false on every path. The
  // table follows the order of FramePart, and a part outside 0 to 4, such as 5, is reported as
  // "frame part" instead of indexing past it.
  if (!HasMainWindow()) return false;
  platform::LogMessage(platform::kLogError, "ERROR>  %s: the %s is not built yet.\r\n", "Toggle",
                       part >= 0 && part <= 4 ? names[part] : "frame part");
  return false;
}
