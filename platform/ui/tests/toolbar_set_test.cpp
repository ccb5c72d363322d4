/*
 * Drives a CToolbarSet over a real main window and checks what each operation leaves on the bars.
 * The fixture registers four commands that log their id when run, builds bars A and B and hands
 * both to the set. Most tests compare the id lists from Buttons, where 0 is a separator; the look
 * tests read widget flags and application-wide effects instead. Those effects outlive a test, so
 * the tests that change the look end by setting the default one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/command_table.h"
#include "platform/ui/toolbar_customize_dlg.h"
#include "platform/ui/toolbar_set.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CToolbarSet;

// A window with two standard bars: A (101, 102, -, 103) and B (201).
class ToolbarSetTest : public platform::testing::TempDirTest {
 protected:
  // The bars are filled before AddStandard, and what they hold then is what Reset later gives
  // back. The window is shown and its events processed so that the buttons have real geometry for
  // the mouse tests.
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    window_ = std::make_unique<QMainWindow>();
    for (int id : {101, 102, 103, 201}) table_.Add(id, [this, id] { ran_.push_back(id); });
    a_ = Bar("A", {101, 102, 0, 103});
    b_ = Bar("B", {201});
    set_ = std::make_unique<CToolbarSet>(window_.get(), &table_, 2);
    set_->AddStandard(a_);
    set_->AddStandard(b_);
    window_->resize(600, 300);
    window_->show();
    QApplication::processEvents();
  }
  // The set goes first because it was given the window and its bars as plain pointers; the bars
  // die with the window.
  void TearDown() override {
    set_.reset();
    window_.reset();
    TempDirTest::TearDown();
  }
  // Builds a bar from ids in the form Buttons returns, so {101, 102, 0, 103} makes four actions,
  // the third a separator. The window owns the bar.
  QToolBar* Bar(const char* name, const std::vector<int>& ids) {
    QToolBar* bar = window_->addToolBar(name);
    bar->setObjectName(name);
    for (int id : ids) {
      if (!id) {
        bar->addSeparator();
        continue;
      }
      QAction* a = bar->addAction(QString::number(id));
      // The drop-down test reads the id back from the action's data to see which button stands
      // where.
      a->setData(id);
      table_.Bind(id, a);
    }
    return bar;
  }
  // The index counts separators too: 103 is at 3 on bar A, not 2. The widget belongs to this one
  // bar, so a button that has changed bars must be looked up again.
  QWidget* Button(QToolBar* bar, int index) { return bar->widgetForAction(bar->actions()[index]); }

  std::unique_ptr<QMainWindow> window_;
  platform::ui::CCommandTable table_;
  std::unique_ptr<CToolbarSet> set_;
  QToolBar* a_ = nullptr;
  QToolBar* b_ = nullptr;
  // Ids in the order their commands ran, repeats included, so an unwanted run shows up as an extra
  // entry.
  std::vector<int> ran_;
};

TEST_F(ToolbarSetTest, MoveButtonWithinAndAcrossBarsAndOffTheBars) {
  // The position is an insertion point counted before the button is taken out, and -1 means the
  // end. Moving index 0 to position 3 of {101, 102, 0, 103} aims in front of 103; once 101 is gone
  // that is place 2, giving {102, 0, 101, 103}. For the same reason positions 1 and 2 both leave
  // the button at index 1 where it is.
  const struct {
    const char* what;
    int index;
    bool to_b;
    int position;
    std::vector<int> a, b;
  } cases[] = {
      {"first to the end of its bar", 0, false, -1, {102, 0, 103, 101}, {201}},
      {"onto itself", 1, false, 1, {101, 102, 0, 103}, {201}},
      {"right behind itself", 1, false, 2, {101, 102, 0, 103}, {201}},
      {"last before the first", 3, false, 0, {103, 101, 102, 0}, {201}},
      {"forward past the separator", 0, false, 3, {102, 0, 101, 103}, {201}},
      {"to the front of the other bar", 1, true, 0, {101, 0, 103}, {102, 201}},
      {"a separator to the other bar's end", 2, true, -1, {101, 102, 103}, {201, 0}},
  };
  for (const auto& c : cases) {
    // Both bars start from their defaults in each case, so no row depends on the one before it.
    set_->Reset(a_);
    set_->Reset(b_);
    ASSERT_TRUE(set_->MoveButton(a_, c.index, c.to_b ? b_ : a_, c.position)) << c.what;
    EXPECT_EQ(set_->Buttons(a_), c.a) << c.what;
    EXPECT_EQ(set_->Buttons(b_), c.b) << c.what;
  }
  set_->Reset(a_);
  // A null target takes the button off the bars altogether. An index past the last button, or a
  // bar the set was never given, is refused with false.
  EXPECT_TRUE(set_->MoveButton(a_, 0, nullptr, -1));
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{102, 0, 103}));
  EXPECT_FALSE(set_->MoveButton(a_, 7, b_, 0));
  QToolBar stranger;
  EXPECT_FALSE(set_->MoveButton(a_, 0, &stranger, 0));
  // A reset gives exactly the default buttons back, nothing added.
  set_->AddButton(a_, 201);
  set_->Reset(a_);
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{101, 102, 0, 103}));
}

TEST_F(ToolbarSetTest, AltDragMovesAButtonAndAPlainClickRunsIt) {
  QWidget* first = Button(a_, 0);
  ASSERT_NE(first, nullptr);
  // Without quick customisation, Alt does not carry the button.
  QTest::mouseClick(first, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(ran_, (std::vector<int>{101}));
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{101, 102, 0, 103}));
  set_->EnableQuickCustomize(true);
  // Dropped on the left half of B's button: in front of it.
  QWidget* target = Button(b_, 0);
  // Two pixels from the left edge is well inside the left half, so the insertion point is 0, in
  // front of 201.
  const QPoint drop = target->mapToGlobal(QPoint(2, target->height() / 2));
  ASSERT_EQ(set_->DropTarget(drop), std::make_pair(b_, 0));
  QTest::mousePress(first, Qt::LeftButton, Qt::AltModifier);
  // The release goes to the button that was pressed, as Qt does while the mouse is held, so the
  // drop point is translated into that button's coordinates even though it lies over the other
  // bar.
  QTest::mouseRelease(first, Qt::LeftButton, Qt::AltModifier, first->mapFromGlobal(drop));
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{102, 0, 103}));
  EXPECT_EQ(set_->Buttons(b_), (std::vector<int>{101, 201}));
  EXPECT_EQ(ran_, (std::vector<int>{101})) << "carried, not pressed";
  // Dropped off the bars: removed.
  QApplication::processEvents();
  // Bar B has its own widget for 101, so the pointer in first is of no use here.
  QWidget* moved = Button(b_, 0);
  // Far below the bars at the top of the 300 pixel high window, so no bar is hit.
  const QPoint outside = window_->mapToGlobal(QPoint(300, 250));
  EXPECT_EQ(set_->DropTarget(outside).first, nullptr);
  QTest::mousePress(moved, Qt::LeftButton, Qt::AltModifier);
  QTest::mouseRelease(moved, Qt::LeftButton, Qt::AltModifier, moved->mapFromGlobal(outside));
  EXPECT_EQ(set_->Buttons(b_), (std::vector<int>{201}));
  // A plain click still runs the command.
  QTest::mouseClick(Button(b_, 0), Qt::LeftButton);
  EXPECT_EQ(ran_, (std::vector<int>{101, 201}));
}

TEST_F(ToolbarSetTest, TheDropDownListsTheDefaultButtonsAndPutsOneBackAtItsPlace) {
  set_->EnableQuickCustomize(true);
  // The drop-down is no button of the bar, and buttons added at the end go before it.
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{101, 102, 0, 103}));
  set_->AddButton(a_, 201);
  // Four default buttons, the added 201 and the drop-down make six; 201 is at index 4, just before
  // the drop-down at 5.
  EXPECT_EQ(a_->actions().size(), 6);
  EXPECT_EQ(a_->actions()[4]->data().toInt(), 201);
  set_->Reset(a_);
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{101, 102, 0, 103}));
  QMenu menu;
  set_->FillQuickCustomizeMenu(a_, &menu);
  // The separator is not offered, so the entries are 101, 102 and 103 and index 1 is 102.
  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(menu.actions()[1]->text(), "102");
  EXPECT_TRUE(menu.actions()[1]->isChecked());
  menu.actions()[1]->trigger();  // off
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{101, 0, 103}));
  set_->FillQuickCustomizeMenu(a_, &menu);
  EXPECT_FALSE(menu.actions()[1]->isChecked());
  // Leaves only the separator and 103 on bar A, so 102 has no default button before it to follow.
  set_->MoveButton(a_, 0, b_, -1);  // 101 leaves too
  set_->FillQuickCustomizeMenu(a_, &menu);
  menu.actions()[1]->trigger();  // back in front: its default neighbour is gone
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{102, 0, 103}));
  set_->FillQuickCustomizeMenu(a_, &menu);
  // 101 comes before 102 in the defaults, so it goes in front of it and the default order is
  // complete again.
  menu.actions()[0]->trigger();
  EXPECT_EQ(set_->Buttons(a_), (std::vector<int>{101, 102, 0, 103}));
  // A user toolbar made later has one too; switched off, the drop-downs go.
  const int n = set_->CreateUserToolbar("Mine");
  // The single action is the drop-down itself, which Buttons leaves out.
  EXPECT_EQ(set_->UserToolbar(n)->actions().size(), 1);
  EXPECT_TRUE(set_->Buttons(set_->UserToolbar(n)).empty());
  set_->EnableQuickCustomize(false);
  EXPECT_EQ(a_->actions().size(), 4);
  EXPECT_TRUE(set_->UserToolbar(n)->actions().isEmpty());
}

TEST_F(ToolbarSetTest, TheLookAppliesToBarsAndMenusAndComesBackFromTheProfile) {
  // Made before SetLook and owned by the window, so the look has to reach a menu that already
  // exists.
  QMenu* menu = new QMenu(window_.get());
  CToolbarSet::Look look;
  look.menu_shadows = false;
  look.text_labels = true;
  look.look_2000 = true;
  look.menu_animation = CToolbarSet::kFade;
  set_->SetLook(look);
  EXPECT_TRUE(menu->windowFlags() & Qt::NoDropShadowWindowHint);
  EXPECT_EQ(a_->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_FALSE(qobject_cast<QToolButton*>(Button(a_, 0))->autoRaise());
  EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_FadeMenu));
  // A button added later and a new user toolbar take the look too.
  set_->AddButton(b_, 101);
  // Index 1 because a button added without a position goes behind 201.
  EXPECT_FALSE(qobject_cast<QToolButton*>(Button(b_, 1))->autoRaise());
  const int n = set_->CreateUserToolbar("Mine");
  ASSERT_GE(n, 0);
  EXPECT_EQ(set_->UserToolbar(n)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, "Software\\Test");
  set_->Save(profile, "Settings");
  // Back to the default look first; otherwise the check after Restore would pass even if nothing
  // had been read.
  set_->SetLook({});
  EXPECT_FALSE(menu->windowFlags() & Qt::NoDropShadowWindowHint);
  EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_FadeMenu));
  set_->Restore(profile, "Settings");
  EXPECT_EQ(set_->GetLook(), look);
  // A damaged animation value gives none.
  profile.WriteInt("Settings", "MenuAnimation", 9);
  set_->Restore(profile, "Settings");
  EXPECT_EQ(set_->GetLook().menu_animation, CToolbarSet::kNoAnimation);
  set_->SetLook({});
}

TEST_F(ToolbarSetTest, TheCustomizeDialogLaysOutSoundly) {
  platform::ui::CToolbarCustomizeDlg dlg(set_.get(), window_.get());
  platform::ui::testing::ExpectSoundModalLayouts({&dlg});
}

TEST_F(ToolbarSetTest, TheCustomizeDialogOffersTheLookOptions) {
  using platform::ui::CToolbarCustomizeDlg;
  bool shadows_shown = false;
  {
    // The hook works the dialog while DoModal runs, after the controls have been filled, so it
    // must be in place before that call. Its first read records the box as the user would find it.
    // Setting the combo's index is enough to apply the animation, since the dialog listens to its
    // change signal; IDOK only ends the dialog.
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      shadows_shown = d.ItemAs<QAbstractButton>(CToolbarCustomizeDlg::kMenuShadows)->isChecked();
      d.PressButton(CToolbarCustomizeDlg::kMenuShadows);
      d.PressButton(CToolbarCustomizeDlg::kTextLabels);
      d.ItemAs<QComboBox>(CToolbarCustomizeDlg::kMenuAnimation)->setCurrentIndex(CToolbarSet::kSlide);
      d.PressButton(platform::IDOK);
    });
    CToolbarCustomizeDlg dlg(set_.get(), window_.get());
    dlg.DoModal();
  }
  EXPECT_TRUE(shadows_shown);
  EXPECT_FALSE(set_->GetLook().menu_shadows);
  EXPECT_TRUE(set_->GetLook().text_labels);
  // Not touched in the dialog, so it must keep its default although the whole look is written each
  // time.
  EXPECT_FALSE(set_->GetLook().look_2000);
  EXPECT_EQ(set_->GetLook().menu_animation, CToolbarSet::kSlide);
  EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
  set_->SetLook({});
}

}  // namespace
