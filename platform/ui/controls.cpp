/*
 * Supplies the dialogs' controls on top of Qt widgets: check boxes, spin and scroll controls,
 * lists with owner drawing or in-place editing, and a widget painted by a callback. Most of them
 * hand a decision to an owner's callback and fall back on Qt's behaviour when none is set. An
 * in-place editor reports its result once through a commit callback and then deletes itself, so
 * the report list drops its pointer to the editor inside that callback. Row and column queries
 * answer with -1, 0 or an empty value when nothing is there.
 */
#include "platform/ui/controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QToolTip>

#include "platform/ui/raster_painter.h"

namespace platform::ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The desktop's fixed font is used only if the font really matched has a fixed pitch. Otherwise
// the installed families are tried in turn at the desktop font's size. If none passes, the desktop
// font is returned after all, so a caller cannot count on equal widths.
QFont FixedPitchFont() {
  const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(desktop).fixedPitch()) return desktop;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family)) continue;
    QFont candidate(family);
    // A QFont has its size either in points or in pixels and gives -1 for the other, so whichever
    // is positive is copied.
    if (desktop.pointSizeF() > 0) {
      candidate.setPointSizeF(desktop.pointSizeF());
    } else if (desktop.pixelSize() > 0) {
      candidate.setPixelSize(desktop.pixelSize());
    }
    // The database answers for the family; the font actually matched must agree.
    if (QFontInfo(candidate).fixedPitch()) return candidate;
  }
  return desktop;
}

Color SystemColor(SysColor which) {
  const QPalette pal = QApplication::palette();
  switch (which) {
    case SysColor::kWindow: return FromQRgb(pal.color(QPalette::Base).rgb());
    case SysColor::kWindowText: return FromQRgb(pal.color(QPalette::Text).rgb());
    case SysColor::kHighlight: return FromQRgb(pal.color(QPalette::Highlight).rgb());
    case SysColor::kHighlightText: return FromQRgb(pal.color(QPalette::HighlightedText).rgb());
    case SysColor::kGrayText: return FromQRgb(pal.color(QPalette::Disabled, QPalette::Text).rgb());
    case SysColor::kButtonFace: return FromQRgb(pal.color(QPalette::Button).rgb());
  }
  // Reached only with a value outside the enumeration.
  return 0;
}

// --- CCheckBox

int CCheckBox::State() const {
  switch (checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
  }
  return 0;
}

void CCheckBox::SetState(int state) {
  // A 2 on a box without a third state falls to unchecked, as does any number other than 1 and 2.
  setCheckState(state == 1 ? Qt::Checked : state == 2 && isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CCheckBox::nextCheckState() {
  if (!isTristate()) {
    QCheckBox::nextCheckState();
    return;
  }
  // The clicks go unchecked, checked, partly checked and round again; Qt's own order would put the
  // partial state before the checked one.
  SetState((State() + 1) % 3);
}

// --- CListItemEdit

CListItemEdit::CListItemEdit(QWidget* parent, int row, int column, const std::string& text, int char_class, Commit commit)
    : QLineEdit(parent), row_(row), column_(column), char_class_(char_class), commit_(std::move(commit)) {
  if (parent) setFont(parent->font());
  setText(Q(text));
  selectAll();
}

// Judges one typed character, not the number it becomes part of. A space is refused in every
// class, even in class 0, which takes everything else. Typing "-1.5" gives "-1.5" in class 3,
// "1.5" in class 1 and "15" in class 2.
bool CListItemEdit::Accepts(int char_class, QChar c) {
  if (c == ' ') return false;
  const bool digit = c >= '0' && c <= '9';
  switch (char_class) {
    case 0: return true;
    case 1: return digit || c == '.';
    case 2: return digit;
    default: return digit || c == '-' || c == '.';
  }
}

void CListItemEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Accepting the key keeps it from the dialog, where Enter would press the default button and
      // Escape would close the window.
      event->accept();
      Finish(false);
      return;
    case Qt::Key_Escape:
      event->accept();
      Finish(true);
      return;
    default: {
      // Keys with Ctrl are the editor's own (select all, copy, paste), never the dialog's shortcuts.
      if (event->modifiers() & Qt::ControlModifier) {
        QLineEdit::keyPressEvent(event);
        event->accept();
        return;
      }
      const QString t = event->text();
      // Backspace carries a control character as its text, so it fails the printable test and goes
      // on to the end of the method, where it counts as a change.
      if (!t.isEmpty() && t[0].isPrint()) {
        if (!Accepts(char_class_, t[0])) {
          event->accept();
          return;
        }
        QLineEdit::keyPressEvent(event);
        changed_ = true;
        // Grow to fit the text, up to the parent's right edge.
        const int want = fontMetrics().horizontalAdvance(text()) + 8;
        // The editor only grows. With a text of 92 pixels the wanted width is 100, but at x = 250
        // in a parent 320 wide it stops at 70.
        if (want > width() && parentWidget()) resize(std::min(want, parentWidget()->width() - x()), height());
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Backspace) changed_ = true;
}

void CListItemEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The editor's own context menu takes the focus with the popup reason, and the edit must survive
  // that.
  if (event->reason() != Qt::PopupFocusReason) Finish(false);
}

void CListItemEdit::EndEdit() { Finish(false); }

void CListItemEdit::Finish(bool cancelled) {
  // Hiding the editor and moving the focus away raise a focus-out event that leads back here; the
  // flag makes the first call the only one that commits.
  if (done_) return;
  done_ = true;
  if (commit_) {
    // Moved to a local, the callback and what it captured are released right after the call and
    // not with the delayed deletion.
    Commit commit = std::move(commit_);
    commit(row_, column_, cancelled ? std::nullopt : std::optional<std::string>(text().toStdString()), changed_);
  }
  hide();
  if (parentWidget()) parentWidget()->setFocus();
  // This runs inside the editor's own key or focus handler, which still needs the object after the
  // return, so deletion waits for the event loop.
  deleteLater();
}

// --- CInPlaceCombo

CInPlaceCombo::CInPlaceCombo(QWidget* parent, Commit commit) : QComboBox(parent), commit_(std::move(commit)) {
  if (parent) setFont(parent->font());
}

void CInPlaceCombo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    Finish(event->key() == Qt::Key_Escape);
    return;
  }
  QComboBox::keyPressEvent(event);
}

void CInPlaceCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Opening the popup takes the focus away for a while: that is not the end of the edit.
  if (event->reason() != Qt::PopupFocusReason) Finish(false);
}

void CInPlaceCombo::EndEdit() { Finish(false); }

void CInPlaceCombo::Finish(bool cancelled) {
  if (done_) return;
  done_ = true;
  if (commit_) {
    Commit commit = std::move(commit_);
    // nullopt means cancelled. An accepted edit with no entry chosen gives -1, so the two can be
    // told apart.
    commit(cancelled ? std::nullopt : std::optional<int>(currentIndex()));
  }
  hide();
  deleteLater();
}

// --- CScrollBarControl

CScrollBarControl::CScrollBarControl(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  QObject::connect(this, &QAbstractSlider::sliderPressed, this, [this] { last_value_ = value(); });
  QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    // sliderPosition already holds the position the action leads to; the value is still the old one.
    const int step = StepOf(action, sliderPosition() - value());
    // The value is read again after the callback, so a value the owner sets inside it stays, and
    // otherwise the bar returns to where it was.
    if (step != 0 && on_scroll_) on_scroll_(step);
    // The owner decides the value: undo Qt's own move.
    if (on_scroll_) setSliderPosition(value());
  });
}

// Only a drag uses thumb_delta: from 40 to 47 it gives 7. The other actions have fixed steps, so a
// page click gives 10 whatever page step the bar has, and an action not listed gives 0, which is
// not reported.
int CScrollBarControl::StepOf(int action, int thumb_delta) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return 1;
    case QAbstractSlider::SliderSingleStepSub: return -1;
    case QAbstractSlider::SliderPageStepAdd: return 10;
    case QAbstractSlider::SliderPageStepSub: return -10;
    case QAbstractSlider::SliderToMaximum: return 255;
    case QAbstractSlider::SliderToMinimum: return -255;
    case QAbstractSlider::SliderMove: return thumb_delta;
    default: return 0;
  }
}

// --- CSpinControl

CSpinControl::CSpinControl(QWidget* parent) : QSpinBox(parent) {}

void CSpinControl::SetRangeAndStep(int first, int last, int step) {
  // The bounds may come in either order: 10 and 1 give the range 1 to 10. Passed on unsorted, Qt
  // would make the first value the only legal one.
  setRange(std::min(first, last), std::max(first, last));
  setSingleStep(step);
}

void CSpinControl::stepBy(int steps) {
  if (!on_step_) {
    QSpinBox::stepBy(steps);
    return;
  }
  // The callback gets the current value and the signed change and returns the next value: two
  // steps down from 20 with a step of 5 arrive as 20 and -10. The answer is clamped to the range,
  // so the callback need not check it.
  const int next = on_step_(value(), steps * singleStep());
  setValue(std::clamp(next, minimum(), maximum()));
}

// --- Owner-drawn lists

void COwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!draw_) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QRect r = option.rect;
  CRasterPainter rows(r.width(), r.height(), SystemColor(SysColor::kWindow));
  OwnerDrawRow row;
  row.row = index.row();
  row.row_box = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  row.selected = option.state & QStyle::State_Selected;
  row.focused = option.state & QStyle::State_HasFocus;
  row.enabled = option.state & QStyle::State_Enabled;
  // This is the number AddRow stored with the item.
  row.item_data = index.data(Qt::UserRole).toLongLong();
  draw_(rows, row);
  rows.End();
  painter->drawImage(r.topLeft(), rows.Image());
}

QSize COwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  // Only the height is replaced; the width stays what the style asks for.
  s.setHeight(row_height_);
  return s;
}

CListBox::CListBox(QWidget* parent, int row_height, bool multiple) : QListWidget(parent), row_height_(row_height) {
  setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  // With an empty callback this delegate paints in Qt's usual way but already enforces the row
  // height.
  setItemDelegate(new COwnerDrawDelegate(this, row_height_, {}));
}

int CListBox::AddRow(const std::string& text, int64_t item_data) {
  auto* item = new QListWidgetItem(Q(text));
  item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(item_data));
  item->setSizeHint(QSize(0, row_height_));
  addItem(item);
  return count() - 1;
}

int64_t CListBox::ItemData(int row) const {
  const QListWidgetItem* it = item(row);
  // A missing row gives 0, the same as a row that stores 0.
  return it ? it->data(Qt::UserRole).toLongLong() : 0;
}

void CListBox::SetOwnerDraw(OwnerDraw draw) {
  QAbstractItemDelegate* old = itemDelegate();
  // A view does not own its delegate, so the old one is deleted by hand, and only after the new
  // one is in place, so that the view never holds a dangling pointer.
  setItemDelegate(new COwnerDrawDelegate(this, row_height_, std::move(draw)));
  delete old;
}

std::vector<int> CListBox::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) rows.push_back(i);
  return rows;
}

int CListBox::TopRow() const {
  // The list has no row at its top left corner when it is empty, which gives -1.
  const QModelIndex top = indexAt(QPoint(0, 0));
  return top.isValid() ? top.row() : -1;
}

void CListBox::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  const int row = at.isValid() ? at.row() : -1;
  // The callback sees the press first, with row -1 for a press below the last item. If it returns
  // true, Qt does not see the press, so neither the selection nor the anchor changes.
  if (on_click_ && on_click_(row, event->modifiers())) {
    event->accept();
    return;
  }
  // A press with Shift extends from the earlier anchor, so it must not move it.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = row;
  QListWidget::mousePressEvent(event);
}

// --- CReportList

namespace {

// Paints each cell with its column's alignment, so a column aligns without a value in every item.
class CColumnAlignDelegate : public QStyledItemDelegate {
 public:
  explicit CColumnAlignDelegate(CReportList* list) : QStyledItemDelegate(list), list_(list) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Set after the base call, which fills in the alignment from the item's own data and would
    // overwrite this one.
    option->displayAlignment = list_->ColumnAlignment(index.column()) | Qt::AlignVCenter;
  }

 private:
  CReportList* list_;
};

}  // namespace

CReportList::CReportList(QWidget* parent, const std::vector<std::pair<std::string, int>>& columns) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setColumnCount(static_cast<int>(columns.size()));
  QStringList headers;
  for (const auto& c : columns) headers << Q(c.first);
  setHeaderLabels(headers);
  // Columns keep the widths given, however narrow, and the last one does not stretch to the edge.
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(0);
  for (size_t i = 0; i < columns.size(); ++i) setColumnWidth(static_cast<int>(i), columns[i].second);
  // One entry per column from the start; the later checks against this size are what keep a wrong
  // column number from reaching outside.
  alignments_.assign(columns.size(), Qt::AlignLeft);
  setItemDelegate(new CColumnAlignDelegate(this));
}

void CReportList::SetColumnAlignment(int column, Qt::Alignment alignment) {
  if (column < 0 || size_t(column) >= alignments_.size()) return;
  // Only the horizontal part is kept; the vertical centring is added wherever the value is used.
  alignments_[size_t(column)] = alignment & Qt::AlignHorizontal_Mask;
  headerItem()->setTextAlignment(column, alignments_[size_t(column)] | Qt::AlignVCenter);
  // The delegate reads the alignment while painting, so a repaint is enough to show it.
  viewport()->update();
}

Qt::Alignment CReportList::ColumnAlignment(int column) const {
  return column >= 0 && size_t(column) < alignments_.size() ? alignments_[size_t(column)] : Qt::AlignLeft;
}

void CReportList::SetGridLines(bool on) {
  grid_lines_ = on;
  viewport()->update();
}

void CReportList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cells come first, since their backgrounds would cover lines drawn before them.
  QTreeWidget::drawRow(painter, option, index);
  if (!grid_lines_) return;
  painter->save();
  painter->setPen(palette().color(QPalette::Mid));
  const QRect r = option.rect;
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  for (int c = 0; c < columnCount(); ++c) {
    // The last pixel of the column, with the scroll position taken into account: a column that
    // starts at 100 and is 50 wide gets its line at 149.
    const int x = columnViewportPosition(c) + columnWidth(c) - 1;
    painter->drawLine(x, r.top(), x, r.bottom());
  }
  painter->restore();
}

bool CReportList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && info_tips_) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QRect cell = visualRect(index);
    // Over an empty area the text stays empty, which hides a tip still showing from another cell.
    const QString text = index.isValid() ? index.data().toString() : QString();
    // The text's width with the item's margins (about one character) against the cell's.
    if (!text.isEmpty() && viewport()->fontMetrics().horizontalAdvance(text + "  ") > cell.width())
      QToolTip::showText(help->globalPos(), text, viewport(), cell);
    else
      QToolTip::hideText();
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}

int CReportList::AddRow(const std::vector<std::string>& cells) {
  auto* item = new QTreeWidgetItem(this);
  for (size_t i = 0; i < cells.size(); ++i) item->setText(static_cast<int>(i), Q(cells[i]));
  return topLevelItemCount() - 1;
}

std::string CReportList::CellText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column).toStdString() : "";
}

void CReportList::SetCellText(int row, int column, const std::string& text) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, Q(text));
}

CListItemEdit* CReportList::EditCell(int row, int column, int char_class,
                                     std::function<void(int, int, std::optional<std::string>, bool)> done) {
  // An open editor is committed first, so its text is in the cell before the new editor reads any.
  // The result is null if the row or column does not exist or the column is narrower than 5
  // pixels.
  EndEdit();
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item || column < 0 || column >= columnCount()) return nullptr;
  // The view's own scrolling to an item would also bring its first column back into view.
  QScrollBar* sideways = horizontalScrollBar();
  const int keep = sideways->value();
  scrollToItem(item);
  sideways->setValue(keep);
  if (columnWidth(column) < 5) return nullptr;
  int left = columnViewportPosition(column);
  const int client = viewport()->width();
  if (left < 0 || left > client) {
    // The column is brought to the left edge as far as the range allows: with a scroll of 30 and
    // the column at -20, the scroll becomes 10 and the column starts at 0.
    sideways->setValue(sideways->value() + left);
    left = columnViewportPosition(column);
  }
  const QRect row_rect = visualItemRect(item);
  const int right = std::min(left + columnWidth(column) + 1, client);  // one past the editor's last pixel
  auto commit = [this, done](int r, int c, std::optional<std::string> text, bool changed) {
    // Cleared before `done` runs, so that the callback may open the next editor without ending
    // this one again.
    editor_ = nullptr;
    // A cancelled edit has no text and an untouched one is not marked as changed, so neither
    // writes to the cell; `done` is told in both cases.
    if (text && changed) SetCellText(r, c, *text);
    if (done) done(r, c, std::move(text), changed);
  };
  editor_ = new CListItemEdit(viewport(), row, column, item->text(column).toStdString(), char_class, commit);
  editor_->setAlignment(ColumnAlignment(column) | Qt::AlignVCenter);
  // Both corners are inside the rectangle. A column at 100, 50 wide, in a wide view gives right =
  // 151 and an editor from 100 to 150, one pixel over the column's edge.
  editor_->setGeometry(QRect(QPoint(left, row_rect.top() - 1), QPoint(right - 1, row_rect.bottom())));
  editor_->show();
  editor_->setFocus();
  return editor_;
}

void CReportList::EndEdit() {
  if (editor_) editor_->EndEdit();
}

void CReportList::AddCheckRows(const std::vector<std::vector<std::string>>& rows, bool checked) {
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const auto& cells : rows) {
    // The items are built without a parent and added in one call, so the view takes in the whole
    // batch once and not row by row.
    auto* item = new QTreeWidgetItem();
    for (size_t i = 0; i < cells.size(); ++i) item->setText(static_cast<int>(i), Q(cells[i]));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    items.append(item);
  }
  addTopLevelItems(items);
}

bool CReportList::IsChecked(int row) const {
  // A row that does not exist counts as unchecked.
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->checkState(0) == Qt::Checked;
}

void CReportList::SetChecked(int row, bool checked) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CReportList::SetAllChecked(bool checked) {
  for (int i = 0, n = topLevelItemCount(); i < n; ++i) SetChecked(i, checked);
}

int CReportList::CheckedCount() const {
  int count = 0;
  for (int i = 0, n = topLevelItemCount(); i < n; ++i) count += IsChecked(i) ? 1 : 0;
  return count;
}

std::pair<int, int> CReportList::HitTest(QPoint viewport_point) const {
  const QModelIndex index = indexAt(viewport_point);
  // A child item's row counts within its parent and would be mistaken for a top-level row, so
  // children are reported as no hit.
  if (!index.isValid() || index.parent().isValid()) return {-1, -1};
  return {index.row(), index.column()};
}

void CReportList::mousePressEvent(QMouseEvent* event) {
  // The open editor is committed before before_click_ runs, so that callback already finds the
  // edited text in the cell.
  EndEdit();
  // Forgets the last press, so a release is not compared with a cell from an earlier click.
  pressed_ = {-1, -1};
  if (event->button() == Qt::LeftButton) {
    pressed_ = HitTest(event->position().toPoint());
    if (before_click_) before_click_(pressed_.first, pressed_.second);
  }
  QTreeWidget::mousePressEvent(event);
}

void CReportList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  // The base class handles the release first, so on_click_ finds Qt's own changes done. A press
  // and release both outside the cells also match and are reported as -1, -1.
  if (event->button() != Qt::LeftButton || !on_click_) return;
  // A click is a press and a release on the same cell.
  if (HitTest(event->position().toPoint()) == pressed_) on_click_(pressed_.first, pressed_.second);
}

std::vector<QIcon> IconsFromStrip(const QImage& strip, int size, QColor transparent) {
  std::vector<QIcon> icons;
  if (size <= 0) return icons;
  // Only whole squares are cut: a strip 50 wide with size 16 gives icons at 0, 16 and 32, and the
  // last 2 pixels are left out.
  for (int x = 0; x + size <= strip.width(); x += size) {
    // A low strip gives icons of its own height. The format has an alpha channel, which is needed
    // for the pixels set to 0 below to become transparent.
    QImage part = strip.copy(x, 0, size, std::min(size, strip.height())).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < part.height(); ++y)
      for (int i = 0; i < part.width(); ++i)
        if (QColor(part.pixel(i, y)).rgb() == transparent.rgb()) part.setPixel(i, y, 0);
    icons.emplace_back(QPixmap::fromImage(part));
  }
  return icons;
}

QTreeWidgetItem* InsertSorted(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& text, const QIcon& icon) {
  const QString t = Q(text);
  // After the last sibling that does not sort after the text: a binary search, so that filling a
  // branch of many items stays n log n in comparisons.
  int at = 0, end = parent ? parent->childCount() : tree->topLevelItemCount();
  // The siblings must already be in this order. With apple, Banana and cherry, "banana" compares
  // equal to the entry at 1, so at becomes 2; cherry then sorts after it, end becomes 2, and the
  // item goes in at 2, behind its equal.
  while (at < end) {
    const int mid = at + (end - at) / 2;
    const QTreeWidgetItem* other = parent ? parent->child(mid) : tree->topLevelItem(mid);
    if (QString::compare(other->text(0), t, Qt::CaseInsensitive) > 0)
      end = mid;
    else
      at = mid + 1;
  }
  auto* item = new QTreeWidgetItem(QStringList{t});
  item->setIcon(0, icon);
  if (parent) parent->insertChild(at, item); else tree->insertTopLevelItem(at, item);
  return item;
}

// --- CDrawnControl

CDrawnControl::CDrawnControl(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// The constructor tells Qt that this widget paints all its pixels, so nothing is cleared
// beforehand. The image is kept between paints and still holds the last picture, which is why it
// is filled each time before the callback draws.
void CDrawnControl::paintEvent(QPaintEvent*) {
  if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
  image_.fill(QColor::fromRgb(qRgb(RedOf(SystemColor(SysColor::kButtonFace)), GreenOf(SystemColor(SysColor::kButtonFace)),
                                   BlueOf(SystemColor(SysColor::kButtonFace)))));
  {
    // The inner block ends this painter before the image is copied to the widget.
    CRasterPainter painter(image_, DeviceKind::kScreen);
    if (on_paint_) on_paint_(painter);
  }
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void CDrawnControl::mousePressEvent(QMouseEvent* e) {
  // buttons() tells which buttons are down after the event, so a release reports the set without
  // the button just let go.
  if (on_mouse_) on_mouse_(kPress, {int(e->position().x()), int(e->position().y())}, e->buttons());
}
void CDrawnControl::mouseMoveEvent(QMouseEvent* e) {
  if (on_mouse_) on_mouse_(kMove, {int(e->position().x()), int(e->position().y())}, e->buttons());
}
void CDrawnControl::mouseReleaseEvent(QMouseEvent* e) {
  if (on_mouse_) on_mouse_(kRelease, {int(e->position().x()), int(e->position().y())}, e->buttons());
}
void CDrawnControl::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt delivers an ordinary press and release before the double click, so the callback has already
  // seen a kPress for the same gesture.
  if (on_mouse_) on_mouse_(kDoubleClick, {int(e->position().x()), int(e->position().y())}, e->buttons());
}

}  // namespace platform::ui
