#pragma once
// The device definitions of the rule deck (ELEMENT statements), as far as the layout model searches them.

#include <cstdint>
#include <vector>

namespace engine {

inline constexpr int kMaxDeviceDefinitions = 256;
inline constexpr int16_t kBoxElementKind = 128;

struct DeviceDefinition {
  int16_t kind = 0;  // 1 MOS, 2 LDD, 4 CAP, 8 RES, 16 DIO, 32 BJT, 64 PAD, 128 a box element
  char name[4] = {};
  int16_t subtype1 = -1;
  int16_t subtype2 = -1;
};

struct DeviceDefinitionTable {
  std::vector<DeviceDefinition> definitions;
};

// The first definition of `kind` whose name equals `name` exactly (box elements) or whose two subtype
// numbers equal the given ones (every other kind); -1 when none.
int FindElementEntry(int16_t kind, const char* name, int16_t subtype1, int16_t subtype2);

}  // namespace engine
