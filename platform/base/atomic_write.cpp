#include "platform/base/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace platform {
namespace {

std::mutex g_hook_mutex;
WriteFaultHook g_hook;
std::atomic<bool> g_hook_set{false};

// How many of `size` bytes at `offset` may be written (all, unless a test hook says otherwise).
size_t AllowedBytes(uint64_t offset, size_t size) {
  if (!g_hook_set.load()) return size;
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  if (!g_hook) return size;
  size_t allowed = g_hook(offset, size);
  return allowed < size ? allowed : size;
}

bool WriteAll(int fd, const char* data, size_t size, uint64_t offset, bool positioned) {
  while (size > 0) {
    ssize_t n = positioned ? pwrite(fd, data, size, static_cast<off_t>(offset)) : write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

std::atomic<unsigned> g_temp_counter{0};

}  // namespace

void SetWriteFaultHook(WriteFaultHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_hook = std::move(hook);
  g_hook_set.store(static_cast<bool>(g_hook));
}

CAtomicFile::~CAtomicFile() { Abandon(); }

bool CAtomicFile::Fail(std::string_view what, const std::string& path, int err) {
  if (!failed_) error_ = FileErrorText(what, path, err);
  failed_ = true;
  return false;
}

bool CAtomicFile::Open(const std::string& target, const AtomicWriteOptions& options) {
  Abandon();
  target_ = target;
  options_ = options;
  failed_ = false;
  prepared_ = false;
  error_.clear();
  size_ = position_ = 0;
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return Fail("Cannot replace (not a regular file)", target, EISDIR);
  if (exists && (st.st_mode & S_IWUSR) == 0) return Fail("Cannot replace read-only file", target, EACCES);
  std::string folder = PathFolder(target);
  std::string name = PathFileName(target);
  if (name.empty()) return Fail("Cannot write", target, EISDIR);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".tmp%d-%u", static_cast<int>(getpid()), g_temp_counter.fetch_add(1));
    temp_ = JoinPath(folder, "." + name + suffix);
    if (folder.empty()) temp_ = "." + name + suffix;
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode & 07777);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      int err = errno;
      temp_.clear();
      return Fail("Cannot create a file in the folder of", target, err);
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    return Fail("Cannot create a file in the folder of", target, EEXIST);
  }
  if (exists) fchmod(fd_, st.st_mode & 07777);
  return true;
}

bool CAtomicFile::Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }

bool CAtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return failed_ ? false : Fail("Cannot write (not open)", target_, EBADF);
  if (failed_) return false;
  size_t allowed = AllowedBytes(position_, size);
  const char* bytes = static_cast<const char*>(data);
  if (!WriteAll(fd_, bytes, allowed, position_, false)) return Fail("Cannot write", target_, errno);
  position_ += allowed;
  if (position_ > size_) size_ = position_;
  if (allowed < size) return Fail("Cannot write", target_, ENOSPC);
  return true;
}

bool CAtomicFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0) return failed_ ? false : Fail("Cannot write (not open)", target_, EBADF);
  if (failed_) return false;
  if (offset + size > size_) return Fail("Cannot write beyond the end of", target_, EINVAL);
  size_t allowed = AllowedBytes(offset, size);
  if (!WriteAll(fd_, static_cast<const char*>(data), allowed, offset, true)) return Fail("Cannot write", target_, errno);
  if (allowed < size) return Fail("Cannot write", target_, ENOSPC);
  return true;
}

bool CAtomicFile::Prepare() {
  if (prepared_) return true;
  if (fd_ < 0 || failed_) {
    if (!failed_) Fail("Cannot commit (not open)", target_, EBADF);
    Abandon();
    return false;
  }
  if (options_.sync && fsync(fd_) != 0) {
    Fail("Cannot flush", target_, errno);
    Abandon();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    Fail("Cannot close", target_, errno);
    Abandon();
    return false;
  }
  prepared_ = true;
  return true;
}

bool CAtomicFile::Commit() {
  if (!Prepare()) return false;
  if (!options_.backup_path.empty() && GetPathKind(target_, false) == PathKind::kFile) {
    if (unlink(options_.backup_path.c_str()) != 0 && errno != ENOENT) {
      Fail("Cannot replace the backup", options_.backup_path, errno);
      Abandon();
      return false;
    }
    if (link(target_.c_str(), options_.backup_path.c_str()) != 0) {
      Fail("Cannot keep a backup", options_.backup_path, errno);
      Abandon();
      return false;
    }
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("Cannot replace", target_, errno);
    Abandon();
    return false;
  }
  temp_.clear();
  prepared_ = false;
  if (!options_.sync) return true;
  // Make the rename itself durable; some file systems cannot sync a folder, which is not an error.
  std::string folder = PathFolderOrDot(target_);
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void CAtomicFile::Abandon() {
  prepared_ = false;
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error,
                     const AtomicWriteOptions& options) {
  CAtomicFile file;
  if (file.Open(path, options) && file.Write(bytes) && file.Commit()) return true;
  if (error) *error = file.Error();
  return false;
}

}  // namespace platform
