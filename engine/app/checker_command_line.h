#pragma once
// The command line of the batch programs built on the engine. The checker's: -p/-l project, -s/-c cell,
// -r rule file, -autorun (run at start), -ok (run at start and close after the run). The extractor
// (extractor options) adds -i SPICE include file, -o SPICE output file, -shape (net and device shape
// files) and -passive/-model (passive device model names), which take no value. Switch names ignore case
// and may start with "/". A value switch takes the next plain word; another value switch retargets it;
// -ok, -autorun, -shape and -passive leave it pending (the latter two retarget it to nothing); any other
// switch cancels it. Plain words nobody waits for are ignored.

#include <string>
#include <vector>

namespace engine {

class CUserCommandLineInfo {
 public:
  CUserCommandLineInfo() = default;
  explicit CUserCommandLineInfo(bool extractor) : extractor_(extractor) {}

  // One word of the command line, its switch prefix removed when it is a switch.
  void ParseParam(const std::string& word, bool is_switch);
  // All of argv[1...].
  void ParseArguments(const std::vector<std::string>& args);

  int value_expected = 0;
  int value_target = 0;  // 0 project, 1 cell, 2 rule, 3 include, 4 output, 5 shapes, 6 passive
  std::string project_path;
  std::string cell_name;
  std::string rule_path;
  std::string include_path;
  std::string output_path;
  int close_after_run = 0;
  int run_at_start = 0;
  bool shapes_given = false;
  bool passive_given = false;
  int shapes = 0;
  int passive_models = 0;

 private:
  bool extractor_ = false;
};

// The usage texts printed where the programs cannot start, and on request.
const char* CheckerUsage();
const char* ExtractorUsage();
// Whether the command line asks for the usage (-h, -?, -help, --help; "/" in place of "-" too).
bool AsksForUsage(const std::vector<std::string>& args);

}  // namespace engine
