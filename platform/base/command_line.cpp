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

}  // namespace platform
