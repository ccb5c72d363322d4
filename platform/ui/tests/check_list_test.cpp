// The check-box list behaviour: all rows set and cleared, a double click toggling one row, and a click on
// a box inside a multiple selection setting the whole selection.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/ui/app_start.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"

namespace {

using platform::ui::CReportList;

class CheckListTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::TestApplication(); }
};

TEST_F(CheckListTest, SelectionTakesTheClickedBoxAndDoubleClickToggles) {
  CReportList list(nullptr, {{"", 150}});
  list.resize(200, 200);
  list.AddCheckRows({{"a"}, {"b"}, {"c"}, {"d"}}, false);
  int changes = 0;
  platform::ui::MakeCheckList(&list, [&] { ++changes; });
  list.show();
  QApplication::processEvents();
  list.topLevelItem(1)->setSelected(true);
  list.topLevelItem(2)->setSelected(true);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, platform::ui::CheckBoxRect(&list, 2).center());
  EXPECT_EQ(std::vector<bool>({list.IsChecked(0), list.IsChecked(1), list.IsChecked(2), list.IsChecked(3)}),
            std::vector<bool>({false, true, true, false}));
  EXPECT_TRUE(list.topLevelItem(1)->isSelected() && list.topLevelItem(2)->isSelected());
  EXPECT_EQ(changes, 1);
  // A box outside the selection changes its own row only.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, platform::ui::CheckBoxRect(&list, 3).center());
  EXPECT_TRUE(list.IsChecked(3));
  EXPECT_TRUE(list.IsChecked(1));
  emit list.itemDoubleClicked(list.topLevelItem(0), 0);
  EXPECT_TRUE(list.IsChecked(0));
  emit list.itemDoubleClicked(list.topLevelItem(0), 0);
  EXPECT_FALSE(list.IsChecked(0));
  platform::ui::SetAllRowsChecked(&list, true);
  EXPECT_EQ(list.CheckedCount(), 4);
  EXPECT_TRUE(list.selectedItems().isEmpty());
  platform::ui::SetAllRowsChecked(&list, false);
  EXPECT_EQ(list.CheckedCount(), 0);
}

}  // namespace
