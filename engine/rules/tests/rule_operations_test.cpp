/*
 * Calls the functions that append rule operations and inspects the resulting record and layer
 * state, without running any operation. An accepted call leaves its record in LastOperation of the
 * current rule state, while a refused one adds none. That state is set up by a RuleStateScope, so
 * a test makes one first.
 */
#include "engine/rules/rule_operations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/layers/layer_table.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

using testing::RuleStateScope;

const RuleOperation* LastOperation() { return CurrentRuleState().LastOperation; }

// The executor passes cells 3 to 6 to GrowShrinkLayer as right, top, left, bottom.
TEST(RuleOperations, GrowAndShrinkSizesLandInTheirDirectionCells) {
  static_assert(kCellGrowRight == 3 && kCellGrowTop == 4 && kCellGrowLeft == 5 && kCellGrowBottom == 6);
  // With four at 0 the signs choose the side: -1 and 2 grow left by 1 and top by 2. With four at 1
  // the sizes go right, top, left, bottom by absolute value, with a warning for each negative one.
  // A shrink stores the same amounts negated.
  const struct {
    bool grow;
    double sizes[4];
    int four;
    double right, top, left, bottom;
    int warnings;
  } cases[] = {
      {true, {-1, 2, 0, 0}, 0, 0, 2, 1, 0, 0},
      {false, {-1, 2, 0, 0}, 0, 0, -2, -1, 0, 0},
      {true, {3, -4, 0, 0}, 0, 3, 0, 0, 4, 0},
      {false, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
      {true, {-1, 2, 3, 4}, 1, 1, 2, 3, 4, 1},
      {false, {1, -2, -3, 4}, 1, -1, -2, -3, -4, 2},
  };
  for (const auto& c : cases) {
    RuleStateScope scope;
    auto add = c.grow ? AddGrowOperation : AddShrinkOperation;
    ASSERT_TRUE(add("M1", "G", c.sizes[0], c.sizes[1], c.sizes[2], c.sizes[3], c.four));
    const RuleOperation* op = LastOperation();
    EXPECT_EQ(op->kind, kOpGrowShrink);
    EXPECT_EQ(op->cells[kCellGrowRight].real, c.right);
    EXPECT_EQ(op->cells[kCellGrowTop].real, c.top);
    EXPECT_EQ(op->cells[kCellGrowLeft].real, c.left);
    EXPECT_EQ(op->cells[kCellGrowBottom].real, c.bottom);
    // Negating a size of 0 for a shrink could leave -0.0, which compares equal to 0 above, so the
    // sign bit is tested separately.
    EXPECT_FALSE(std::signbit(op->cells[kCellGrowRight].real) && op->cells[kCellGrowRight].real == 0);
    int warnings = 0;
    for (const std::string& line : scope.Lines()) warnings += line.rfind("WARNING> ", 0) == 0;
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST(RuleOperations, DerivedLayersAreMadeOnceAndCarryTheirInputsNodes) {
  RuleStateScope scope;
  MarkLayerNodal("M1");
  ASSERT_TRUE(AddBooleanOperation("AND", "M1", "M2", "A"));
  ASSERT_TRUE(AddBooleanOperation("XOR", "M1", "M2", "X"));
  EXPECT_TRUE(LayerHasNodalInfo("A"));
  EXPECT_FALSE(LayerHasNodalInfo("X"));
  EXPECT_FALSE(AddBooleanOperation("OR", "M1", "M2", "A"));
  EXPECT_FALSE(AddBooleanOperation("OR", "M1", "M2", "M3"));  // a technology layer
  ASSERT_TRUE(DeclareTemporaryLayer("T"));
  EXPECT_TRUE(AddSizeOperation("M1", "T", 1));
  // A temporary layer may be written repeatedly and even be its own input, though flattening into
  // it is refused.
  EXPECT_TRUE(AddSizeOperation("T", "T", 2));
  EXPECT_FALSE(AddFlattenOperation("M1", "T"));
  EXPECT_EQ(LastOperation()->id, 4u);  // ids count the records appended
}

}  // namespace
}  // namespace engine
