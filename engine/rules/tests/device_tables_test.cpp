/*
 * Checks the device table and the terminal lists through the calls that fill them: which devices
 * count as the same one, how many fit, and what a refused definition leaves behind. The tests that
 * define devices first make their layers nodal, because a terminal on a plain layer is refused
 * before the rule under test is reached. A RuleStateScope in each test gives access to the log,
 * the run and the rule state.
 */
#include "engine/rules/device_tables.h"

#include <gtest/gtest.h>

#include "engine/layers/device_table.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

using testing::RuleStateScope;

void MakeNodal(std::initializer_list<const char*> layers) {
  for (const char* layer : layers) {
    AddLayerName(layer);
    MarkLayerNodal(layer);
  }
}

TEST(DeviceTables, TheTableHoldsTwoHundredFiftySixDevices) {
  RuleStateScope scope;
  MakeNodal({"GATE", "SD", "M1"});
  for (int i = 0; i < kMaxDeviceDefinitions; ++i) {
    // Sixteen letters in each place give 256 different pairs, so no definition is refused as a
    // duplicate: i = 17 gives 'B','B' and i = 255 gives 'P','P'.
    const int16_t first = static_cast<int16_t>('A' + i / 16);
    const int16_t second = static_cast<int16_t>('A' + i % 16);
    ASSERT_TRUE(CheckElementTerminals(kDeviceMos, first, second, "MOS", 2, "GATE", "SD", "M1", nullptr, nullptr))
        << i << " " << scope.Joined();
  }
  scope.ClearLog();
  // 'Z' lies outside the letters used above, so this device is new and lack of room is the one
  // reason left to refuse it.
  EXPECT_FALSE(CheckElementTerminals(kDeviceMos, 'Z', 'Z', "MOS", 2, "GATE", "SD", "M1", nullptr, nullptr));
  EXPECT_EQ(scope.Joined(), "ERROR> TOO MANY DEVICE DEFINITION ...\n");
}

TEST(DeviceTables, BoxElementsAreKnownByTheirFirstThreeCharacters) {
  RuleStateScope scope;
  MakeNodal({"GATE", "SD", "M1"});
  ASSERT_TRUE(CheckElementTerminals(kDeviceBoxElement, kNoSubtype, kNoSubtype, "ABCD", 2, "GATE", "SD", "M1",
                                    nullptr, nullptr));
  EXPECT_EQ(FindElementEntry(kDeviceBoxElement, "ABCD", kNoSubtype, kNoSubtype), 0);
  EXPECT_EQ(FindElementEntry(kDeviceBoxElement, "ABC", kNoSubtype, kNoSubtype), 0);
  EXPECT_EQ(FindElementEntry(kDeviceBoxElement, "ABX", kNoSubtype, kNoSubtype), -1);
  // "ABCE" was never defined, but it shares "ABC" with the "ABCD" entry. For the same reason its
  // definition below is refused as a duplicate.
  EXPECT_TRUE(IsDeviceDefined(kDeviceBoxElement, "ABCE", kNoSubtype, kNoSubtype));
  EXPECT_TRUE(IsDeviceTerminal(kDeviceBoxElement, "ABC", kNoSubtype, kNoSubtype, "SD"));
  EXPECT_FALSE(IsDeviceTerminal(kDeviceBoxElement, "ABC", kNoSubtype, kNoSubtype, "GATE"));  // the body
  EXPECT_TRUE(AddEconnectCommand(kDeviceBoxElement, kNoSubtype, kNoSubtype, "ABC", "SD", "CONN", "VDD"));
  EXPECT_FALSE(CheckElementTerminals(kDeviceBoxElement, kNoSubtype, kNoSubtype, "ABCE", 2, "GATE", "SD", "M1",
                                     nullptr, nullptr));
  EXPECT_EQ(scope.Lines().back(), "ERROR> MULTIPLY DEFINED DEVICE ...");
}

TEST(DeviceTables, ARefusedDeviceLeavesNoEntry) {
  RuleStateScope scope;
  MakeNodal({"GATE", "SD", "M1"});
  AddLayerName("PLAIN");
  EXPECT_FALSE(CheckElementTerminals(kDeviceMos, 'N', kNoSubtype, "MOS", 2, "GATE", "SD", "PLAIN", nullptr,
                                     nullptr));
  EXPECT_EQ(scope.Lines(), (std::vector<std::string>{"ERROR> LAYER 'PLAIN' DO NOT CONVEY NODE INFORMATION,  ",
                                                     "       USE STAMP OR CONNECT TO GET NODE INFORMATION"}));
  EXPECT_TRUE(scope.Run().devices.definitions.empty());
  // The same device is accepted once its layer is nodal. An entry left over from the refused call
  // would make this one a duplicate.
  EXPECT_TRUE(CheckElementTerminals(kDeviceMos, 'N', kNoSubtype, "MOS", 2, "GATE", "SD", "M1", nullptr, nullptr));
  EXPECT_EQ(scope.Run().devices.definitions.size(), 1u);
}

TEST(DeviceTables, TerminalListsHoldEachDeviceAndLayerOnce) {
  RuleStateScope scope;
  // Five calls leave three entries: the repeated MOS 'N' is dropped, MOS 'P' is a device of its
  // own, and "ABCD" and "ABC" fall together.
  AddDeviceTerminalLayer(kDeviceMos, "MOS", 'N', kNoSubtype, "SD");
  AddDeviceTerminalLayer(kDeviceMos, "MOS", 'N', kNoSubtype, "SD");
  AddDeviceTerminalLayer(kDeviceMos, "MOS", 'P', kNoSubtype, "SD");
  AddDeviceTerminalLayer(kDeviceBoxElement, "ABCD", kNoSubtype, kNoSubtype, "SD");
  AddDeviceTerminalLayer(kDeviceBoxElement, "ABC", kNoSubtype, kNoSubtype, "SD");
  AddDeviceTerminalId(kDeviceMos, "MOS", 'N', kNoSubtype, "SD", "MOSSDXN");
  // The first id given for a device and layer stays; this second one is ignored and does not
  // replace it.
  AddDeviceTerminalId(kDeviceMos, "MOS", 'N', kNoSubtype, "SD", "OTHER");
  EXPECT_EQ(scope.State().DeviceTerminalLayers.size(), 3u);
  ASSERT_EQ(scope.State().DeviceTerminalIds.size(), 1u);
  EXPECT_EQ(scope.State().DeviceTerminalIds[0].terminal_id, "MOSSDXN");
}

}  // namespace
}  // namespace engine
