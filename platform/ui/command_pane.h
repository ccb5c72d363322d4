#pragma once
// The command window's widgets: a read-only coloured output pane (system font, 10 points; command_output.h) above an
// editable, unsorted combo box whose keys Up, Down, Esc, Backspace, Delete and Enter go to the window's
// logic before the line edits itself, whether the focus is on the combo box (as a click or the keyboard
// leaves it) or on its line edit. The list shows the last 11 entries when it drops; a right-click
// on its highlighted entry is reported. Output may be appended from any thread: calls from other threads
// are queued to the widget's thread.

#include <QWidget>

#include "platform/base/command_display.h"

class QComboBox;

namespace platform::ui {

class CCommandOutput;

using platform::CCommandDisplay;
using platform::CCommandDisplayEvents;
using platform::Color;

class CCommandPane : public QWidget, public CCommandDisplay {
 public:
  explicit CCommandPane(QWidget* parent = nullptr);
  // The logic the user's actions go to (not owned; null: none).
  void SetEvents(CCommandDisplayEvents* events) { events_ = events; }

  void AppendOutput(std::string_view text, Color color) override;
  void RemoveFirstOutputLines(int count) override;
  std::string InputText() const override;
  void SetInputText(std::string_view text) override;
  void GetInputSelection(int* start, int* end) const override;
  void SetInputSelection(int start, int end) override;
  void ShowListEntries(const std::vector<std::string>& entries) override;
  void SelectListEntry(int index) override;
  void SetDropped(bool dropped) override;
  bool IsDropped() const override;
  int HighlightedEntry() const override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  CCommandOutput* Output() const { return output_; }
  QComboBox* Input() const { return input_; }

  static constexpr int kInputBand = 24;
  static constexpr int kDroppedRows = 11;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void AppendNow(const std::string& text, Color color);
  void RemoveNow(int count);

  CCommandOutput* output_;
  QComboBox* input_;
  CCommandDisplayEvents* events_ = nullptr;
};

}  // namespace platform::ui
