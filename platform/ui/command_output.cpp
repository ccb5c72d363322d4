/*
 * Shows an append-only coloured log and lets the user select and copy from it. Appended text goes
 * into the document, the lines it touched are measured, and the widest one sets the horizontal
 * scroll range; painting and hit testing then walk the same character advances, so a click lands
 * on the character that was drawn. Rows have one fixed height, which lets a row number be computed
 * from a pixel by division. The selection is a pair of document positions that must be shifted
 * when lines are removed from the top.
 */
#include "platform/ui/command_output.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace platform::ui {

CCommandOutput::CCommandOutput(QWidget* parent) : QAbstractScrollArea(parent), doc_(new QTextDocument(this)) {
  // With undo on, the document would keep a record of each append and removal, and a long log
  // would never give its memory back.
  doc_->setUndoRedoEnabled(false);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::ClickFocus);
  UpdateScrollBars();
}

QString CCommandOutput::toPlainText() const { return doc_->toPlainText(); }

int CCommandOutput::Margin() const { return int(doc_->documentMargin()); }

int CCommandOutput::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// The first call after a font change fills the table for the 128 ASCII codes at once; other
// characters are measured when first met and kept in the hash. Each UTF-16 unit is measured by
// itself, without kerning or shaping.
qreal CCommandOutput::Advance(QChar ch) const {
  if (!measured_) {
    const QFontMetricsF metrics(font());
    for (int c = 0; c < 128; ++c) ascii_[size_t(c)] = metrics.horizontalAdvance(QChar(c));
    other_.clear();
    measured_ = true;
  }
  const char16_t u = ch.unicode();
  if (u < 128) return ascii_[u];
  auto it = other_.constFind(u);
  if (it != other_.constEnd()) return *it;
  const qreal advance = QFontMetricsF(font()).horizontalAdvance(ch);
  other_.insert(u, advance);
  return advance;
}

namespace {

// The result lies strictly beyond x, so a tab always has some width: 0 and 79.5 both give 80,
// while 80 gives 160.
qreal NextTabStop(qreal x) { return (std::floor(x / CCommandOutput::kTabStop) + 1) * CCommandOutput::kTabStop; }

}  // namespace

// With advances of 7, "ab", a tab and "c" go 14, 80, 87. The sum is rounded up so that the scroll
// range covers a last fraction of a pixel.
int CCommandOutput::Measure(const QString& text) const {
  qreal x = 0;
  for (QChar ch : text) x = ch == QLatin1Char('\t') ? NextTabStop(x) : x + Advance(ch);
  return int(std::ceil(x));
}

int CCommandOutput::LineWidth(const QTextBlock& block) const { return Measure(block.text()); }

// The widths live in the blocks' user states, so a removal of the first lines finds the widest of the rest
// without measuring again.
void CCommandOutput::MeasureFrom(int first_block) {
  // The maximum can only grow here, so a caller whose lines may have become narrower must set
  // widest_ to 0 first.
  for (QTextBlock b = doc_->findBlockByNumber(first_block); b.isValid(); b = b.next()) {
    const int width = LineWidth(b);
    b.setUserState(width);
    widest_ = std::max(widest_, width);
  }
}

void CCommandOutput::Append(const QString& text, const QColor& color) {
  const int first = doc_->blockCount() - 1;  // the line being continued
  QTextCursor cursor(doc_);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(color);
  cursor.insertText(text, format);
  MeasureFrom(first);
  UpdateScrollBars();
  // The new range has to be set before its maximum is read, or the pane would stop at the previous
  // end.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void CCommandOutput::RemoveFirstLines(int count) {
  if (count <= 0) return;
  QTextCursor cursor(doc_);
  cursor.movePosition(QTextCursor::Start);
  // Moving to the start of block number `count` takes the line ends along with the lines. With too
  // few blocks the move fails, and the selection is stretched to the end of the document instead.
  if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count))
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  const int removed = cursor.selectionEnd();
  cursor.removeSelectedText();
  // The positions slide back by the characters removed, and an end inside the removed part stops
  // at 0: with 30 removed, 50 becomes 20 and 10 becomes 0.
  anchor_ = std::max(0, anchor_ - removed);
  caret_ = std::max(0, caret_ - removed);
  widest_ = 0;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) widest_ = std::max(widest_, b.userState());
  UpdateScrollBars();
  viewport()->update();
}

void CCommandOutput::UpdateScrollBars() {
  const QSize view = viewport()->size();
  const int line = LineHeight();
  // For 100 lines of 16 pixels and a margin of 4 this is 1608, so a view 400 high scrolls from 0
  // to 1208.
  const int height = doc_->blockCount() * line + 2 * Margin();
  verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  verticalScrollBar()->setSingleStep(line);
  horizontalScrollBar()->setRange(0, std::max(0, widest_ + 2 * Margin() - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void CCommandOutput::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CCommandOutput::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Both the cached advances and the widths stored in the blocks belong to the old font, so
    // everything is measured again from the first line.
    measured_ = false;
    widest_ = 0;
    MeasureFrom(0);
    UpdateScrollBars();
    viewport()->update();
  }
}

void CCommandOutput::scrollContentsBy(int, int) { viewport()->update(); }

// Draws text[from, to) from x on the row at `top`; `position` is the document position of text[0]. The
// selected part goes on the highlight.
void CCommandOutput::DrawRun(QPainter& p, const QString& text, int from, int to, qreal x, int top, int position,
                             const QColor& color) const {
  // The selection is taken relative to text[0] and may start below 0 or end past the text. The
  // loop cuts the run where the selection begins and ends: characters 0 to 10 with 3 to 6 selected
  // are drawn as 0-3, 3-6 and 6-10.
  const int sel_from = std::min(anchor_, caret_) - position, sel_to = std::max(anchor_, caret_) - position;
  const int baseline = top + fontMetrics().ascent();
  int i = from;
  while (i < to) {
    const bool selected = i >= sel_from && i < sel_to;
    int end = to;
    if (!selected && sel_from > i && sel_from < end) end = sel_from;
    if (selected && sel_to < end) end = sel_to;
    qreal width = 0;
    for (int k = i; k < end; ++k) width += Advance(text[k]);
    if (selected) {
      p.fillRect(QRectF(x, top, width, LineHeight()), palette().brush(QPalette::Highlight));
      p.setPen(palette().color(QPalette::HighlightedText));
    } else {
      p.setPen(color);
    }
    p.drawText(QPointF(x, baseline), text.mid(i, end - i));
    x += width;
    i = end;
  }
}

void CCommandOutput::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.setFont(font());
  const int line = LineHeight(), margin = Margin();
  const int scroll_y = verticalScrollBar()->value(), scroll_x = horizontalScrollBar()->value();
  const QRect area = event->rect();
  // With a margin of 4, rows of 16 and a scroll of 100, the top pixel 0 falls in row 96 / 16 = 6.
  const int first = std::max(0, (area.top() + scroll_y - margin) / line);
  const int last = std::min(doc_->blockCount() - 1, (area.bottom() + scroll_y - margin) / line);
  // QRect::right() is the last pixel inside the rectangle, hence the 1 to get an exclusive edge.
  const qreal left = area.left(), right = area.right() + 1;
  QTextBlock block = doc_->findBlockByNumber(first);
  for (int row = first; row <= last && block.isValid(); ++row, block = block.next()) {
    const int top = margin + row * line - scroll_y;
    // x: the left end of a line's next character; a tab stop counts from the line's start.
    const qreal start = margin - scroll_x;
    qreal x = start;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd() && x < right; ++it) {
      const QTextFragment fragment = it.fragment();
      const QString text = fragment.text();
      const QColor color = fragment.charFormat().foreground().color();
      const int n = int(text.size());
      int i = 0;
      while (i < n && x < right) {
        if (text[i] == QLatin1Char('\t')) {
          x = start + NextTabStop(x - start);
          ++i;
          continue;
        }
        // Characters wholly left of the area are passed by their advances, then the run in view drawn.
        while (i < n && text[i] != QLatin1Char('\t') && x + Advance(text[i]) <= left) x += Advance(text[i++]);
        const int from = i;
        // x runs on to the end of the run, so its starting point is kept for drawing.
        const qreal from_x = x;
        while (i < n && text[i] != QLatin1Char('\t') && x < right) x += Advance(text[i++]);
        if (i > from) DrawRun(p, text, from, i, from_x, top, fragment.position(), color);
      }
    }
  }
}

int CCommandOutput::PositionAt(const QPoint& point) const {
  const int line = LineHeight(), margin = Margin();
  // Points above the first row or below the last are clamped to those rows, so a drag outside the
  // pane still gives a position.
  const int row = std::clamp((point.y() + verticalScrollBar()->value() - margin) / line, 0, doc_->blockCount() - 1);
  const QTextBlock block = doc_->findBlockByNumber(row);
  const qreal target = point.x() + horizontalScrollBar()->value() - margin;
  const QString text = block.text();
  qreal x = 0;
  for (int i = 0; i < int(text.size()); ++i) {
    const qreal next = text[i] == QLatin1Char('\t') ? NextTabStop(x) : x + Advance(text[i]);
    // The nearer side of a character wins: for one from 10 to 20, a target of 14 gives the
    // position before it and 15 the position after it.
    if ((x + next) / 2 > target) return block.position() + i;
    x = next;
  }
  return block.position() + int(text.size());
}

QString CCommandOutput::SelectedText() const {
  if (anchor_ == caret_) return {};
  QTextCursor cursor(doc_);
  cursor.setPosition(std::min(anchor_, caret_));
  cursor.setPosition(std::max(anchor_, caret_), QTextCursor::KeepAnchor);
  // QTextCursor marks block ends in selected text with U+2029, which other programs would not take
  // for a line end.
  return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void CCommandOutput::SelectAll() {
  anchor_ = 0;
  // The count includes the separator that ends the last block, which is not a position to select
  // up to.
  caret_ = std::max(0, doc_->characterCount() - 1);
  viewport()->update();
}

void CCommandOutput::Copy() const {
  const QString text = SelectedText();
  // Copying without a selection leaves the clipboard's present content alone.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool CCommandOutput::event(QEvent* event) {
  // Copy and Select All belong to the pane while it has the keyboard, before any window-wide binding.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      // Accepting the override makes Qt send the key on as an ordinary key press, which
      // keyPressEvent then handles.
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CCommandOutput::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void CCommandOutput::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  caret_ = PositionAt(event->position().toPoint());
  // With Shift the anchor stays, so the click extends the selection from where it began.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
  viewport()->update();
}

void CCommandOutput::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
  caret_ = PositionAt(event->position().toPoint());
  viewport()->update();
}

void CCommandOutput::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, [this] { Copy(); });
  copy->setEnabled(anchor_ != caret_);
  menu.addAction(QStringLiteral("Select &All"), this, [this] { SelectAll(); });
  menu.exec(event->globalPos());
}

}  // namespace platform::ui
