/*
 * Implements an event, a restartable worker thread, a one-shot background job and a message queue
 * on the standard mutex and condition variable. The queue's handler runs on the thread that built
 * the queue: others append items under the lock and wake it, and it takes them out in batches. A
 * sender then sleeps until its item is done or the queue shuts down. The worker and the queue keep
 * the state that can outlive them behind shared pointers.
 */
#include "platform/base/threads.h"

#include <chrono>
#include <deque>
#include <latch>
#include <system_error>

namespace platform {

// With nobody waiting the flag stays for the next Wait. Two calls before an automatic event is
// taken count as one.
void CEvent::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  if (manual_reset_) cv_.notify_all();
  else cv_.notify_one();
}

void CEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

// A negative timeout waits without limit and 0 only polls.
bool CEvent::Wait(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return set_; };
  if (timeout_ms < 0) cv_.wait(lock, ready);
  else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) return false;
  // Cleared under the lock that saw it set, so one Set lets one waiter through.
  if (!manual_reset_) set_ = false;
  return true;
}

bool CEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

CWorkerThread::~CWorkerThread() {
  RequestStop();
  // Destroyed by its own body: it cannot wait for itself, and a joinable thread must not be dropped.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) thread_.detach();
  Join();
}

bool CWorkerThread::Start(std::function<void(CWorkerThread&)> body) {
  if (thread_.joinable()) {
    // A joinable thread is either still in its body or has ended without being joined; the flag
    // tells which.
    if (running_->load()) return false;
    thread_.join();  // the last run has ended: reap it and go again
  }
  stop_.store(false);
  running_->store(true);
  // The body may destroy this object: it must not run before thread_ holds the new thread, or the
  // destructor would find nothing to detach and the assignment would write into freed memory.
  auto assigned = std::make_shared<std::latch>(1);
  // running is a copy of the shared pointer, because the flag is stored after the body, when this
  // object may already be gone.
  thread_ = std::thread([this, running = running_, assigned, body = std::move(body)] {
    assigned->wait();
    body(*this);
    running->store(false);
  });
  assigned->count_down();
  return true;
}

void CWorkerThread::Join() {
  // On the body's own thread this does nothing, since a thread that joins itself would never
  // return.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

CBackgroundJob::CBackgroundJob(std::function<void()> body) {
  try {
    // body is copied and not moved, so it is still there for the fallback: if no thread can be
    // started, the job runs inside the constructor.
    thread_ = std::thread([this, body] { Run(body); });
  } catch (const std::system_error&) {
    Run(body);
  }
}

// Blocks until the body has ended; a failure nobody waited for is dropped with the object.
CBackgroundJob::~CBackgroundJob() {
  if (thread_.joinable()) thread_.join();
}

void CBackgroundJob::Run(const std::function<void()>& body) {
  std::exception_ptr failure;
  try {
    body();
  } catch (...) {
    // An exception leaving a thread's function would end the program, so it is stored for Wait to
    // rethrow.
    failure = std::current_exception();
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  failure_ = failure;
  done_ = true;
  cv_.notify_all();
}

void CBackgroundJob::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return done_; });
  if (failure_) std::rethrow_exception(failure_);
}

// Held by shared pointer so that a sender still blocked in Send keeps the mutex and conditions
// alive after the queue is destroyed.
struct CMessageQueue::State {
  // Shared by the queue and a blocked sender; done and result are written under the mutex, and
  // only for sends.
  struct Item {
    QueuedMessage message;
    bool is_send = false;
    bool done = false;
    int64_t result = 0;
  };
  std::mutex mutex;
  std::condition_variable arrived;
  std::condition_variable done;
  std::deque<std::shared_ptr<Item>> items;
  std::function<void()> wake;
  bool shut_down = false;
};

CMessageQueue::CMessageQueue(MessageHandler handler)
    : handler_(std::move(handler)), owner_(std::this_thread::get_id()), state_(std::make_shared<State>()) {}

CMessageQueue::~CMessageQueue() { Shutdown(); }

void CMessageQueue::SetWakeFunction(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->wake = std::move(wake);
}

bool CMessageQueue::Post(const QueuedMessage& message) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->shut_down) return false;
    auto item = std::make_shared<State::Item>();
    item->message = message;
    state_->items.push_back(std::move(item));
    // Copied under the lock but called after it is released, so the wake function may itself use
    // the queue.
    wake = state_->wake;
  }
  state_->arrived.notify_all();
  if (wake) wake();
  return true;
}

bool CMessageQueue::Send(const QueuedMessage& message, int64_t* result) {
  // The owner would wait for itself, so it calls the handler directly, ahead of messages already
  // queued.
  if (std::this_thread::get_id() == owner_) {
    if (IsShutDown()) return false;
    int64_t r = handler_ ? handler_(message) : 0;
    if (result) *result = r;
    return true;
  }
  std::shared_ptr<State> state = state_;
  auto item = std::make_shared<State::Item>();
  item->message = message;
  item->is_send = true;
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->shut_down) return false;
    state->items.push_back(item);
    wake = state->wake;
  }
  state->arrived.notify_all();
  if (wake) wake();
  std::unique_lock<std::mutex> lock(state->mutex);
  state->done.wait(lock, [&] { return item->done || state->shut_down; });
  // done is looked at first: a message that was handled counts as sent even if the queue has shut
  // down since.
  if (!item->done) return false;
  if (result) *result = item->result;
  return true;
}

int CMessageQueue::ProcessPending() {
  std::deque<std::shared_ptr<State::Item>> batch;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->shut_down) return 0;
    // Taking the whole batch lets handlers run without the lock. What they post lands in the
    // emptied queue and waits for the next call.
    batch.swap(state_->items);
  }
  int handled = 0;
  for (auto& item : batch) {
    int64_t r = handler_ ? handler_(item->message) : 0;
    ++handled;
    if (item->is_send) {
      {
        // Setting done under the lock keeps a sender from missing the notice between its check and
        // its sleep.
        std::lock_guard<std::mutex> lock(state_->mutex);
        item->result = r;
        item->done = true;
      }
      state_->done.notify_all();
    }
    // A handler may shut the queue down; the rest of the batch is then dropped, and Shutdown has
    // woken its senders.
    if (IsShutDown()) break;
  }
  return handled;
}

bool CMessageQueue::WaitForMessage(int timeout_ms) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  auto ready = [this] { return !state_->items.empty() || state_->shut_down; };
  if (timeout_ms < 0) state_->arrived.wait(lock, ready);
  else state_->arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  // False after a timeout as well as after a shutdown.
  return !state_->items.empty() && !state_->shut_down;
}

void CMessageQueue::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->shut_down = true;
    // Queued posts are lost, and senders wake to find their item not done and return false. A
    // second call, as from the destructor, changes nothing.
    state_->items.clear();
  }
  state_->done.notify_all();
  state_->arrived.notify_all();
}

bool CMessageQueue::IsShutDown() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->shut_down;
}

size_t CMessageQueue::PendingCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->items.size();
}

}  // namespace platform
