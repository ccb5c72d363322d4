#pragma once
// The connectivity steps, generated once at the deck's last CONNECT, and the device and ERC tail that
// follows the operations: regions, nets and their merges, parameters, device networks, the ERC command
// sets and the capacitor and diode merges. Each appends through AppendRuleStep and answers false after a
// failed allocation.

namespace engine {

bool GenerateConnectSteps();
bool GenerateDeviceRegionSteps();
bool GenerateParameterSteps();
bool GenerateDeviceNetworkSteps();
bool GenerateMergeNetSteps();
bool GenerateErcSteps();
bool GenerateMergeCapSteps();
bool GenerateMergeDiodeSteps();
// The ERC command sets by group key; sets of one key keep their statement order.
void SortErcCommandSets();

}  // namespace engine
