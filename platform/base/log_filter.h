#pragma once
// Holds back some lines of the message sink for a while: every line the filter does not drop goes on to
// the receiver installed before, unchanged. A run of many commands uses it to drop the per-command
// progress lines it reports once at the end. Filters nest; each must end on the thread that made it,
// in the reverse order of making.

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/log.h"

namespace platform {

class ScopedLogFilter {
 public:
  // `drop` answers true for a line (level, text) that is not passed on.
  explicit ScopedLogFilter(std::function<bool(int level, std::string_view text)> drop);
  ~ScopedLogFilter();
  ScopedLogFilter(const ScopedLogFilter&) = delete;
  ScopedLogFilter& operator=(const ScopedLogFilter&) = delete;

 private:
  // Set once the receiver it replaced is known; a line of another thread that comes before is dropped.
  std::shared_ptr<std::atomic<std::shared_ptr<LogReceiver>>> previous_;
};

}  // namespace platform
