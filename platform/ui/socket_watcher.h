#pragma once
// Serves a descriptor on the user-interface loop: `serve` runs when it is readable, never while it is
// already running (the watch pauses during it, so a modal dialog opened inside never lets a second
// one start) and, when `wait_for_modal` is set, not while a modal dialog is open (it looks again a
// little later).

#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

namespace platform::ui {

class CSocketWatcher {
 public:
  CSocketWatcher(int fd, QObject* context, std::function<void()> serve, bool wait_for_modal = true);
  ~CSocketWatcher();
  CSocketWatcher(const CSocketWatcher&) = delete;
  CSocketWatcher& operator=(const CSocketWatcher&) = delete;
  bool IsServing() const { return serving_; }

 private:
  void ServeWhenFree();
  QObject* context_;
  std::function<void()> serve_;
  bool wait_for_modal_;
  bool serving_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::shared_ptr<bool> alive_;
};

}  // namespace platform::ui
