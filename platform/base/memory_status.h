#pragma once
// The machine's memory: total and available bytes (MemAvailable, capped by the process's cgroup limit),
// and the load in percent. Tests force a state through the override.

#include <cstdint>
#include <optional>

namespace platform {

struct MemoryStatus {
  uint64_t total_bytes = 0;
  uint64_t available_bytes = 0;
  int load_percent = 0;  // 0..100, the share in use
};

// False when the figures cannot be read (nothing in `status` is then meaningful).
bool GetMemoryStatus(MemoryStatus* status);

// Replaces the figures GetMemoryStatus returns, process-wide; an empty optional restores the real ones.
void SetMemoryStatusOverride(std::optional<MemoryStatus> status);

// Hands the heap's free pages back to the system, so that freed objects raise the available figure.
void ReleaseFreeMemory();

}  // namespace platform
