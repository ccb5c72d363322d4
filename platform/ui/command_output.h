#pragma once
// The command window's output pane: a read-only log of coloured lines. The lines are kept whole in a
// text document (what was appended, character for character, with each run's colour), but nothing lays
// the document out: a line is measured once, by the advances of its characters, when it arrives, and a
// paint draws only the rows in view and, of each, only the characters between the pane's left and right
// edges. An echoed line of 10^5 characters then costs a paint what its visible part costs, where a text
// field would shape and draw all of it on every change. Text is selected with the mouse and copied with
// Ctrl+C or the context menu, as in a read-only text field; Ctrl+A selects everything.

#include <QAbstractScrollArea>
#include <QHash>
#include <array>

class QTextBlock;
class QTextDocument;

namespace platform::ui {

class CCommandOutput : public QAbstractScrollArea {
 public:
  explicit CCommandOutput(QWidget* parent = nullptr);

  // The whole log: one block a line, the last block the line being continued (empty after a line end).
  QTextDocument* document() const { return doc_; }
  QString toPlainText() const;

  // Appends `text` ('\n' ends a line) in `color` and shows the last line.
  void Append(const QString& text, const QColor& color);
  // Removes the first `count` lines (all of them when there are fewer).
  void RemoveFirstLines(int count);

  // The selected text, lines joined by '\n'; empty without a selection.
  QString SelectedText() const;
  void SelectAll();
  void Copy() const;

  // The pixel width of a line's text as the pane draws it (its tab stops included).
  int LineWidth(const QTextBlock& block) const;
  // The document position of the character at `point` of the viewport (the line end past its last one).
  int PositionAt(const QPoint& point) const;

  static constexpr int kTabStop = 80;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  qreal Advance(QChar ch) const;
  int Measure(const QString& text) const;
  void MeasureFrom(int first_block);
  void UpdateScrollBars();
  int Margin() const;
  int LineHeight() const;
  void DrawRun(QPainter& p, const QString& text, int from, int to, qreal x, int top, int position,
               const QColor& color) const;

  QTextDocument* doc_;
  mutable std::array<qreal, 128> ascii_{};
  mutable QHash<char16_t, qreal> other_;
  mutable bool measured_ = false;
  int widest_ = 0;
  int anchor_ = 0, caret_ = 0;  // the selection, in document positions; empty when equal
};

}  // namespace platform::ui
