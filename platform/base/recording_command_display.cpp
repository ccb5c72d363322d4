/*
 * Keeps output twice: as coloured runs exactly as given, and as plain text without carriage
 * returns, which is what gets trimmed and split.
 */
#include "platform/base/recording_command_display.h"

namespace platform {

void CRecordingCommandDisplay::AppendOutput(std::string_view text, Color color) {
  runs_.push_back({std::string(text), color});
  for (char ch : text)
    if (ch != '\r') text_ += ch;
}

void CRecordingCommandDisplay::RemoveFirstOutputLines(int count) {
  // Ends just after the last break to remove: with count 2, "a\nb\nc" leaves "c". With too few
  // breaks everything goes.
  size_t pos = 0;
  for (int i = 0; i < count && pos != std::string::npos; ++i) {
    pos = text_.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  text_.erase(0, pos == std::string::npos ? text_.size() : pos);
}

void CRecordingCommandDisplay::SetInputText(std::string_view text) {
  input_.assign(text);
  sel_start_ = sel_end_ = int(input_.size());
}

std::vector<std::string> CRecordingCommandDisplay::OutputLines() const {
  // Empty text still gives one empty line.
  std::vector<std::string> lines(1);
  for (char ch : text_) {
    if (ch == '\n')
      lines.emplace_back();
    else
      lines.back() += ch;
  }
  return lines;
}

std::string CRecordingCommandDisplay::OutputText() const { return text_; }

}  // namespace platform
