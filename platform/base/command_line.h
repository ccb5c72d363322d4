#pragma once
// Splitting a program's arguments into switches and plain words. "-" always starts a switch. "/" starts
// one only when the rest is one of the program's known switch names (ASCII case ignored) and the word does
// not name an existing file or folder, so absolute paths stay paths.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CommandWord {
  std::string text;  // without the switch prefix
  bool is_switch = false;
  bool is_last = false;  // the last word of the command line
};

// `args` are argv[1...]. `known_switches` are the names that "/" may introduce (e.g. "M", "PARENT").
std::vector<CommandWord> SplitCommandLine(const std::vector<std::string>& args,
                                          const std::vector<std::string_view>& known_switches);
// From main's arguments (argv[0] skipped).
std::vector<CommandWord> SplitCommandLine(int argc, char** argv,
                                          const std::vector<std::string_view>& known_switches);

}  // namespace platform
