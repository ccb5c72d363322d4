/*
 * Passes each message to one process-wide receiver under one lock. LogMessage formats its text
 * before taking the lock and hands it to LogText; SetLogReceiver swaps under the same lock, so it
 * waits for a delivery running on another thread.
 */
#include "platform/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/base/text.h"

namespace platform {
namespace {

// Built on first use, so static initialisers elsewhere can already log.
std::recursive_mutex& SinkMutex() {
  static std::recursive_mutex m;
  return m;
}

void DefaultReceiver(int level, std::string_view text) {
  const char* prefix = level == kLogError ? "error: " : level == kLogWarning ? "warning: " : "";
  // The precision bounds the read, since a string_view need not end in a null.
  std::fprintf(stderr, "%s%.*s%s", prefix, static_cast<int>(text.size()), text.data(),
               (!text.empty() && text.back() == '\n') ? "" : "\n");
}

LogReceiver& Receiver() {
  static LogReceiver r = DefaultReceiver;
  return r;
}

}  // namespace

void LogText(int level, std::string_view text) {
  // Recursive so a receiver that logs (a command window echoing) does not deadlock.
  std::lock_guard<std::recursive_mutex> lock(SinkMutex());
  if (Receiver()) Receiver()(level, text);
}

void LogMessage(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = StrFormatV(format, args);
  va_end(args);
  LogText(level, text);
}

LogReceiver SetLogReceiver(LogReceiver receiver) {
  std::lock_guard<std::recursive_mutex> lock(SinkMutex());
  LogReceiver old = std::move(Receiver());
  // An empty receiver brings back the default one.
  Receiver() = receiver ? std::move(receiver) : LogReceiver(DefaultReceiver);
  return old;
}

}  // namespace platform
