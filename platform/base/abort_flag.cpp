#include "platform/base/abort_flag.h"

#include <atomic>
#include <csignal>

namespace platform {
namespace {

std::atomic<bool> g_abort_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the abort flag is set from signal handlers");

extern "C" void OnAbortSignal(int) { g_abort_requested.store(true, std::memory_order_relaxed); }

void SetHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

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
