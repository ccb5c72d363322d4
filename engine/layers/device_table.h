#pragma once
// The device definitions of the rule deck (ELEMENT statements), as far as the layout model searches them.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kMaxDeviceDefinitions = 256;
inline constexpr int16_t kBoxElementKind = 128;

struct DeviceDefinition {
  int16_t kind = 0;  // 1 MOS, 2 LDD, 4 CAP, 8 RES, 16 DIO, 32 BJT, 64 PAD, 128 a box element
  char name[4] = {};  // the first three characters of the device word
  int16_t subtype1 = -1;
  int16_t subtype2 = -1;
  int16_t device_class = 0;  // 1 ELEMENT, 2 PARASITIC
  int16_t terminal_count = 0;
  double value1 = 0;  // PARAMETER or ATTRIBUTE
  double value2 = 0;
  std::string body;  // the layer that identifies the device
  std::string terminals[4];
  // Names of the device's generated layers: the device id, one id per terminal, the all-terminals id.
  std::string device_id;
  std::string terminal_ids[4];
  std::string all_terminals_id;
};

struct DeviceDefinitionTable {
  std::vector<DeviceDefinition> definitions;
};

// The first definition of `kind` whose name equals the first three characters of `name` (box elements,
// which keep only three) or whose two subtype numbers equal the given ones (every other kind); -1 when
// none.
int FindElementEntry(int16_t kind, const char* name, int16_t subtype1, int16_t subtype2);

}  // namespace engine
