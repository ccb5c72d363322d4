/*
 * Runs editor commands without a window and lets scripts run as separate wscript processes that
 * call back into the editor. Once OpenAutomation has opened the endpoint, StartScriptHost passes
 * its name to each child through the environment and notes the child in scripts_; with the
 * endpoint closed, the base class handles the script. WaitScripts then takes over that list,
 * serves the children's calls and logs their output. Calls are served in that loop, so it has to
 * run after the scripts are started.
 */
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

void InstallViewRows(CHeadlessHost* host) {
  CCommandInterpreter& interpreter = *host->GetInterpreter();
  // Handlers already installed are kept, and a word the interpreter does not know, which resolves
  // to a negative code, is skipped.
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
}

}  // namespace

CConsoleHost::CConsoleHost() { InstallViewRows(this); }

bool CConsoleHost::StartScriptHost(const std::string& script_path) {
  if (!automation_.IsOpen()) return CHeadlessHost::StartScriptHost(script_path);
  platform::LogMessage(platform::kLogNormal, "Script>  wscript %s\r\n", script_path.c_str());
  const std::string folder = platform::ipc::PrivateFolder();
  platform::StartOptions options;
  options.environment.emplace_back(platform::ipc::kAutomationVariable, automation_.Name());
  // The process id and the list length keep the names apart: the first script of process 812
  // writes to wscript-812-0.out.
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
    // Taken once per pass, so all hosts still running when time is up are ended together.
    const bool late = std::chrono::steady_clock::now() >= until;
    for (size_t i = 0; i < running.size();) {
      int status = 0;
      if (late) {
        platform::KillProcess(running[i].pid);
        // Waits without a limit so that the killed process is collected before its output is read.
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
        // The last line may lack a newline; end is then the text size, and the step past it ends
        // the loop.
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        platform::LogMessage(platform::kLogNormal, "Script>  %s\r\n", text.substr(at, end - at).c_str());
        at = end + 1;
      }
      if (!late && status != 0) {
        platform::LogMessage(platform::kLogError, "ERROR>  The script host ended with %d.\r\n", status);
        ok = false;
      }
      // The next entry slides into this index, so i must not advance.
      running.erase(running.begin() + long(i));
    }
    if (running.empty()) break;
    // Calls are served here, one at a time, until the hosts end.
    pollfd p{automation_.IsOpen() ? automation_.Fd() : -1, POLLIN, 0};
    if (::poll(&p, 1, 10) > 0) automation_.Serve();
  }
  return ok;
}
