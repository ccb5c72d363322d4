/*
 * Sorts arguments into switches and plain words, then pairs a switch with the value that follows
 * it. CParentCommandLine feeds each word through ParseParam, which remembers between calls which
 * value it awaits, so the order of the words decides the result.
 */
#include "platform/base/command_line.h"

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace platform {

std::vector<CommandWord> SplitCommandLine(const std::vector<std::string>& args,
                                          const std::vector<std::string_view>& known_switches) {
  std::vector<CommandWord> words;
  words.reserve(args.size());
  for (const std::string& arg : args) {
    CommandWord word;
    if (!arg.empty() && arg[0] == '-') {
      word.is_switch = true;
      word.text = arg.substr(1);
    } else if (!arg.empty() && arg[0] == '/') {
      std::string_view rest = std::string_view(arg).substr(1);
      bool known = false;
      for (std::string_view name : known_switches)
        if (EqualsNoCase(rest, name)) known = true;
      // The file system is asked only about a known name. If a file called /title exists, the word
      // stays plain and keeps its slash.
      word.is_switch = known && GetPathKind(arg) == PathKind::kMissing;
      word.text = word.is_switch ? std::string(rest) : arg;
    } else {
      word.text = arg;
    }
    words.push_back(std::move(word));
  }
  if (!words.empty()) words.back().is_last = true;
  return words;
}

std::vector<CommandWord> SplitCommandLine(int argc, char** argv,
                                          const std::vector<std::string_view>& known_switches) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return SplitCommandLine(args, known_switches);
}

// "12ab" gives 12. Testing the limit after each digit keeps the value within 32 bits before the
// next multiplication, so the 64-bit arithmetic cannot overflow.
uint32_t ParseWindowHandle(const std::string& word) {
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // A handle is 32 bits wide: a longer number names no window, it is not wrapped into one.
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(value);
}

void CParentCommandLine::ParseParam(const std::string& param, bool is_switch, bool /*is_last*/) {
  if (is_switch) {
    // Each of the two cancels the other: in "-parent -title 7" the 7 becomes the title and no
    // handle is taken.
    if (EqualsNoCase(param, "parent")) expecting_handle = 1, expecting_title = 0;
    else if (EqualsNoCase(param, "title")) expecting_title = 1, expecting_handle = 0;
    return;
  }
  if (expecting_handle) {
    parent_handle = ParseWindowHandle(param);
    OnParentHandle(parent_handle);
  } else if (expecting_title) {
    title = param;
    has_title = true;
  }
  // A switch gets one value: in "-parent 12 34" the 12 is taken and the 34 ignored.
  expecting_handle = expecting_title = 0;
}

void CParentCommandLine::ParseCommandLine(const std::vector<std::string>& args) {
  for (const CommandWord& word : SplitCommandLine(args, {"parent", "title"})) ParseParam(word.text, word.is_switch, word.is_last);
}

}  // namespace platform
