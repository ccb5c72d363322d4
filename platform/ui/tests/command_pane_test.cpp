#include "platform/ui/command_pane.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/ui/app_start.h"
#include "platform/ui/command_output.h"
#include "platform/ui/keys.h"

using platform::ui::CCommandOutput;
using platform::ui::CCommandPane;
using platform::CommandKey;

namespace {

// Records what the pane reports; Enter and the arrows are used up as the window's logic does.
struct Events : platform::CCommandDisplayEvents {
  std::vector<CommandKey> keys;
  int edits = 0, right_clicks = 0, chosen = -1;
  bool OnInputKey(CommandKey key) override {
    keys.push_back(key);
    return key == CommandKey::kUp || key == CommandKey::kDown || key == CommandKey::kEscape ||
           key == CommandKey::kEnter;
  }
  void OnInputEdited() override { ++edits; }
  void OnEntryChosen(int index) override { chosen = index; }
  void OnListRightClick() override { ++right_clicks; }
};

// The first and last columns of `image` holding a pixel of `ink` (pure channels of 0 and 255; a smoothed
// edge on white keeps the full channels and lightens the empty ones) in rows [top, top + height); -1, -1
// when none.
std::pair<int, int> InkColumns(const QImage& image, int top, int height, QColor ink) {
  int first = -1, last = -1;
  for (int y = std::max(0, top); y < std::min(image.height(), top + height); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (const QColor c(image.pixel(x, y)); (c.red() >= 200) == (ink.red() == 255) &&
                                              (c.green() >= 200) == (ink.green() == 255) &&
                                              (c.blue() >= 200) == (ink.blue() == 255)) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
  return {first, last};
}

}  // namespace

TEST(CommandPane, KeysGoToTheLogicBeforeTheLineEditsItself) {
  platform::ui::TestApplication();
  CCommandPane pane;
  Events events;
  pane.SetEvents(&events);
  pane.resize(400, 200);
  pane.show();
  QLineEdit* edit = pane.Input()->lineEdit();
  QTest::keyClicks(edit, "zo");
  EXPECT_EQ(pane.InputText(), "zo");
  EXPECT_EQ(events.edits, 2);
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return}) QTest::keyClick(edit, key);
  EXPECT_EQ(events.keys, (std::vector<CommandKey>{CommandKey::kOther, CommandKey::kOther, CommandKey::kUp,
                                                  CommandKey::kDown, CommandKey::kEscape, CommandKey::kEnter}));
  // The used-up keys left the line alone; Backspace still edits it.
  EXPECT_EQ(pane.InputText(), "zo");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(pane.InputText(), "z");
  EXPECT_EQ(events.keys.back(), CommandKey::kBackspace);
  // The layout: the output above, the input line in the bottom band.
  EXPECT_EQ(pane.Output()->geometry(), QRect(0, 0, 400, 200 - CCommandPane::kInputBand));
  EXPECT_EQ(pane.Input()->y(), 200 - CCommandPane::kInputBand);
}

// A person clicks into the input and types: the keys arrive at whatever has the focus then, which for
// an editable combo box is the box itself, not its line edit.
TEST(CommandPane, KeysTypedThroughTheFocusReachTheLogic) {
  platform::ui::TestApplication();
  CCommandPane pane;
  Events events;
  pane.SetEvents(&events);
  pane.resize(400, 200);
  pane.show();
  pane.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
  for (bool by_click : {true, false}) {
    events.keys.clear();
    pane.SetInputText("");
    pane.Output()->setFocus();
    if (by_click)
      QTest::mouseClick(pane.Input(), Qt::LeftButton);
    else
      pane.Input()->setFocus(Qt::MouseFocusReason);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(focus == pane.Input() || focus == pane.Input()->lineEdit());
    QTest::keyClicks(focus, "ab");
    QTest::keyClick(focus, Qt::Key_Up);
    QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(pane.InputText(), "ab");
    EXPECT_EQ(events.keys, (std::vector<CommandKey>{CommandKey::kOther, CommandKey::kOther, CommandKey::kUp,
                                                    CommandKey::kEnter, CommandKey::kEnter}))
        << by_click;
  }
  // Giving the pane the focus gives it to its input.
  pane.Output()->setFocus();
  pane.setFocus(Qt::ShortcutFocusReason);
  EXPECT_TRUE(pane.Input()->hasFocus());
}

// Docked, the pane asks for its input line and a few lines of output.
TEST(CommandPane, AsksForItsInputAndThreeLines) {
  platform::ui::TestApplication();
  CCommandPane pane;
  EXPECT_GE(pane.minimumSizeHint().height(),
            CCommandPane::kInputBand + 3 * pane.Output()->fontMetrics().lineSpacing());
  EXPECT_GE(pane.sizeHint().height(), pane.minimumSizeHint().height());
}

TEST(CommandPane, OutputShowsThreeColoursAndLosesWholeLines) {
  platform::ui::TestApplication();
  CCommandPane pane;
  pane.AppendOutput("Command>  zoomfit\r\n", platform::Rgb(0, 0, 0));
  pane.AppendOutput("WARNING>  careful\r\n", platform::Rgb(0, 0, 255));
  pane.AppendOutput("ERROR>  failed\r\n", platform::Rgb(255, 0, 0));
  QTextDocument* doc = pane.Output()->document();
  ASSERT_EQ(doc->blockCount(), 4);
  const QColor colours[] = {QColor(0, 0, 0), QColor(0, 0, 255), QColor(255, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    QTextBlock block = doc->findBlockByNumber(i);
    EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), colours[i]) << i;
  }
  EXPECT_EQ(doc->findBlockByNumber(2).text(), "ERROR>  failed");
  pane.RemoveFirstOutputLines(2);
  EXPECT_EQ(doc->blockCount(), 2);
  EXPECT_EQ(doc->firstBlock().text(), "ERROR>  failed");
  EXPECT_EQ(doc->firstBlock().begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
  pane.RemoveFirstOutputLines(10);
  EXPECT_TRUE(doc->toPlainText().isEmpty());
}

TEST(CommandPane, TheListKeepsTheTypedLine) {
  platform::ui::TestApplication();
  CCommandPane pane;
  pane.SetInputText("zoomin2");
  pane.SetInputSelection(1, 7);
  pane.ShowListEntries({"zoomfit", "zoomin2"});
  EXPECT_EQ(pane.Input()->count(), 2);
  EXPECT_EQ(pane.InputText(), "zoomin2");
  int start = 0, end = 0;
  pane.GetInputSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 7);
  pane.SelectListEntry(0);
  EXPECT_EQ(pane.Input()->currentIndex(), 0);
  pane.SetInputText("typed");
  pane.SelectListEntry(-1);
  EXPECT_EQ(pane.InputText(), "typed");
  EXPECT_EQ(pane.HighlightedEntry(), -1);
}

TEST(CommandPane, ARightClickInTheDroppedListIsReported) {
  platform::ui::TestApplication();
  CCommandPane pane;
  Events events;
  pane.SetEvents(&events);
  pane.resize(400, 200);
  pane.show();
  std::vector<std::string> entries;
  for (int i = 0; i < 20; ++i) entries.push_back("zoomfit " + std::to_string(i));
  pane.ShowListEntries(entries);
  pane.SetDropped(true);
  ASSERT_TRUE(pane.IsDropped());
  QAbstractItemView* view = pane.Input()->view();
  // It opens on the newest entries.
  EXPECT_TRUE(view->visualRect(view->model()->index(19, 0)).intersects(view->viewport()->rect()));
  EXPECT_FALSE(view->visualRect(view->model()->index(0, 0)).intersects(view->viewport()->rect()));
  view->setCurrentIndex(view->model()->index(19, 0));
  EXPECT_EQ(pane.HighlightedEntry(), 19);
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(view->currentIndex()).center());
  EXPECT_EQ(events.right_clicks, 1);
  pane.SetDropped(false);
  EXPECT_FALSE(pane.IsDropped());
}

// The pane draws only the part of a line in view: a line of 150,000 characters must still show at its
// start, middle and end as it is scrolled, and its text stays whole for reading and copying.
TEST(CommandPane, ALongLineShowsWhereverItIsScrolledAndCopiesWhole) {
  platform::ui::TestApplication();
  CCommandPane pane;
  pane.resize(400, 200);
  pane.show();
  std::string line = "Command>  EditVertex";
  while (line.size() < 150000) line += " 12.5,-3";
  line += " END";
  pane.AppendOutput("short\r\n", platform::Rgb(0, 0, 0));
  pane.AppendOutput(line + "\r\n", platform::Rgb(255, 0, 0));
  pane.AppendOutput("ERROR>\tx\r\n", platform::Rgb(0, 0, 255));
  CCommandOutput* out = pane.Output();
  ASSERT_EQ(out->toPlainText().toStdString(), "short\n" + line + "\nERROR>\tx\n");
  const int margin = int(out->document()->documentMargin()), row = out->fontMetrics().lineSpacing();
  const QFontMetricsF metrics(out->font());
  // A tab advances to the next stop of 80 pixels.
  EXPECT_EQ(out->LineWidth(out->document()->findBlockByNumber(2)),
            int(std::ceil(CCommandOutput::kTabStop + metrics.horizontalAdvance(QLatin1Char('x')))));
  QScrollBar* bar = out->horizontalScrollBar();
  const int width = out->LineWidth(out->document()->findBlockByNumber(1));
  EXPECT_GT(width, 100 * out->viewport()->width());
  EXPECT_EQ(bar->maximum(), width + 2 * margin - out->viewport()->width());
  const int view = out->viewport()->width();
  for (int at : {0, bar->maximum() / 2, bar->maximum()}) {
    bar->setValue(at);
    const QImage image = out->viewport()->grab().toImage();
    const auto [first, last] = InkColumns(image, margin + row, row, QColor(255, 0, 0));
    ASSERT_GE(first, 0) << at;
    if (at == 0) {
      EXPECT_LE(first, margin + 2);
      EXPECT_GE(last, view - 12);
      // The short line's ink ends where its measured width says.
      const auto [s_first, s_last] = InkColumns(image, margin, row, QColor(0, 0, 0));
      const int short_width = out->LineWidth(out->document()->firstBlock());
      EXPECT_GE(s_last, margin + short_width / 2);
      EXPECT_LE(s_last, margin + short_width + 1);
    } else if (at == bar->maximum()) {
      // The line's end sits one margin inside the right edge.
      EXPECT_LE(last, view - margin + 1);
      EXPECT_GE(last, view - margin - int(metrics.horizontalAdvance(QLatin1Char('D'))) - 2);
      EXPECT_LE(first, 12);
    } else {
      EXPECT_LE(first, 12);
      EXPECT_GE(last, view - 12);
    }
  }
  // A drag from the first line's start into the long line selects across the lines; Ctrl+C is the
  // pane's while it has the keyboard, not a window-wide binding's.
  bar->setValue(0);
  const QPoint from(margin + 1, margin + row / 2);
  const QPoint to(margin + int(metrics.horizontalAdvance(QStringLiteral("Command>  Edit"))) + 1, margin + row + row / 2);
  QTest::mousePress(out->viewport(), Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), out->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(out->viewport(), &move);
  QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(out->SelectedText().toStdString(), "short\nCommand>  Edit");
  out->setFocus();
  EXPECT_TRUE(platform::ui::FocusClaimsKey(out, Qt::Key_C, Qt::ControlModifier));
  EXPECT_FALSE(platform::ui::FocusClaimsKey(out, Qt::Key_F7, Qt::NoModifier));
  QTest::keyClick(out, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(out, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "short\n" + line + "\nERROR>\tx\n");
  // Losing the first lines keeps what is left selected and the widest line's extent.
  out->RemoveFirstLines(1);
  EXPECT_EQ(out->SelectedText().toStdString(), line + "\nERROR>\tx\n");
  EXPECT_EQ(bar->maximum(), width + 2 * margin - out->viewport()->width());
  out->RemoveFirstLines(1);
  EXPECT_EQ(bar->maximum(), 0);
}
