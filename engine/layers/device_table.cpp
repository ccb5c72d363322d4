/*
 * Searches the current run's device definitions from the front, so the first of several matching
 * entries wins.
 */
#include "engine/layers/device_table.h"

#include <cstring>

#include "engine/layers/run_context.h"

namespace engine {

int FindElementEntry(int16_t kind, const char* name, int16_t subtype1, int16_t subtype2) {
  const auto& defs = CurrentRun().devices.definitions;
  for (size_t i = 0; i < defs.size(); ++i) {
    const DeviceDefinition& d = defs[i];
    if (d.kind != kind) continue;
    // Box elements are compared by name only, the other kinds by subtypes only.
    const bool same = kind == kBoxElementKind ? std::strncmp(d.name, name ? name : "", 3) == 0
                                              : d.subtype1 == subtype1 && d.subtype2 == subtype2;
    if (same) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace engine
