/*
 * Checks the text form of a process definition in both directions: steps built in memory are
 * written and read back, and hand-written texts are read for their steps, result code and message.
 * The fixture puts files in a temporary directory and answers message boxes from a script, so a
 * faulty line can be tested without a user. Layer names are judged by a lookup passed into each
 * call, which lets one test run without a technology. The last test covers the mask splitting and
 * number formatting on their own.
 */
#include "editor/verification/xsection/process_definition.h"

#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

// "Notch" is listed so that a real layer name starting with "Not" competes with the complement
// prefix. "substrate", "oxidation" and "CVD" are left out because the reader must accept these
// materials without the lookup.
const LayerLookup kTech = [](std::string_view name) {
  return name == "poly" || name == "metal1" || name == "diff" || name == "ch" || name == "Notch";
};

class ProcessDefinitionTest : public platform::testing::TempDirTest {
 protected:
  static std::unique_ptr<ProcessStep> Step(int number, const char* layer, int op, const char* mask, float depth,
                                           float angle = 0, float undercut = 0) {
    auto s = std::make_unique<ProcessStep>();
    s->number = number;
    s->layer = layer;
    s->operation = op;
    s->mask = mask;
    s->depth = depth;
    s->angle = angle;
    s->undercut = undercut;
    return s;
  }
  // Reads `text` and answers the one message box a faulty line shows; returns the message ("" if none).
  std::string Read(const std::string& text, int* result, const LayerLookup& tech = kTech) {
    const std::string path = WriteTempFile("d.csp", text);
    platform::ScriptedPrompts prompts;
    // The answer has to be queued before the read, because the box comes up inside that call.
    prompts.AnswerMessageBox(platform::IDOK);
    *result = def_.ReadProcessDefinitionFile(path, tech);
    return prompts.Calls().empty() ? "" : prompts.Calls()[0].text;
  }
  // Shared by every Read in a test, so the step counts also show that a new read replaces the
  // earlier steps instead of adding to them.
  CProcessDefinition def_;
};

TEST_F(ProcessDefinitionTest, WrittenDefinitionsReadBackEqual) {
  auto& steps = def_.Steps();
  steps.push_back(Step(1, "substrate", kProcessDeposit, "/", 12.345f));
  steps.push_back(Step(2, "oxidation", kProcessDeposit, "/", 0.004f));
  steps.push_back(Step(3, "poly", kProcessEtch, "Notpoly|metal1", 0.25f, 45, 0.2f));
  steps.push_back(Step(4, "diff", kProcessImplant, "diff", 1.5f, 90, 0));
  steps.push_back(Step(5, "oxidation", kProcessRelease, "/", 0));
  const std::string path = TempPath("round.csp");
  ASSERT_EQ(def_.WriteProcessDefinition(path, kTech), 1);
  const std::string text = ReadFileBytes(path);
  EXPECT_EQ(text.substr(0, 6), "*.csp\n");
  EXPECT_NE(text.find("    1\t\tsubstrate\t\tDeposit\t\t/\t12.345\t\t/\t/\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    2\t\toxidation\t\tDeposit\t\t/\t0.004\t\t/\t/\n"), std::string::npos);
  EXPECT_NE(text.find("    3\t\tpoly\t\tEtch\t\tNotpoly|metal1\t0.25\t\t45.00\t0.20\n"), std::string::npos);
  // A release has no depth, so the field is written as "/" and must come back as 0 in the
  // comparison below.
  EXPECT_NE(text.find("    5\t\toxidation\t\tRelease\t\t/\t/\t\t/\t/\n"), std::string::npos);

  CProcessDefinition back;
  ASSERT_EQ(back.ReadProcessDefinitionFile(path, kTech), 1);
  ASSERT_EQ(back.Steps().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const ProcessStep &a = *steps[i], &b = *back.Steps()[i];
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.operation, b.operation);
    EXPECT_EQ(a.mask, b.mask);
    // Exact equality on purpose: the text must hold enough digits to restore the same float. With
    // two fixed decimals, 0.004 would come back as 0.
    EXPECT_EQ(a.depth, b.depth) << i;
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.undercut, b.undercut);
  }
  // Only the deposits count: 12.345 + 0.004 = 12.349, without the etch's 0.25 or the implant's
  // 1.5.
  EXPECT_FLOAT_EQ(back.TotalThickness(), 12.349f);
}

TEST_F(ProcessDefinitionTest, StepsThatWouldNotReadBackWriteNothing) {
  const std::string path = WriteTempFile("old.csp", "old");
  def_.Steps().push_back(Step(1, "substrate", kProcessDeposit, "/", 1));
  def_.Steps().push_back(Step(2, "poly", kProcessEtch, "", 1, 90));      // no mask
  EXPECT_EQ(def_.WriteProcessDefinition(path, kTech), 0);
  // The mask is repaired first, so the gap in the numbers (1, 3) is the only reason left to
  // refuse.
  def_.Steps()[1]->mask = "poly";
  def_.Steps()[1]->number = 3;                                            // a gap
  EXPECT_EQ(def_.WriteProcessDefinition(path, kTech), 0);
  // The old content survives both refusals, so the steps must be checked before the file is opened
  // for writing.
  EXPECT_EQ(ReadFileBytes(path), "old");
}

TEST_F(ProcessDefinitionTest, FaultyLinesStopTheReadWithTheirMessage) {
  const std::string header = "*.csp\n* Process Definition File for Cross Section Viewer\n* stepNo.\tlayer\n";
  struct Case {
    const char* body;
    int read;
    size_t steps;
    const char* message;
  } cases[] = {
      {"2 substrate Deposit / 1 / /\n", 0, 0, "Line 4 is invalid format.\nPlease check the Step Number."},
      {"1 substrate Etch poly 1 45 0\n", 1, 1, ""},
      {"1 poly Etch poly 1 45 0\n", 0, 0, "Line 4 is invalid format.\nThe operation of the first step that must be \"Deposit\"."},
      {"1 substrate Deposit / 1 / /\n2 poly Etch Notpoly|metal1 0.5 45 0\n", 1, 2, ""},
      {"1 substrate Deposit / 1 / /\n2 poly Etch poly 0.5 180 0\n", 0, 1, "Line 5 is invalid format.\nPlease check the Angle."},
      {"1 substrate Deposit / 1 / /\n2 poly Etch poly 0.5 0 0\n", 1, 2, ""},
      {"1 substrate Deposit / 1 / /\n\n2 CVD Release / / / /\n", 1, 2, ""},
      {"1 substrate Deposit / 1 / /\n2 poly Deposit / 0 / /\n", 0, 1, "Line 5 is invalid format.\nPlease check the Depth/Thickness."},
      {"1 substrate Deposit / 1 /\n", 0, 0, "Line 4 is invalid format.\nCheck the number of the parameters."},
      {"1 substrate Grow / 1 / /\n", 0, 0, "Line 4 is invalid format.\nPlease check the operation."},
      {"1 silicon Deposit / 1 / /\n", 0, 0, "Line 4 is invalid format.\nPlease check the Layer Name."},
      {"1 substrate Deposit / 1 / /\n2 poly Etch ch|Notdiff 0.5 90 0\n3 poly Etch Notch 0.5 90 0\n", 1, 3, ""},
      {"1 substrate Deposit / 1 / /\n2 poly Etch Notwell 0.5 90 0\n", 0, 1, "Line 5 is invalid format.\nPlease check the Mask Name."},
      {"", 1, 0, ""},
  };
  for (const Case& c : cases) {
    int result = -1;
    EXPECT_EQ(Read(header + c.body, &result), c.message) << c.body;
    EXPECT_EQ(result, c.read) << c.body;
    EXPECT_EQ(def_.Steps().size(), c.steps) << c.body;
  }
  // Without a technology only the materials are names.
  int result = -1;
  EXPECT_EQ(Read("1 substrate Deposit / 1 / /\n2 poly Deposit / 1 / /\n", &result, LayerLookup()),
            "Line 2 is invalid format.\nPlease check the Layer Name.");
  EXPECT_EQ(def_.Steps().size(), 1u);
  EXPECT_EQ(def_.ReadProcessDefinitionFile(TempPath("missing.csp"), kTech), 0);
}

TEST_F(ProcessDefinitionTest, MaskTermsPreferExactLayerNames) {
  // Five terms: the two bars at the end give two empty ones, which are kept. "Notch" is matched
  // whole before "Not" is taken as a prefix, while "Notpoly" is no layer and becomes the
  // complement of "poly".
  const std::vector<MaskTerm> terms = SplitMaskTerms(" Notch | Notpoly|diff||", kTech);
  ASSERT_EQ(terms.size(), 5u);
  EXPECT_EQ(terms[0].layer, "Notch");
  EXPECT_FALSE(terms[0].complement);
  EXPECT_EQ(terms[1].layer, "poly");
  EXPECT_TRUE(terms[1].complement);
  EXPECT_EQ(terms[2].layer, "diff");
  EXPECT_EQ(terms[3].layer, "");
  // At least two decimals are written, and more only when the value needs them, up to six here.
  EXPECT_EQ(CProcessDefinition::FormatStepValue(0.5), "0.50");
  EXPECT_EQ(CProcessDefinition::FormatStepValue(1.0 / 3), "0.333333");
}

}  // namespace
