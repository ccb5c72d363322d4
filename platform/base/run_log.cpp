/*
 * Appends lines to a file descriptor, directly or through a batch in memory. WriteLine,
 * SetBatching and Close take the mutex; FlushBatch and WriteBytes do not, and rely on their caller
 * holding it.
 */
#include "platform/base/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace platform {

bool CRunLog::Open(const std::string& base_folder, const std::string& path, bool truncate,
                   std::string_view line_end, std::string* error) {
  // Flushes and closes an earlier log, so one object can be opened again.
  Close();
  path_ = MakeAbsolutePath(base_folder, path);
  line_end_ = std::string(line_end);
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  fd_ = open(path_.c_str(), flags, 0666);
  if (fd_ < 0) {
    if (error) *error = FileErrorText("Cannot open the log", path_, errno);
    return false;
  }
  return true;
}

namespace {
constexpr size_t kBatchBytes = 64 * 1024;
}

bool CRunLog::WriteBytes(const char* data, size_t left) {
  while (left > 0) {
    ssize_t n = write(fd_, data, left);
    // Interrupted before writing anything, so the same bytes are tried again; a partial write goes
    // on with the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool CRunLog::FlushBatch() {
  const bool ok = batch_.empty() || WriteBytes(batch_.data(), batch_.size());
  // Emptied even after a failure, so no part is written twice; batch_failed_ remembers the loss.
  batch_.clear();
  if (!ok) batch_failed_ = true;
  return ok;
}

bool CRunLog::WriteLine(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return false;
  if (batching_) {
    batch_.append(text);
    batch_ += line_end_;
    // Below the limit nothing is written yet, so the result reports earlier failures of this
    // batch.
    return batch_.size() < kBatchBytes ? !batch_failed_ : FlushBatch();
  }
  // One write per line: with O_APPEND, lines of several programs sharing the log never interleave.
  std::string line(text);
  line += line_end_;
  return WriteBytes(line.data(), line.size());
}

bool CRunLog::SetBatching(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool ok = !batch_failed_;
  // FlushBatch stands first so that it runs even when ok is already false.
  if (batching_ && !on && fd_ >= 0) ok = FlushBatch() && ok;
  batching_ = on;
  batch_failed_ = false;
  return ok;
}

void CRunLog::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) {
    FlushBatch();
    close(fd_);
  }
  fd_ = -1;
  batching_ = batch_failed_ = false;
  batch_.clear();
}

LogReceiver CRunLog::Receiver() {
  // Captures this, so the log must outlive the receiver.
  return [this](int, std::string_view text) { WriteLine(text); };
}

}  // namespace platform
