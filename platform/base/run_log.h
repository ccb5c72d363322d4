#pragma once
// A batch program's run log: a file kept open for appending, each line written with one unbuffered write,
// so the log is complete up to the last line even after an abrupt end. The path is made absolute at open.
// A loop that logs a few lines for each of many thousands of items may batch them for its duration.

#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/log.h"

namespace platform {

class CRunLog {
 public:
  CRunLog() = default;
  ~CRunLog() { Close(); }
  CRunLog(const CRunLog&) = delete;
  CRunLog& operator=(const CRunLog&) = delete;

  // Opens `path` (relative paths against `base_folder`); `truncate` empties an existing log first.
  bool Open(const std::string& base_folder, const std::string& path, bool truncate,
            std::string_view line_end = "\n", std::string* error = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  // Writes `text` + line end. Thread-safe. False when the write fails or the log is closed.
  bool WriteLine(std::string_view text);
  // While batching, lines gather in memory and go out whole, in one write, once 64 KiB are held, when
  // batching ends and at Close; an abrupt end loses the gathered lines. False when a write failed.
  bool SetBatching(bool on);
  void Close();
  const std::string& Path() const { return path_; }

  // A message-sink receiver writing each message as one line (the level is not written: callers put
  // their own prefixes into the text).
  LogReceiver Receiver();

 private:
  bool WriteBytes(const char* data, size_t size);
  bool FlushBatch();

  std::mutex mutex_;
  int fd_ = -1;
  bool batching_ = false;
  bool batch_failed_ = false;
  std::string batch_;
  std::string path_;
  std::string line_end_ = "\n";
};

}  // namespace platform
