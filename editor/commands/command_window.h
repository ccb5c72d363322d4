#pragma once
// The command window's logic: the output pane that keeps the newest 100 lines in three colours, and the
// input line (CCommandComboBox) with its history, recall ("!!", "!text"), completion while typing and
// the stored history under the profile section "HistoryOfCommand". Widgets come through the display
// seam (platform/base/command_display.h).

#include <string>
#include <string_view>
#include <vector>

#include "editor/commands/command_history.h"
#include "geometry/geo_types.h"
#include "platform/base/command_display.h"
#include "platform/base/log.h"

class CCommandInterpreter;

using platform::CommandKey;

class CCommandComboBox {
 public:
  // Neither is owned.
  CCommandComboBox(platform::CCommandDisplay* display, CHistoryStore* store);

  // Reads the stored entries (stops at the first missing or empty one) and, with `save_last`, the last
  // text; then empties the input line and puts the cursor after the newest entry.
  void LoadHistory(const std::string& section, const std::string& prefix, int save_last,
                   const std::string& last_name = "");
  // Trims blanks; the text becomes the newest entry, once.
  void AddToHistory(std::string_view text);
  // Stores the newest 30 entries (and with `add_current` first adds the input line's text).
  void SaveHistory(int add_current);

  // The entries the list shows (the whole history, or the matches while completing), oldest first.
  const std::vector<std::string>& Entries() const;
  // Counted without the indexed view, which a change would rebuild: a cursor reset after every command
  // must not copy the whole history.
  int EntryCount() const { return static_cast<int>(filtering_ ? filtered_.size() : history_.Size()); }
  const CHistoryList& History() const { return history_; }
  int GetCursor() const { return cursor_; }
  void SetCursorToEnd() { cursor_ = EntryCount(); }

  // A key in the input line; true when it is used up here (the dialog then sees no key).
  bool OnKey(CommandKey key);
  // The user changed the text of the input line (typing): completion.
  void OnTextEdited();
  // The user picked entry `index` in the list.
  void OnEntryChosen(int index);
  // A right-click in the dropped list deletes the highlighted entry everywhere, the store included.
  void OnRightClick();
  // Shows the whole history again (after a completion narrowed the list).
  void ShowFullHistory();

  static constexpr int kStoredMaximum = 30;

 private:
  void RefreshList();
  void SelectEntry(int index);
  std::string LastTextName() const;

  platform::CCommandDisplay* display_;
  CHistoryStore* store_;
  CHistoryList history_;
  std::vector<std::string> filtered_;
  bool filtering_ = false;
  int cursor_ = 0;
  int key_pressed_ = 0;
  std::string last_text_;
  std::string section_;
  std::string prefix_;
  std::string last_name_;
  std::string previous_typed_;
  int save_last_ = 0;
};

class CCommandWindow : public platform::CCommandDisplayEvents {
 public:
  // `interpreter` null: the host's interpreter at the time of each line. Neither is owned.
  CCommandWindow(platform::CCommandDisplay* display, CHistoryStore* store, CCommandInterpreter* interpreter = nullptr);

  // Level 0 black, 1 blue, 2 red (with SShowErrorMessage also in a message box); other levels show nothing.
  void ShowMessage(int level, std::string_view text);
  // Appends with the trim to the newest 100 lines.
  void AppendOutput(std::string_view text, platform::Color color);
  // Runs the input line: recall, echo, history, execute, clear, store. The interpreter's result; 1 when
  // nothing was to run, 0 when a recall found nothing.
  int EnterLine();
  // Applies the "!" rules to `line`; false (after the recall message) when nothing is to run.
  bool RecallHistory(std::string* line);
  // Appends " x,y" in micrometres to the input line.
  void AppendCoordinate(Point point);
  // A key of the command dialog: Enter runs the line; true when the key is used up.
  bool OnKey(CommandKey key);

  // The display's events.
  bool OnInputKey(CommandKey key) override { return OnKey(key); }
  void OnInputEdited() override { combo_.OnTextEdited(); }
  void OnEntryChosen(int index) override { combo_.OnEntryChosen(index); }
  void OnListRightClick() override { combo_.OnRightClick(); }

  // A receiver for the message sink. A "Select> " line at level 0 also goes to the status bar (the text
  // without its prefix, and the edit cell's selection count).
  platform::LogReceiver Receiver();
  CCommandComboBox& Combo() { return combo_; }
  int OutputLineCount() const { return lines_; }

  static constexpr int kMaxOutputLines = 100;

 private:
  void ShowSelectionStatus(std::string_view text);

  platform::CCommandDisplay* display_;
  CCommandInterpreter* interpreter_;
  CCommandComboBox combo_;
  int lines_ = 1;
};
