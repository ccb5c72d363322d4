#pragma once
// The checker's command line: -p/-l project, -s/-c cell, -r rule file, -autorun (run at start), -ok
// (run at start and close after the run); switch names ignore case and may start with "/". A value switch
// takes the next plain word; another value switch retargets it, -ok and -autorun leave it pending, any
// other switch cancels it. Plain words nobody waits for are ignored.

#include <string>
#include <vector>

namespace engine {

class CUserCommandLineInfo {
 public:
  // One word of the command line, its switch prefix removed when it is a switch.
  void ParseParam(const std::string& word, bool is_switch);
  // All of argv[1...].
  void ParseArguments(const std::vector<std::string>& args);

  int value_expected = 0;
  int value_target = 0;  // 0 project, 1 cell, 2 rule
  std::string project_path;
  std::string cell_name;
  std::string rule_path;
  int close_after_run = 0;
  int run_at_start = 0;
};

// The usage text printed where the checker cannot start, and on request.
const char* CheckerUsage();
// Whether the command line asks for the usage (-h, -?, -help, --help; "/" in place of "-" too).
bool AsksForUsage(const std::vector<std::string>& args);

}  // namespace engine
