/*
 * Drives a CCommandWindow through a recording display, so typed lines, recall, completion, history
 * and coloured output are checked as plain text with no real widget. A test puts text in the
 * display and sends a key. The window runs the line through the interpreter, whose handlers only
 * note what ran, and keeps it in the history and its store. Echoes and messages come back through
 * the log: a scoped receiver passes each logged text to the window, which writes it to the same
 * display. Tests of persistence open a second window on the same store.
 */
#include "editor/commands/command_window.h"

#include <gtest/gtest.h>

#include "editor/commands/command_interpreter.h"
#include "editor/commands/tests/fake_host.h"
#include "editor/database/cell.h"
#include "platform/base/recording_command_display.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"

using commands_test::FakeHost;
using platform::CRecordingCommandDisplay;

namespace {

// Log level 0 prints in black, 1 in blue and 2 in red.
constexpr platform::Color kBlack = platform::Rgb(0, 0, 0);
constexpr platform::Color kBlue = platform::Rgb(0, 0, 255);
constexpr platform::Color kRed = platform::Rgb(255, 0, 0);

class CommandWindowTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    host_.interpreter = &interp_;
    // With error boxes off, a test that logs an error, such as an unknown word, opens no message
    // box that it has no answer for.
    host_.settings.show_error_message = 0;
    // The lambda's comma expression notes the command's text and then returns 1 as the handler's
    // result, so no real command runs.
    for (int code : interp_.Codes())
      interp_.SetHandler(code, [this](CCommandInterpreter&, int, CCommand& c) { return ran_.push_back(c.ToText()), 1; });
    window_.Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  }
  // Replaces the whole input line, then presses Enter; a test can therefore type over whatever a
  // completion or recall left there.
  void Type(const std::string& line) {
    display_.SetInputText(line);
    window_.OnKey(CommandKey::kEnter);
  }
  std::vector<std::string> History() { return window_.Combo().History().Entries(); }

  FakeHost host_;
  CCommandInterpreter interp_;
  CRecordingCommandDisplay display_;
  CMemoryHistoryStore store_;
  // Declaration order matters here: the window takes the display and the store, and the receiver
  // below takes the window, so the receiver is built last and goes first, before the window it
  // writes to.
  CCommandWindow window_{&display_, &store_};
  platform::ScopedLogReceiver receiver_{window_.Receiver()};
  std::vector<std::string> ran_;
};

}  // namespace

TEST_F(CommandWindowTest, TypedCommandsEchoRunAndStandOnceInTheHistory) {
  Type("zoomfit");
  Type("redraw");
  Type("zoomfit");
  EXPECT_EQ(ran_, (std::vector<std::string>{"zoomfit", "redraw", "zoomfit"}));
  // Repeating zoomfit moves it to the newest place instead of adding a second entry. The cursor
  // then rests at 2, one past the last of the two entries.
  EXPECT_EQ(History(), (std::vector<std::string>{"redraw", "zoomfit"}));
  EXPECT_EQ(display_.OutputText(), "Command>  zoomfit\nCommand>  redraw\nCommand>  zoomfit\n");
  EXPECT_EQ(display_.InputText(), "");
  EXPECT_EQ(window_.Combo().GetCursor(), 2);
  Type("xyz");
  EXPECT_EQ(History(), (std::vector<std::string>{"redraw", "zoomfit"}));
  EXPECT_EQ(display_.Runs().back().text, "ERROR>  'xyz' is unknown command\r\n");
  EXPECT_EQ(display_.Runs().back().color, kRed);
  Type("   ");
  // Three echoes, the echo of xyz and its error make five runs.
  EXPECT_EQ(display_.Runs().size(), 5u);  // a blank line echoes nothing
}

TEST_F(CommandWindowTest, RecallRules) {
  Type("!!");
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(display_.OutputText(), "");
  Type("zoomin2");
  Type("Zoomfit");
  Type("redraw");
  const struct {
    const char* typed;
    const char* runs;     // empty: nothing runs
    const char* message;  // the blue recall message, if any
  } cases[] = {
      {"!!", "redraw", ""},
      {"!zoom", "zoomin2", ""},
      {"!Zoom", "Zoomfit", ""},
      {"!zoomo", "", ">  This command was not used... zoomo\r\n"},
      {"zoom!", "", ">  Please input correct command... zoom\r\n"},
      {"!", "", ">  Please input correct command... \r\n"},
      {"!!!zoomfit", "zoomfit", ""},
      {"z!oo!m", "zoomfit", ""},  // two marks anywhere: the newest entry
  };
  // The cases share one history, so their order counts. "!zoom" matches by case and skips the
  // newer Zoomfit to find zoomin2. "z!oo!m" gives zoomfit only because the case before it ran that
  // line.
  for (const auto& c : cases) {
    ran_.clear();
    size_t runs = display_.Runs().size();
    Type(c.typed);
    if (*c.runs) {
      ASSERT_EQ(ran_.size(), 1u) << c.typed;
      EXPECT_EQ(ran_[0], c.runs) << c.typed;
      // The echo shows the recalled command, not the marks that were typed.
      EXPECT_EQ(display_.Runs()[runs].text, std::string("Command>  ") + c.runs + "\r\n") << c.typed;
    } else {
      EXPECT_TRUE(ran_.empty()) << c.typed;
      // A failed recall prints its message alone, with no echo of the line before it.
      ASSERT_EQ(display_.Runs().size(), runs + 1) << c.typed;
      EXPECT_EQ(display_.Runs().back().text, c.message);
      EXPECT_EQ(display_.Runs().back().color, kBlue);
    }
  }
  EXPECT_EQ(History().back(), "zoomfit");
}

TEST_F(CommandWindowTest, OutputKeepsTheNewest100LinesInThreeColours) {
  for (int i = 0; i < 150; ++i) platform::LogMessage(i % 3, "line %d\r\n", i);
  auto lines = display_.OutputLines();
  // The text ends with a line break, so an empty piece follows the 100 kept lines, 50 to 149, and
  // the last full line is at index 99.
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines.front(), "line 50");
  EXPECT_EQ(lines[99], "line 149");
  // The limit counts lines, not log calls: these two calls bring four lines and push out 50 to 53.
  platform::LogText(0, "a\r\nb\r\nc\r\n");
  platform::LogText(0, "d\r\n");
  lines = display_.OutputLines();
  EXPECT_EQ(lines.front(), "line 54");
  EXPECT_EQ(lines[99], "d");
  // A level outside the three leaves the output unchanged.
  platform::LogText(7, "never\r\n");
  EXPECT_EQ(display_.OutputLines()[99], "d");
  EXPECT_EQ(display_.Runs()[0].color, kBlack);
  EXPECT_EQ(display_.Runs()[1].color, kBlue);
  EXPECT_EQ(display_.Runs()[2].color, kRed);
  // With SShowErrorMessage an error is also shown in a box.
  host_.settings.show_error_message = 1;
  platform::testing::StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  platform::LogText(2, "ERROR>  boom\r\n");
  EXPECT_EQ(prompts.Calls()[0].text, "ERROR>  boom\r\n");
}

TEST_F(CommandWindowTest, OnlyTheNewest30EntriesAreStored) {
  for (int i = 0; i < 40; ++i) Type("zoomfit " + std::to_string(i));
  CRecordingCommandDisplay display;
  // The first window is still alive here, so its entries must reach the store as they are typed
  // and not when it is destroyed.
  CCommandWindow restarted(&display, &store_);
  restarted.Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  auto entries = restarted.Combo().History().Entries();
  ASSERT_EQ(entries.size(), 30u);
  EXPECT_EQ(entries.front(), "zoomfit 10");
  EXPECT_EQ(entries.back(), "zoomfit 39");
  EXPECT_EQ(restarted.Combo().GetCursor(), 30);
  EXPECT_EQ(display.ListEntries().size(), 30u);
}

TEST_F(CommandWindowTest, HistoryLastsInTheProfile) {
  CProfileHistoryStore profile;
  CRecordingCommandDisplay display;
  {
    // The inner scope ends this window before the next one opens, which leaves the profile as the
    // only source of the history.
    CCommandWindow window(&display, &profile, &interp_);
    window.Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
    display.SetInputText("redraw");
    window.EnterLine();
    display.SetInputText("zoomfit");
    window.EnterLine();
  }
  CCommandWindow again(&display, &profile, &interp_);
  again.Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  EXPECT_EQ(again.Combo().History().Entries(), (std::vector<std::string>{"redraw", "zoomfit"}));
}

TEST_F(CommandWindowTest, CompletionKeepsTheTypedCase) {
  Type("Zoomfit");
  Type("zoomin2");
  Type("redraw");
  CCommandComboBox& combo = window_.Combo();
  combo.OnKey(CommandKey::kOther);
  display_.SetInputText("z");
  combo.OnTextEdited();
  EXPECT_EQ(display_.ListEntries(), (std::vector<std::string>{"zoomfit", "zoomin2"}));
  EXPECT_TRUE(display_.IsDropped());
  // The newest match, zoomin2, fills the line. Characters 1 to 7, the part not typed, are selected
  // so that further typing replaces them. The list shows Zoomfit as zoomfit because the typed z
  // stands in for its first letter.
  EXPECT_EQ(display_.InputText(), "zoomin2");
  int start, end;
  display_.GetInputSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 7);
  // The cursor counts in the narrowed list of two, not in the history of three.
  EXPECT_EQ(combo.GetCursor(), 2);
  // Typing on narrows the list; deleting back keeps what is typed.
  display_.SetInputText("zoomf");
  combo.OnTextEdited();
  EXPECT_EQ(display_.ListEntries(), (std::vector<std::string>{"zoomfit"}));
  // The text is now shorter than the zoomf before it, which counts as deleting; completing again
  // would put back what was just removed.
  display_.SetInputText("zoom");
  combo.OnTextEdited();
  EXPECT_EQ(display_.InputText(), "zoom");
  // Esc clears the line and shows the whole history again.
  combo.OnKey(CommandKey::kEscape);
  EXPECT_EQ(display_.InputText(), "");
  EXPECT_FALSE(display_.IsDropped());
  EXPECT_EQ(display_.ListEntries().size(), 3u);
}

TEST_F(CommandWindowTest, UpAndDownWalkTheHistory) {
  Type("undo 1");
  Type("redo 2");
  Type("redraw 3");
  CCommandComboBox& combo = window_.Combo();
  EXPECT_TRUE(window_.OnKey(CommandKey::kUp));
  EXPECT_EQ(display_.InputText(), "redraw 3");
  // Three more steps from entry 2 go to 1, to 0 and then stay at 0, as the walk does not wrap.
  window_.OnKey(CommandKey::kUp);
  window_.OnKey(CommandKey::kUp);
  window_.OnKey(CommandKey::kUp);
  EXPECT_EQ(display_.InputText(), "undo 1");
  EXPECT_EQ(combo.GetCursor(), 0);
  window_.OnKey(CommandKey::kDown);
  EXPECT_EQ(display_.InputText(), "redo 2");
  window_.OnKey(CommandKey::kDown);
  window_.OnKey(CommandKey::kDown);
  // Position 3 is past the newest entry, so nothing is selected, and a further Down stays there.
  EXPECT_EQ(combo.GetCursor(), 3);
  EXPECT_EQ(display_.SelectedEntry(), -1);
  window_.OnKey(CommandKey::kDown);
  EXPECT_EQ(combo.GetCursor(), 3);
}

TEST_F(CommandWindowTest, RightClickDeletesTheHighlightedEntryEverywhere) {
  Type("Zoomfit");
  Type("redraw");
  Type("zoomin2");
  CCommandComboBox& combo = window_.Combo();
  combo.OnKey(CommandKey::kOther);
  display_.SetInputText("zo");
  combo.OnTextEdited();
  ASSERT_EQ(display_.ListEntries(), (std::vector<std::string>{"zoomfit", "zoomin2"}));
  // Index 0 refers to the narrowed list, where the entry reads zoomfit; the deletion must still
  // find Zoomfit in the history.
  display_.SetHighlighted(0);
  combo.OnRightClick();
  EXPECT_EQ(History(), (std::vector<std::string>{"redraw", "zoomin2"}));
  EXPECT_EQ(display_.ListEntries(), (std::vector<std::string>{"zoomin2"}));
  EXPECT_EQ(display_.InputText(), "zoomin2");  // the line as it stood
  CRecordingCommandDisplay display;
  CCommandWindow restarted(&display, &store_);
  restarted.Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  // The line's text went into the store as the newest entry.
  EXPECT_EQ(restarted.Combo().History().Entries(), (std::vector<std::string>{"redraw", "zoomin2"}));
}

TEST_F(CommandWindowTest, SelectionMessagesReachTheStatusBar) {
  platform::LogText(0, "Select>  One object selected.\r\n");
  EXPECT_EQ(host_.window_text, "");  // no cell window
  CCell cell;
  commands_test::FakeView view;
  view.cell = &cell;
  host_.view = &view;
  // Neither text passes: the first only contains the prefix further in, and the second has it but
  // comes at level 2.
  platform::LogText(0, "Command>  Select> 1,1\r\n");
  platform::LogText(2, "Select>  not at level 2\r\n");
  EXPECT_EQ(host_.window_text, "");
  platform::LogText(0, "Select>  One object selected.\r\n");
  EXPECT_EQ(host_.window_text, "One object selected.");
  EXPECT_EQ(host_.status_text, "0");
  // The view and the cell are locals that end before the fixture's host, so the host must let go
  // of them first.
  host_.view = nullptr;
}

TEST_F(CommandWindowTest, CoordinatesAppendToTheLine) {
  display_.SetInputText("Rectangle");
  // Coordinates are divided by 1000 and written without trailing zeros, each pair after a blank:
  // 1500 becomes 1.5 and -20 becomes -0.02.
  window_.AppendCoordinate({1500, -20});
  window_.AppendCoordinate({0, 1000000});
  EXPECT_EQ(display_.InputText(), "Rectangle 1.5,-0.02 0,1000");
}

TEST(CommandHistory, AddingIsLinearInTheRunsLength) {
  CHistoryList list;
  for (int i = 0; i < 200000; ++i) list.Add(i % 2 ? "zoomfit" : "line " + std::to_string(i));
  // The 100000 even steps each add a distinct line, while the odd ones keep moving the single
  // zoomfit to the end. No time is measured, so an Add that searched the whole list would show
  // only as a very slow test.
  EXPECT_EQ(list.Size(), 100001u);
  EXPECT_EQ(list.Items().back(), "zoomfit");
  EXPECT_EQ(list.Newest(2), (std::vector<std::string>{"line 199998", "zoomfit"}));
}
