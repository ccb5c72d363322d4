#pragma once
// The dialog's run context: the worker thread's log lines go to "tolvane.log" and to a locked buffer that
// the window drains; an abort asked for by the window is confirmed on the window's thread while the run
// waits, and an abort by a signal ends the run without a question.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "converter/core/run_context.h"

namespace converter {

class CDialogRunContext : public CHeadlessRunContext {
 public:
  // `confirm` runs on the worker and returns the answer (it blocks while the window asks).
  explicit CDialogRunContext(std::function<bool()> confirm);
  // The lines written since the last call (window thread).
  std::vector<std::string> TakeLines();
  // Set by the window's Abort: the next abort check asks instead of ending at once.
  void AskBeforeAbort() { ask_.store(true, std::memory_order_relaxed); }

 protected:
  void WriteLine(std::string_view text) override;
  bool ConfirmAbort() override;

 private:
  std::function<bool()> confirm_;
  std::atomic<bool> ask_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace converter
