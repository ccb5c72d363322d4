#include "editor/commands/headless/console_host.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "geometry/geo_text.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace {

const char kReferenceUsage[] =
    "ERROR>  Invalid Command\nUsage>  1. ReferencePoint {pt}\r\n2. ReferencePoint "
    "{LeftTop|Top|RightTop|Left|Center|Right|LeftBottom|Bottom|RightBottom}\r\n3. ReferencePoint "
    "{LT|T|RT|L|C|R|LB|B|RB}";

std::string PointText(Point p) { return FormatMicrons(p.x * 0.001) + "," + FormatMicrons(p.y * 0.001); }

// The point of a box-position word ("LT", "CENTER", ...); false for another word.
bool BoxPositionOf(const std::string& word, const Rect& box, Point* out) {
  const int32_t mx = int32_t((int64_t(box.left) + box.right) / 2), my = int32_t((int64_t(box.bottom) + box.top) / 2);
  const struct {
    const char* long_word;
    const char* short_word;
    Point at;
  } words[] = {{"LEFTTOP", "LT", {box.left, box.top}},     {"TOP", "T", {mx, box.top}},
               {"RIGHTTOP", "RT", {box.right, box.top}},   {"LEFT", "L", {box.left, my}},
               {"CENTER", "C", {mx, my}},                   {"RIGHT", "R", {box.right, my}},
               {"LEFTBOTTOM", "LB", {box.left, box.bottom}}, {"BOTTOM", "B", {mx, box.bottom}},
               {"RIGHTBOTTOM", "RB", {box.right, box.bottom}}};
  for (const auto& w : words)
    if (word == w.long_word || word == w.short_word) {
      *out = w.at;
      return true;
    }
  return false;
}

void InstallViewRows(CHeadlessHost* host) {
  CCommandInterpreter& interpreter = *host->GetInterpreter();
  const auto set_if_missing = [&interpreter](const char* word, CCommandInterpreter::Handler h) {
    const int code = interpreter.Resolve(word);
    if (code >= 0 && !interpreter.HasHandler(code)) interpreter.SetHandler(code, std::move(h));
  };
  // Without a window no mouse tool runs: there is nothing to cancel.
  set_if_missing("cancel", [](CCommandInterpreter&, int, CCommand&) { return GetActiveDocument() ? 1 : 0; });
  // The coordinate tool of the document's view.
  set_if_missing("coordinate", [](CCommandInterpreter&, int, CCommand&) {
    CCellDoc* doc = GetActiveDocument();
    if (!doc) return 0;
    if (doc->GetCellView() && doc->GetCellView()->InstallTool(28)) return 1;
    platform::LogText(platform::kLogError, "ERROR>  Coordinate Fail\r\n");
    return 0;
  });
  // A point, or a position on the selection's box (the cell's without one), which the view then shows
  // at 1.1 times the box's size.
  set_if_missing("referencepoint", [host](CCommandInterpreter&, int, CCommand& c) {
    if (c.GetArgCount() != 1 || c.GetArg(0).empty()) {
      platform::LogText(platform::kLogError, kReferenceUsage);
      return 0;
    }
    CCellDoc* doc = GetActiveDocument();
    CCell* cell = doc ? doc->GetEditCell() : nullptr;
    if (!cell) return 0;
    std::string word = c.GetArg(0);
    for (char& ch : word) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    Point at{0, 0};
    if (CCommandInterpreter::IsPointText(word)) {
      Point base = host->GetActiveView()->GetReferencePoint();
      if (base.x == kNoReferencePoint) base = {0, 0};
      if (!CCommandInterpreter::ParsePoint(c.GetArg(0), &at.x, &at.y, base.x, base.y)) {
        platform::LogText(platform::kLogError, kReferenceUsage);
        return 0;
      }
      host->SetValue("ReferencePoint", PointText(at));
      RecordCommand(c);
      return 1;
    }
    if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
    Rect box = cell->GetBox();
    if (std::as_const(*cell).Selection().GetSize() > 0) {
      CObjArray selected;
      std::as_const(*cell).Selection().CopyTo(&selected);
      CCellDoc::SelectionBoundingBox(selected, &box);
    }
    if (!BoxPositionOf(word, box, &at)) {
      platform::LogText(platform::kLogError, kReferenceUsage);
      return 0;
    }
    platform::LogMessage(platform::kLogNormal, "Command>  ReferencePoint %s\r\n", PointText(at).c_str());
    host->SetValue("ReferencePoint", PointText(at));
    RecordCommand(c);
    const int64_t hw = (int64_t(box.right) - box.left) * 11 / 20, hh = (int64_t(box.top) - box.bottom) * 11 / 20;
    if (doc->GetCellView())
      doc->GetCellView()->ZoomToArea(
          {SaturateToInt32(at.x - hw), SaturateToInt32(at.y - hh), SaturateToInt32(at.x + hw), SaturateToInt32(at.y + hh)});
    return 1;
  });
}

}  // namespace

CConsoleHost::CConsoleHost() { InstallViewRows(this); }

bool CConsoleHost::StartScriptHost(const std::string& script_path) {
  if (!automation_.IsOpen()) return CHeadlessHost::StartScriptHost(script_path);
  platform::LogMessage(platform::kLogNormal, "Script>  wscript %s\r\n", script_path.c_str());
  const std::string folder = platform::ipc::PrivateFolder();
  platform::StartOptions options;
  options.environment.emplace_back(platform::ipc::kAutomationVariable, automation_.Name());
  options.output_file = platform::JoinPath(
      folder, "wscript-" + std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(scripts_.size()) + ".out");
  int pid = 0;
  std::string error;
  if (folder.empty() ||
      !platform::StartProcess(platform::JoinPath(platform::GetProgramDirectory(), "wscript"), {script_path}, options, &pid,
                              &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  The script host does not start: %s\r\n", error.c_str());
    return false;
  }
  scripts_.push_back({pid, options.output_file});
  return true;
}

bool CConsoleHost::OpenAutomation() {
  std::string error;
  if (automation_.IsOpen() || automation_.Open(&error)) return true;
  platform::LogMessage(platform::kLogError, "ERROR>  No automation endpoint: %s\r\n", error.c_str());
  return false;
}

bool CConsoleHost::WaitScripts(int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool ok = true;
  std::vector<ScriptRun> running = std::move(scripts_);
  scripts_.clear();
  while (!running.empty()) {
    const bool late = std::chrono::steady_clock::now() >= until;
    for (size_t i = 0; i < running.size();) {
      int status = 0;
      if (late) {
        platform::KillProcess(running[i].pid);
        platform::WaitProcess(running[i].pid, -1, &status);
        platform::LogMessage(platform::kLogError, "ERROR>  The script host did not end within %d seconds.\r\n", seconds);
        ok = false;
      } else if (platform::WaitProcess(running[i].pid, 0, &status) != platform::WaitResult::kExited) {
        ++i;
        continue;
      }
      std::string text;
      platform::ReadWholeFile(running[i].output, &text);
      ::unlink(running[i].output.c_str());
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        platform::LogMessage(platform::kLogNormal, "Script>  %s\r\n", text.substr(at, end - at).c_str());
        at = end + 1;
      }
      if (!late && status != 0) {
        platform::LogMessage(platform::kLogError, "ERROR>  The script host ended with %d.\r\n", status);
        ok = false;
      }
      running.erase(running.begin() + long(i));
    }
    if (running.empty()) break;
    // Calls are served here, one at a time, until the hosts end.
    pollfd p{automation_.IsOpen() ? automation_.Fd() : -1, POLLIN, 0};
    if (::poll(&p, 1, 10) > 0) automation_.Serve();
  }
  return ok;
}
