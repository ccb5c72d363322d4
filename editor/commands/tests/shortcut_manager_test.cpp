/*
 * Checks how CShortcutManager turns a key press into an action and how key files feed it.
 * HandleKey looks for a binding first and a key macro second. A bound command with a frame command
 * goes to FireFrameCommand, and other commands and macro lines run as words through the frame's
 * interpreter. The recording frame keeps the two routes in separate lists, so a test can tell
 * which one was taken. The file tests write key files to a temporary folder and queue the answer
 * to a message box before the load that raises it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/shortcut_manager.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/text.h"
#include "platform/base/testing/test_fixture.h"

namespace {

// A frame that records what the keys fire and run; the word "fail" fails.
class RecordingFrame : public CShortcutFrame {
 public:
  // Each code below 0x1000 gets the same handler, so whichever word the manager resolves is
  // recorded instead of acting on a document. The handlers capture `this`, so the frame has to
  // stay where it was built.
  RecordingFrame() {
    for (int code = 0; code < 0x1000; ++code)
      interpreter.SetHandler(code, [this](CCommandInterpreter&, int, CCommand& c) {
        ran.push_back(c.ToText());
        return c.GetName() == "zoomfit" && c.GetArgCount() == 1 && c.GetArg(0) == "fail" ? 0 : 1;
      });
  }
  int FireFrameCommand(int id) override {
    fired.push_back(id);
    return 1;
  }
  CCommandInterpreter* ShortcutInterpreter() override { return &interpreter; }
  CCommandInterpreter interpreter;
  std::vector<int> fired;
  std::vector<std::string> ran;
};

// Key codes are the Windows virtual-key codes: letters equal their capital ASCII value, and F1 is
// 112, which puts F7 at 118.
constexpr int kZ = 'Z', kF7 = 118, kSpace = 32;

TEST(ShortcutTables, CommandsKeysAndTexts) {
  const auto& table = CShortcutManager::CommandTable();
  ASSERT_EQ(table.size(), 354u);
  // Most names are command words of the same code; the rest are frame commands or kept for the tools.
  CCommandInterpreter interpreter;
  int words = 0;
  for (const ShortcutCommand& c : table) {
    CCommand command;
    command.SetName(c.name);
    // Resolve is given the lower-case name here, while the table spells names in mixed case;
    // CommandNameToCode has to accept the lower-case form as well.
    if (interpreter.Resolve(platform::ToLowerAscii(c.name)) == c.code) ++words;
    EXPECT_EQ(CShortcutManager::CommandNameToCode(platform::ToLowerAscii(c.name)), c.code) << c.name;
  }
  // A lower bound, not an exact count: up to 34 of the 354 names may have no command word of the
  // same code.
  EXPECT_GE(words, 320);
  EXPECT_EQ(CShortcutManager::CommandNameToId("undo"), 57643);
  EXPECT_EQ(CShortcutManager::CommandIdToCode(32892), 0x504);  // Ellipse before Circle
  EXPECT_EQ(CShortcutManager::CommandCodeToName(0x999), "");
  EXPECT_EQ(CShortcutManager::KeyNameToCode("num_9"), 105);
  EXPECT_EQ(CShortcutManager::KeyNameToCode("`"), 192);
  EXPECT_EQ(CShortcutManager::KeyNameToCode("Nope"), 0);
  // The modifiers are written in the fixed order Ctrl, Shift, Alt, whatever the order of the flags
  // in the call.
  EXPECT_EQ(CShortcutManager::KeyText('A', kKeyCtrl | kKeyShift), "Ctrl+Shift+A");
  EXPECT_EQ(CShortcutManager::KeyText(8, kKeyAlt), "Alt+Backspace");
  EXPECT_EQ(CShortcutManager::KeyText(116, 0), "F5");
  // Function keys are numbered upwards from 111, so 135 - 111 gives F24, just as 116 - 111 gives
  // F5 above.
  EXPECT_EQ(CShortcutManager::KeyText(135, kKeyShift | kKeyAlt), "Shift+Alt+F24");
}

TEST(ShortcutKeys, TheDefaultsFireFrameCommandsAndRunWords) {
  RecordingFrame frame;
  CShortcutManager keys(&frame);
  ASSERT_EQ(keys.LoadBuiltInKeys(), 1);
  EXPECT_EQ(keys.Bindings().size(), 106u);
  // Loading the built-in keys leaves the manager unmodified; AddBinding below sets the flag, and
  // so does reading a key file.
  EXPECT_FALSE(keys.IsModified());
  EXPECT_EQ(keys.HandleKey(kZ, kKeyCtrl), 1);
  EXPECT_EQ(keys.HandleKey(kF7, 0), 1);
  EXPECT_EQ(keys.HandleKey(kSpace, 0), 1);
  // Ctrl+Z, F7 and Space, in the order pressed. The unbound Alt+Z that follows returns 0, which
  // shows that the modifiers are part of the match.
  EXPECT_EQ(frame.fired, (std::vector<int>{57643, 32872, 1141}));
  EXPECT_EQ(keys.HandleKey(kZ, kKeyAlt), 0);  // unbound
  EXPECT_EQ(keys.GetKeyTextForCommandId(32875), "Num_5");  // ZoomFit: the first of its keys
  EXPECT_EQ(keys.GetKeyTextsForCommand("zoomfit"), (std::vector<std::string>{"Num_5", "F"}));
  // A command without a frame command runs as a word, echoed.
  keys.AddBinding(120, kKeyCtrl, "SelectId");
  EXPECT_TRUE(keys.IsModified());
  platform::testing::LogCapture log;
  EXPECT_EQ(keys.HandleKey(120, kKeyCtrl), 1);
  EXPECT_EQ(frame.ran, (std::vector<std::string>{"SelectId"}));
  EXPECT_TRUE(log.Contains("Command>  SelectId"));
  // A table name that is no word of its code runs the code's full word.
  for (const auto& [name, word] : std::vector<std::pair<const char*, const char*>>{
           {"SelectWithObject", "selectwithselectedobject"}, {"FourPaths2Rectangle", "fourpathstorectangle"}}) {
    keys.AddBinding(122, 0, name);
    frame.ran.clear();
    EXPECT_EQ(keys.HandleKey(122, 0), 1) << name;
    EXPECT_EQ(frame.ran, (std::vector<std::string>{word})) << name;
    // Each name is taken off again so that key 122 carries one command at a time and the next
    // round tests its own name.
    keys.RemoveBinding(122, 0, name);
  }
  // QuickRotate is left to the placement tools.
  keys.AddBinding(121, 0, "QuickRotate");
  // A result of 0 does not prove that the key is unbound: the lookup on the next line still finds
  // the command, and HandleKey merely declines to run it.
  EXPECT_EQ(keys.HandleKey(121, 0), 0);
  EXPECT_EQ(keys.FindCommandForKey(121, 0), "QuickRotate");
  keys.RemoveBinding(121, 0, "QuickRotate");
  EXPECT_EQ(keys.FindCommandForKey(121, 0), "");
}

TEST(ShortcutKeys, KeyMacrosStopAtAFailureAndYieldToBindings) {
  RecordingFrame frame;
  CShortcutManager keys(&frame);
  keys.AddKeyMacro("three");
  // Macro names are matched without regard to case. The returned pointer leads to the manager's
  // own macro, so the key and lines set through it take effect at once.
  CKeyMacro* m = keys.FindKeyMacro("THREE");
  ASSERT_NE(m, nullptr);
  m->key = 119;
  m->lines = {"zoomin2", "zoomfit   fail", "zoomout2"};
  // The result says that the key was taken, not that the macro succeeded: the second line fails,
  // "zoomout2" is never run, and the answer is still 1. The failing line is recorded with its run
  // of spaces reduced to one.
  EXPECT_EQ(keys.HandleKey(119, 0), 1);
  EXPECT_EQ(frame.ran, (std::vector<std::string>{"zoomin2", "zoomfit fail"}));
  EXPECT_EQ(keys.DescribeKeyAssignment(119, 0), "three");
  // A binding of the same key wins.
  keys.AddBinding(119, 0, "Redraw");
  EXPECT_EQ(keys.HandleKey(119, 0), 1);
  EXPECT_EQ(frame.fired, (std::vector<int>{32873}));
  EXPECT_EQ(keys.DescribeKeyAssignment(119, 0), "Redraw");
  // A macro without a key is never reached by a key.
  keys.AddKeyMacro("keyless");
  keys.FindKeyMacro("keyless")->lines = {"redraw"};
  // A macro without a key holds key 0 and no modifiers, so a plain comparison would match this
  // call; key 0 has to be refused.
  EXPECT_EQ(keys.RunKeyMacro(0, 0), 0);
  EXPECT_EQ(keys.GetKeyMacroNames(), (std::vector<std::string>{"three", "keyless"}));
  keys.RemoveKeyMacro("Three");
  EXPECT_EQ(keys.GetKeyMacroNames(), (std::vector<std::string>{"keyless"}));
}

class KeyFileTest : public platform::testing::TempDirTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    // Binary mode keeps the "\r\n" and "\n" endings as the test spells them. The stream is a
    // temporary, so the file is closed before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  platform::ScriptedPrompts prompts_;
};

TEST_F(KeyFileTest, TheNewFormReadsItsLinesAndStopsAtTheFirstBadOne) {
  struct Case {
    const char* body;
    int result;
    size_t bindings;
    const char* box;  // null: none
  } cases[] = {
      {"A\tCTRL\t0\t0\tSelectAll\r\na  ctrl 0 0 selectall\r\n# note\r\n\r\n", 1, 2, nullptr},
      {"B 0 0 0 Group\nC 0 0 0 Group\nD CTRL 0 SelectAll\n", 0, 2, "Line 4 is invalid format."},
      {"Foo 0 0 0 Group\n", 0, 0, "Line 2 is invalid format.\n'Foo' is unknown key."},
      {"F1 0 0 0 NoSuch\n", 0, 0, "Line 2 is invalid format.\n'NoSuch' is unknown command."},
  };
  for (const Case& c : cases) {
    CShortcutManager keys;
    const std::string path = Write("k.key", std::string("[ShortCut Key]\n") + c.body);
    if (c.box) prompts_.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(keys.LoadKeyFile(path), c.result) << c.body;
    EXPECT_EQ(keys.Bindings().size(), c.bindings) << c.body;
    if (c.box) {
      ASSERT_FALSE(prompts_.Calls().empty());
      EXPECT_EQ(prompts_.Calls().back().text, c.box);
    }
  }
  CShortcutManager keys;
  EXPECT_EQ(keys.LoadKeyFile(TempPath("missing.key")), 0);
  EXPECT_FALSE(keys.IsModified());
}

TEST_F(KeyFileTest, WrittenFilesReadBackAndMacrosKeepTheirKeys) {
  CShortcutManager keys;
  keys.LoadBuiltInKeys();
  keys.AddKeyMacro("two  words");
  CKeyMacro* m = keys.FindKeyMacro("two  words");
  m->key = 116;
  m->modifiers = kKeyCtrl | kKeyAlt;
  m->lines = {"zoom 0,0  10,10", "redraw"};
  keys.AddKeyMacro("nokey");
  const std::string path = TempPath("out.key");
  ASSERT_EQ(keys.SaveKeyFile(path), 1);
  CShortcutManager back;
  ASSERT_EQ(back.LoadKeyFile(path), 1);
  // Unlike the built-in keys, bindings read from a file count as a modification.
  EXPECT_TRUE(back.IsModified());
  // This has to stop the test on a mismatch, because the loop below indexes both lists by the size
  // of the first.
  ASSERT_EQ(back.Bindings().size(), keys.Bindings().size());
  for (size_t i = 0; i < keys.Bindings().size(); ++i) {
    EXPECT_EQ(back.Bindings()[i].key, keys.Bindings()[i].key);
    EXPECT_EQ(back.Bindings()[i].modifiers, keys.Bindings()[i].modifiers);
    EXPECT_EQ(back.Bindings()[i].code, keys.Bindings()[i].code);
  }
  // Macros come back in their order, but a run of spaces in a name or a line comes back as a
  // single space, so the macro must be looked up under "two words".
  EXPECT_EQ(back.GetKeyMacroNames(), (std::vector<std::string>{"two words", "nokey"}));
  const CKeyMacro* read = back.FindKeyMacro("two words");
  EXPECT_EQ(read->key, 116);
  EXPECT_EQ(read->modifiers, kKeyCtrl | kKeyAlt);
  EXPECT_EQ(read->lines, (std::vector<std::string>{"zoom 0,0 10,10", "redraw"}));
  EXPECT_EQ(back.FindKeyMacro("nokey")->key, 0);
  // A bad macro line stops the reading.
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(back.LoadKeyFile(Write("bad.key", "[ShortCut Key]\n[Key Macro]\nNAME: x\nKEY: F5 0 0\n")), 0);
  EXPECT_EQ(prompts_.Calls().back().text, "Line 4 is invalid format.\n");
}

TEST_F(KeyFileTest, TheOldFormTranslatesItsNames) {
  CShortcutManager keys;
  // A file that lacks the "[ShortCut Key]" header is read in the old form: key, quoted text, then
  // modifier words. Text that is a known command becomes a binding. The F8 text has arguments and
  // spans several lines, so it becomes a macro named after its keys, "CtrlAltF8", with the blank
  // lines dropped.
  const std::string path = Write("old.key",
                                 "# an old file\n"
                                 "F5 \"Redraw\" SHIFT\n"
                                 "F6 \"zoomfit\"\n"
                                 "F8 \"zoom 0,0 10,10\n\n   \n\" CONTROL ALT\n"
                                 "  # indented note\n"
                                 "del \"LatestCommand\"\n");
  ASSERT_EQ(keys.LoadKeyFile(path), 1);
  EXPECT_EQ(keys.FindCommandForKey(116, kKeyShift), "Redraw");
  EXPECT_EQ(keys.FindCommandForKey(117, 0), "ZoomFit");
  // "LastestCommand" is the spelling in the command table, so the old name has to be translated to
  // exactly that.
  EXPECT_EQ(keys.FindCommandForKey(46, 0), "LastestCommand");
  const CKeyMacro* m = keys.FindKeyMacro("CtrlAltF8");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->key, 119);
  EXPECT_EQ(m->modifiers, kKeyCtrl | kKeyAlt);
  EXPECT_EQ(m->lines, (std::vector<std::string>{"zoom 0,0 10,10"}));
  EXPECT_EQ(CShortcutManager::TranslateOldCommandLine("OpenStructure   top"), "OpenCell top");
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(keys.LoadKeyFile(Write("empty.key", "F1 \"Redraw\"\nF2 \"  \"\n")), 0);
  EXPECT_EQ(prompts_.Calls().back().text, "Line 2 is invalid format.");
}

TEST_F(KeyFileTest, TheStartUpLoadFallsBackToTheDefaults) {
  platform::testing::LogCapture log;
  CShortcutManager keys;
  // No user key file has been saved at this point, so the built-in set is loaded; after
  // SaveDefaultFile the second manager reads the file instead.
  ASSERT_EQ(keys.LoadDefaultFile(), 1);
  EXPECT_TRUE(log.Contains(">  Load default shortcut key"));
  EXPECT_EQ(keys.Bindings().size(), 106u);
  keys.AddBinding('Q', kKeyCtrl, "Redraw");
  ASSERT_EQ(keys.SaveDefaultFile(), 1);
  CShortcutManager again;
  ASSERT_EQ(again.LoadDefaultFile(), 1);
  EXPECT_EQ(again.FindCommandForKey('Q', kKeyCtrl), "Redraw");
  EXPECT_TRUE(log.Contains(">  Load shortcut file: '" + CShortcutManager::UserKeyFilePath() + "'"));
}

}  // namespace
