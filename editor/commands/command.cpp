#include "editor/commands/command.h"

const std::string& CCommand::GetArg(int i) const {
  static const std::string empty;
  return HasArg(i) ? args_[static_cast<size_t>(i)] : empty;
}

bool CCommand::ParseLine(std::string_view line) {
  Reset();
  size_t i = 0;
  bool first = true;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i == start) break;
    if (first)
      word_.assign(line.substr(start, i - start));
    else
      args_.emplace_back(line.substr(start, i - start));
    first = false;
  }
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
