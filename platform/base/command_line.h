#pragma once
// Splitting a program's arguments into switches and plain words. "-" always starts a switch. "/" starts
// one only when the rest is one of the program's known switch names (ASCII case ignored) and the word does
// not name an existing file or folder, so absolute paths stay paths.

#include <cstdint>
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

// Decimal digits at the start of `word` as a window handle: 0 without digits or beyond 32 bits.
uint32_t ParseWindowHandle(const std::string& word);

// The command line of a program another program starts to work beside it: "-parent HANDLE" names the
// window to keep informed, "-title TEXT" the start-up title (what to open). A switch ("/" too for
// "parent" and "title") makes the next plain word its value; other switches leave that wish as it is;
// other plain words are never files to open.
class CParentCommandLine {
 public:
  virtual ~CParentCommandLine() = default;
  // One word of the command line, the switch prefix removed.
  void ParseParam(const std::string& param, bool is_switch, bool is_last);
  // ParseParam over the words of `args` (argv[1...]).
  void ParseCommandLine(const std::vector<std::string>& args);

  uint32_t parent_handle = 0;
  int expecting_handle = 0;
  std::string title;
  bool has_title = false;
  int expecting_title = 0;

 protected:
  // Called with each handle taken.
  virtual void OnParentHandle(uint32_t /*handle*/) {}
};

}  // namespace platform
