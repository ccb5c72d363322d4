/*
 * Holds one atomic flag that signals and callers raise and that drawing loops poll. The outermost
 * watch clears it and arms the watcher, and at its end disarms the watcher, records the outcome
 * and clears the flag again; inner watches only change the depth. Polling within a watch pumps the
 * watcher now and then. Only the flag is atomic, so watches and polls belong on one thread.
 */
#include "platform/base/abort_flag.h"

#include <atomic>
#include <csignal>

#include "platform/base/clock.h"

namespace platform {
namespace {

std::atomic<bool> g_abort_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the abort flag is set from signal handlers");

extern "C" void OnAbortSignal(int) { g_abort_requested.store(true, std::memory_order_relaxed); }

void SetHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls that can be restarted resume, so a run notices the signal at its next
  // poll.
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

CAbortWatcher* g_watcher = nullptr;
int g_watch_depth = 0;
int64_t g_last_pump_ms = 0;
bool g_last_aborted = false;

}  // namespace

CAbortWatcher* SetAbortWatcher(CAbortWatcher* watcher) {
  CAbortWatcher* previous = g_watcher;
  g_watcher = watcher;
  return previous;
}

CAbortWatch::CAbortWatch() : outer_(g_watch_depth++ == 0) {
  if (!outer_) return;
  // Cleared before arming, so a request the watcher raises from then on is kept.
  ClearAbortRequest();
  g_last_aborted = false;
  g_last_pump_ms = MonotonicMs();
  if (g_watcher) g_watcher->Arm();
}

CAbortWatch::~CAbortWatch() {
  --g_watch_depth;
  if (!outer_) return;
  if (g_watcher) g_watcher->Disarm();
  // Saved before the flag is cleared, or the outcome would be lost.
  g_last_aborted = AbortRequested();
  ClearAbortRequest();
}

bool PollAbort() {
  if (g_watch_depth > 0 && g_watcher) {
    const int64_t now = MonotonicMs();
    if (now - g_last_pump_ms >= 20) {
      g_last_pump_ms = now;
      g_watcher->Pump();
    }
  }
  return AbortRequested();
}

bool TakeLastPaintAborted() {
  const bool was = g_last_aborted;
  g_last_aborted = false;
  return was;
}

bool AbortRequested() { return g_abort_requested.load(std::memory_order_relaxed); }

void RequestAbort() { g_abort_requested.store(true, std::memory_order_relaxed); }

void ClearAbortRequest() { g_abort_requested.store(false, std::memory_order_relaxed); }

void InstallAbortSignalHandlers() {
  SetHandler(SIGINT, OnAbortSignal);
  SetHandler(SIGTERM, OnAbortSignal);
}

void RemoveAbortSignalHandlers() {
  SetHandler(SIGINT, SIG_DFL);
  SetHandler(SIGTERM, SIG_DFL);
}

}  // namespace platform
