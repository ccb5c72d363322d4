/*
 * Checks a combo box whose items carry check marks: the marked items are joined with "|", program
 * calls change marks silently, and mouse or keyboard toggles in the open list report an index. The
 * steps build on one another, each starting from the marks the last one left.
 */
#include "platform/ui/chk_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include "platform/ui/app_start.h"

namespace platform::ui {
namespace {

TEST(ChkComboBox, CheckedItemsJoinedAndTheListKeptOpen) {
  TestApplication();
  CChkComboBox box;
  std::vector<int> changes;
  box.SetOnChange([&](int index) { changes.push_back(index); });
  box.AddCheckedItems("poly|metal1|via");
  EXPECT_EQ(box.count(), 3);
  EXPECT_EQ(box.CheckedText(), "poly|metal1|via");
  EXPECT_EQ(box.SetCheck(1, false), 0);
  EXPECT_EQ(box.CheckedText(), "poly|via");
  // Three items occupy rows 0 to 2, so setting row 3 is refused with -1, as is reading row 7.
  EXPECT_EQ(box.SetCheck(3, true), -1);
  EXPECT_EQ(box.GetCheck(7), -1);
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_TRUE(changes.empty());  // only the user's toggles notify

  box.resize(160, 24);
  box.show();
  box.showPopup();
  QAbstractItemView* list = box.view();
  ASSERT_TRUE(list->isVisible());
  const QPoint metal1 = list->visualRect(list->model()->index(1, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, metal1);
  EXPECT_EQ(box.CheckedText(), "poly|metal1|via");
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(box.currentIndex(), -1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, metal1);
  EXPECT_EQ(box.CheckedText(), "poly|via");
  // Space toggles the highlighted item.
  list->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(box.CheckedText(), "via");
  // Right click: all unless all are checked, then none.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, metal1);
  EXPECT_EQ(box.CheckedText(), "poly|metal1|via");
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, metal1);
  EXPECT_EQ(box.CheckedText(), "");
  EXPECT_TRUE(list->isVisible());
  // Two left clicks report row 1, Space reports row 0, and each right click reports -1 because it
  // changes the whole list, not the row under the mouse.
  EXPECT_EQ(changes, (std::vector<int>{1, 1, 0, -1, -1}));
  box.hidePopup();
}

}  // namespace
}  // namespace platform::ui
