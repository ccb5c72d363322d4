/*
 * Formats the run's log lines, polls for an abort, throttles progress and resolves paths against
 * the work folder. The printf-style loggers build the whole line and hand it to the virtual
 * WriteLine, so a derived context decides only where a line goes. Progress leads into
 * CheckAbortRequest, which throws CRunAborted or clears the process-wide flag. IsLowOnMemory goes
 * through ResolvePath, so a relative path needs the work folder set beforehand.
 */
#include "converter/core/run_context.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "platform/base/abort_flag.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/memory_status.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

CRunContext::CRunContext() = default;
CRunContext::~CRunContext() = default;

void CRunContext::LogLine(std::string_view text) { WriteLine(text); }

void CRunContext::RunLogMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::StrFormatV(format, args);
  va_end(args);
  WriteLine(text);
}

void CRunContext::RunLogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = "[Error] " + platform::StrFormatV(format, args);
  va_end(args);
  WriteLine(text);
}

void CRunContext::RunLogWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = "[Warning] " + platform::StrFormatV(format, args);
  va_end(args);
  WriteLine(text);
}

void CRunContext::CheckAbortRequest() {
  if (!platform::AbortRequested()) return;
  // An agreed abort throws before the flag is cleared, so the flag stays set; only a refusal
  // clears it, or the next poll would ask again.
  if (ConfirmAbort()) throw CRunAborted();
  platform::ClearAbortRequest();
}

void CRunContext::Progress() {
  // The clock is read once every 64 calls only: a record costs a counter increment.
  if ((++calls_ & 63) != 0) return;
  const int64_t now = platform::MonotonicMs();
  if (now - last_progress_ms_ < 50) return;
  last_progress_ms_ = now;
  // Comes before the hook, so an agreed abort leaves without running it.
  CheckAbortRequest();
  if (hook_) hook_();
}

// A path that is no plain file, or a failed memory query, counts as not low. A file of 3 GB is low
// below 6 GB available.
bool CRunContext::IsLowOnMemory(const std::string& path) const {
  platform::FileInfo info;
  if (!platform::GetFileInfo(ResolvePath(path), &info) || info.kind != platform::PathKind::kFile) return false;
  platform::MemoryStatus status;
  if (!platform::GetMemoryStatus(&status)) return false;
  return status.available_bytes < 2 * uint64_t(info.size);
}

std::string CRunContext::ResolvePath(std::string_view path) const {
  std::string p = platform::NormalizeSeparators(path);
  if (platform::IsAbsolutePath(p) || values_.work_folder.empty()) return p;
  return platform::JoinPath(values_.work_folder, p);
}

bool CHeadlessRunContext::Start(const std::string& work_folder, std::string* error) {
  std::string folder = work_folder;
  if (!platform::IsAbsolutePath(folder)) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) folder = platform::MakeAbsolutePath(buf, folder);
  }
  // Set before the log is opened, so paths resolve even when Open fails and the run goes on
  // without its log file.
  Values().work_folder = folder;
  log_.Close();
  return log_.Open(folder, kRunLogName, true, "\n", error);
}

void CHeadlessRunContext::WriteLine(std::string_view text) {
  if (log_.IsOpen()) log_.WriteLine(text);
  // Standard output stands for the message page, which shows no empty lines.
  if (echo_ && !text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
}

bool CRecordingRunContext::Contains(std::string_view fragment) const {
  for (const std::string& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace converter
