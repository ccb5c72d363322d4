// command_console: runs a script of command lines as the command window runs typed lines, with the
// editor's frame replaced by the headless host. Lines starting with "." are directives:
//   .project <path>            open a project (closing the open one)
//   .open <cell>               open a document on the cell (a pending journal is offered)
//   .close                     the save question (CloseCell), then the document closes
//   .save                      save the document's cell
//   .saveas <name>             save it as a new cell and go on editing that
//   .select <id> ...           select the objects (groups whole) as one selection undo step
//   .group, .ungroup           group the selection, dissolve its groups
//   .undo, .redo               one step back or forth
//   .dump <file> [plain]       the cell's objects, selection and groups as stable text (plain: without
//                              the selection, which the cell file does not keep)
//   .answer-save yes|yesall|no|noall|cancel   the answer of the next save question
//   .answer ok|cancel|yes|no|ignore|stopselect   queue the answer of the next message box (the last two
//                              answer the invalid-polygon question)
//   .answer-file <path>|cancel the answer of the next file dialog
//   .dialog <WORD> <args>...|cancel|done   the answer of the next dialog of the command WORD: OK with
//                              the arguments it completes the command with, Cancel, or done (the
//                              window acted itself); a dialog nobody answered is missing
//   .set <name> <value>        a setting, "Layer <name>", "SnapMode <0-4>", "ReferencePoint x,y",
//                              "SGscale <um>" (the grid of both axes),
//                              "ToolMode <mode>" (the tool the window's view reports; 10 the select tool)
//   .view <l,b> <r,t> <W>x<H>  the view a window of W x H pixels gives for that area in micrometres (the
//                              side that fills the client sets the scale, the area centred): the pick
//                              squares and markers of typed selection lines become that window's
//   .steps                     the number of undo steps of the cell, and whether a redo step waits
//   .errors                    the document's verification errors: kind, current error, view area, then
//                              one line per error (number, shown, enabled, box, message)
//   .automation                open the automation endpoint: VBSRun then starts the real script host,
//                              which drives this console
//   .wait-scripts <seconds>    serve automation calls until every script host started since has ended
//                              (their output as "Script>  " lines); after the time the rest are killed
//   .crash                     end at once, leaving every cell (and its journal) as it is
// Usage: command_console [--record] [script]   (stdin without a script)
// Exit status: 0 every command succeeded, 1 one failed, 2 bad command line or unreadable script.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>
#include <utility>

#include "editor/commands/command_window.h"
#include "editor/commands/headless/console_host.h"
#include "editor/commands/headless/record_handlers.h"
#include "editor/database/cell.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

// Output goes to stdout in order, each "\r\n" as "\n".
class StdoutDisplay : public platform::CNullCommandDisplay {
 public:
  void AppendOutput(std::string_view text, platform::Color) override {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
      if (ch != '\r') out += ch;
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
};

int Usage() {
  std::fprintf(stderr, "usage: command_console [--record] [script]\n");
  return 2;
}

// ".view l,b r,t WxH": the document's view as a window of that client showing that area.
bool SetViewArea(CConsoleHost& host, const CCommand& d) {
  CRecordingDocView* view = host.DocFrameOf().ViewOf(host.Document());
  Point a, b;
  int width = 0, height = 0;
  char by = 0, tail = 0;
  if (!view || d.GetArgCount() != 3 || !CCommandInterpreter::IsPointText(d.GetArg(0)) ||
      !CCommandInterpreter::IsPointText(d.GetArg(1)) ||
      !CCommandInterpreter::ParsePoint(d.GetArg(0), &a.x, &a.y, 0, 0) ||
      !CCommandInterpreter::ParsePoint(d.GetArg(1), &b.x, &b.y, 0, 0) ||
      std::sscanf(d.GetArg(2).c_str(), "%d%c%d%c", &width, &by, &height, &tail) != 3 || (by != 'x' && by != 'X') ||
      width <= 0 || height <= 0 || a.x >= b.x || a.y >= b.y) {
    platform::LogText(platform::kLogError, "ERROR>  Usage: .view LEFT,BOTTOM RIGHT,TOP WIDTHxHEIGHT\r\n");
    return false;
  }
  // As a window fits an area: the scale of the side that fills the client, the area about its centre.
  const double w = double(b.x) - a.x, h = double(b.y) - a.y;
  const double upp = std::max(w / width, h / height);
  const int64_t cx = (int64_t(a.x) + b.x) / 2, cy = (int64_t(a.y) + b.y) / 2;
  const int64_t hw = RoundToInt(width * upp * 0.5), hh = RoundToInt(height * upp * 0.5);
  view->visible = Rect{SaturateToInt32(cx - hw), SaturateToInt32(cy - hh), SaturateToInt32(cx + hw), SaturateToInt32(cy + hh)};
  view->width = width;
  view->height = height;
  view->ppu = 1 / upp;
  view->scroll_x = RoundToInt(view->visible.left * view->ppu);
  view->scroll_y = RoundToInt(view->visible.top * view->ppu);
  return true;
}

// The document directives stand in for the cell, selection and structure commands.
bool RunDocumentDirective(CConsoleHost& host, const CCommand& d, bool* handled) {
  *handled = true;
  const std::string& name = d.GetName();
  const int n = d.GetArgCount();
  if (name == "answer-save" && n == 1) {
    const struct {
      const char* word;
      int answer;
    } answers[] = {{"yes", platform::kSaveYes}, {"yesall", platform::kSaveYesAll}, {"no", platform::kSaveNo},
                   {"noall", platform::kSaveNoAll}, {"cancel", platform::kSaveCancel}};
    for (const auto& a : answers)
      if (platform::EqualsNoCase(d.GetArg(0), a.word)) {
        host.Prompts().AnswerSaveCell(a.answer);
        return true;
      }
    return false;
  }
  const bool known = name == "close" || name == "save" || name == "saveas" || name == "select" || name == "group" ||
                     name == "ungroup" || name == "undo" || name == "redo" || name == "dump" || name == "errors" ||
                     name == "steps" || name == "view";
  if (!known) {
    *handled = false;
    return false;
  }
  CCellDoc* doc = host.Document();
  CCell* cell = doc ? doc->GetEditCell() : nullptr;
  if (!cell) {
    platform::LogText(platform::kLogError, "ERROR>  No cell is opened.\r\n");
    return false;
  }
  if (name == "close" && n == 0) {
    if (!doc->CloseCell()) return false;
    host.CloseDocument();
    return true;
  }
  if (name == "save" && n == 0) return doc->SaveCell() == 1;
  if (name == "saveas" && n == 1) return doc->SaveCellAs(d.GetArg(0)) == 1;
  if (name == "group" && n == 0) return doc->Group() == 1;
  if (name == "ungroup" && n == 0) return doc->Ungroup() == 1;
  if (name == "undo" && n == 0) return doc->Undo() == 1;
  if (name == "redo" && n == 0) return doc->Redo() == 1;
  if (name == "dump" && (n == 1 || (n == 2 && d.GetArg(1) == "plain"))) {
    std::string error;
    if (platform::AtomicWriteFile(d.GetArg(0), DumpCell(*cell, n == 1), &error)) return true;
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot write '%s': %s\r\n", d.GetArg(0).c_str(), error.c_str());
    return false;
  }
  if (name == "view") return SetViewArea(host, d);
  if (name == "steps" && n == 0) {
    const CUndoChain* chain = cell->GetUndoChain();
    platform::LogMessage(platform::kLogNormal, "Steps>  %d undo, %s redo\r\n", chain ? chain->GetStepCount() : 0,
                         chain && chain->HasRedo() ? "with" : "no");
    return true;
  }
  if (name == "errors" && n == 0) {
    const Rect area = doc->GetCellView() ? doc->GetCellView()->VisibleWorldRect() : Rect{};
    const CErrorList* list = doc->GetErrorList();
    platform::LogMessage(platform::kLogNormal, "Errors>  kind %d, %d errors, current %d, area %d,%d,%d,%d\r\n",
                         doc->GetLoadedErrorKind(), list ? int(list->Size()) : -1, doc->GetCurrentError(), area.left,
                         area.bottom, area.right, area.top);
    if (list)
      for (const ErrorRecord& r : list->Records())
        platform::LogMessage(platform::kLogNormal, "Errors>  %d shown %d enabled %d box %d,%d,%d,%d '%s'\r\n", r.number,
                             r.shown, r.enabled, r.box.left, r.box.bottom, r.box.right, r.box.top,
                             list->MessageText(r).c_str());
    return true;
  }
  if (name == "select" && n > 0) {
    const int before = std::as_const(*cell).Selection().GetSize();
    for (const std::string& text : d.Args()) {
      const auto id = platform::ParseInt32(text);
      CObj* object = id ? cell->GetObjectAt(*id) : nullptr;
      if (!object) {
        platform::LogMessage(platform::kLogError, "ERROR>  No object %s.\r\n", text.c_str());
        return false;
      }
      if (!object->GetSelected() && !cell->SetObjectSelected(object, 1, nullptr)) return false;
    }
    CObjArray gained;
    for (int i = before; i < std::as_const(*cell).Selection().GetSize(); ++i) gained.Add(std::as_const(*cell).Selection().GetAt(i));
    if (cell->UndoBeginStepWithView(doc->EditViewRect(), 1, 10)) cell->UndoRecordObjects(UNDO_SELECTED, &gained);
    doc->RedrawSelectionChange(gained, 0);
    doc->ReportSelectionCount();
    return true;
  }
  platform::LogMessage(platform::kLogError, "ERROR>  Bad directive: '.%s'.\r\n", name.c_str());
  return false;
}

bool RunDirective(CConsoleHost& host, const std::string& line) {
  CCommand d;
  d.ParseLine(std::string_view(line).substr(1));
  const std::string& name = d.GetName();
  bool handled = false;
  const bool ok = RunDocumentDirective(host, d, &handled);
  if (handled) return ok;
  if (name == "project" && d.GetArgCount() == 1) return host.OpenProject(d.GetArg(0));
  if (name == "open" && d.GetArgCount() == 1) return host.OpenCell(d.GetArg(0));
  if (name == "automation" && d.GetArgCount() == 0) return host.OpenAutomation();
  if (name == "wait-scripts" && d.GetArgCount() == 1) {
    const auto seconds = platform::ParseInt32(d.GetArg(0));
    if (seconds && *seconds > 0) return host.WaitScripts(*seconds);
  }
  if (name == "set" && d.GetArgCount() == 2) {
    if (host.SetValue(d.GetArg(0), d.GetArg(1))) return true;
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot set '%s' to '%s'.\r\n", d.GetArg(0).c_str(),
                         d.GetArg(1).c_str());
    return false;
  }
  if (name == "answer-file" && d.GetArgCount() == 1) {
    if (d.GetArg(0) == "cancel")
      host.Prompts().AnswerFile(std::nullopt);
    else
      host.Prompts().AnswerFile(d.GetArg(0));
    return true;
  }
  if (name == "dialog" && d.GetArgCount() >= 1) {
    std::vector<std::string> args(d.Args().begin() + 1, d.Args().end());
    DialogAnswer answer = kDialogOk;
    if (args.size() == 1 && (args[0] == "cancel" || args[0] == "done")) {
      answer = args[0] == "cancel" ? kDialogCancel : kDialogDone;
      args.clear();
    }
    host.Dialogs().Queue(d.GetArg(0), answer, std::move(args));
    return true;
  }
  if (name == "answer" && d.GetArgCount() == 1) {
    const struct {
      const char* word;
      int answer;
    } answers[] = {{"ok", platform::IDOK}, {"cancel", platform::IDCANCEL}, {"yes", platform::IDYES}, {"no", platform::IDNO},
                   {"ignore", platform::IDIGNORE}, {"stopselect", platform::IDSTOPSELECT}};
    for (const auto& a : answers) {
      if (platform::EqualsNoCase(d.GetArg(0), a.word)) {
        host.Prompts().AnswerMessageBox(a.answer);
        return true;
      }
    }
  }
  platform::LogMessage(platform::kLogError, "ERROR>  Bad directive: '%s'.\r\n", line.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool record = false;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--record")
      record = true;
    else if (!arg.empty() && arg[0] == '-')
      return Usage();
    else if (script.empty())
      script = arg;
    else
      return Usage();
  }
  std::string input;
  platform::CLineReader reader;
  if (script.empty()) {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    reader.OpenText(input);
  } else if (!reader.Open(script)) {
    std::fprintf(stderr, "command_console: cannot read '%s'\n", script.c_str());
    return 2;
  }

  StdoutDisplay display;
  CMemoryHistoryStore history;
  CConsoleHost host;
  CCommandWindow window(&display, &history);
  platform::ScopedLogReceiver receiver(window.Receiver());
  window.Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  // LoadTech and CloseProject keep the host's own handlers.
  if (record) InstallRecordHandlers(*host.GetInterpreter(), {0xA00, 0x103});

  bool failed = false;
  std::string line;
  while (reader.ReadLine(&line)) {
    if (!line.empty() && line[0] == '.') {
      if (platform::TrimBlanks(line) == ".crash") {
        std::fflush(stdout);
        std::_Exit(failed ? 1 : 0);
      }
      failed |= !RunDirective(host, line);
      continue;
    }
    display.SetInputText(line);
    failed |= window.EnterLine() == 0;
  }
  if (reader.Failed()) {
    std::fprintf(stderr, "command_console: cannot read '%s'\n", script.c_str());
    return 2;
  }
  std::fflush(stdout);
  return failed ? 1 : 0;
}
