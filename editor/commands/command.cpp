#include "editor/commands/command.h"

const std::string& CCommand::GetArg(int i) const {
  static const std::string empty;
  return HasArg(i) ? args_[static_cast<size_t>(i)] : empty;
}

bool CCommand::ParseLine(std::string_view line) {
  // One object often carries line after line: its strings keep their storage.
  word_.clear();
  size_t count = 0;
  size_t i = 0;
  bool first = true;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i == start) break;
    std::string_view token = line.substr(start, i - start);
    if (first) {
      word_.assign(token);
    } else if (count < args_.size()) {
      args_[count++].assign(token);
    } else {
      args_.emplace_back(token);
      ++count;
    }
    first = false;
  }
  args_.resize(count);
  return !first;
}

std::string CCommand::ToText() const {
  std::string text = word_;
  for (const std::string& a : args_) {
    text += ' ';
    text += a;
  }
  return text;
}
