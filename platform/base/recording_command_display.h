#pragma once
// A command display for tests: keeps the output pane as lines with their colours, the input line, the
// selection and the drop-down list, and lets the test choose the highlighted entry.

#include <string>
#include <vector>

#include "platform/base/command_display.h"

namespace platform {

class CRecordingCommandDisplay : public CCommandDisplay {
 public:
  struct Run {
    std::string text;
    Color color;
  };

  void AppendOutput(std::string_view text, Color color) override;
  void RemoveFirstOutputLines(int count) override;
  std::string InputText() const override { return input_; }
  void SetInputText(std::string_view text) override;
  void GetInputSelection(int* start, int* end) const override {
    *start = sel_start_;
    *end = sel_end_;
  }
  void SetInputSelection(int start, int end) override {
    sel_start_ = start;
    sel_end_ = end;
  }
  void ShowListEntries(const std::vector<std::string>& entries) override { list_ = entries; }
  void SelectListEntry(int index) override { selected_ = index; }
  void SetDropped(bool dropped) override { dropped_ = dropped; }
  bool IsDropped() const override { return dropped_; }
  int HighlightedEntry() const override { return highlighted_; }

  void SetHighlighted(int index) { highlighted_ = index; }
  // The pane's text line by line ("\r" dropped); the last line is the one after the final break.
  std::vector<std::string> OutputLines() const;
  std::string OutputText() const;
  // Every piece appended, with its colour, in order (not trimmed).
  const std::vector<Run>& Runs() const { return runs_; }
  const std::vector<std::string>& ListEntries() const { return list_; }
  int SelectedEntry() const { return selected_; }

 private:
  std::string text_;
  std::vector<Run> runs_;
  std::string input_;
  int sel_start_ = 0, sel_end_ = 0;
  std::vector<std::string> list_;
  int selected_ = -1;
  bool dropped_ = false;
  int highlighted_ = -1;
};

}  // namespace platform
