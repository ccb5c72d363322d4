#pragma once
// The command window as its logic sees it: a coloured, scrolling output pane and an input line with a
// drop-down list of earlier commands. The logic (editor/commands) drives it; platform/ui supplies the Qt
// widgets, and CRecordingCommandDisplay (recording_command_display.h) keeps the state for tests.
// Positions in the input line count bytes.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/painter.h"

namespace platform {

// Keys the input line takes before the dialog sees them.
enum class CommandKey { kUp, kDown, kEscape, kBackspace, kDelete, kEnter, kOther };

// What the user does in the display, handed to the window's logic.
class CCommandDisplayEvents {
 public:
  virtual ~CCommandDisplayEvents() = default;
  // A key in the input line (before the line edits itself); true when it is used up.
  virtual bool OnInputKey(CommandKey key) = 0;
  // The user changed the input line's text.
  virtual void OnInputEdited() = 0;
  // The user picked entry `index` of the list.
  virtual void OnEntryChosen(int index) = 0;
  // A right-click in the dropped list.
  virtual void OnListRightClick() = 0;
};

class CCommandDisplay {
 public:
  virtual ~CCommandDisplay() = default;

  // Appends text in a colour at the end of the output pane; "\r\n" and "\n" end a line.
  virtual void AppendOutput(std::string_view text, Color color) = 0;
  // Deletes the first `count` lines of the output pane.
  virtual void RemoveFirstOutputLines(int count) = 0;

  virtual std::string InputText() const = 0;
  virtual void SetInputText(std::string_view text) = 0;
  virtual void GetInputSelection(int* start, int* end) const = 0;
  virtual void SetInputSelection(int start, int end) = 0;

  // Whether it shows the drop-down list at all (a display without one is spared the copies).
  virtual bool ShowsList() const { return true; }
  // The entries the drop-down list shows, oldest first.
  virtual void ShowListEntries(const std::vector<std::string>& entries) = 0;
  // Marks entry `index` as the list's current one (-1: none).
  virtual void SelectListEntry(int index) = 0;
  virtual void SetDropped(bool dropped) = 0;
  virtual bool IsDropped() const = 0;
  // The entry under the pointer in the dropped list, -1 when none.
  virtual int HighlightedEntry() const = 0;
};

// A display that shows nothing: for programs that print their output elsewhere.
class CNullCommandDisplay : public CCommandDisplay {
 public:
  void AppendOutput(std::string_view, Color) override {}
  void RemoveFirstOutputLines(int) override {}
  std::string InputText() const override { return input_; }
  void SetInputText(std::string_view text) override { input_.assign(text); }
  void GetInputSelection(int* start, int* end) const override { *start = *end = int(input_.size()); }
  void SetInputSelection(int, int) override {}
  bool ShowsList() const override { return false; }
  void ShowListEntries(const std::vector<std::string>&) override {}
  void SelectListEntry(int) override {}
  void SetDropped(bool) override {}
  bool IsDropped() const override { return false; }
  int HighlightedEntry() const override { return -1; }

 private:
  std::string input_;
};

}  // namespace platform
