#include "platform/base/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace platform {

bool CRunLog::Open(const std::string& base_folder, const std::string& path, bool truncate,
                   std::string_view line_end, std::string* error) {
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

bool CRunLog::WriteLine(std::string_view text) {
  if (fd_ < 0) return false;
  // One write per line: with O_APPEND, lines from several threads never interleave.
  std::string line(text);
  line += line_end_;
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void CRunLog::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

LogReceiver CRunLog::Receiver() {
  return [this](int, std::string_view text) { WriteLine(text); };
}

}  // namespace platform
