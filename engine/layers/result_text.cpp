/*
 * Collects text in memory and passes it to an atomic file in blocks of at least 64 KiB, with a
 * smaller rest at the end. An open file_ is the one sign that writing may go on: a failed write
 * drops it, so later appends do nothing.
 */
#include "engine/layers/result_text.h"

#include <cstdarg>
#include <cstdio>

#include "engine/layers/verification_file.h"
#include "platform/base/atomic_write.h"

namespace engine {

CResultText::CResultText() = default;
CResultText::~CResultText() = default;

bool CResultText::Open(const std::string& path, std::string name) {
  name_ = std::move(name);
  buffer_.clear();
  file_ = std::make_unique<platform::CAtomicFile>();
  if (!OpenResultFile(file_.get(), path)) {
    file_.reset();
    return false;
  }
  return true;
}

void CResultText::Append(std::string_view text) {
  if (!file_) return;
  buffer_.append(text);
  if (buffer_.size() >= kBlock) Flush();
}

void CResultText::Format(const char* format, ...) {
  if (!file_) return;
  char local[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (n < 0) return;
  // A result of exactly 512 characters takes the long way, since the terminator needs a byte too.
  if (size_t(n) < sizeof local) {
    Append(std::string_view(local, size_t(n)));
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it is started again.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(size_t(n));
  Append(big);
}

bool CResultText::Finish() {
  if (!file_) return true;
  if (!Flush()) return false;
  if (!file_->Prepare()) return Failed();
  AddPreparedResultFile(std::move(file_));
  return true;
}

void CResultText::Abandon() {
  file_.reset();
  buffer_.clear();
}

bool CResultText::Flush() {
  if (!file_) return false;
  const bool ok = file_->Write(buffer_);
  // The block is dropped even when the write failed.
  buffer_.clear();
  return ok || Failed();
}

bool CResultText::Failed() {
  file_.reset();
  return FailResultFileWrite(name_);
}

}  // namespace engine
