/*
 * Checks how the checker gets its inputs: from the command line switches, from the project file's
 * cell list and technology entry, and from the rule section of the technology file. The command
 * line tests need no files, while the input tests write a small project for each case. A last test
 * covers the switches that ask for the usage text.
 */
#include "engine/app/checker_command_line.h"

#include <gtest/gtest.h>

#include "engine/app/checker_inputs.h"
#include "engine/layers/tests/project_fixture.h"

namespace engine {
namespace {

TEST(CheckerCommandLineTest, SwitchesAndTheirValues) {
  // `close` and `run` are the expected flags: "-ok" sets both, "-autorun" sets just the run flag.
  // Switches match without regard to case and may start with a slash.
  struct Case {
    std::vector<std::string> args;
    std::string project, cell, rule;
    int close, run;
  } cases[] = {
      {{"-autorun", "-p", "C:\\My Lay\\a.prj", "-s", "top"}, "C:\\My Lay\\a.prj", "top", "", 0, 1},
      {{"-p", "-ok", "p.prj"}, "p.prj", "", "", 1, 1},        // -ok leaves the value pending
      {{"-p", "-x", "p.prj"}, "", "", "", 0, 0},              // an unknown switch cancels it
      {{"/P", "p.prj", "-C", "cell"}, "p.prj", "cell", "", 0, 0},
      {{"-L", "l.prj", "-r", "d.rul", "-OK"}, "l.prj", "", "d.rul", 1, 1},
      {{"-p", "-s", "top"}, "", "top", "", 0, 0},             // a later value switch takes the word
      {{"-p", "/home/u/p.prj"}, "/home/u/p.prj", "", "", 0, 0},  // an absolute path stays a path
      {{"stray", "-s", "a", "b"}, "", "a", "", 0, 0},         // plain words nobody waits for are ignored
  };
  for (const Case& c : cases) {
    CUserCommandLineInfo info;
    info.ParseArguments(c.args);
    EXPECT_EQ(info.project_path, c.project) << c.args[0];
    EXPECT_EQ(info.cell_name, c.cell) << c.args[0];
    EXPECT_EQ(info.rule_path, c.rule) << c.args[0];
    EXPECT_EQ(info.close_after_run, c.close) << c.args[0];
    EXPECT_EQ(info.run_at_start, c.run) << c.args[0];
  }
}

class CheckerInputsTest : public testing::ProjectTest {};

TEST_F(CheckerInputsTest, CellsSortedAndTheTechnologyBesideTheProject) {
  testing::ProjectSpec spec;
  // Five lines give three cells: "onlyname" has no folder and is dropped, the second "alpha"
  // repeats "Alpha" apart from case, and the quotes around "beta" are removed. The lower-case key
  // counts too.
  spec.cells = "CELL\tzeta\tz._00\nCELL\tAlpha\ta._00\nCELL\tonlyname\ncell\t\"beta\"\t\"b._00\"\nCELL\talpha\tx\n";
  spec.tech_line = "tech_file\tDemo.TEC";  // key without case; the file found without case
  CheckerProject project;
  ASSERT_TRUE(ReadCheckerProject(WriteProject(spec), &project));
  EXPECT_EQ(project.cells, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  EXPECT_EQ(project.tech_path, TempPath("proj/demo.tec"));
  EXPECT_FALSE(ReadCheckerProject(TempPath("proj/none.prj"), &project));
}

TEST_F(CheckerInputsTest, TheLastDrcRuleOfTheRuleSection) {
  // In the last row DRC_RULE comes after the "color" heading, so it no longer belongs to the rule
  // section and nothing is found.
  struct Case {
    const char* section;
    bool found;
    const char* rule;
  } cases[] = {
      {"%\trule\nDRC_RULE\t\tRules/Deck.rul\n", true, "Rules/Deck.rul"},  // the value keeps its case
      {"% RULE\ndrc_rule = a.rul\nDRC_RULE=b.rul\n", true, "b.rul"},
      {"%\tother\nDRC_RULE\tc.rul\n", false, ""},
      {"%\trule\nEXTRACTION_RULE\te.rul\n%\tcolor\nDRC_RULE\tz.rul\n", false, ""},
  };
  for (const Case& c : cases) {
    testing::ProjectSpec spec;
    spec.rule_section = c.section;
    WriteProject(spec);
    std::string rule;
    EXPECT_EQ(ReadDrcRuleFromTechnology(TempPath("proj/demo.tec"), &rule), c.found) << c.section;
    // Where no rule is found, the string has to stay empty.
    EXPECT_EQ(rule, c.rule) << c.section;
  }
  std::string rule;
  EXPECT_FALSE(ReadDrcRuleFromTechnology(TempPath("proj/missing.tec"), &rule));
}

// A bare "h" after "-p" is a value and not a switch, so it does not ask for the usage.
TEST(CheckerCommandLine, AsksForTheUsage) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"-h"}, true}, {{"-p", "a.prj", "--help"}, true}, {{"/?"}, true}, {{"-H"}, true},
      {{"-p", "h"}, false}, {{}, false}, {{"-ok"}, false}};
  for (const auto& [args, asks] : cases) EXPECT_EQ(AsksForUsage(args), asks) << ::testing::PrintToString(args);
  EXPECT_NE(std::string(CheckerUsage()).find("-h"), std::string::npos);
}

}  // namespace
}  // namespace engine
