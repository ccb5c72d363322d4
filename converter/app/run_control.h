#pragma once
// The dialog's run context: the worker thread's log lines go to "tolvane.log" and to a locked text buffer
// that the window drains; an abort asked for by the window is confirmed on the window's thread while the
// run waits, and an abort by a signal ends the run without a question.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "converter/core/run_context.h"

namespace converter {

class CDialogRunContext : public CHeadlessRunContext {
 public:
  // `confirm` runs on the worker and returns the answer (it blocks while the window asks).
  explicit CDialogRunContext(std::function<bool()> confirm);
  // The message view's count when the run starts (window thread, before the worker runs).
  void SetViewChars(int chars) { view_chars_ = chars; }
  // Swaps the lines written since the last call into `*text`, each ended by a line feed, without empty
  // lines (window thread); true when the view is to be emptied before them. The buffer applies the view's
  // rule as lines come, so it keeps only what will stay in view: about one view's worth however fast the
  // run logs. The old contents of `*text` are dropped but its storage is reused for the next lines.
  bool TakeText(std::string* text);
  // Set by the window's Abort: the next abort check asks instead of ending at once.
  void AskBeforeAbort() { ask_.store(true, std::memory_order_relaxed); }

 protected:
  void WriteLine(std::string_view text) override;
  bool ConfirmAbort() override;

 private:
  std::function<bool()> confirm_;
  std::atomic<bool> ask_{false};
  std::atomic<bool> taking_{false};  // the window waits for the lock
  std::mutex mutex_;
  std::string pending_;
  bool clear_ = false;
  int view_chars_ = 0;
};

}  // namespace converter
