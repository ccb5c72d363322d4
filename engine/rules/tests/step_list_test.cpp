/*
 * Drives the rule step list through appends, join breaks and clears, then reads it back in order.
 * Steps() flattens the linked steps and their payload chains into plain values, so a whole list is
 * compared at once. The list tests open a RuleStateScope first, because appends go to one shared
 * list rather than to an object the test holds.
 */
#include "engine/rules/step_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/rules/rule_state.h"
#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

using testing::RuleStateScope;

// The list as (type, payload subtypes) per step.
std::vector<std::pair<int, std::vector<int>>> Steps() {
  std::vector<std::pair<int, std::vector<int>>> steps;
  for (const RuleStep* step = FirstRuleStep(); step; step = step->next) {
    steps.push_back({step->type, {}});
    // NewStepPayload(n) leaves n in the integer of cell 0, so that cell tells which payloads a
    // step holds and in what order.
    for (const StepPayload* p = step->payload; p; p = p->next) steps.back().second.push_back(p->cells[0].integer);
  }
  return steps;
}

TEST(StepList, PayloadsOfOneTypeJoinUntilTheTypeChangesOrTheJoinIsBroken) {
  RuleStateScope scope;
  EXPECT_EQ(FirstRuleStep(), nullptr);
  EXPECT_TRUE(AppendRuleStep(1, NewStepPayload(1)));
  EXPECT_TRUE(AppendRuleStep(1, NewStepPayload(2)));
  EXPECT_TRUE(AppendRuleStep(15, NewStepPayload(3)));
  EXPECT_TRUE(AppendRuleStep(1, NewStepPayload(4)));  // same type as an earlier step: a new step
  BreakStepJoin();
  EXPECT_TRUE(AppendRuleStep(1, NewStepPayload(5)));  // broken join: a new step of the same type
  EXPECT_TRUE(AppendRuleStep(1, NewStepPayload(6)));
  BreakStepJoin();
  BreakStepJoin();
  EXPECT_TRUE(AppendRuleStep(49, NewStepPayload(7)));  // first append of a fresh list after a break
  using Step = std::pair<int, std::vector<int>>;
  // Seven payloads make five steps: 1 and 2 join, 4 does not go back to the first step of its
  // type, and 5 follows a break and takes 6 with it. Two breaks in a row add no empty step.
  EXPECT_EQ(Steps(), (std::vector<Step>{{1, {1, 2}}, {15, {3}}, {1, {4}}, {1, {5, 6}}, {49, {7}}}));
  EXPECT_EQ(LastRuleStep()->type, 49);
  EXPECT_EQ(LastRuleStep()->next, nullptr);
}

TEST(StepList, AStalePayloadLinkIsClearedAndANullPayloadAppendsNothing) {
  RuleStateScope scope;
  StepPayload* first = NewStepPayload(1);
  StepPayload* stale = NewStepPayload(9);
  first->next = stale;  // a link left from elsewhere must not drag a payload into the step
  ASSERT_TRUE(AppendRuleStep(2, first));
  EXPECT_EQ(first->next, nullptr);
  EXPECT_FALSE(AppendRuleStep(2, nullptr));
  EXPECT_EQ(Steps().size(), 1u);
  BreakStepJoin();
  ClearRuleSteps();
  EXPECT_EQ(FirstRuleStep(), nullptr);
  ASSERT_TRUE(AppendRuleStep(3, stale));
  EXPECT_EQ(Steps().size(), 1u);
  EXPECT_EQ(FirstRuleStep()->type, 3);
}

TEST(StepList, ANewRunStartsWithAnEmptyList) {
  {
    RuleStateScope scope;
    ASSERT_TRUE(AppendRuleStep(1, NewStepPayload(1)));
  }
  RuleStateScope scope;
  EXPECT_EQ(FirstRuleStep(), nullptr);
  EXPECT_EQ(LastRuleStep(), nullptr);
}

TEST(StepList, WorkNamesAndOperandTextsAreNeverCut) {
  RuleStateScope scope;
  const std::string layer(300, 'L');
  EXPECT_EQ(WorkLayerName("6SOFT_", layer).size(), 306u);
  EXPECT_EQ(ChainWorkName(12, "CONT"), "12CONT");
  EXPECT_EQ(ChainWorkName(0, layer), "0" + layer);
  StepPayload* payload = NewStepPayload(1);
  ASSERT_NE(payload, nullptr);
  // Cell 0 holds the integer (kind 2); cell 1 stays unset (kind 0) until a text makes it kind 1.
  EXPECT_EQ(payload->cells[0].kind, 2);
  EXPECT_EQ(payload->cells[1].kind, 0);
  SetWorkNameCell(payload->cells[1], WorkLayerName("9SOFT_", layer));
  EXPECT_EQ(payload->cells[1].kind, 1);
  EXPECT_EQ(std::string(payload->cells[1].text), "9SOFT_" + layer);
  // The message, unlike the names, has a limit: of 600 characters the first 511 remain.
  SetPayloadMessage(*payload, std::string(600, 'm'));
  EXPECT_EQ(std::string(payload->message), std::string(511, 'm'));
}

TEST(StepList, DeviceWordsAndLetterSuffixes) {
  // Kinds are single bits, so 3 combines two and gives no word. Kind 128 shortens the device's own
  // name to three letters: ZENER gives ZEN, and Q stays Q.
  const struct {
    int kind;
    const char* own;
    const char* word;
  } words[] = {{1, "", "MOS"},  {2, "", "LDD"},     {4, "", "CAP"},        {8, "", "RES"},  {16, "", "DIO"},
               {32, "", "BJT"}, {64, "", "PAD"},    {128, "ZENER", "ZEN"}, {128, "Q", "Q"}, {3, "", ""},
               {0, "", ""},     {256, "XYZ", ""}};
  for (const auto& c : words) EXPECT_EQ(DeviceWord(c.kind, c.own), c.word) << c.kind;
  EXPECT_EQ(DeviceLetterSuffix(0, 0), "X8");
  EXPECT_EQ(DeviceLetterSuffix('N', 0), "XN");
  EXPECT_EQ(DeviceLetterSuffix('N', 'P'), "XNP");
  EXPECT_EQ(DeviceLetterSuffix(0, 'P'), "X8");  // a second letter without a first is no letter
}

}  // namespace
}  // namespace engine
