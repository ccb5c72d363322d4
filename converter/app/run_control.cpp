#include "converter/app/run_control.h"

#include <thread>

#include "converter/app/message_rule.h"

namespace converter {

CDialogRunContext::CDialogRunContext(std::function<bool()> confirm) : confirm_(std::move(confirm)) { SetEcho(false); }

bool CDialogRunContext::TakeText(std::string* text) {
  text->clear();
  // A worker that logs without pause would otherwise take the lock back after every line before this
  // thread wakes up, and the window would wait for as long as the flood lasts.
  taking_.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> lock(mutex_);
  taking_.store(false, std::memory_order_relaxed);
  pending_.swap(*text);
  const bool clear = clear_;
  clear_ = false;
  return clear;
}

void CDialogRunContext::WriteLine(std::string_view text) {
  CHeadlessRunContext::WriteLine(text);
  if (text.empty()) return;
  // Appends into a buffer that keeps its storage: no allocation per line, and the window frees nothing
  // that this thread allocated. While the window waits for the buffer, this thread lets it in.
  while (taking_.load(std::memory_order_acquire)) std::this_thread::yield();
  std::lock_guard<std::mutex> lock(mutex_);
  ForEachMessageLine(text, [&](size_t offset, size_t length) {
    if (CountMessageLine(&view_chars_, length)) {
      // Whatever waits for the window would be emptied from the view before this line anyway.
      pending_.clear();
      clear_ = true;
    }
    pending_.append(text.substr(offset, length));
    pending_ += '\n';
  });
}

bool CDialogRunContext::ConfirmAbort() {
  // A signal ends the run without a question; the window's Abort asks.
  if (!ask_.exchange(false, std::memory_order_relaxed)) return true;
  return confirm_ ? confirm_() : true;
}

}  // namespace converter
