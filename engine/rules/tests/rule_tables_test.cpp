/*
 * Exercises the rule tables through the calls that fill them and the lookups that read them back.
 * A RuleStateScope opens each test: it sets up a run with a small set of technology layers and
 * captures the logged lines. The builders take no state argument and work on the run that the
 * scope makes current, so the scope has to be declared before the first of them. A refusal shows
 * up as a false result, and often as the last captured line too.
 */
#include "engine/rules/rule_tables.h"

#include <gtest/gtest.h>

#include "engine/layers/layer_table.h"
#include "engine/layers/net_names.h"
#include "engine/layers/run_context.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

using testing::RuleStateScope;

TEST(RuleTables, NamesOfAtMost255CharactersAreKeptLongerOnesRefused) {
  RuleStateScope scope;
  const std::string kept(255, 'L');
  const std::string refused(256, 'L');
  // One wording is expected from all the builders, with the refused name printed in full.
  const std::string message = "ERROR> NAME '" + refused + "' IS LONGER THAN 255 CHARACTERS ...";
  const struct {
    const char* what;
    std::function<bool(const char*)> call;
  } builders[] = {
      {"temporary layer", [](const char* n) { return DeclareTemporaryLayer(n); }},
      {"connect layer", [](const char* n) { return AddConnectLayer(n); }},
      {"ground node", [](const char* n) { return AddGroundNode(n); }},
      {"delcel", [](const char* n) { return AddDeletedCellName(n); }},
      {"edtext", [](const char* n) { return AddEdtextFile(n); }},
      {"output", [](const char* n) { return AddOutputEntry(n, 1, 0); }},
      {"derived layer", [](const char* n) { return AddSizeOperation("M1", n, 1); }},
  };
  // The same 255-character name goes to each builder in turn within one run, so a name taken by
  // one kind of table is still accepted by the others.
  for (const auto& b : builders) {
    // Clearing also drops StatementErrorFlag, so the flag checked below comes from this builder
    // and not from the one before it.
    scope.ClearLog();
    EXPECT_TRUE(b.call(kept.c_str())) << b.what;
    EXPECT_FALSE(b.call(refused.c_str())) << b.what;
    EXPECT_TRUE(scope.State().StatementErrorFlag) << b.what;
    ASSERT_FALSE(scope.Lines().empty()) << b.what;
    EXPECT_EQ(scope.Lines().back(), message) << b.what;
  }
  EXPECT_EQ(FindLayerIndex(refused.c_str()), -1);
}

// The layer number is joined to the name and case is ignored: "X1" with 2 and "X" with 12 both
// give X12 and collide, while "X1" with 3 gives X13 and is free.
TEST(RuleTables, OutputTargetsAreUniqueByTheirFileName) {
  RuleStateScope scope;
  const struct {
    const char* name;
    int16_t layer_number;
    bool taken_before;
  } cases[] = {{"X1", 2, true}, {"X", 12, true}, {"x1", 2, true}, {"X1", 3, false}, {"", 2, false}};
  ASSERT_TRUE(AddOutputEntry("X1", 2, 0));
  for (const auto& c : cases)
    EXPECT_EQ(IsOutputCellDefined(c.name, c.layer_number), c.taken_before) << c.name << c.layer_number;
  EXPECT_FALSE(IsOutputCellDefined(nullptr, 2));
  // The message quotes the name and number of the refused request, not those of the entry that
  // already holds the target.
  EXPECT_FALSE(AddOutputOperation(kOpBoolean, kOutputAfterBoolean, nullptr, "X", 12, 0));
  EXPECT_EQ(scope.Lines().back(), "ERROR> 'X' '12' HAS BEEN PREVIOUSLY DEFINED .");
}

TEST(RuleTables, SoftCheckTakesItsUTargetToo) {
  RuleStateScope scope;
  ASSERT_TRUE(AddConnectLayer("M1"));
  ASSERT_TRUE(AddConnectLayer("M2"));
  ASSERT_TRUE(AddConnectOperation(kOpSconnect, "M1", "M2", "V1"));
  ASSERT_TRUE(AddOutputEntry("UCELL", 1, 0));
  // CELL itself is free here. Mode 3 also claims the name with a U in front, and UCELL 1 is taken,
  // so the whole operation is refused.
  EXPECT_FALSE(AddSoftCheckOperation("M2", nullptr, 3, "CELL", 1, 0));
  EXPECT_EQ(scope.Lines().back(), "ERROR> 'UCELL' '1' HAS BEEN PREVIOUSLY DEFINED .");
  // Success here also shows that the refused call above did not leave CELL registered.
  EXPECT_TRUE(AddSoftCheckOperation("M2", nullptr, 1, "CELL", 1, 0));  // no twin without [A] or [U]
  EXPECT_FALSE(AddSoftCheckOperation("M2", nullptr, 1, "CELL", 1, 0));
  EXPECT_TRUE(AddSoftCheckOperation("M2", nullptr, 2, "SOFT", 1, 0));
  EXPECT_TRUE(IsOutputCellDefined("USOFT", 1));
}

TEST(RuleTables, ContactMasterEntriesGrowPastFourThousand) {
  RuleStateScope scope;
  ASSERT_TRUE(AddConnectLayer("M1"));
  ASSERT_TRUE(AddConnectLayer("M2"));
  // The same triple is registered again and again: duplicates are not merged, so each call adds
  // one entry to the record of V1.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(RegisterContactMaster(kContactConnect, "M1", "M2", "V1")) << i;
  const ContactLayerRecord* record = FindContactMasterRecord(FindLayerIndex("V1"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->count, 5000);
  EXPECT_EQ(record->master, FindLayerIndex("M2"));
  EXPECT_EQ(record->connects[4999], FindLayerIndex("M1"));
}

TEST(RuleTables, IdentifiedTextKeepsItsSourceOutOfTheGdsNumber) {
  RuleStateScope scope;
  ASSERT_TRUE(DefineIdTextLayer("M2", "M2TXT"));
  const LayerTableEntry* entry = LayerEntry(FindLayerIndex("M2TXT"));
  EXPECT_EQ(entry->source_layer, FindLayerIndex("M2"));
  EXPECT_EQ(entry->gds_number, -1);
  // If the index of M2 were kept in gds_number, this lookup would wrongly find M2TXT.
  EXPECT_EQ(FindLayerByGdsNumber(static_cast<int16_t>(FindLayerIndex("M2"))), -1);
  EXPECT_TRUE(entry->flags & kLayerIdText);
}

TEST(RuleTables, ConnectOrderSortPutsHigherPositionsFirst) {
  RuleStateScope scope;
  for (const char* layer : {"M1", "M2", "M3"}) ASSERT_TRUE(AddConnectLayer(layer));
  EXPECT_EQ(ConnectLayerOrder("M3"), 2);
  EXPECT_EQ(ConnectLayerOrder("m3"), -1);  // exact names
  EXPECT_EQ(ConnectLayerOrder(nullptr), -1);
  // The values only identify the pairs; the sort key is the layer's connect position. M3 is at 2,
  // M2 at 1 and M1 at 0, while POLY was never connected and has -1, so the values come out as 30,
  // 40, 10, 20.
  ConnectOrderPair pairs[] = {{10, static_cast<int16_t>(FindLayerIndex("M1"))},
                              {20, static_cast<int16_t>(FindLayerIndex("POLY"))},
                              {30, static_cast<int16_t>(FindLayerIndex("M3"))},
                              {40, static_cast<int16_t>(FindLayerIndex("M2"))}};
  SortByConnectOrder(pairs, 4);
  EXPECT_EQ(pairs[0].value, 30);
  EXPECT_EQ(pairs[1].value, 40);
  EXPECT_EQ(pairs[2].value, 10);
  EXPECT_EQ(pairs[3].value, 20);
}

TEST(RuleTables, PowerAndGroundListsIgnoreCase) {
  RuleStateScope scope;
  ASSERT_TRUE(AddPowerNode("Vdd1"));
  ASSERT_TRUE(AddGroundNode("agnd"));
  EXPECT_TRUE(IsPowerNet("VDD1"));
  EXPECT_TRUE(IsGroundNet("AGND"));
  // VDD1 matches the power node Vdd1 despite its case, and a net cannot be in both lists.
  EXPECT_FALSE(AddGroundNode("VDD1"));
  EXPECT_EQ(scope.Lines().back(),
            "ERROR> SYNTAX ERROR : CANNOT USE THE 'VDD1' AS GROUND NODE BECAUSE OF POWER NODE...");
}

TEST(RuleTables, ANewDeckKeepsNothingOfThePreviousOne) {
  RuleStateScope scope;
  ASSERT_TRUE(AddGroundNode("AGND"));
  // W is defined again after the reset. A constant cannot be redefined, so that second success is
  // further proof that the first one is gone.
  ASSERT_TRUE(DefineConstant("W", 1));
  ASSERT_TRUE(AddConnectLayer("M1"));
  ASSERT_TRUE(AddOutputEntry("OUT", 1, 0));
  ASSERT_TRUE(AddSizeOperation("M1", "S", 1));
  ResetRuleState();
  double value = 0;
  EXPECT_FALSE(IsGroundNet("AGND"));
  EXPECT_FALSE(LookupConstant("W", value));
  EXPECT_EQ(ConnectLayerOrder("M1"), -1);
  EXPECT_FALSE(IsOutputCellDefined("OUT", 1));
  EXPECT_EQ(FirstRuleOperation(), nullptr);
  ASSERT_TRUE(AddConnectLayer("M2"));
  // Positions count from 0 again; a leftover M1 would have pushed M2 to 1.
  EXPECT_EQ(ConnectLayerOrder("M2"), 0);
  // The next run's pool set-up starts afresh too.
  ASSERT_TRUE(DefineConstant("W", 2));
  ASSERT_TRUE(InitRunPools());
  EXPECT_FALSE(LookupConstant("W", value));
  EXPECT_EQ(ConnectLayerOrder("M2"), -1);
}

}  // namespace
}  // namespace engine
