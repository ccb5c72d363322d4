#pragma once
// An advisory lock on a file, held while the object lives (or until Unlock). It is an flock lock, so it
// belongs to this object's open file: other processes and other CLockFile objects in this process see it
// as held, and the system releases it when the holder dies. A leftover file nobody locks is free.

#include <string>

namespace platform {

enum class LockResult {
  kLocked,        // this object holds the lock
  kHeldByOther,   // another process (or another object) holds it
  kCannotCreate,  // the file cannot be created or opened (missing folder, a file in the way, rights)
};

class CLockFile {
 public:
  CLockFile() = default;
  ~CLockFile() { Unlock(); }
  CLockFile(const CLockFile&) = delete;
  CLockFile& operator=(const CLockFile&) = delete;

  // Creates `path` when missing and takes the lock without waiting.
  LockResult TryLock(const std::string& path);
  // Like TryLock, retrying until `timeout_ms` has passed (negative: forever).
  LockResult Lock(const std::string& path, int timeout_ms);
  // Releases the lock; with `remove_file` the file is deleted first (while still locked), and a later
  // locker that opened the old file notices and retries on the new one.
  void Unlock(bool remove_file = false);
  bool IsLocked() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The reason of the last kCannotCreate.
  const std::string& Error() const { return error_; }

  // Whether some holder has the lock on `path` now (a missing or unlocked file: false).
  static bool IsHeld(const std::string& path);

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

}  // namespace platform
