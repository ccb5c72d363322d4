/*
 * Checks the wait window, the convert progress bar, the zoom scale prompt and the window list.
 * Arithmetic and painting are tested through static functions without opening a dialog. The modal
 * dialogs are driven by a ScopedModalHook, which has to exist before DoModal or Ask is called and
 * plays the user's part while the dialog is up.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "editor/frame/dialogs/convert_dlg.h"
#include "editor/frame/dialogs/frame_dialogs.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"

namespace {

class FrameDialogs : public ::testing::Test {
 protected:
  // Qt needs an application object before the first widget is made.
  void SetUp() override { platform::ui::TestApplication(); }
};

TEST_F(FrameDialogs, WaitWindowIsCentredByIntegerHalves) {
  struct Case {
    QRect frame;
    QSize own;
    QPoint at;
  } cases[] = {
      {{0, 0, 800, 600}, {200, 100}, {300, 250}},
      {{10, 20, 801, 601}, {201, 101}, {310, 270}},  // (20 + 801) / 2 - 100, (40 + 601) / 2 - 50
      {{0, 0, 100, 100}, {300, 50}, {-100, 25}},     // larger than the frame: it hangs over both sides
  };
  // The third case gives 50 - 150 = -100 across and 50 - 25 = 25 down: the position is not clamped
  // to the frame.
  for (const Case& c : cases) EXPECT_EQ(CSwapWaitDlg::CenteredPosition(c.frame, c.own), c.at);
  QWidget frame;
  frame.setGeometry(100, 100, 640, 480);
  CSwapWaitDlg dlg;
  ASSERT_TRUE(dlg.CreateCentered(&frame));
  EXPECT_EQ(dlg.ItemText(1000), CSwapWaitDlg::kText);
}

TEST_F(FrameDialogs, ConvertBarAtHalfShowsFiftyPercentByExclusiveOr) {
  struct Case {
    int low, high, pos, percent;
  } cases[] = {{0, 10, 5, 50}, {0, 3, 1, 33}, {2, 4, 4, 100}, {0, 4, 0, 0}, {5, 5, 5, 0}};
  // Percent counts from the low end and cuts the fraction: (4 - 2) of (4 - 2) is 100, and 1 of 3
  // is 33. The empty range 5 to 5 gives 0 instead of a division by zero.
  for (const Case& c : cases) EXPECT_EQ(CConvertProgressCtrl::Percent(c.low, c.high, c.pos), c.percent);

  // Inside a one-pixel border the bar is 200 pixels wide, so 5 of 10 puts the edge after x = 100.
  // The samples at 99 and 102 stay just clear of it.
  const QImage image = CConvertProgressCtrl::Render({202, 22}, 0, 10, 5);
  const QRgb blue = qRgb(0, 0, 200), white = qRgb(255, 255, 255);
  // Far from the centred text: the done half blue, the rest white.
  EXPECT_EQ(image.pixel(2, 11), blue);
  EXPECT_EQ(image.pixel(99, 2), blue);
  EXPECT_EQ(image.pixel(102, 2), white);
  EXPECT_EQ(image.pixel(199, 11), white);
  // The text "50 %" straddles the edge: light strokes over the blue part, dark ones over the white.
  int white_on_blue = 0, blue_on_white = 0;
  for (int y = 1; y < 21; ++y)
    for (int x = 1; x < 201; ++x) {
      // Blue has red 0 and white has red 255, so the red channel alone tells a text stroke from
      // its background on either side.
      const QRgb p = image.pixel(x, y);
      if (x <= 100 && qRed(p) > 128) ++white_on_blue;
      else if (x > 100 && qRed(p) < 128) ++blue_on_white;
    }
  // A low bound instead of an exact count, because the strokes depend on the font.
  EXPECT_GT(white_on_blue, 5);
  EXPECT_GT(blue_on_white, 5);
  // Nothing done yet: white at the left edge.
  const QImage empty = CConvertProgressCtrl::Render({202, 22}, 0, 10, 0);
  EXPECT_EQ(empty.pixel(2, 11), white);

  QWidget frame;
  CConvertWindow window(&frame);
  window.Begin(4);
  ASSERT_NE(window.Dialog(), nullptr);
  EXPECT_EQ(window.Dialog()->ItemText(CConvertDlg::kCellName), "Cell Name");
  // Step 2 of the 4 announced in Begin is the 50 percent checked below.
  window.Step(2, "inv");
  EXPECT_EQ(window.Dialog()->ItemText(CConvertDlg::kCellName), "inv");
  EXPECT_EQ(CConvertProgressCtrl::Percent(0, 4, window.Dialog()->Progress()->Pos()), 50);
  window.End();
  EXPECT_EQ(window.Dialog(), nullptr);
}

TEST_F(FrameDialogs, ZoomScaleTakesAPercentageInRange) {
  platform::ScriptedPrompts prompts;
  struct Case {
    const char* typed;
    std::optional<int> result;
  } cases[] = {{nullptr, 100}, {"250", 250}, {"1000000", 1000000}, {"0", std::nullopt}, {"x", std::nullopt}};
  for (const Case& c : cases) {
    // Queued only for entries that must be refused, and before Ask, because the box comes up while
    // the hook presses OK.
    if (c.typed && !c.result) prompts.AnswerMessageBox(platform::IDOK);  // the range check's box
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      if (c.typed) d.SetItemText(CZoomScaleDlg::kPercent, c.typed);
      d.PressButton(platform::IDOK);
    });
    EXPECT_EQ(CZoomScaleDlg::Ask(nullptr), c.result) << (c.typed ? c.typed : "(default)");
  }
  // Nothing left over means that both refused entries really brought up their box.
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(FrameDialogs, WindowListActivatesAndClosesTheChosenWindow) {
  QMdiArea area;
  for (const char* title : {"top", "inv", "nand"}) {
    auto* w = area.addSubWindow(new QWidget);
    w->setWindowTitle(title);
    // Closing a window then deletes it, which takes it out of the area's list.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  }
  area.setActiveSubWindow(area.subWindowList()[2]);
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    auto& dlg = dynamic_cast<CWindowListDlg&>(d);
    EXPECT_EQ(dlg.Titles(), (std::vector<std::string>{"top", "inv", "nand"}));
    // The list opens on the row of the active window.
    EXPECT_EQ(dlg.ItemAs<QListWidget>(CWindowListDlg::kList)->currentRow(), 2);
    dlg.ItemAs<QListWidget>(CWindowListDlg::kList)->setCurrentRow(1);
    dlg.PressButton(CWindowListDlg::kCloseWindow);
    // Qt posts this deletion as an event for later. Sending it by hand makes the window go before
    // the titles are read again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlg.Titles(), (std::vector<std::string>{"top", "nand"}));
    // "top" was not the active window, so the last check can only pass if Activate worked.
    dlg.ItemAs<QListWidget>(CWindowListDlg::kList)->setCurrentRow(0);
    dlg.PressButton(CWindowListDlg::kActivate);
  });
  CWindowListDlg dlg(&area);
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  EXPECT_EQ(area.activeSubWindow()->windowTitle(), "top");
}

}  // namespace
