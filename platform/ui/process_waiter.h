#pragma once
// Waits for child programs (started without `detached`) on threads of their own and reports each end on
// the user-interface thread. One waiter thread per program blocks in WaitProcess; when the program ends
// it posts its exit status to the thread that owns this object as a task (PostTask: never inside a
// drawing), never touching the caller's objects itself. A waiter polls a stop flag every 200 ms, so an owner that goes never waits
// for a program the user left running: its report is dropped and the program goes on by itself.

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace platform {
class CWorkerThread;
}

namespace platform::ui {

class CProcessWaiters {
 public:
  CProcessWaiters();
  ~CProcessWaiters();
  CProcessWaiters(const CProcessWaiters&) = delete;
  CProcessWaiters& operator=(const CProcessWaiters&) = delete;

  // `done` gets the exit status (128 + the signal for a killed program, -1 when waiting failed) on
  // this object's thread, at most once, never after this object went.
  void Wait(int pid, std::function<void(int status)> done);
  // Programs whose end has not been reported yet.
  int Pending() const { return pending_; }

 private:
  std::unique_ptr<QObject> receiver_;  // the queued calls' context: dropped with it
  std::vector<std::unique_ptr<platform::CWorkerThread>> waiters_;
  int pending_ = 0;
};

}  // namespace platform::ui
