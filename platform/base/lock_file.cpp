#include "platform/base/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace platform {

LockResult CLockFile::TryLock(const std::string& path) {
  Unlock();
  error_.clear();
  // A holder that deletes the file on release may do so between our open and our lock: then the path
  // names a new file (or none) and we try again on that.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    int err = errno;
    // An existing lock file in a folder we may not write still serves read-only; when there is none, the
    // reason to tell is why it could not be made, not that the read-only probe found nothing.
    if (fd < 0 && (err == EACCES || err == EROFS)) {
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0 && errno != ENOENT) err = errno;
    }
    if (fd < 0) {
      const std::string folder = PathFolderOrDot(path);
      const bool read_only_folder = (err == EACCES || err == EROFS) && access(folder.c_str(), W_OK) != 0;
      error_ = read_only_folder ? StrFormat("Cannot create the lock file '%s': the folder '%s' is read-only (%s)",
                                            path.c_str(), folder.c_str(), std::strerror(err))
                                : FileErrorText("Cannot create the lock file", path, err);
      return LockResult::kCannotCreate;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      close(fd);
      if (err == EWOULDBLOCK) return LockResult::kHeldByOther;
      error_ = FileErrorText("Cannot lock", path, err);
      return LockResult::kCannotCreate;
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = path;
      return LockResult::kLocked;
    }
    close(fd);
  }
  error_ = FileErrorText("Cannot lock", path, EAGAIN);
  return LockResult::kCannotCreate;
}

LockResult CLockFile::Lock(const std::string& path, int timeout_ms) {
  int64_t deadline = MonotonicMs() + timeout_ms;
  int pause_ms = 1;
  for (;;) {
    LockResult result = TryLock(path);
    if (result != LockResult::kHeldByOther) return result;
    if (timeout_ms >= 0 && MonotonicMs() >= deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    if (pause_ms < 20) pause_ms *= 2;
  }
}

void CLockFile::Unlock(bool remove_file) {
  if (fd_ < 0) return;
  if (remove_file) unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  path_.clear();
}

bool CLockFile::IsHeld(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops the probe's own lock when it got one
  return held;
}

}  // namespace platform
