/*
 * Gives a report list its check-box behaviour through two click hooks and the double-click signal.
 * The hook before a click records the selection and the box's state, and the hook after it
 * compares that state with the new one to tell a click on the box from one on the text. Both share
 * one small record, which lives as long as either hook does.
 */
#include "platform/ui/check_list.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <memory>
#include <vector>

#include "platform/ui/controls.h"

namespace platform::ui {

void SetAllRowsChecked(CReportList* list, bool checked) {
  if (!list) return;
  RedrawSuspender hold(list);
  list->SetAllChecked(checked);
  list->clearSelection();
}

QRect CheckBoxRect(const CReportList* list, int row) {
  const QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
  if (!item) return {};
  const QRect r = list->visualItemRect(item);
  // The style computes the box's place from an item option limited to the first column; without
  // the check indicator feature it would reserve no room for a box.
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = QRect(r.left(), r.top(), list->columnWidth(0), r.height());
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
}

void MakeCheckList(CReportList* list, std::function<void()> changed) {
  if (!list) return;
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  // What a press on a box saw before the view handled it: the selected rows and the box's state.
  struct Press {
    int row = -1;
    bool was_checked = false;
    std::vector<int> selected;
  };
  auto press = std::make_shared<Press>();
  // Taken before the view reacts, because a plain press may reduce the selection to the pressed
  // row. With fewer than two rows selected the record keeps row -1, and the hook after the click
  // does nothing.
  list->SetOnBeforeClick([list, press](int row, int) {
    *press = Press{};
    if (row < 0 || !list->topLevelItem(row)->isSelected()) return;
    for (int i = 0, n = list->topLevelItemCount(); i < n; ++i)
      if (list->topLevelItem(i)->isSelected()) press->selected.push_back(i);
    if (press->selected.size() < 2) {
      press->selected.clear();
      return;
    }
    press->row = row;
    press->was_checked = list->IsChecked(row);
  });
  // With rows 2, 4 and 7 selected, a click that checks the box of row 4 finds it changed from
  // false to true, then checks all three and selects them again.
  list->SetOnClick([list, press, changed](int row, int) {
    if (press->row < 0 || row != press->row) return;
    const bool now = list->IsChecked(row);
    if (now == press->was_checked) return;  // the click hit the text, not the box
    // The click belongs to the selection: all of it takes the new state and stays selected.
    QSignalBlocker quiet(list->selectionModel());
    for (int i = 0, n = list->topLevelItemCount(); i < n; ++i) list->topLevelItem(i)->setSelected(false);
    for (int r : press->selected) {
      list->SetChecked(r, now);
      list->topLevelItem(r)->setSelected(true);
    }
    // The blocked selection model has not told the view about the restored selection, so the
    // repaint is asked for by hand.
    list->viewport()->update();
    press->row = -1;
    if (changed) changed();
  });
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [list, changed](QTreeWidgetItem* item, int) {
    const int row = list->indexOfTopLevelItem(item);
    // An item that is not at the top level has index -1 and is ignored.
    if (row < 0) return;
    list->SetChecked(row, !list->IsChecked(row));
    if (changed) changed();
  });
}

}  // namespace platform::ui
