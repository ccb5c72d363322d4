/*
 * Turns numbered automation calls into editor commands and answers them over a per-process
 * endpoint. CAutomationServer::Serve decodes a request and passes its id and values to
 * CAutApp::Invoke, which looks the id up in a table, builds a CCommand from the values and runs it
 * on the main window's interpreter. The boolean result and a ready flag go back in the reply. Id 1
 * hands a whole text line to Execute, while 96 and 97 change an option without running a command.
 * The endpoint name is shared through a file-level string that Open sets and Close clears.
 */
#include "editor/commands/automation.h"

#include <cstring>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/option_settings.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/process.h"
#include "platform/base/quoted_words.h"

namespace {

namespace ipc = platform::ipc;

// How a method becomes a command: the word it runs and what each parameter gives. Form letters: s a
// string cut into words (left out when empty), h a short, p a point of the next two doubles, n one
// double as a number, b on or off. A null word: the method has no command of the same parameters and
// needs Execute with the command line.
struct MethodCommand {
  const char* word;
  // The letter p takes two values and the others one, so for a row with a word the total must
  // equal the length of the method's parameter string. Invoke checks the argument count against
  // that string, not against the form, and a longer form would read past the end of args.
  const char* form;
  const char* echo = nullptr;  // the echoed word when it differs
};

// The method id is the index, so rows must stay in id order and the unused row 0 must remain. Two
// ids may share a word: 8 and 9 both run UnBindLibrary, one with a number and the other with text.
const MethodCommand kCommands[ipc::kAutomationMethodCount + 1] = {
    {nullptr, ""},                        // 0: unused
    {nullptr, ""},                        // 1 Execute: below
    {"NewProject", "ss"},                 // 2
    {"OpenProject", "s"},                 // 3
    {"SaveProject", ""},                  // 4
    {"CloseProject", ""},                 // 5
    {"ReadOnlyProject", ""},              // 6
    {"BindLibrary", "hs"},                // 7
    {"UnBindLibrary", "h"},               // 8
    {"UnBindLibrary", "s"},               // 9
    {"MergeLibrary", "h"},                // 10
    {nullptr, "ss"},                      // 11 Import
    {nullptr, "s"},                       // 12 Export
    {"Exit", ""},                         // 13
    {"NewCell", "s"},                     // 14
    {"OpenCell", "s"},                    // 15
    {"SaveCell", "s"},                    // 16
    {"SaveCellAs", "s"},                  // 17
    {"CellOperations", ""},               // 18
    {"DeleteCell", "s"},                  // 19
    {"RenameCell", "ss"},                 // 20
    {"FindCell", ""},                     // 21
    {"ReadOnlyCell", "s"},                // 22
    {"Status", ""},                       // 23
    {"Print", ""},                        // 24
    {"PrintPreview", ""},                 // 25
    {"PrintSetup", ""},                   // 26
    {"CloseCell", "s"},                   // 27
    {"Undo", ""},                         // 28
    {"Redo", ""},                         // 29
    {"CopyClipboard", ""},                // 30
    {"CutClipboard", ""},                 // 31
    {"PasteClipboard", "p"},              // 32
    {"PasteCoordClipboard", ""},          // 33
    {"Delete", ""},                       // 34
    {"Move", "pp"},                       // 35
    {"MoveOrigin", "p"},                  // 36
    {"FitOnGrid", ""},                    // 37
    {"WindowStretch", "pppp"},            // 38
    {"SelectAll", ""},                    // 39
    {"DeSelectAll", ""},                  // 40
    {"Find", ""},                         // 41
    {"FlattenPath", ""},                  // 42
    {"FlattenPathWidth", ""},             // 43
    {"FlattenLabel", ""},                 // 44
    {"Group", ""},                        // 45
    {"Ungroup", "", "UnGroup"},           // 46
    {"LatestCommand", ""},                // 47
    {"Attribute", ""},                    // 48
    {"MoveOriginToCenter", ""},           // 49
    {"Redraw", ""},                       // 50
    {"Zoom", "pp"},                       // 51
    {"ZoomFit", ""},                      // 52
    {"ZoomIn2", ""},                      // 53
    {"ZoomOut2", ""},                     // 54
    {"ZoomScale", "n"},                   // 55
    {"ZoomSelected", ""},                 // 56
    {"Pan", "pp"},                        // 57
    {"ViewPrevious", ""},                 // 58
    {"ViewNext", ""},                     // 59
    {"ViewEdit", ""},                     // 60
    {"Ruler", "s"},                       // 61
    {"ClearRuler", ""},                   // 62
    {"Angle", "s"},                       // 63
    {"ClearLastRuler", ""},               // 64
    {"ShowRulers", "b"},                  // 65
    {"ShowAngleRulers", "b"},             // 66
    {"ShowDimensionRulers", "b"},         // 67
    {"SnapMode", "s"},                    // 68
    {"Gravity", "s"},                     // 69
    {"Rectangle", "spp"},                 // 70
    {nullptr, "spp"},                     // 71 Square
    {"Polygon", "ss"},                    // 72
    {nullptr, "spp"},                     // 73 Ellipse
    {"Circle", "spn"},                    // 74
    {nullptr, "spnnnn"},                  // 75 Arc
    {"Donut", "spnnnn"},                  // 76
    {"Path", "ss"},                       // 77
    {"Label", ""},                        // 78
    {"Instance", "sp"},                   // 79
    {"AddRectangle", "pp"},               // 80
    {"SubtractRectangle", "pp"},          // 81
    {"IntersectRectangle", "pp"},         // 82
    {"CutoutRectangle", "pp"},            // 83
    {"AddPoly", "s"},                     // 84
    {"SubtractPoly", "s"},                // 85
    {"IntersectPoly", "s"},               // 86
    {"CutoutPoly", "s"},                  // 87
    {"Merge", ""},                        // 88
    {"Subtract", ""},                     // 89
    {"Intersect", ""},                    // 90
    {"ConnectPath", ""},                  // 91
    {"BreakPath", "p"},                   // 92
    {"Size", ""},                         // 93
    {"Reflect", "s"},                     // 94
    {nullptr, "hhpp"},                    // 95 Rotate
    {nullptr, ""},                        // 96 ShowErrorMessageBox: below
    {nullptr, ""},                        // 97 HideErrorMessageBox: below
    {"Repeat", "hhnn"},                   // 98
    {nullptr, "pp"},                      // 99 AddVertex
    {"DeleteVertex", "p"},                // 100
    {"EditVertex", ""},                   // 101
    {"Punch", ""},                        // 102
};

// Null covers three cases alike: no host, a host without its main window, and a host that returns
// no interpreter. Callers test just this one pointer.
CCommandInterpreter* ReadyInterpreter() {
  CCommandHost* host = CommandHost();
  return host && host->HasMainWindow() ? host->GetInterpreter() : nullptr;
}

std::string Number(double v) { return FormatMicrons(v); }

// Returns true and writes the log line even when there are no option settings to change, so the
// result doesn't tell whether the option was set.
bool ShowErrorBoxes(bool on) {
  // The same option SShowErrorMessage sets; an automation client's switch is not written to the
  // preferences file.
  if (COptionSettings* options = OptionSettings()) {
    options->Set("SShowErrorMessage", on ? 1 : 0);
    options->ApplyChanges();
    RefreshCommandSettings();
  }
  platform::LogText(platform::kLogNormal, on ? ">  Show ERROR message box.\r\n" : ">  Hide ERROR message box.\r\n");
  return true;
}

}  // namespace

// The range test keeps the index inside the table and makes 0 and 1 give null. The word returned
// is the one that runs, not the echoed one: 46 gives "Ungroup", though the log shows "UnGroup".
const char* CAutApp::CommandWord(int id) { return id >= 2 && id <= ipc::kAutomationMethodCount ? kCommands[id].word : nullptr; }

void CAutApp::Execute(std::string_view line) {
  CCommandInterpreter* interpreter = ReadyInterpreter();
  CCommand command;
  // Fetches the interpreter itself because callers can come here without going through Invoke. A
  // line that does not parse is dropped silently.
  if (!interpreter || !command.ParseLine(line)) return;
  interpreter->Execute(command);
}

bool CAutApp::Invoke(int id, const std::vector<ipc::AutomationValue>& args, bool* ready) {
  CCommandInterpreter* interpreter = ReadyInterpreter();
  // Set before the id and argument checks, so a bad id with a working interpreter gives ready true
  // and result false. That lets a client tell "try later" from "refused".
  if (ready) *ready = interpreter != nullptr;
  if (!interpreter || id < 1 || id > ipc::kAutomationMethodCount) return false;
  const ipc::AutomationMethod& method = ipc::AutomationMethodAt(id);
  // The indexing of args below has no bounds checks of its own and relies on this exact count.
  if (args.size() != std::strlen(method.params)) return false;
  if (id == 1) {
    // The outcome of the line is not passed back: the caller gets true even if the line was blank
    // or its command failed.
    Execute(args[0].text);
    return true;
  }
  if (id == 96 || id == 97) return ShowErrorBoxes(id == 96);
  const MethodCommand& mc = kCommands[id];
  if (!mc.word) {
    platform::LogMessage(platform::kLogError, "Automation>  %s needs Execute with the command line.\r\n", method.name);
    return false;
  }
  CCommand command;
  command.SetName(mc.word);
  size_t next = 0;
  // next is the first unused value. For Circle, "spn", s takes args[0], p takes args[1] and
  // args[2], n takes args[3], and next ends at 4.
  for (const char* f = mc.form; *f; ++f) {
    switch (*f) {
      case 's':
        // One text value may add several arguments or none, so the positions of later arguments
        // depend on it. An empty text for Rectangle leaves the two points as the first arguments.
        for (const std::string& word : platform::SplitQuotedWords(args[next].text)) command.AddArg(std::string_view(word));
        ++next;
        break;
      case 'h':
        // The cast to int gives "3", where std::to_string on a double would give "3.000000".
        command.AddArg(std::string_view(std::to_string(int(args[next++].number))));
        break;
      case 'p':
        // Both coordinates go into one argument, joined by a comma without a space.
        command.AddArg(std::string_view(Number(args[next].number) + "," + Number(args[next + 1].number)));
        next += 2;
        break;
      case 'n':
        command.AddArg(std::string_view(Number(args[next++].number)));
        break;
      // Takes b and also any letter without a case above, so a new form letter needs its own case.
      default:
        command.AddArg(args[next++].number != 0 ? "on" : "off");
        break;
    }
  }
  // The echo is for the log alone; the command runs from its own argument list. It is written
  // before the run, so it precedes whatever the command logs.
  std::string echo = mc.echo ? mc.echo : mc.word;
  for (const std::string& a : command.Args()) echo += " " + a;
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", echo.c_str());
  return interpreter->Execute(command) != 0;
}

namespace {
std::string g_own_endpoint;
}  // namespace

const std::string& OwnAutomationEndpoint() { return g_own_endpoint; }

bool CAutomationServer::Open(std::string* error) {
  Close();
  // Endpoints of editors that were killed stay behind as files: they go first.
  ipc::RunningAutomationEndpoints();
  name_ = ipc::AutomationEndpointName(platform::CurrentProcessId());
  if (!server_.Open(name_, error)) return false;
  // Published once the server is listening, so a failed Open does not announce a name nobody
  // answers.
  g_own_endpoint = name_;
  return true;
}

void CAutomationServer::Close() {
  // Must come before server_.Close(), since IsOpen is what shows that this object has a live
  // endpoint. After a failed Open, name_ is filled in but nothing is cleared here.
  if (server_.IsOpen() && g_own_endpoint == name_) g_own_endpoint.clear();
  server_.Close();
}

int CAutomationServer::Serve() {
  return server_.Serve([](const ipc::Bytes& request, ipc::Bytes* reply) {
    int id = 0;
    std::vector<ipc::AutomationValue> args;
    // False here means the request could not be decoded. A refused or failed command still returns
    // true from the callback, with its failure carried in the encoded answer.
    if (!ipc::DecodeCall(request, &id, &args)) return false;
    bool ready = false;
    const bool result = CAutApp::Invoke(id, args, &ready);
    *reply = ipc::EncodeAnswer(ready ? ipc::kAnswered : ipc::kNotReady, result);
    return true;
  });
}
