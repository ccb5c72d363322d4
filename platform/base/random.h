#pragma once
// Random numbers that must not repeat between runs (serials of copied data, not cryptography).

#include <cstdint>

namespace platform {

// A 64-bit value from the system's random source; never 0.
uint64_t RandomSerial64();

}  // namespace platform
