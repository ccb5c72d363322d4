// wscript: runs one of the editor's VBScript files against a running editor's automation object.
// Usage: wscript script.vbs
// The editor is the one named by KELVOR_AUTOMATION (an endpoint name, "automation-<pid>"), else the only
// one running. Exit status: 0 the script ran to its end (or WScript.Quit's code), 1 a runtime failure (no
// editor, the connection lost), 2 a script it does not read (nothing of it ran) or a bad command line.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/files.h"
#include "platform/ipc/automation_protocol.h"
#include "platform/script/vbs_script.h"

namespace {

namespace ipc = platform::ipc;

// A call may open a dialog in the editor and wait on the user: the answer has no deadline of its own; a
// closed editor ends the wait through the connection.
constexpr int kAnswerTimeoutMs = 24 * 3600 * 1000;
constexpr int kConnectTimeoutMs = 5000;

bool Connect(int* fd, std::string* error) {
  std::string name;
  if (const char* chosen = std::getenv(ipc::kAutomationVariable); chosen && *chosen) {
    name = chosen;
  } else {
    const std::vector<std::string> running = ipc::RunningAutomationEndpoints();
    if (running.empty()) {
      *error = "no editor is running";
      return false;
    }
    if (running.size() > 1) {
      std::string list;
      for (const std::string& r : running) list += (list.empty() ? "" : ", ") + r;
      *error = "several editors are running (" + list + "); set " + ipc::kAutomationVariable + " to one of them";
      return false;
    }
    name = running[0];
  }
  *fd = ipc::ConnectLocal(name, kConnectTimeoutMs);
  if (*fd < 0) {
    *error = "the editor '" + name + "' does not answer";
    return false;
  }
  return true;
}

bool Call(int fd, int id, const std::vector<ipc::AutomationValue>& args, bool* result, std::string* error) {
  ipc::Bytes answer;
  ipc::AutomationOutcome outcome{};
  const char* name = ipc::AutomationMethodAt(id).name;
  if (!ipc::WriteFrame(fd, ipc::EncodeCall(id, args), kConnectTimeoutMs) || !ipc::ReadFrame(fd, kAnswerTimeoutMs, &answer) ||
      !ipc::DecodeAnswer(answer, &outcome, result)) {
    *error = std::string("the editor closed the connection during ") + name;
    return false;
  }
  if (outcome == ipc::kBadCall) {
    *error = std::string("the editor refused the call of ") + name;
    return false;
  }
  if (outcome == ipc::kNotReady) *result = false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: wscript script.vbs\n");
    return 2;
  }
  const std::string path = argv[1];
  std::string text, error;
  if (!platform::ReadWholeFile(path, &text, &error)) {
    std::fprintf(stderr, "wscript: cannot read '%s': %s\n", path.c_str(), error.c_str());
    return 2;
  }
  platform::script::CVbsScript script;
  if (!script.Parse(text, &error)) {
    std::fprintf(stderr, "wscript: %s: %s; nothing was run\n", path.c_str(), error.c_str());
    return 2;
  }
  int fd = -1;
  platform::script::ScriptWorld world;
  world.connect = [&fd](std::string* why) { return Connect(&fd, why); };
  world.call = [&fd](int id, const std::vector<ipc::AutomationValue>& args, bool* result, std::string* why) {
    return Call(fd, id, args, result, why);
  };
  world.echo = [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  world.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const int status = platform::script::RunScript(script, world, &error);
  ipc::CloseFd(fd);
  if (status == 1 && !error.empty()) std::fprintf(stderr, "wscript: %s: %s\n", path.c_str(), error.c_str());
  return status;
}
