#pragma once
// Names that no file or cell may take because they are device names on the platforms the suite's files
// travel to: CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 and CLOCK$. One list for every program.

#include <string_view>

namespace platform {

// The reserved names in upper case.
extern const std::string_view kReservedDeviceNames[23];

// True when `name` equals a reserved name without regard to ASCII case. With `ignore_extension`, only the
// part before the first "." is compared ("con.txt" is then reserved too).
bool IsReservedDeviceName(std::string_view name, bool ignore_extension = false);

}  // namespace platform
