// The edit group's find, net, macro and script commands, and LatestCommand. The find and net windows
// are the dialogs' own (the rows hand them their arguments and refuse while nobody provides them); the
// macro and script rows resolve the file and call the runners and writers of macros.h. None of them
// journals itself: a macro's lines journal themselves as they run.

#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/macros.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

int Usage(const char* text) {
  platform::LogText(platform::kLogError, text);
  return 0;
}

std::string JoinedArgs(const CCommand& c) {
  std::string text;
  for (const std::string& a : c.Args()) text += (text.empty() ? "" : " ") + a;
  return text;
}

// A modeless window of the document: its entry acts itself (done) or is missing.
int ShowWindow(const CCommand& c, const char* caption, std::vector<std::string> args) {
  CDialogValues values;
  values.args = std::move(args);
  const int answer = OpenCommandDialog(c.GetName(), caption, &values);
  return answer == kDialogMissing ? 0 : 1;
}

int FindCommand(int code, const CCommand& c) {
  const int n = c.GetArgCount();
  std::vector<std::string> args;
  if (code == 0x320 || code == 0x321) {
    // The text, and "all" to show every match; another count only brings the window up.
    if (n == 1) args = {c.GetArg(0)};
    if (n == 2) args = {c.GetArg(0), platform::EqualsNoCase(c.GetArg(1), "all") ? "all" : ""};
  } else if ((code == 0x322 || code == 0x323) && n == 1) {
    args = {c.GetArg(0)};
  }
  if (!args.empty() && args[0].empty()) args.clear();
  return ShowWindow(c, "Find", std::move(args));
}

int MarkNetCommand(int code, const CCommand& c) {
  if (code == 0x340 || code == 0x341) {
    if (c.GetArgCount() != 3)
      return Usage(code == 0x340 ? "ERROR>  Invalid Command\nUsage>  MarkNetAdd name:conn1 name:conn2 name:contact\r\n"
                                 : "ERROR>  Invalid Command\nUsage>  MarkNetDel name:conn1 name:conn2 name:contact\r\n");
    return ShowWindow(c, "Mark Net", c.Args());
  }
  return ShowWindow(c, "Mark Net", {});
}

// The file of Macro and VBS: chosen, given, or given in parts that name a file with blanks; the project
// folder is tried for a name that is not found as it stands. Empty when the dialog was cancelled;
// false after the usage text.
bool RunFilePath(const CCommand& c, bool script, std::string* path) {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  const std::string fallback = project ? project->GetFolder() : std::string();
  path->clear();
  if (c.GetArgCount() == 0) {
    platform::FileDialogRequest request;
    request.title = script ? "Select VBS file" : "Select Macro file";
    request.filter = script ? "VBS files (*.vbs)|*.vbs|All files (*.*)|*.*||" : "Macro files (*.mcr)|*.mcr|All files (*.*)|*.*||";
    request.default_extension = script ? "vbs" : "mcr";
    request.must_exist = true;
    request.initial_folder = fallback;
    if (auto chosen = platform::Prompts().ChooseFile(request)) *path = *chosen;
    return true;
  }
  const std::string given = c.GetArgCount() == 1 ? c.GetArg(0) : JoinedArgs(c);
  const auto exists = [](const std::string& p) { return platform::FileExists(p) || platform::FolderExists(p); };
  const std::string in_project = fallback.empty() ? std::string() : platform::JoinPath(fallback, given);
  if (exists(given)) {
    *path = given;
  } else if (!in_project.empty() && exists(in_project)) {
    *path = in_project;
  } else if (c.GetArgCount() == 1) {
    *path = given;  // the runner reports it
  } else {
    Usage(script ? "ERROR>  Invalid Command\nUsage>  VBS {file:vbs}\r\n" : "ERROR>  Invalid Command\nUsage>  Macro {file:macro}\r\n");
    return false;
  }
  return true;
}

int RunFileCommand(CCellDoc* doc, const CCommand& c, bool script) {
  CCommandHost* host = CommandHost();
  if (!host || !host->GetProject()) return 0;
  std::string path;
  if (!RunFilePath(c, script, &path)) return 0;
  if (path.empty()) return 1;  // the file dialog was cancelled
  return script ? RunVbs(doc, path) : RunMacro(doc, path);
}

int SortModeOf(const std::string& word) {
  const char first = word.empty() ? '\0' : platform::AsciiUpper(word[0]);
  if (first == '1' || first == 'L') return 1;
  if (first == '2' || first == 'O') return 2;
  return 0;
}

int MakeFileCommand(CCellDoc* doc, CCommand& c, bool script) {
  const char* usage = script ? "ERROR>  Invalid Command\nUsage>  MakeVBS {file:vbs}\r\n"
                             : "ERROR>  Invalid Command\nUsage>  MakeMacro {file:macro}\r\n";
  if (c.GetArgCount() == 0) {
    const int answer = CompleteFromDialog(c, script ? "Make VBS" : "Make Macro");
    if (answer != kDialogOk) return 0;
  }
  const int n = c.GetArgCount();
  if (n > 2) return Usage(usage);
  // A lone file must name its folder.
  if (n == 1 && c.GetArg(0).find_first_of("/\\") == std::string::npos) return Usage(usage);
  const int sort = n == 2 ? SortModeOf(c.GetArg(1)) : 0;
  return script ? MakeVbs(doc, c.GetArg(0), sort) : MakeMacro(doc, c.GetArg(0), sort);
}

int RunFindScriptCommand(int code, CCommand& c) {
  CCommandView* view = GetActiveCellView();
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return 0;
  switch (code) {
    case 0x30D:
    case 0x320:
    case 0x321:
    case 0x322:
    case 0x323: return FindCommand(code, c);
    case 0x33D: return ShowWindow(c, "Net Navigator", {});
    case 0x33F:
    case 0x340:
    case 0x341:
    case 0x342: return MarkNetCommand(code, c);
    case 0x344: return ShowWindow(c, "Netlist Viewer", {});
    case 0x335: return RunFileCommand(doc, c, false);
    case 0x33B: return RunFileCommand(doc, c, true);
    case 0x339: return MakeFileCommand(doc, c, false);
    case 0x33A: return MakeFileCommand(doc, c, true);
    case 0x313: return RepeatLatestCommand(doc);
    default: return 0;
  }
}

}  // namespace

void InstallFindScriptCommands(CCommandInterpreter& interpreter) {
  for (int code : {0x30D, 0x320, 0x321, 0x322, 0x323, 0x33D, 0x33F, 0x340, 0x341, 0x342, 0x344, 0x335, 0x33B, 0x339,
                   0x33A, 0x313})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) { return RunFindScriptCommand(c, command); });
}
