#include "engine/app/checker_command_line.h"

#include "platform/base/command_line.h"
#include "platform/base/text.h"

namespace engine {

void CUserCommandLineInfo::ParseParam(const std::string& word, bool is_switch) {
  if (!is_switch) {
    if (!value_expected) return;
    std::string* targets[] = {&project_path, &cell_name, &rule_path};
    *targets[value_target] = word;
    value_expected = 0;
    return;
  }
  auto is = [&word](const char* name) { return platform::EqualsNoCase(word, name); };
  if (is("p") || is("l")) {
    value_expected = 1;
    value_target = 0;
  } else if (is("s") || is("c")) {
    value_expected = 1;
    value_target = 1;
  } else if (is("r")) {
    value_expected = 1;
    value_target = 2;
  } else if (is("ok")) {
    close_after_run = 1;
    run_at_start = 1;
  } else if (is("autorun")) {
    run_at_start = 1;
  } else {
    value_expected = 0;
  }
}

void CUserCommandLineInfo::ParseArguments(const std::vector<std::string>& args) {
  for (const platform::CommandWord& w : platform::SplitCommandLine(args, {"P", "L", "S", "C", "R", "OK", "AUTORUN"}))
    ParseParam(w.text, w.is_switch);
}

const char* CheckerUsage() {
  return "usage: pradexpro [-autorun] [-ok] [-p <project>] [-s <cell>] [-r <rule file>]\n"
         "  -p, -l      the project file\n"
         "  -s, -c      the top cell to check\n"
         "  -r          the rule file (default: the DRC_RULE line of the project's technology)\n"
         "  -autorun    start the run at once; the window stays open afterwards\n"
         "  -ok         start the run at once and close after it\n"
         "  -h          print this text\n"
         "Without a display the check runs only with -ok, -p and -s; it then logs to drc.log and standard\n"
         "output and exits with 0 (completed), 1 (rule deck errors), 2 (failed), 3 (aborted) or 4 (no run).\n";
}

bool AsksForUsage(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    for (const char* word : {"-h", "/h", "-?", "/?", "-help", "--help", "/help"})
      if (platform::EqualsNoCase(a, word)) return true;
  return false;
}

}  // namespace engine
