// The command window's logic on the Qt pane, offscreen: typed keys reach the logic and its answers
// reach the widgets.

#include <gtest/gtest.h>

// The database's headers first: Qt's keyword macros ("slots") must not reach them.
#include "editor/commands/command_interpreter.h"
#include "editor/commands/command_window.h"
#include "editor/commands/tests/fake_host.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/ui/app_start.h"
#include "platform/ui/command_output.h"
#include "platform/ui/command_pane.h"

TEST(CommandPaneWindow, TypedLinesRunAndTheHistoryWalksWithTheArrows) {
  platform::ui::TestApplication();
  commands_test::FakeHost host;
  CCommandInterpreter interp;
  host.interpreter = &interp;
  host.settings.show_error_message = 0;
  std::vector<std::string> ran;
  for (int code : interp.Codes())
    interp.SetHandler(code, [&](CCommandInterpreter&, int, CCommand& c) { return ran.push_back(c.ToText()), 1; });
  platform::ui::CCommandPane pane;
  CMemoryHistoryStore store;
  CCommandWindow window(&pane, &store);
  pane.SetEvents(&window);
  platform::ScopedLogReceiver receiver(window.Receiver());
  window.Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  pane.resize(500, 300);
  pane.show();
  QLineEdit* edit = pane.Input()->lineEdit();
  for (const char* line : {"zoomfit", "redraw", "xyz"}) {
    QTest::keyClicks(edit, line);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"zoomfit", "redraw"}));
  EXPECT_EQ(pane.InputText(), "");
  QString shown = pane.Output()->toPlainText();
  EXPECT_TRUE(shown.contains("Command>  zoomfit\nCommand>  redraw\nCommand>  xyz\nERROR>  'xyz' is unknown command"))
      << shown.toStdString();
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(pane.InputText(), "redraw");
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(pane.InputText(), "zoomfit");
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(pane.InputText(), "redraw");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(pane.InputText(), "");
  // Typing completes from the history, the typed part kept.
  QTest::keyClicks(edit, "Zo");
  EXPECT_EQ(pane.InputText(), "Zoomfit");
  EXPECT_EQ(edit->selectedText().toStdString(), "omfit");
  QTest::keyClick(edit, Qt::Key_Escape);
  // 150 lines later the pane holds the last 100.
  for (int i = 0; i < 150; ++i) platform::LogMessage(0, "line %d\r\n", i);
  EXPECT_EQ(pane.Output()->document()->blockCount(), 101);
  EXPECT_EQ(pane.Output()->document()->firstBlock().text().toStdString(), "line 50");
  pane.hide();
}
