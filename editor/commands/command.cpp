#include "editor/commands/command.h"

#include "platform/base/quoted_words.h"

const std::string& CCommand::GetArg(int i) const {
  static const std::string empty;
  return HasArg(i) ? args_[static_cast<size_t>(i)] : empty;
}

bool CCommand::ParseLine(std::string_view line) {
  // One object often carries line after line: the splitter reuses the argument strings' storage.
  word_.clear();
  if (platform::SplitQuotedWords(line, &args_, &quoted_) == 0) return false;
  word_.swap(args_.front());
  args_.erase(args_.begin());
  quoted_.erase(quoted_.begin());
  return true;
}

std::string CCommand::ToText() const {
  std::string text = word_;
  for (const std::string& a : args_) {
    text += ' ';
    text += a;
  }
  return text;
}
