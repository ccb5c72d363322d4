/*
 * Puts a filtering receiver in front of the current one and forwards what it keeps through a
 * shared slot.
 */
#include "platform/base/log_filter.h"

#include <utility>

namespace platform {

ScopedLogFilter::ScopedLogFilter(std::function<bool(int level, std::string_view text)> drop)
    : previous_(std::make_shared<std::atomic<std::shared_ptr<LogReceiver>>>()) {
  // The lambda shares ownership of the slot, which can be filled only after SetLogReceiver returns
  // the old receiver.
  auto previous = previous_;
  LogReceiver replaced = SetLogReceiver([previous, drop = std::move(drop)](int level, std::string_view text) {
    if (drop(level, text)) return;
    if (std::shared_ptr<LogReceiver> to = previous->load()) (*to)(level, text);
  });
  previous_->store(std::make_shared<LogReceiver>(std::move(replaced)));
}

ScopedLogFilter::~ScopedLogFilter() {
  if (std::shared_ptr<LogReceiver> to = previous_->load()) SetLogReceiver(*to);
}

}  // namespace platform
