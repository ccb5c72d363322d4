/*
 * Holds a one-shot request for an allocation failure in a process-wide atomic.
 */
#include "engine/checks/check_faults.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int> g_fail_next{int(CheckAllocation::kNone)};
}  // namespace

void FailNextCheckAllocation(CheckAllocation what) { g_fail_next.store(int(what)); }

bool CheckAllocationFails(CheckAllocation what) {
  if (what == CheckAllocation::kNone || g_fail_next.load(std::memory_order_relaxed) != int(what)) return false;
  int expected = int(what);
  // If several threads pass the test above, the exchange succeeds for one, so a single allocation
  // fails.
  return g_fail_next.compare_exchange_strong(expected, int(CheckAllocation::kNone));
}

}  // namespace engine
