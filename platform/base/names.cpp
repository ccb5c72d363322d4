/*
 * Looks a name up in a fixed table of device names, ignoring case.
 */
#include "platform/base/names.h"

#include "platform/base/text.h"

namespace platform {

const std::string_view kReservedDeviceNames[23] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CLOCK$",
};

bool IsReservedDeviceName(std::string_view name, bool ignore_extension) {
  // Cuts at the first dot, so "nul.tar.gz" is tested as "nul"; without a dot, find gives npos and
  // the whole name stays.
  if (ignore_extension) name = name.substr(0, name.find('.'));
  for (std::string_view reserved : kReservedDeviceNames)
    if (EqualsNoCase(name, reserved)) return true;
  return false;
}

}  // namespace platform
