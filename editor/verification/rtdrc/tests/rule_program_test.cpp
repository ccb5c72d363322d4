/*
 * Checks how names and compiled rules are stored for the engine: the symbol table, the grouping of
 * steps into a program, the values inside each step, and the halo and text limits. Rules are
 * parsed against an engine's symbols and turned into a program by BuildProgram, which the tests
 * inspect directly without running it. One test drives the program builder alone, to show when a
 * step joins the group before it.
 */
#include "editor/verification/rtdrc/rule_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/verification/rtdrc/rule_compiler.h"

namespace {

TEST(RtDrcSymbols, TableBindsNamesWithoutRegardToCase) {
  CRtDrcEngine engine;
  engine.ResetSymbols({"Metal1", "POLY"});
  EXPECT_EQ(engine.FindSymbol("METAL1"), 0);
  EXPECT_EQ(engine.FindSymbol("poly"), 1);
  EXPECT_EQ(engine.FindSymbol(""), -1);
  EXPECT_EQ(engine.FindSymbol("VIA"), -1);
  // AddSymbol tells whether it added the name: 0 for one already there in any case and for an
  // empty one, 1 for a new one. The new name takes the next free number, here 2, and keeps its
  // spelling.
  EXPECT_EQ(engine.AddSymbol("metal1"), 0);
  EXPECT_EQ(engine.AddSymbol(""), 0);
  EXPECT_EQ(engine.AddSymbol("via"), 1);
  EXPECT_EQ(engine.FindSymbol("VIA"), 2);
  EXPECT_EQ(engine.Symbol(2), "via");
  engine.ResetSymbols({});  // no layer table: nothing changes
  EXPECT_EQ(engine.SymbolCount(), 3);
  engine.ResetSymbols({"A"});
  EXPECT_EQ(engine.SymbolCount(), 1);
  EXPECT_EQ(engine.FindSymbol("VIA"), -1);
}

// With 256 technology layers only 256 derived layers fit; the 257th output is not added, and a later
// statement that reads it fails.
TEST(RtDrcSymbols, TheTableHoldsAtMost512Names) {
  CRtDrcEngine engine;
  std::vector<std::string> layers;
  for (int i = 0; i < 256; ++i) layers.push_back("L" + std::to_string(i));
  engine.ResetSymbols(layers);
  std::string rules = "*OPERATION\n";
  // The outputs follow the 256 layers, so D0 gets number 256 and D255 gets 511, the last one. The
  // OR that writes D256 gives no message itself; the error comes from the WIDTH that reads it.
  for (int i = 0; i < 257; ++i) rules += "OR L0 L1 D" + std::to_string(i) + "\n";
  rules += "WIDTH D255 LT 1 \"last\"\nWIDTH D256 LT 1 \"over\"\n";
  std::vector<std::string> lines;
  CRtDrcRuleParser parser(engine, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(parser.ParseText(rules), 0);
  EXPECT_EQ(engine.SymbolCount(), 512);
  EXPECT_EQ(engine.FindSymbol("D255"), 511);
  EXPECT_EQ(lines, std::vector<std::string>{"ERROR> 'D256' HAS NOT BEEN PREVIOUSLY DEFINED ."});
}

// A group reduced to its type and step count, so that expected programs fit in one line each.
struct Shape {
  int type;
  size_t steps;
};

std::vector<Shape> Shapes(const RtDrcProgram& p) {
  std::vector<Shape> out;
  for (const RtDrcStepGroup& g : p.groups) out.push_back({g.type, g.steps.size()});
  return out;
}

// gtest compares the vectors of Shape through this operator; it finds it because it stands in the
// same namespace as Shape.
bool operator==(const Shape& a, const Shape& b) { return a.type == b.type && a.steps == b.steps; }

class RtDrcProgramTest : public ::testing::Test {
 protected:
  RtDrcProgramTest() : parser_(engine_, [this](const std::string& l) { lines_.push_back(l); }) {
    engine_.ResetSymbols({"METAL1", "METAL2", "POLY", "CONTACT"});
  }
  // Compiles the operations and hands over a program that is not installed in the engine. A
  // compile error fails the test, but the program is still built.
  std::unique_ptr<RtDrcProgram> Build(const std::string& operations) {
    EXPECT_EQ(parser_.ParseText("*OPERATION\n" + operations), 1) << operations;
    return parser_.BuildProgram();
  }
  CRtDrcEngine engine_;
  CRtDrcRuleParser parser_;
  std::vector<std::string> lines_;
};

// Checks never share a group, even two EXT of the same layer. One-layer checks take two steps and
// two-layer checks four. Successive AND, NOT, OR or XOR statements share a group, as do successive
// ERROR or PLENGTH statements, until a statement of another type comes between: the last ERROR
// below starts a second group of type 33.
TEST_F(RtDrcProgramTest, GroupShapes) {
  struct Case {
    std::string rules;
    std::vector<Shape> shapes;
  };
  const std::vector<Case> cases = {
      {"EXT METAL1 LT 1 \"A\"\nEXT METAL1 LT 2 \"B\"\n", {{49, 2}, {49, 2}}},
      {"AND METAL1 METAL2 X1\nNOT X1 POLY X2\n", {{1, 2}}},
      {"WIDTH METAL1 LT 1 \"A\"\nAND METAL1 METAL2 Y1\nOR Y1 POLY Y2\n", {{49, 2}, {1, 2}}},
      {"LENGTH METAL1 LT 1 \"A\"\nENC METAL1 CONTACT LT 1 \"B\"\nENCLOSE METAL1 CONTACT LT 1 \"C\"\n",
       {{49, 2}, {49, 4}, {49, 4}}},
      {"EXT METAL1 METAL2 LT 1 \"A\"\nINT METAL1 POLY LT 1 \"B\"\nOVERLAP METAL1 POLY LT 1 \"C\"\n",
       {{49, 4}, {49, 4}, {49, 4}}},
      {"ERROR METAL1 \"E\"\nERROR POLY\nPLENGTH METAL1 LT 1 \"P\"\nPLENGTH POLY GT 2 \"Q\"\nAND METAL1 POLY Z1\n"
       "ERROR Z1 \"F\"\n",
       {{33, 2}, {34, 2}, {1, 1}, {33, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shapes(*Build(c.rules)), c.shapes) << c.rules;
}

TEST_F(RtDrcProgramTest, StepValues) {
  using V = RtDrcValue;
  auto p = Build(
      "ENC[CT] METAL1 CONTACT RANGE 0.1 0.2 \"ENCLOSURE\"\nWIDTH[A] POLY LT 0.3 \"W\"\nXOR METAL1 POLY X\n"
      "ERROR X\nPLENGTH METAL2 RANGE 1 2 \"P\"\n");
  ASSERT_EQ(p->groups.size(), 5u);
  // A two-layer check is built as a step for each layer, one that combines them, and the check
  // itself. The first two carry the layer's symbol number in values[1], METAL1 as 0 and CONTACT as
  // 3, and their position, 0 or 1, in values[2].
  const std::vector<RtDrcStep>& enc = p->groups[0].steps;
  ASSERT_EQ(enc.size(), 4u);
  EXPECT_EQ(enc[0].values[0], V::Integer(16));
  EXPECT_EQ(enc[0].values[1], V::Integer(0));
  EXPECT_EQ(enc[0].values[2], V::Integer(0));
  EXPECT_EQ(enc[1].values[1], V::Integer(3));
  EXPECT_EQ(enc[1].values[2], V::Integer(1));
  const std::vector<V> combine = {V::Integer(1), V::Integer(0), V::Integer(3), V::Integer(0), V::Integer(3),
                                  V::Integer(1), V{}};
  for (size_t i = 0; i < combine.size(); ++i) EXPECT_EQ(enc[2].values[i], combine[i]) << i;
  // The check step holds the options, both layers, the condition and the lower and upper bounds in
  // values[1] to values[6].
  const std::vector<V> check = {V::Integer(2), V::Integer(kRtOptC | kRtOptT), V::Integer(0), V::Integer(3),
                                V::Integer(kRtRange), V::Real(0.1), V::Real(0.2), V{}};
  for (size_t i = 0; i < check.size(); ++i) EXPECT_EQ(enc[3].values[i], check[i]) << i;
  EXPECT_EQ(enc[3].message, "ENCLOSURE");

  const RtDrcStep& width = p->groups[1].steps[1];
  EXPECT_EQ(width.values[0], V::Integer(7));
  EXPECT_EQ(width.values[1], V::Integer(kRtOptA));
  // A one-layer check has -1 as its second layer, and LT leaves the upper bound at 0.
  EXPECT_EQ(width.values[3], V::Integer(-1));
  EXPECT_EQ(width.values[6], V::Real(0));

  const RtDrcStep& boolean = p->groups[2].steps[0];
  EXPECT_EQ(boolean.values[0], V::Integer(4));
  // The derived layer is stored by name, not by symbol number.
  EXPECT_EQ(boolean.values[3], V::Text("X"));

  const RtDrcStep& error = p->groups[3].steps[0];
  EXPECT_EQ(error.values[1], V::Text("X"));
  EXPECT_EQ(error.values[2], V::Text("6TEMP"));
  // The statement gave no message, so one is made from the layer's name.
  EXPECT_EQ(error.message, "ERROR : X");

  const RtDrcStep& perimeter = p->groups[4].steps[0];
  const std::vector<V> pl = {V::Integer(1), V::Integer(1), V::Text(""), V::Integer(kRtRange), V::Real(1), V::Real(2)};
  for (size_t i = 0; i < pl.size(); ++i) EXPECT_EQ(perimeter.values[i], pl[i]) << i;
}

// The second step joins the first. CloseChain then forces a new group although the type is the
// same, and after the step of type 34 another step of type 1 does not go back to the earlier
// group.
TEST(RtDrcProgram, AppendStepJoinsOnlyAnOpenGroupOfItsType) {
  CRtDrcProgramBuilder b;
  b.AppendStep(1, {});
  b.AppendStep(1, {});
  b.CloseChain();
  b.AppendStep(1, {});
  b.AppendStep(34, {});
  b.AppendStep(1, {});
  auto p = b.Take();
  EXPECT_EQ(Shapes(*p), (std::vector<Shape>{{1, 2}, {1, 1}, {34, 1}, {1, 1}}));
}

TEST(RtDrcProgram, InstallIgnoresANullProgramAndHaloHasNoCap) {
  CRtDrcEngine engine;
  EXPECT_EQ(engine.Halo(), 0);
  engine.InstallProgram(std::make_unique<RtDrcProgram>());
  const RtDrcProgram* installed = engine.Program();
  engine.InstallProgram(nullptr);
  EXPECT_EQ(engine.Program(), installed);
  EXPECT_EQ(RtDrcHaloFor(0), 0);
  EXPECT_EQ(RtDrcHaloFor(-5), 0);
  // Twice 2^40 does not fit in the 32-bit halo, so the result stops at INT32_MAX instead of
  // wrapping round; zero and negative bounds give 0.
  EXPECT_EQ(RtDrcHaloFor(int64_t(1) << 40), INT32_MAX);
  // Longer text is cut to the name limit, not refused.
  EXPECT_EQ(RtDrcValue::Text(std::string(300, 'A')).text.size(), kRtDrcMaxName);
}

}  // namespace
