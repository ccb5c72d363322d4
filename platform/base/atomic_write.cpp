#include "platform/base/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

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

constexpr std::string_view kTempMarker = ".tmp";

// The writer's process id when `name` is one of our temporaries (".<target>.tmp<pid>-<n>"), else 0.
long TempWriterPid(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  for (size_t i = dash + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return 0;
  size_t digits = dash;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  if (digits == dash || digits < kTempMarker.size() + 2) return 0;
  if (name.substr(digits - kTempMarker.size(), kTempMarker.size()) != kTempMarker) return 0;
  if (dash - digits > 9) return 0;
  return std::strtol(std::string(name.substr(digits, dash - digits)).c_str(), nullptr, 10);
}

// This process's id without a system call a file (an import names 100,000 temporaries after it); a forked
// child forgets the parent's.
std::atomic<int> g_self_pid{0};

int SelfPid() {
  int pid = g_self_pid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool registered = pthread_atfork(nullptr, nullptr, [] { g_self_pid.store(0); }) == 0;
  pid = static_cast<int>(getpid());
  if (registered) g_self_pid.store(pid, std::memory_order_relaxed);
  return pid;
}

// When this process started, in seconds since the epoch (0 when the system does not say).
double ProcessStartTime() {
  static std::mutex mutex;
  static long cached_pid = 0;
  static double cached = 0;
  std::lock_guard<std::mutex> guard(mutex);
  if (cached_pid == getpid()) return cached;  // a forked child starts anew
  cached_pid = getpid();
  cached = 0;
  unsigned long long ticks = 0;
  if (FILE* f = std::fopen("/proc/self/stat", "r")) {
    char text[1024];
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The command name may hold spaces and parentheses: count the fields after its last ')'.
    if (const char* at = std::strrchr(text, ')')) {
      int field = 2;
      for (const char* c = at + 1; *c && field < 22; ++c)
        if (*c == ' ' && ++field == 22) ticks = std::strtoull(c + 1, nullptr, 10);
    }
  }
  long hz = sysconf(_SC_CLK_TCK);
  // The start is counted in ticks since boot; the boot clock read now places it on the wall clock.
  timespec wall, since_boot;
  if (ticks > 0 && hz > 0 && clock_gettime(CLOCK_REALTIME, &wall) == 0 &&
      clock_gettime(CLOCK_BOOTTIME, &since_boot) == 0) {
    const double now = static_cast<double>(wall.tv_sec) + wall.tv_nsec * 1e-9;
    const double up = static_cast<double>(since_boot.tv_sec) + since_boot.tv_nsec * 1e-9;
    cached = now - (up - static_cast<double>(ticks) / static_cast<double>(hz));
  }
  return cached;
}

}  // namespace

namespace {
// Folders with no temporaries left by writers that died before this process started: made by it, or
// already cleared. Only such temporaries are ever removed, so a folder stays in the set for good.
std::mutex g_clean_mutex;
std::unordered_set<std::string> g_clean_folders;
}  // namespace

void NoteFolderWithoutStaleTemporaries(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return;  // a relative name moves with the current folder
  std::lock_guard<std::mutex> lock(g_clean_mutex);
  g_clean_folders.insert(folder);
}

// Removes the temporaries of writers that died before committing (".<name>.tmp<pid>-<n>" whose process is
// gone and which were last written before this process started) from `folder`; answers how many. Open
// calls it for the target's folder, so a kill during a write costs no more than the next write there.
static int RemoveStaleTemporaries(const std::string& folder) {
  {
    std::lock_guard<std::mutex> lock(g_clean_mutex);
    if (g_clean_folders.count(folder)) return 0;
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  const long self = getpid();
  const double start = ProcessStartTime();
  int removed = 0;
  while (dirent* e = readdir(dir)) {
    const long pid = TempWriterPid(e->d_name);
    if (pid <= 0 || pid == self) continue;
    // A live writer (or one of another user, whom we may not signal) keeps its file.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // Written before this process began, so not by a writer that reused the number since.
    const double written = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
    if (start <= 0 || written >= start) continue;
    if (unlinkat(dirfd(dir), e->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  NoteFolderWithoutStaleTemporaries(folder);
  return removed;
}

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
  // A writer killed halfway leaves its temporary; the next write into the folder clears it.
  RemoveStaleTemporaries(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    snprintf(suffix, sizeof suffix, "%s%d-%u", kTempMarker.data(), SelfPid(), g_temp_counter.fetch_add(1));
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

namespace {

// A durable file of tens of megabytes would leave its whole write-out to the fsync of Prepare. Each
// piece of kWriteBackBytes that a write completes is handed to the disk at once instead (a start only,
// not a wait), so the write-out runs beside the writing and the fsync, still made, waits for the rest.
constexpr uint64_t kWriteBackBytes = uint64_t(8) << 20;

void StartWriteBack(int fd, uint64_t from, uint64_t to) {
  const uint64_t first = from / kWriteBackBytes, last = to / kWriteBackBytes;
  if (last == first) return;
  // Failures do not matter here: the fsync reports what could not be written.
  sync_file_range(fd, off64_t(first * kWriteBackBytes), off64_t((last - first) * kWriteBackBytes),
                  SYNC_FILE_RANGE_WRITE);
}

}  // namespace

bool CAtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return failed_ ? false : Fail("Cannot write (not open)", target_, EBADF);
  if (failed_) return false;
  size_t allowed = AllowedBytes(position_, size);
  const char* bytes = static_cast<const char*>(data);
  if (!WriteAll(fd_, bytes, allowed, position_, false)) return Fail("Cannot write", target_, errno);
  const uint64_t before = position_;
  position_ += allowed;
  if (position_ > size_) size_ = position_;
  if (allowed < size) return Fail("Cannot write", target_, ENOSPC);
  if (options_.sync) StartWriteBack(fd_, before, position_);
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
