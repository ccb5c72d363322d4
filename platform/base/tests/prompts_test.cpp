#include "platform/base/prompts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace platform {
namespace {

// Labels and patterns alternate between bars. Blanks around them, empty patterns and trailing bars
// are dropped: "*.lst; ||" gives one pattern, not two. A last pair without a closing bar still
// counts.
TEST(FileFilterTest, ParsesRaggedFilterStrings) {
  struct Case {
    const char* filter;
    std::vector<FileFilter> expected;
  } cases[] = {
      {"Stipple Files (*.lst)|*.lst|All Files (*.*; *)|*.*;*||",
       {{"Stipple Files (*.lst)", {"*.lst"}}, {"All Files (*.*; *)", {"*.*", "*"}}}},
      {"Stipple File(*.lst) | *.lst; ||", {{"Stipple File(*.lst)", {"*.lst"}}}},
      {"Colormap File (*.lcm)|*.lcm", {{"Colormap File (*.lcm)", {"*.lcm"}}}},
      {"Technology File(*.tec) | *.tec; ||", {{"Technology File(*.tec)", {"*.tec"}}}},
      {"Layout|*.gds ; *.gdsii;;", {{"Layout", {"*.gds", "*.gdsii"}}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFileFilter(c.filter), c.expected) << c.filter;
}

TEST(FileFilterTest, MatchesNamesIgnoringCaseAndStarDotStarTakesNamesWithoutDot) {
  const FileFilter lst{"", {"*.lst"}};
  const FileFilter all{"", {"*.*"}};
  EXPECT_TRUE(FilterMatches(lst, "stipple.lst"));
  EXPECT_TRUE(FilterMatches(lst, "STIPPLE.LST"));
  EXPECT_FALSE(FilterMatches(lst, "stipple.lst.bak"));
  // The pattern's dot is literal, so a name that is just "lst" does not match.
  EXPECT_FALSE(FilterMatches(lst, "lst"));
  EXPECT_TRUE(FilterMatches(all, "Makefile"));
  EXPECT_TRUE(FilterMatches(FileFilter{"", {"layout.?"}}, "layout.1"));
}

TEST(FileFilterTest, DefaultExtensionOnlyForNamesWithoutOne) {
  EXPECT_EQ(WithDefaultExtension("/a/b/rules", "rul"), "/a/b/rules.rul");
  EXPECT_EQ(WithDefaultExtension("/a/b/rules", ".rul"), "/a/b/rules.rul");
  EXPECT_EQ(WithDefaultExtension("/a/b/rules.txt", "rul"), "/a/b/rules.txt");
  // The dot belongs to the folder, so the name itself has no extension and gets the default one.
  EXPECT_EQ(WithDefaultExtension("/a.d/rules", "rul"), "/a.d/rules.rul");
  EXPECT_EQ(WithDefaultExtension("/a/rules", ""), "/a/rules");
}

TEST(PromptsTest, WithoutHandlerBoxesTakeTheFirstButtonAndGoToTheSink) {
  // Inside namespace platform this unqualified name finds platform::testing, not the test
  // library's own namespace.
  testing::LogCapture log;
  // With no user to ask, the box returns its first button: OK for the default buttons, Yes for
  // yes-no-cancel. The file and save questions below come back as cancelled instead, so nothing is
  // chosen or saved unasked.
  EXPECT_EQ(ShowMessageBox("Temporary technology change enable. So can't save.", "", MessageIcon::kStop), IDOK);
  EXPECT_EQ(ShowMessageBox("Convert?", "Cells", MessageIcon::kQuestion, MessageButtons::kYesNoCancel), IDYES);
  EXPECT_TRUE(log.Contains("So can't save."));
  EXPECT_FALSE(Prompts().ChooseFile(FileDialogRequest{}).has_value());
  EXPECT_EQ(Prompts().AskSaveCell("Save?"), kSaveCancel);
}

TEST(ScriptedPromptsTest, AnswersInOrderAndRecordsEachCall) {
  ScriptedPrompts script;
  // The queue must follow the order of the calls below, because each call takes the answer at the
  // front.
  script.AnswerMessageBox(IDCANCEL);
  script.AnswerFile("/x/new.lst", 2);
  script.AnswerSaveCell(kSaveNoAll);
  EXPECT_EQ(ShowMessageBox("Couldn't find stipple file\n", "Stipple not found", MessageIcon::kQuestion,
                           MessageButtons::kOkCancel),
            IDCANCEL);
  FileDialogRequest req;
  req.title = "Choose Stipple File";
  req.filter = "Stipple File (*.lst)|*.lst";
  req.default_extension = "lst";
  int chosen = 0;
  EXPECT_EQ(Prompts().ChooseFile(req, &chosen), "/x/new.lst");
  // The 2 is the filter number queued with the file answer, handed back through the second
  // argument.
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(Prompts().AskSaveCell("Save cell a?"), kSaveNoAll);
  ASSERT_EQ(script.Calls().size(), 3u);
  EXPECT_EQ(script.Calls()[0].Describe(), "MessageBox question okcancel 'Stipple not found' 'Couldn't find stipple file\n'");
  EXPECT_EQ(script.Calls()[1].Describe(), "ChooseFile open 'Choose Stipple File' filter='Stipple File (*.lst)|*.lst' ext=lst");
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_EQ(script.PendingAnswers(), 0u);
}

TEST(ScriptedPromptsTest, UnexpectedOrMismatchedCallIsAnErrorAnsweredAsCancel) {
  // Declared outside the block because the callback writes to it and it is read after the script
  // is gone.
  std::vector<std::string> failures;
  {
    ScriptedPrompts script;
    script.SetFailureCallback([&](const std::string& e) { failures.push_back(e); });
    // The box offers OK alone, yet an unscripted call reports cancel, so code under test does not
    // go on as if the user had agreed.
    EXPECT_EQ(ShowMessageBox("Surprise", "", MessageIcon::kExclamation), IDCANCEL);
    script.AnswerColor(0x0000ffu);
    // The next answer is for a colour, so this call fails without using it up. That keeps one
    // mistake from shifting the answers of the calls after it.
    EXPECT_FALSE(Prompts().ChooseFolder("Folder", "/tmp").has_value());
    EXPECT_EQ(script.Errors().size(), 2u);
    EXPECT_EQ(script.PendingAnswers(), 1u);  // the colour answer is still there
    EXPECT_EQ(Prompts().ChooseColor(0), 0x0000ffu);
  }
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("Surprise"), std::string::npos);
  EXPECT_NE(failures[1].find("expected ChooseColor"), std::string::npos);
  // Gone out of scope: the default handler is back.
  testing::LogCapture log;
  EXPECT_EQ(ShowMessageBox("After"), IDOK);
}

// The depth counts cursors now alive and returns to 0 when both are destroyed; the count adds up
// those ever shown and stays at 2.
TEST(ScriptedPromptsTest, WaitCursorNests) {
  ScriptedPrompts script;
  {
    WaitCursor outer;
    WaitCursor inner;
    EXPECT_EQ(script.WaitDepth(), 2);
  }
  EXPECT_EQ(script.WaitDepth(), 0);
  EXPECT_EQ(script.WaitCount(), 2);
}

TEST(StrictPromptsTest, UnexpectedPromptsAndUnusedAnswersFailTheTest) {
  // The macro passes just when the block raises exactly one non-fatal failure containing the given
  // text. The inner EXPECT_EQ must therefore hold, or it would add a second failure.
  EXPECT_NONFATAL_FAILURE(
      {
        platform::testing::StrictPrompts prompts;
        EXPECT_EQ(ShowMessageBox("Overwrite?", "Save", MessageIcon::kQuestion, MessageButtons::kYesNo), IDCANCEL);
      },
      "unexpected prompt: MessageBox question yesno 'Save' 'Overwrite?'");
  // The unused answer is reported when the object is destroyed, so it has to live and die inside
  // this block for the failure to be caught here.
  EXPECT_NONFATAL_FAILURE(
      {
        platform::testing::StrictPrompts prompts;
        prompts.AnswerFile(std::string("a.lst"));
      },
      "never asked for");
  // The good case: one answer queued and used, so neither the call nor the destructor at the end
  // of the test reports anything.
  platform::testing::StrictPrompts prompts;
  prompts.AnswerMessageBox(IDYES);
  EXPECT_EQ(ShowMessageBox("Overwrite?", "Save", MessageIcon::kQuestion, MessageButtons::kYesNo), IDYES);
}

}  // namespace
}  // namespace platform
