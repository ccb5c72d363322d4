/*
 * Checks the command interpreter from typed word to handler, plus the line parser that feeds it. A
 * line becomes a CCommand, Execute() resolves its word to a numeric code, a group guard may refuse
 * it, and the handler set for that code runs and gives the result. Tests install small handlers
 * that note what they saw and read failures from a LogCapture, since a command that does not run
 * reports through the log and a result of 0. The keyword tests compare the built-in table with a
 * text file, so the two must change together. The free accessors work on whichever host is alive,
 * so the order in which a test builds its FakeHost matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/journal.h"
#include "editor/commands/tests/fake_host.h"
#include "editor/database/project.h"
#include "platform/base/testing/test_fixture.h"

using commands_test::FakeHost;
using commands_test::FakeView;
using platform::testing::LogCapture;

namespace {

// The final table as the command reference lists it: "key 0xNNN" per line.
std::vector<std::pair<std::string, int>> ReferenceKeywords() {
  // A file that cannot be opened gives an empty list and no error here; the fixed counts in the
  // tests that call this (685 keys, 343 codes) are what turn that into a failure.
  std::ifstream in(std::string(SUITE_TEST_DATA_DIR) + "/keywords.txt");
  std::vector<std::pair<std::string, int>> out;
  // The code is read as text and converted with base 16, which accepts the 0x prefix: "0x402"
  // becomes 1026.
  std::string key, code;
  while (in >> key >> code) out.emplace_back(key, std::stoi(code, nullptr, 16));
  return out;
}

// The result of ParseLine() is dropped, so callers must pass a line that holds a word.
CCommand Make(const std::string& line) {
  CCommand c;
  c.ParseLine(line);
  return c;
}

}  // namespace

TEST(KeywordTable, HoldsExactlyTheReferenceTable) {
  CCommandInterpreter interp;
  auto reference = ReferenceKeywords();
  // Fatal on purpose: with a short or missing reference, the per-key checks below would pass over
  // nothing.
  ASSERT_EQ(reference.size(), 685u);
  EXPECT_EQ(interp.KeyCount(), 685u);
  // Two more assignments than keys: two of them hit a key that was already there and replaced its
  // code instead of adding a key.
  EXPECT_EQ(interp.AssignmentCount(), 687);
  // A set drops repeats and sorts, so the comparison with Codes() below also demands ascending
  // order and no duplicates. Several keys share a code, which is how 685 keys come down to 343
  // codes.
  std::set<int> codes;
  for (const auto& [key, code] : reference) {
    codes.insert(code);
    EXPECT_EQ(interp.Resolve(key), code) << key;
    EXPECT_TRUE(interp.HasEntry(code)) << key;
  }
  EXPECT_EQ(codes.size(), 343u);
  EXPECT_EQ(interp.Codes(), std::vector<int>(codes.begin(), codes.end()));
  // A code without a key has no entry.
  EXPECT_FALSE(interp.HasEntry(0x40F));
  EXPECT_FALSE(interp.HasEntry(0x507));
}

TEST(KeywordTable, LaterAssignmentsWinAndFullWordsStay) {
  CCommandInterpreter interp;
  // Several words may lead to one code, as "?" and "help" both give 0xA14.
  const struct {
    const char* key;
    int code;
  } cases[] = {{"sal", 0x361},     {"seli", 0x353},    {"saveall", 0x20D}, {"selectid", 0x31A}, {"?", 0xA14},
               {"help", 0xA14},    {"newstructure", 0x200}, {"newcell", 0x200}, {"reflectx", 0x620},
               {"reflectv", 0x620}};
  for (const auto& c : cases) EXPECT_EQ(interp.Resolve(c.key), c.code) << c.key;
  // The way back from code to word yields one word per code, the long form: 0x361 is reached by
  // "sal" too but answers "selectaddlabel".
  EXPECT_EQ(interp.FullWord(0x20D), "saveall");
  EXPECT_EQ(interp.FullWord(0x361), "selectaddlabel");
  EXPECT_EQ(interp.FullWord(0x105), "booloperation");
}

TEST(KeywordTable, EveryKeyDispatchesToItsCode) {
  CCommandInterpreter interp;
  std::map<int, int> seen;
  // The handler counts under the code it is passed, not the loop's, so a dispatch to the wrong row
  // shows up in the counts. The comma expression counts first and then returns 1 as the command's
  // result.
  for (int code : interp.Codes())
    interp.SetHandler(code, [&seen](CCommandInterpreter&, int c, CCommand&) { return ++seen[c], 1; });
  for (const auto& [key, code] : ReferenceKeywords()) {
    CCommand c = Make(key + " 1,1");
    EXPECT_EQ(interp.Execute(c), 1) << key;
  }
  // With 685 commands run, 343 distinct codes means that no entry was left out.
  EXPECT_EQ(seen.size(), 343u);
  EXPECT_EQ(seen[0x402], 2);  // "zoomfit", "zf"
}

TEST(KeywordTable, UnbuiltEntriesSayNotAvailable) {
  CCommandInterpreter interp;
  // No handler is set in this test, so each key is known but has nothing to run: Execute() returns
  // 0 and logs one line.
  LogCapture log;
  int failures = 0;
  for (const auto& [key, code] : ReferenceKeywords()) {
    CCommand c = Make(key);
    failures += interp.Execute(c) == 0;
  }
  EXPECT_EQ(failures, 685);
  ASSERT_EQ(log.Lines().size(), 685u);
  EXPECT_EQ(log.Lines()[0].level, 2);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  'newproject' is not available in this version.\r\n");
}

// Three outcomes are pinned. An exact keyword in any case runs and keeps the user's spelling; an
// accepted abbreviation is replaced by the full lower-case keyword before the handler sees it, so
// "ZoomF" arrives as "zoomfit"; other words fail, keep their spelling and are quoted in the error
// as typed.
TEST(Interpreter, ResolvesWordsAsTyped) {
  CCommandInterpreter interp;
  std::string handled_word;
  for (int code : interp.Codes())
    interp.SetHandler(code, [&](CCommandInterpreter&, int, CCommand& c) { return handled_word = c.GetName(), 1; });
  const struct {
    const char* word;
    int code;           // -1: unknown
    const char* seen;   // the word the handler sees
  } cases[] = {
      {"SelectAdd", 0x317, "SelectAdd"}, {"selectadd", 0x317, "selectadd"}, {"SELECTADD", 0x317, "SELECTADD"},
      {"zoomf", 0x402, "zoomfit"},       {"ZoomF", 0x402, "zoomfit"},       {"cellin", 0x211, "cellinformation"},
      {"und", 0x300, "undo"},            {"coo", 0xA07, "coordinate"},      {"loadresd", 0x805, "loadresdrc"},
      {"bindl", 0x106, "bindlibrary"},   {"r", 0x400, "r"},                 {"z", 0x401, "z"},
      {"?", 0xA14, "?"},                 {"zo", -1, ""},                    {"dr", -1, ""},
      {"mac", -1, ""},                   {"Mac", -1, ""},                   {"sav", -1, ""},
      {"red", -1, ""},                   {"inst", -1, ""},                  {"xyz", -1, ""},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    // A new capture per word keeps the count of one error line from adding up over the table.
    LogCapture log;
    // Cleared so that a word that reaches no handler reads as "" and not as the word before it.
    handled_word.clear();
    CCommand cmd;
    cmd.SetName(c.word);
    EXPECT_EQ(interp.Execute(cmd), c.code >= 0 ? 1 : 0) << c.word;
    EXPECT_EQ(handled_word, c.seen) << c.word;
    if (c.code < 0) {
      ASSERT_EQ(log.Lines().size(), 1u) << c.word;
      EXPECT_EQ(log.Lines()[0].text, std::string("ERROR>  '") + c.word + "' is unknown command\r\n");
      EXPECT_EQ(log.Lines()[0].level, 2);
      EXPECT_EQ(cmd.GetName(), c.word);
    }
  }
}

// IsCommand() answers with the same abbreviation rules but must neither complete the word nor log.
TEST(Interpreter, IsCommandNeverChangesTheWordAndUnknownWordsLeaveNoTrace) {
  CCommandInterpreter interp;
  LogCapture log;
  CCommand c;
  c.SetName("zoomf");
  EXPECT_EQ(interp.IsCommand(c), 1);
  EXPECT_EQ(c.GetName(), "zoomf");
  c.SetName("sav");
  EXPECT_EQ(interp.IsCommand(c), 0);
  // Looking up a word must not insert it, as operator[] on a map would. A leftover "cellinf" key
  // would give "cellin" a second completion and change the key count, which the two checks after
  // the loop would catch.
  for (const char* w : {"xyz", "xyzz", "cellinf"}) {
    CCommand u;
    u.SetName(w);
    interp.Execute(u);
  }
  EXPECT_EQ(interp.KeyCount(), 685u);
  EXPECT_EQ(interp.Resolve("cellin"), 0x211);
  EXPECT_TRUE(log.Lines().size() == 3u);  // the three not-available or unknown lines, nothing from IsCommand
}

// Execute() must be re-entrant: the handler of one command runs another on the same interpreter,
// and the inner result becomes the outer one.
TEST(Interpreter, HandlersMayRunCommandsThemselves) {
  CCommandInterpreter interp;
  std::vector<std::string> order;
  interp.SetHandler(0x101, [&](CCommandInterpreter& i, int, CCommand& c) {
    order.push_back(c.GetName());
    return i.RunCommand("LoadTech", {"demo.tec", "folder"});
  });
  interp.SetHandler(0xA00, [&](CCommandInterpreter&, int, CCommand& c) {
    order.push_back(c.GetName() + ":" + c.GetArg(0) + ":" + c.GetArg(1));
    return 1;
  });
  // "openp" is completed to "openproject", while "LoadTech" is an exact keyword and keeps its
  // capitals; the order vector shows both.
  CCommand open = Make("openp demo.prj");
  EXPECT_EQ(interp.Execute(open), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"openproject", "LoadTech:demo.tec:folder"}));
  // The project reaches it through its seam.
  CProjectCommands* previous = SetProjectCommands(&interp);
  EXPECT_EQ(ProjectCommands()->RunCommand("loadtech", {"a", "b"}), 1);
  // The seam is a global pointer and interp is a local, so leaving it set would hand later tests a
  // dangling pointer.
  SetProjectCommands(previous);
}

// A group's guard runs before every row of its group, whoever filled the row and whenever; a refusal
// keeps the row from running and fails the command, and other groups never see the guard.
TEST(Interpreter, AGroupGuardRunsBeforeEveryRowOfItsGroup) {
  CCommandInterpreter interp;
  std::vector<std::string> ran, guarded;
  const auto row = [&](CCommandInterpreter&, int, CCommand& c) {
    ran.push_back(c.GetName());
    return 1;
  };
  // This row is filled before the guard is set, the next one after it, to show that the order
  // makes no difference.
  interp.SetHandler(interp.Resolve("selectall"), row);
  bool refuse = true;
  // A guard that returns true refuses the command. It reads refuse by reference, so flipping the
  // variable later changes the guard already installed.
  interp.SetGroupGuard(0x300, [&](int code, const CCommand& c) {
    guarded.push_back(c.GetName() + ":" + std::to_string(code));
    return refuse;
  });
  // A row filled after the guard is guarded too; the guard sees the completed word.
  interp.SetHandler(interp.Resolve("deselectall"), row);
  interp.SetHandler(interp.Resolve("merge"), row);
  for (const char* line : {"selectall", "deselectall x", "merge"}) {
    CCommand c = Make(line);
    EXPECT_EQ(interp.Execute(c), std::string(line) == "merge" ? 1 : 0) << line;
  }
  EXPECT_EQ(ran, std::vector<std::string>{"merge"});
  EXPECT_EQ(guarded, (std::vector<std::string>{"selectall:" + std::to_string(interp.Resolve("selectall")),
                                               "deselectall:" + std::to_string(interp.Resolve("deselectall"))}));
  refuse = false;
  CCommand again = Make("selectall");
  EXPECT_EQ(interp.Execute(again), 1);
  EXPECT_EQ(ran.back(), "selectall");
  // Codes outside the groups are no group.
  interp.SetGroupGuard(0x350, [](int, const CCommand&) { return true; });
  // 0x350 is inside a group but not its start, and 0xB00 lies past the last group. Both guards
  // would refuse everything; had 0x350 been rounded down to 0x300, "selectall" below would fail.
  interp.SetGroupGuard(0xB00, [](int, const CCommand&) { return true; });
  CCommand still = Make("selectall");
  EXPECT_EQ(interp.Execute(still), 1);
}

// The group functions are called directly because Execute() gets its code from a keyword. Each
// group has its own answer for a code it does not know, for example 1 for 0x1FF but 0 for 0x2FF,
// so a common default would break some of them.
TEST(Interpreter, CodesWithoutCommandFollowTheirGroupsRule) {
  CCommandInterpreter interp;
  CCommand c;
  const struct {
    int code;
    int result;
  } cases[] = {{0x1FF, 1}, {0x2FF, 0}, {0x3FF, 0}, {0x4FF, 1}, {0x5FF, 0},
               {0x6FF, 0}, {0x7FF, 1}, {0x8FF, 1}, {0x9FF, 1}, {0xAFF, 0}};
  int results[10] = {interp.RunProjectCommand(0x1FF, c), interp.RunCellCommand(0x2FF, c),
                     interp.RunEditCommand(0x3FF, c),    interp.RunViewCommand(0x4FF, c),
                     interp.RunCreateCommand(0x5FF, c),  interp.RunOperationCommand(0x6FF, c),
                     interp.RunInstanceCommand(0x7FF, c), interp.RunVerificationCommand(0x8FF, c),
                     interp.RunOptionCommand(0x9FF, c),  interp.RunLayerCommand(0xAFF, c)};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(results[i], cases[i].result) << std::hex << cases[i].code;
}

TEST(Interpreter, AccessorsSayWhatIsMissing) {
  LogCapture log;
  EXPECT_EQ(GetActiveCellView(), nullptr);  // no host: silent
  EXPECT_TRUE(log.Lines().empty());
  // Building the fake host is enough to make the accessors see it. From here on a missing project
  // or cell is reported, where having no host at all was silent.
  FakeHost host;
  EXPECT_EQ(GetActiveEditCell(), nullptr);
  CProject project;
  host.project = &project;
  EXPECT_EQ(GetActiveDocument(), nullptr);
  FakeView view;
  host.view = &view;
  EXPECT_EQ(GetActiveCellView(), &view);
  // Two lines for three calls: the last one found its view and had nothing to report.
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  No project is opened.\r\n");
  EXPECT_EQ(log.Lines()[1].text, "ERROR>  No cell is opened.\r\n");
}

TEST(Interpreter, RunCommandWordEchoesAndRuns) {
  LogCapture log;
  EXPECT_EQ(RunCommandWord("ZoomFit"), 0);  // no interpreter: no echo
  EXPECT_TRUE(log.Lines().empty());
  FakeHost host;
  CCommandInterpreter interp;
  host.interpreter = &interp;
  interp.SetHandler(0x402, [](CCommandInterpreter&, int, CCommand&) { return 1; });
  EXPECT_EQ(RunCommandWord("ZoomFit"), 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  // The echo shows the word as typed and is the only line, since a successful command logs nothing
  // itself.
  EXPECT_EQ(log.Lines()[0].text, "Command>  ZoomFit\r\n");
}

TEST(Command, SplitsLinesAtBlanksAndTabs) {
  CCommand c;
  // Commas do not split, so a coordinate such as "5,5" stays one argument; runs of blanks count as
  // one separator.
  EXPECT_TRUE(c.ParseLine("  Rectangle\tmetal1  0,0 5,5 "));
  EXPECT_EQ(c.GetName(), "Rectangle");
  EXPECT_EQ(c.Args(), (std::vector<std::string>{"metal1", "0,0", "5,5"}));
  // An index out of range on either side gives an empty string, so handlers can read optional
  // arguments without checking the count.
  EXPECT_EQ(c.GetArg(3), "");
  EXPECT_EQ(c.GetArg(-1), "");
  // A blank line returns false and still clears the name and arguments of the line before.
  EXPECT_FALSE(c.ParseLine(" \t "));
  EXPECT_EQ(c.GetName(), "");
  EXPECT_EQ(c.GetArgCount(), 0);
}

TEST(Command, ReadsAQuotedRunAsOneArgumentAsTheJournalWritesIt) {
  CCommand c;
  ASSERT_TRUE(c.ParseLine("Label \"two words\" metal1 1,1"));
  EXPECT_EQ(c.Args(), (std::vector<std::string>{"two words", "metal1", "1,1"}));
  // Covers what makes a plain split fail: inner quotes, blanks and an empty argument, which must
  // not vanish on the way back.
  std::vector<std::string> args = {"say \"hi\" ; now", "", "0,0"};
  // FormatLine() writes the command word in lower case, hence "label" below, while the arguments
  // come back unchanged.
  ASSERT_TRUE(c.ParseLine(CJournal::FormatLine("Label", args)));
  EXPECT_EQ(c.GetName(), "label");
  EXPECT_EQ(c.Args(), args);
  // The same object carries a shorter line next.
  ASSERT_TRUE(c.ParseLine("x"));
  EXPECT_EQ(c.GetName(), "x");
  EXPECT_EQ(c.GetArgCount(), 0);
}
