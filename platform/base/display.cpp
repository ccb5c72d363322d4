/*
 * Looks only at environment variables, without contacting a display server; one set to an empty
 * string counts as unset.
 */
#include "platform/base/display.h"

#include <cstdlib>

namespace platform {

namespace {
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}
}  // namespace

bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

bool WindowSystemAvailable() { return DisplayAvailable() || Set("QT_QPA_PLATFORM"); }

}  // namespace platform
