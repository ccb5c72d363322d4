/*
 * A combo box that keeps each item's check mark in the item's own check state role, so the model
 * is the only store and the joined text is built from it when needed. An event filter on the open
 * list takes over mouse presses and Space and turns them into toggles, which repaint and then call
 * the change callback. Changes made by code through the setters do not call it.
 */
#include "platform/ui/chk_combo_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

namespace platform::ui {

CChkComboBox::CChkComboBox(QWidget* parent) : QComboBox(parent) {
  // Mouse events reach the list's viewport, while key presses reach the view itself, so both are
  // filtered.
  view()->viewport()->installEventFilter(this);
  view()->installEventFilter(this);
  setCurrentIndex(-1);
}

int CChkComboBox::SetCheck(int index, bool check) {
  if (index < 0 || index >= count()) return -1;
  setItemData(index, check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  update();
  return 0;
}

int CChkComboBox::GetCheck(int index) const {
  if (index < 0 || index >= count()) return -1;
  // An item without a check state reads as 0, the same as an unchecked one.
  return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
}

void CChkComboBox::SetCheckAll(bool check) {
  for (int i = 0; i < count(); ++i) SetCheck(i, check);
}

// "A||B" adds "A", an empty item and "B"; an empty text adds one empty item. Items already in the
// list stay.
void CChkComboBox::AddCheckedItems(const std::string& text) {
  size_t from = 0;
  for (;;) {
    const size_t bar = text.find('|', from);
    const std::string part = text.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    addItem(QString::fromStdString(part));
    SetCheck(count() - 1, true);
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  // Qt makes the first item added to an empty combo current, so the index is cleared again.
  setCurrentIndex(-1);
}

std::string CChkComboBox::CheckedText() const {
  std::string joined;
  bool first = true;
  for (int i = 0; i < count(); ++i) {
    if (GetCheck(i) != 1) continue;
    // The flag, not an empty result, decides about the bar: a checked empty item followed by "A"
    // gives "|A".
    if (!first) joined += '|';
    joined += itemText(i).toStdString();
    first = false;
  }
  return joined;
}

void CChkComboBox::ToggleByUser(int index) {
  // Also covers row -1, which Space passes when the list has no current row.
  if (GetCheck(index) < 0) return;
  SetCheck(index, GetCheck(index) == 0);
  view()->viewport()->update();
  if (on_change_) on_change_(index);
}

void CChkComboBox::CheckAllOrNoneByUser() {
  // With two of three items checked this ends up false and all get checked; the next call finds
  // all checked and clears them.
  bool all = count() > 0;
  for (int i = 0; i < count(); ++i) all = all && GetCheck(i) == 1;
  SetCheckAll(!all);
  view()->viewport()->update();
  if (on_change_) on_change_(-1);
}

// Items added without a check state get an unchecked one before the list opens, since the view
// draws a box only where that state exists.
void CChkComboBox::showPopup() {
  // Every item shows its box, checked or not.
  for (int i = 0; i < count(); ++i)
    if (!itemData(i, Qt::CheckStateRole).isValid()) SetCheck(i, false);
  QComboBox::showPopup();
}

bool CChkComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view()->viewport()) {
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse) {
      if (mouse->button() == Qt::RightButton) {
        CheckAllOrNoneByUser();
        return true;
      }
      const QModelIndex at = view()->indexAt(mouse->position().toPoint());
      if (mouse->button() == Qt::LeftButton && at.isValid()) ToggleByUser(at.row());
      // The press is consumed even when it hits no item, so the base class never acts on it.
      return true;
    }
    // The release would pick the item and close the list.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) return true;
  } else if (watched == view() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space) {
      ToggleByUser(view()->currentIndex().row());
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void CChkComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Only the painted text is replaced; the combo's current index and items stay untouched.
  option.currentText = QString::fromStdString(CheckedText());
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace platform::ui
