#include "platform/ui/process_waiter.h"

#include <QObject>
#include <algorithm>

#include "platform/base/process.h"
#include "platform/base/threads.h"
#include "platform/ui/paint_abort.h"

namespace platform::ui {

CProcessWaiters::CProcessWaiters() : receiver_(std::make_unique<QObject>()) {}

CProcessWaiters::~CProcessWaiters() {
  // Each waiter stops within one poll and is joined; a report it queued before dies with the receiver.
  for (auto& w : waiters_) w->RequestStop();
  waiters_.clear();
  receiver_.reset();
}

void CProcessWaiters::Wait(int pid, std::function<void(int status)> done) {
  // Finished waiters are dropped as new ones start.
  std::erase_if(waiters_, [](const std::unique_ptr<platform::CWorkerThread>& w) { return !w->IsRunning(); });
  auto waiter = std::make_unique<platform::CWorkerThread>();
  QObject* receiver = receiver_.get();
  ++pending_;
  waiter->Start([pid, receiver, this, done = std::move(done)](platform::CWorkerThread& self) {
    int status = -1;
    for (;;) {
      const platform::WaitResult got = platform::WaitProcess(pid, 200, &status);
      if (got == platform::WaitResult::kExited) break;
      if (got == platform::WaitResult::kError) {
        status = -1;
        break;
      }
      if (self.StopRequested()) return;
    }
    // Never inside a drawing: the report may close the project the drawing reads.
    PostTask(receiver, [this, done, status] {
      --pending_;
      if (done) done(status);
    });
  });
  waiters_.push_back(std::move(waiter));
}

}  // namespace platform::ui
