#pragma once
// Threads and the ways they talk: a worker thread with a stop request, manual- and auto-reset events, and
// a queue through which workers hand messages to the thread that owns the queue (the user-interface
// thread), either posted or sent with the sender blocked until the handler has run.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// A lock held for a few instructions, where a mutex's sleep and wake-up on contention would cost more
// than the work it guards: a waiter looks again, yielding the processor between looks. BasicLockable,
// so std::lock_guard takes it.
class CSpinLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// An event like the system's: Set wakes waiters; a manual-reset event stays set until Reset, an auto-reset
// event lets exactly one waiter through and resets itself.
class CEvent {
 public:
  explicit CEvent(bool manual_reset, bool initially_set = false)
      : manual_reset_(manual_reset), set_(initially_set) {}
  void Set();
  void Reset();
  // True when the event was set within `timeout_ms` (< 0: wait forever).
  bool Wait(int timeout_ms = -1);
  bool IsSet() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_reset_;
  bool set_;
};

// A thread running one function. The function polls StopRequested() to end early. The destructor requests
// a stop and joins.
class CWorkerThread {
 public:
  CWorkerThread() = default;
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // False while the previous run's function has not returned; a finished run is joined first.
  bool Start(std::function<void(CWorkerThread&)> body);
  void RequestStop() { stop_.store(true); }
  bool StopRequested() const { return stop_.load(); }
  bool IsRunning() const { return running_->load(); }
  // Waits for the function to return; no-op when not started.
  void Join();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Shared with the thread, which clears it after the function returns, even when the function has
  // destroyed this object.
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
};

// One function started on a thread of its own at construction, for work that can go on beside the
// caller's until the caller needs its result. Wait returns once the function has returned, from any
// number of threads, and throws again what the function threw. Without a thread to be had the
// constructor runs the function itself. The destructor waits and drops an exception nobody collected.
class CBackgroundJob {
 public:
  explicit CBackgroundJob(std::function<void()> body);
  ~CBackgroundJob();
  CBackgroundJob(const CBackgroundJob&) = delete;
  CBackgroundJob& operator=(const CBackgroundJob&) = delete;

  void Wait();

 private:
  void Run(const std::function<void()>& body);

  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

// What a worker hands over: an id and plain values, never pointers to objects the owner may have freed.
struct QueuedMessage {
  uint32_t id = 0;
  int64_t param1 = 0;
  int64_t param2 = 0;
  std::string text;
};

// The owner's handler; its result is returned to a sender.
using MessageHandler = std::function<int64_t(const QueuedMessage&)>;

// A queue owned by one thread. Any thread posts or sends; the owner runs ProcessPending (from its event
// loop, woken by the wake function) which calls the handler for every message in arrival order.
class CMessageQueue {
 public:
  explicit CMessageQueue(MessageHandler handler);
  ~CMessageQueue();  // shuts down
  CMessageQueue(const CMessageQueue&) = delete;
  CMessageQueue& operator=(const CMessageQueue&) = delete;

  // Called (from the posting thread) after each message is queued, so an event loop can schedule
  // ProcessPending. Set it before any thread posts.
  void SetWakeFunction(std::function<void()> wake);

  // False after Shutdown.
  bool Post(const QueuedMessage& message);
  // Blocks until the owner has handled the message; `result` receives the handler's result. False, at
  // once, when the queue is shut down while waiting or before. Sent from the owner thread itself, the
  // message is handled directly.
  bool Send(const QueuedMessage& message, int64_t* result = nullptr);

  // Handles every message queued now; returns how many. Owner thread only.
  int ProcessPending();
  // Waits up to `timeout_ms` (< 0: forever) for a message to arrive; true when one is pending.
  bool WaitForMessage(int timeout_ms);
  // Drops the pending messages, fails every blocked and later Send, and refuses later Posts.
  void Shutdown();
  bool IsShutDown() const;
  size_t PendingCount() const;

 private:
  // Shared with blocked senders, so a sender woken by the shutdown never touches a destroyed queue.
  struct State;
  MessageHandler handler_;
  std::thread::id owner_;
  std::shared_ptr<State> state_;
};

}  // namespace platform
