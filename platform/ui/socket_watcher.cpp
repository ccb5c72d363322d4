#include "platform/ui/socket_watcher.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace platform::ui {
namespace {
// How long a descriptor that became readable during a modal dialog waits before the loop looks again.
constexpr int kDeferMs = 50;
}  // namespace

CSocketWatcher::CSocketWatcher(int fd, QObject* context, std::function<void()> serve, bool wait_for_modal)
    : context_(context), serve_(std::move(serve)), wait_for_modal_(wait_for_modal), alive_(std::make_shared<bool>(true)) {
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_, [this] { ServeWhenFree(); });
}

CSocketWatcher::~CSocketWatcher() {
  *alive_ = false;
  notifier_.reset();
}

void CSocketWatcher::ServeWhenFree() {
  if (serving_) return;
  if (wait_for_modal_ && QApplication::activeModalWidget()) {
    notifier_->setEnabled(false);
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(kDeferMs, context_, [this, alive] {
      if (alive.lock() && *alive.lock()) ServeWhenFree();
    });
    return;
  }
  notifier_->setEnabled(false);
  serving_ = true;
  std::weak_ptr<bool> alive = alive_;
  serve_();
  // The watcher may have gone with the call (the program is ending).
  if (!alive.lock() || !*alive.lock()) return;
  serving_ = false;
  notifier_->setEnabled(true);
}

}  // namespace platform::ui
