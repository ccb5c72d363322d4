#pragma once
// command_console's host: the headless host with the program's automation endpoint and the script hosts
// VBSRun starts against it, and the fixed view's answers to Cancel, ReferencePoint and Coordinate.

#include <string>
#include <vector>

#include "editor/commands/automation.h"
#include "editor/commands/headless/headless_host.h"

class CConsoleHost : public CHeadlessHost {
 public:
  CConsoleHost();
  // "Script>  wscript <path>" is printed; the script host really starts (as a child, its output kept)
  // once the automation endpoint is open.
  bool StartScriptHost(const std::string& script_path) override;
  // Opens the automation endpoint (".automation"); false with a message when it cannot.
  bool OpenAutomation();
  // Serves calls until every script host started since the last wait has ended, printing each one's
  // output ("Script>  " lines) and a failing exit status. After `seconds` the rest are killed. True
  // when all ended in time with status 0.
  bool WaitScripts(int seconds);

 private:
  struct ScriptRun {
    int pid;
    std::string output;
  };
  CAutomationServer automation_;
  std::vector<ScriptRun> scripts_;
};
