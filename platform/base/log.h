#pragma once
// The message sink: every program's messages go through one receiver with three levels. The command
// window (editor) or the run log (batch programs) replaces the receiver; tests capture the lines.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum LogLevel : int { kLogNormal = 0, kLogWarning = 1, kLogError = 2 };

// Receives the text exactly as formatted (no prefix, no line end added).
using LogReceiver = std::function<void(int level, std::string_view text)>;

// printf-style; the text is formatted in the C locale and passed on unchanged. Thread-safe: calls from
// several threads are serialised, and a receiver is never called twice at once.
void LogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text is passed on literally (never used as a format).
void LogText(int level, std::string_view text);

// Installs a receiver and returns the previous one. The default receiver writes to stderr.
LogReceiver SetLogReceiver(LogReceiver receiver);

// Restores the previous receiver on destruction; tests use it to capture lines.
class ScopedLogReceiver {
 public:
  explicit ScopedLogReceiver(LogReceiver receiver) : previous_(SetLogReceiver(std::move(receiver))) {}
  ~ScopedLogReceiver() { SetLogReceiver(std::move(previous_)); }
  ScopedLogReceiver(const ScopedLogReceiver&) = delete;
  ScopedLogReceiver& operator=(const ScopedLogReceiver&) = delete;

 private:
  LogReceiver previous_;
};

}  // namespace platform
