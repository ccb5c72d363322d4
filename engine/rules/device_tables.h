#pragma once
// The device statements: ELEMENT and PARASITIC fill the device table (engine/layers/device_table.h)
// with body and terminal layers and the derived layer names; PARAMETER and ATTRIBUTE set a device's
// values; MODEL names its model. The step generator also records here which terminal layers of which
// devices it has used.

#include <cstdint>
#include <string>

#include "engine/rules/rule_options.h"

namespace engine {

constexpr int16_t kElementDevice = 1;
constexpr int16_t kParasiticDevice = 2;
constexpr int kDeviceTerminalSlots = 4;
constexpr size_t kTerminalNamePrefix = 6;  // terminal layers must differ in this many characters

struct DeviceModelRecord {
  DeviceKind kind = 0;
  int16_t subtype1 = kNoSubtype;
  int16_t subtype2 = kNoSubtype;
  std::string word;  // at most three characters
  std::string model;
};

// One entry of the step generator's terminal lists; `terminal_id` is empty in the first list.
struct DeviceTerminalEntry {
  DeviceKind kind = 0;
  int16_t subtype1 = kNoSubtype;
  int16_t subtype2 = kNoSubtype;
  std::string word;
  std::string layer;
  std::string terminal_id;
};

// Terminal layers are passed as four names; null or empty past the count.
bool CheckElementTerminals(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                           int terminal_count, const char* body, const char* terminal1, const char* terminal2,
                           const char* terminal3, const char* terminal4);
bool CheckParasiticTerminals(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                             int terminal_count, const char* body, const char* terminal1,
                             const char* terminal2, const char* terminal3);
bool AddDevice(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2, int terminal_count,
               int16_t device_class, const char* body, const char* const terminals[kDeviceTerminalSlots]);
void BuildDeviceNames(int entry_index);
// Same kind and, for box elements, the same first three characters of the word, else both subtypes.
bool FindSameDevice(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2);
// As FindSameDevice, but a first subtype of -1 matches every device of the kind (box elements by word).
bool IsDeviceDefined(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2);
bool IsDeviceTerminal(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                      const char* layer);
// PARAMETER and ATTRIBUTE: `count` values were read, the first two are given (the second 0 when one).
bool SetElementParameters(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device, int count,
                          double value1, double value2);
bool SetParasiticAttributes(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device, int count,
                            double value1, double value2);
bool AddDeviceModel(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device, const char* model);
void AddDeviceTerminalLayer(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                            const char* layer);
void AddDeviceTerminalId(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                         const char* layer, const char* terminal_id);

}  // namespace engine
