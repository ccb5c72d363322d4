#pragma once
// Test seam for the checks' out-of-memory paths: the next allocation of the named kind fails as if the
// memory were not there, once. Process-wide; nothing else sets it.

namespace engine {

enum class CheckAllocation { kNone, kQuadTreeItems, kIntervalTable, kCandidateList };

void FailNextCheckAllocation(CheckAllocation what);
// True once for the kind that FailNextCheckAllocation named (which is then cleared).
bool CheckAllocationFails(CheckAllocation what);

}  // namespace engine
