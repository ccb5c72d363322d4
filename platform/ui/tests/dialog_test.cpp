/*
 * Exercises the dialog base and its controls through real Qt widgets. A modal test installs a
 * ScopedModalHook and calls DoModal; the hook plays the user on the built dialog, and the values
 * copied back are checked after DoModal returns. The DialogTest fixture puts a script behind the
 * message boxes, so a box can be answered without a person. Other tests create a control directly
 * and send it clicks, keys or paint requests, and the slider setup and modeless dialog are covered
 * towards the end.
 */
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolTip>

#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/controls.h"
#include "platform/ui/qt_prompts.h"

namespace platform::ui {
namespace {

// The ids need to be unique within one dialog only; CTwoChoicesDlg uses the two edit ids again for
// radio buttons.
enum { kWidthEdit = 1001, kScaleEdit = 1002, kFrame = 1003, kRadioA = 1004, kRadioB = 1005, kList = 1006 };

class CWidthDlg : public CDialog {
 public:
  int width = 5;
  double scale = 0.5;
  int frame = 0;
  // -1 stands for no radio button chosen; otherwise this is the position in the list given to
  // ExchangeRadio, so B gives 1.
  int choice = -1;
  bool may_close = true;
  std::vector<std::string> commits;

 protected:
  bool Build() override {
    SetDialogSize(200, 120);
    AddEdit(kWidthEdit, {10, 10, 60, 12});
    AddEdit(kScaleEdit, {10, 26, 60, 12});
    AddCheckBox(kFrame, "Frame", {10, 42, 60, 10}, true);
    AddRadio(kRadioA, "A", {10, 56, 30, 10});
    AddRadio(kRadioB, "B", {50, 56, 30, 10});
    auto* list = new CReportList(nullptr, {{"Layer", 60}, {"Width", 40}});
    list->AddRow({"metal1", "0.5"});
    AddWidget(kList, list, {80, 10, 110, 60});
    AddButton(IDOK, "&Save", {10, 100, 40, 14}, true);
    AddButton(IDCANCEL, "Cancel", {60, 100, 40, 14});
    return true;
  }
  // One routine serves both directions: with `save` false the members fill the controls, with
  // `save` true the controls are read back. The limits belong to the reading: 250 in the width
  // edit fails the range of 1 to 100 and the member keeps its 5.
  void DoDataExchange(bool save) override {
    ExchangeInt(kWidthEdit, width, save, 1, 100);
    ExchangeDouble(kScaleEdit, scale, save, 0.001, 10.0);
    ExchangeCheck(kFrame, frame, save);
    ExchangeRadio({kRadioA, kRadioB}, choice, save);
  }
  bool CanClose() override { return may_close; }
};

class DialogTest : public ::testing::Test {
 protected:
  // The application object must exist before a test constructs its first widget. The callback
  // turns a complaint from the script into a test failure, which would otherwise pass unnoticed.
  void SetUp() override {
    TestApplication();
    script_.SetFailureCallback([](const std::string& e) { ADD_FAILURE() << e; });
  }
  ScriptedPrompts script_;
};

TEST_F(DialogTest, OutOfRangeIntShowsTheBoxKeepsTheDialogOpenAndTheCorrectedValueComesBack) {
  // The answer is queued before the dialog runs because the message box opens inside PressButton,
  // which cannot return until the box has been answered.
  script_.AnswerMessageBox(IDOK);
  CWidthDlg dlg;
  bool ran = false;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    ran = true;
    EXPECT_EQ(d.ItemText(kWidthEdit), "5");
    EXPECT_EQ(d.ItemText(kScaleEdit), "0.500");
    d.ItemAs<QLineEdit>(kWidthEdit)->setText("250");
    d.PressButton(IDOK);
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "Please enter an integer between 1 and 100.");
    EXPECT_EQ(script_.Calls()[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(dlg.width, 5);  // nothing taken from a failed pass
    // The blanks around the number are accepted: the text reads back as 42.
    d.ItemAs<QLineEdit>(kWidthEdit)->setText(" 42 ");
    d.ItemAs<QLineEdit>(kScaleEdit)->setText("2.25");
    d.ItemAs<QRadioButton>(kRadioB)->setChecked(true);
    d.PressButton(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dlg.width, 42);
  EXPECT_DOUBLE_EQ(dlg.scale, 2.25);
  EXPECT_EQ(dlg.choice, 1);
  // The single queued answer was used by the first OK, so the second OK went through without a
  // box.
  EXPECT_EQ(script_.PendingAnswers(), 0u);
}

TEST_F(DialogTest, HookThatEndsNothingGivesCancelAndNoRadioPresetReadsMinusOne) {
  CWidthDlg dlg;
  CDialog::ScopedModalHook hook([](CDialog& d) {
    EXPECT_FALSE(d.ItemAs<QRadioButton>(kRadioA)->isChecked());
    EXPECT_FALSE(d.ItemAs<QRadioButton>(kRadioB)->isChecked());
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Two choices of radios on one dialog: a click in one leaves the other as it was.
class CTwoChoicesDlg : public CDialog {
 public:
  int first = 0, second = 0;

 protected:
  bool Build() override {
    SetDialogSize(120, 60);
    AddRadio(kRadioA, "A", {10, 10, 30, 10});
    AddRadio(kRadioB, "B", {50, 10, 30, 10});
    AddRadio(kWidthEdit, "C", {10, 30, 30, 10});
    AddRadio(kScaleEdit, "D", {50, 30, 30, 10});
    AddButton(IDOK, "OK", {10, 44, 40, 14}, true);
    return true;
  }
  void DoDataExchange(bool save) override {
    ExchangeRadio({kRadioA, kRadioB}, first, save);
    ExchangeRadio({kWidthEdit, kScaleEdit}, second, save);
  }
};

// Qt by default treats radio buttons under one parent as a single exclusive set, so B would clear
// C unless each choice had its own group. Both choices start at 0, meaning A and C, and the clicks
// move each to 1.
TEST_F(DialogTest, EachRadioChoiceIsItsOwnGroup) {
  CTwoChoicesDlg dlg;
  CDialog::ScopedModalHook hook([](CDialog& d) {
    d.ItemAs<QRadioButton>(kRadioB)->click();
    EXPECT_FALSE(d.ItemAs<QRadioButton>(kRadioA)->isChecked());
    EXPECT_TRUE(d.ItemAs<QRadioButton>(kWidthEdit)->isChecked());
    d.ItemAs<QRadioButton>(kScaleEdit)->click();
    EXPECT_TRUE(d.ItemAs<QRadioButton>(kRadioB)->isChecked());
    d.PressButton(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.first, 1);
  EXPECT_EQ(dlg.second, 1);
}

TEST_F(DialogTest, DialogThatMayNotCloseIgnoresOkButCancelsAtOnce) {
  CWidthDlg dlg;
  dlg.may_close = false;
  CDialog::ScopedModalHook hook([](CDialog& d) {
    d.PressButton(IDOK);
    EXPECT_EQ(d.Result(), IDCANCEL);  // still the initial value: not ended
    d.PressButton(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ThreeStateBoxCyclesClearTickedIndeterminate) {
  CCheckBox box("x");
  box.setTristate(true);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    box.click();
    seen.push_back(box.State());
  }
  // The box starts at 0 and wraps after 2, so the fourth click lands on the same state as the
  // first.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(DialogTest, EnterInACellEditorCommitsTheCellOnceAndLeavesSaveUnpressed) {
  CWidthDlg dlg;
  std::vector<std::string> commits;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    // The dialog has to be on screen for this test: the editor receives real key events, and the
    // Esc check below reads isVisible.
    d.show();
    auto* list = d.ItemAs<CReportList>(kList);
    // The callback receives an empty optional when the edit is cancelled. Appending "changed" to
    // the text lets the list checked at the end tell a real change from a plain commit.
    CListItemEdit* edit = list->EditCell(0, 1, 3, [&](int, int, std::optional<std::string> text, bool changed) {
      commits.push_back(text ? *text + (changed ? " changed" : "") : "<cancelled>");
    });
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, "1 2a-.5");  // the blank and the letter are refused
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(d.Result(), IDCANCEL);  // Save was not pressed
    // The filter works on single characters, not on the number as a whole: digits, minus and point
    // pass in any order, so "12-.5" is stored as it stands.
    EXPECT_EQ(list->CellText(0, 1), "12-.5");
    // A second editor cancelled with Esc leaves the cell alone; a click on the list after it changes nothing.
    edit = list->EditCell(0, 1, 3, [&](int, int, std::optional<std::string> text, bool) {
      commits.push_back(text ? *text : "<cancelled>");
    });
    QTest::keyClicks(edit, "7");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible()) << "Esc in the cell editor must not cancel the dialog";
    // The cancelled editor must be gone by now; if this click still reached it, an additional
    // entry would appear in `commits`.
    QTest::mouseClick(list->viewport(), Qt::LeftButton);
    EXPECT_EQ(list->CellText(0, 1), "12-.5");
    // A click on the list commits a running editor first.
    edit = list->EditCell(0, 0, 0, [&](int, int, std::optional<std::string> text, bool) {
      commits.push_back(text ? *text : "<cancelled>");
    });
    QTest::keyClicks(edit, "via");  // replaces the selected text
    QTest::mouseClick(list->viewport(), Qt::LeftButton);
    d.hide();
  });
  dlg.DoModal();
  // Three editors were opened and each reported exactly once: by Enter, by Esc and by the click on
  // the list.
  EXPECT_EQ(commits, (std::vector<std::string>{"12-.5 changed", "<cancelled>", "via"}));
}

TEST_F(DialogTest, ReportListCheckRowsAndClickHooksAroundTheToggle) {
  CReportList list(nullptr, {{"Cell", 100}, {"Note", 60}});
  list.resize(220, 160);
  list.show();
  list.AddCheckRows({{"a", "x"}, {"b", "y"}, {"c", "z"}}, true);
  EXPECT_EQ(list.CheckedCount(), 3);
  list.SetChecked(0, false);
  EXPECT_FALSE(list.IsChecked(0));
  std::vector<std::string> events;
  auto name = [](int row, int column) { return std::to_string(row) + "," + std::to_string(column); };
  // The first hook clears every mark before the press; the check box's toggle then marks the row.
  list.SetOnBeforeClick([&](int row, int column) {
    // Rows 1 and 2 are still checked at the first click. Clearing them before the press lets the
    // toggle set row 1 and leave a count of 1; were the hook to run after the toggle, the count
    // would be 0.
    events.push_back("before " + name(row, column));
    list.SetAllChecked(false);
  });
  list.SetOnClick([&](int row, int column) {
    events.push_back("after " + name(row, column) + " " + std::to_string(list.CheckedCount()));
  });
  const QRect row1 = list.visualItemRect(list.topLevelItem(1));
  // The place of the check box depends on the style, so it is asked for and not assumed. Without
  // HasCheckIndicator in the features the style would not know that the cell has a box.
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.rect = QRect(row1.left(), row1.top(), list.columnWidth(0), row1.height());
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_TRUE(list.IsChecked(1));
  EXPECT_EQ(list.CheckedCount(), 1);
  // A click on the text of the second column toggles nothing; below the rows hits no row.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(list.columnViewportPosition(1) + 20, row1.center().y()));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 150));
  // The second click clears the marks and toggles nothing, hence the count of 0. The point at y
  // 150 lies below the three rows and is reported as row -1, column -1.
  EXPECT_EQ(events, (std::vector<std::string>{"before 1,0", "after 1,0 1", "before 1,1", "after 1,1 0", "before -1,-1",
                                              "after -1,-1 0"}));
}

// Painted looks: a centred column's text sits in the middle of its cell, grid lines run along the rows
// and columns only when asked for, and a tip shows the whole of a cut-off text only.
TEST_F(DialogTest, ReportListAlignsColumnsDrawsGridLinesAndTipsCutOffTexts) {
  CReportList list(nullptr, {{"Name", 90}, {"N", 80}});
  list.resize(220, 160);
  list.setFocusPolicy(Qt::NoFocus);  // no focus frame among the pixels looked at
  list.SetColumnAlignment(1, Qt::AlignHCenter);
  list.AddRow({"short", "88"});
  list.AddRow({"a name much too long for its column", "1"});
  list.show();
  QApplication::processEvents();
  const QColor grid = list.palette().color(QPalette::Mid);
  const QRect row0 = list.visualItemRect(list.topLevelItem(0));
  // Ink columns of a cell of row 0: the pixels that differ from the row's background.
  auto ink = [&](const QImage& image, int column) {
    // The scan stops short of the column's right edge, where the grid line is drawn; otherwise
    // that line would count as ink once grid lines are on.
    const int left = list.columnViewportPosition(column), right = left + list.columnWidth(column) - 2;
    // The sample is taken near the top right corner of the cell, away from the text, and stands
    // for the background of the whole row.
    const QRgb background = image.pixel(right - 1, row0.top() + 1);
    int first = -1, last = -1;
    for (int x = left + 1; x < right; ++x)
      for (int y = row0.top() + 1; y < row0.bottom(); ++y)
        if (image.pixel(x, y) != background) {
          if (first < 0) first = x;
          last = x;
        }
    // Returns the free space on the left and on the right. In a column 80 wide, ink from offset 33
    // to 46 gives 33 and 34, which passes as centred within the tolerance of 3.
    return std::pair<int, int>(first - left, list.columnWidth(column) - (last - left));
  };
  auto line_at = [&](const QImage& image, int x, int y) { return QColor(image.pixel(x, y)).rgb() == grid.rgb(); };
  for (bool lines : {false, true}) {
    list.SetGridLines(lines);
    const QImage image = list.viewport()->grab().toImage();
    const auto [left_gap, right_gap] = ink(image, 1);
    EXPECT_GT(left_gap, 20);  // not left-aligned
    EXPECT_NEAR(left_gap, right_gap, 3);
    const auto [name_left, name_right] = ink(image, 0);
    EXPECT_LT(name_left, 10);  // the first column stays left-aligned
    EXPECT_GT(name_right, 20);
    // Expecting `lines` itself covers both passes: the column's last pixel and the row's bottom
    // pixel carry the grid colour when lines are on and must not carry it when they are off.
    EXPECT_EQ(line_at(image, list.columnWidth(0) - 1, row0.center().y()), lines);
    EXPECT_EQ(line_at(image, 40, row0.bottom()), lines);
  }
  auto tip_over = [&](int row, int column) {
    const QRect r = list.visualItemRect(list.topLevelItem(row));
    const QPoint at(list.columnViewportPosition(column) + 10, r.center().y());
    // Sending the help event directly avoids waiting for the hover delay. The answer is then read
    // from QToolTip, which holds one text for the whole application.
    QHelpEvent e(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &e);
    return QToolTip::text().toStdString();
  };
  // The cases that expect no tip run before the one that shows one, so text left from an earlier
  // tip cannot be mistaken for an answer.
  EXPECT_EQ(tip_over(1, 0), "");  // tips are off
  list.SetInfoTips(true);
  EXPECT_EQ(tip_over(0, 0), "");  // fits
  EXPECT_EQ(tip_over(1, 0), "a name much too long for its column");
  QToolTip::hideText();
}

TEST_F(DialogTest, ScrollBarReportsSteps) {
  struct Case {
    int action, delta, step;
  } cases[] = {
      {QAbstractSlider::SliderSingleStepAdd, 0, 1}, {QAbstractSlider::SliderSingleStepSub, 0, -1},
      {QAbstractSlider::SliderPageStepAdd, 0, 10},  {QAbstractSlider::SliderPageStepSub, 0, -10},
      {QAbstractSlider::SliderToMaximum, 0, 255},   {QAbstractSlider::SliderToMinimum, 0, -255},
      {QAbstractSlider::SliderMove, -7, -7},
  };
  // Only SliderMove passes its delta through, so -7 stays -7; the other actions map to fixed
  // steps, with 255 and -255 for the two ends.
  for (const Case& c : cases) EXPECT_EQ(CScrollBarControl::StepOf(c.action, c.delta), c.step) << c.action;
  CScrollBarControl bar(Qt::Horizontal);
  bar.setRange(0, 255);
  bar.setValue(255);
  std::vector<int> steps;
  bar.SetOnScroll([&](int step) { steps.push_back(step); });
  // The bar already stands at 255, yet the full step of 255 is reported: the step comes from the
  // action, not from the distance travelled.
  bar.triggerAction(QAbstractSlider::SliderToMaximum);
  bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(steps, (std::vector<int>{255, -1}));
  EXPECT_EQ(bar.value(), 255);  // the owner moves it, not the bar
}

TEST_F(DialogTest, SpinStepsThroughItsHandlerAndToleratesAReversedRange) {
  CSpinControl spin;
  // With the bounds given the wrong way round, the smaller one still has to come out as the
  // minimum.
  spin.SetRangeAndStep(1, 0, 1);  // nothing left to generate
  EXPECT_EQ(spin.minimum(), 0);
  spin.SetRangeAndStep(1, 10, 2);
  // From 9, a full step of 2 would pass the upper bound of 10, so the handler's result has to be
  // limited.
  spin.setValue(9);
  spin.SetOnStep([](int current, int delta) { return current + delta; });
  spin.stepBy(1);
  EXPECT_EQ(spin.value(), 10);  // clamped
}

// The Save Cell box itself: shows the question, and each of its five buttons (Esc and the close box too)
// gives its plain int.
TEST_F(DialogTest, SaveCellBoxAnswersWithTheButtonPressed) {
  CQtPrompts qt;  // the real boxes in front of the script
  struct Case {
    const char* button;  // nullptr: Esc
    int answer;
  } cases[] = {{"&Yes", kSaveYes}, {"Yes &All", kSaveYesAll}, {"&No", kSaveNo},
               {"N&o All", kSaveNoAll}, {"Cancel", kSaveCancel}, {nullptr, kSaveCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "Esc");
    bool shown = false;
    // AskSaveCell blocks until its box closes, so the press has to come from a timer that fires
    // inside the box's own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      // Early ticks may find no box yet and simply wait for the next. `shown` is set before the
      // press, so later ticks cannot press again.
      if (!box || shown) return;
      shown = true;
      bool asked = false;
      for (QLabel* label : box->findChildren<QLabel*>()) asked |= label->text() == "Save cell 'top'?";
      EXPECT_TRUE(asked);
      EXPECT_EQ(box->findChildren<QPushButton*>().size(), 5);
      if (!c.button) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      QPushButton* target = nullptr;
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == c.button) target = b;
      ASSERT_NE(target, nullptr);
      target->click();
    });
    poll.start(5);
    EXPECT_EQ(Prompts().AskSaveCell("Save cell 'top'?"), c.answer);
    EXPECT_TRUE(shown);
  }
  EXPECT_TRUE(script_.Calls().empty());  // nothing reached the script
}

}  // namespace
}  // namespace platform::ui

#include <QSlider>
#include <QTimer>

#include "platform/ui/slider_setup.h"

namespace platform::ui {
namespace {

TEST_F(DialogTest, SliderSetupWritesValuesLiveAndCancelPutsThemBack) {
  int scale = 10, width = 2;
  const std::vector<SliderSpec> sliders = {{"Scale", 1, 50, 5, &scale}, {"Width", 1, 8, 1, &width}};
  int previews = 0;
  // Cancel runs first and must bring `scale` back from 30 to 10, which gives the OK round the same
  // starting values.
  for (const bool ok : {false, true}) {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      d.ItemAs<QSlider>(kSliderSetupFirstSlider)->setValue(30);
      // The slider writes through the pointer in its SliderSpec at once, before a button is
      // pressed; that is why Cancel has something to undo.
      EXPECT_EQ(scale, 30);
      EXPECT_EQ(d.ItemText(kSliderSetupFirstValue), "30");
      d.ItemAs<CDrawnControl>(kSliderSetupPreview)->RepaintNow();
      d.PressButton(ok ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(RunSliderSetup("Crosses", sliders, [&](Painter& p) {
                ++previews;
                p.FillRect(p.Bounds(), Brush{BrushStyle::kSolid, 0, {}});
              }),
              ok ? 1 : 2);
    EXPECT_EQ(scale, ok ? 30 : 10);
    EXPECT_EQ(width, 2);
  }
}

TEST_F(DialogTest, SliderSetupKeepsValuesOutsideTheRangeUntilMoved) {
  // The first two values lie outside their ranges, 30 above 21 and -40 below -10. A slider can
  // only stand at the end of its range, so its position must not be written back unless it was
  // moved; only the third slider moves, from 3 to 5.
  int row = 30, shear = -40, wing = 3;
  const std::vector<SliderSpec> sliders = {{"Row", 1, 21, 2, &row}, {"Shear", -10, 10, 2, &shear}, {"Wing", 0, 6, 1, &wing}};
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    EXPECT_EQ(d.ItemAs<QSlider>(kSliderSetupFirstSlider)->value(), 21);  // shown at the end of the range
    EXPECT_EQ(d.ItemText(kSliderSetupFirstValue), "30");
    d.ItemAs<QSlider>(kSliderSetupFirstSlider + 2)->setValue(5);
    d.PressButton(IDOK);
  });
  // The preview function is left empty here, and the dialog has to work without one.
  EXPECT_EQ(RunSliderSetup("Crosses", sliders, {}), 1);
  EXPECT_EQ(row, 30);
  EXPECT_EQ(shear, -40);
  EXPECT_EQ(wing, 5);
}

class CTickDlg : public CDialog {
 public:
  int ticks = 0;

 protected:
  bool Build() override {
    AddStatic(2001, "Preparing the temp files", {4, 4, 100, 10});
    return true;
  }
  bool OnInitDialog() override {
    SetTimer(7, 1);
    return true;
  }
  void OnTimer(int id) override {
    // The id is tested first, so ticks of another timer would not be counted. Stopping the timer
    // before ending the dialog keeps the count at exactly 3.
    if (id == 7 && ++ticks == 3) {
      KillTimer(7);
      EndDialog(IDOK);
    }
  }
};

TEST_F(DialogTest, ModelessDialogExistsBeforeItsWindowAndTimersCarryTheirIds) {
  CTickDlg dlg;
  EXPECT_FALSE(dlg.IsCreated());
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.IsCreated());
  EXPECT_TRUE(dlg.isVisible());
  dlg.SetItemText(2001, "Wait a moment.");
  EXPECT_EQ(dlg.ItemText(2001), "Wait a moment.");
  // Waits up to 200 times 5 ms, about a second, and leaves as soon as the third tick arrives, so a
  // dead timer fails the test and does not hang it.
  for (int i = 0; i < 200 && dlg.ticks < 3; ++i) QTest::qWait(5);
  EXPECT_EQ(dlg.ticks, 3);
  // Ending a modeless dialog hides the window, but the object lives on and its result can still be
  // read.
  EXPECT_EQ(dlg.Result(), IDOK);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(DialogTest, OwnerDrawnRowsGetClientBoxesAndItemData) {
  CListBox list(nullptr, 24, true);
  list.resize(120, 100);
  // Each row carries 100 plus its index, so row 1 must hand 101 to the drawing callback.
  for (int i = 0; i < 6; ++i) list.AddRow("row", 100 + i);
  std::vector<OwnerDrawRow> drawn;
  list.SetOwnerDraw([&](Painter& p, const OwnerDrawRow& row) {
    drawn.push_back(row);
    // The painter's own area covers just the row being drawn, while row_box gives its place in the
    // list: row 1 starts at 24, one row height down.
    EXPECT_EQ(p.Bounds().Height(), row.row_box.Height());
  });
  list.show();
  QCoreApplication::processEvents();
  // repaint draws immediately, so the rows are recorded before the checks read `drawn`.
  list.viewport()->repaint();
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].row_box.top, 0);
  EXPECT_EQ(drawn[1].row_box.top, 24);
  EXPECT_EQ(drawn[1].item_data, 101);
  EXPECT_EQ(list.TopRow(), 0);
  // The owner may take over the mouse selection.
  list.SetOnClick([&](int row, Qt::KeyboardModifiers) {
    // Returning true tells the list that the click is dealt with; its own selection would
    // otherwise replace the two rows chosen here.
    list.clearSelection();
    if (row >= 0) list.item(row)->setSelected(true), list.item(5)->setSelected(true);
    return true;
  });
  // At 24 pixels a row, y 30 falls in row 1, which spans 24 to 47; the handler then adds row 5.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 30));
  EXPECT_EQ(list.SelectedRows(), (std::vector<int>{1, 5}));
  list.hide();
}

}  // namespace
}  // namespace platform::ui
