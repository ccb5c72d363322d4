#include "editor/commands/command_host.h"

#include <utility>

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
  std::string error;
  return platform::StartProcess(platform::JoinPath(platform::GetProgramDirectory(), "wscript"), {script_path}, options,
                                nullptr, &error);
}

CCommandHost* CommandHost() { return g_host; }
CCommandHost* SetCommandHost(CCommandHost* host) { return std::exchange(g_host, host); }

CCommandView* GetActiveCellView() {
  if (!g_host || !g_host->HasMainWindow()) return nullptr;
  CCommandView* view = g_host->GetActiveView();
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
  if (!g_host || !g_host->HasMainWindow()) return nullptr;
  CCommandView* view = g_host->GetActiveView();
  return view ? view->GetEditCell() : nullptr;
}

int RunCommandWord(const char* word) {
  CCommandInterpreter* interpreter = g_host ? g_host->GetInterpreter() : nullptr;
  if (!interpreter || !word) return 0;
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", word);
  CCommand command;
  command.SetName(word);
  return interpreter->Execute(command);
}

int RecordCommand(const CCommand& command) {
  CCell* cell = ActiveEditCellQuiet();
  CCellJournal* journal = cell ? cell->GetJournal() : nullptr;
  if (!journal) return 0;
  journal->RecordCommand(command.GetName(), command.Args());
  return 1;
}
