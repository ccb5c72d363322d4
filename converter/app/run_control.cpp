#include "converter/app/run_control.h"

namespace converter {

CDialogRunContext::CDialogRunContext(std::function<bool()> confirm) : confirm_(std::move(confirm)) { SetEcho(false); }

std::vector<std::string> CDialogRunContext::TakeLines() {
  std::vector<std::string> out;
  std::lock_guard<std::mutex> lock(mutex_);
  out.swap(lines_);
  return out;
}

void CDialogRunContext::WriteLine(std::string_view text) {
  CHeadlessRunContext::WriteLine(text);
  if (text.empty()) return;  // the message page shows no empty lines
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.emplace_back(text);
}

bool CDialogRunContext::ConfirmAbort() {
  // A signal ends the run without a question; the window's Abort asks.
  if (!ask_.exchange(false, std::memory_order_relaxed)) return true;
  return confirm_ ? confirm_() : true;
}

}  // namespace converter
