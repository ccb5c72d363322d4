/*
 * Wraps the system's file calls: examining, listing, creating, copying, replacing and deleting
 * files and folders, and reading or writing them whole. SetError and FileErrorText build messages
 * that join an action, a path and the system's reason. Folder trees are deleted through open
 * descriptors, from folder to folder, not by full paths. State that outlives a call includes the
 * cached umask, the free space override and the background remover that ReplaceFile feeds and
 * WaitForReplacedFiles waits for.
 */
#include "platform/base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/atomic_write.h"
#include "platform/base/folder_mode.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/base/wildcard.h"

namespace platform {
namespace {

// Returns false so that a caller can report and leave in one statement. A caller that cleans up
// first must save errno before, since close or unlink may change it.
bool SetError(std::string* error, std::string_view what, const std::string& path, int err) {
  if (error) *error = FileErrorText(what, path, err);
  return false;
}

PathKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::kFile;
  if (S_ISDIR(mode)) return PathKind::kFolder;
  return PathKind::kOther;
}

// Owns one descriptor. Copying is barred because two owners would close the same number twice, and
// by then it may belong to another file. A negative value means none is held, so the result of a
// failed open can be passed in directly.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// closedir also closes the descriptor under the stream, so that one must not be closed or put in a
// ScopedFd as well.
class ScopedDir {
 public:
  explicit ScopedDir(DIR* dir) : dir_(dir) {}
  ~ScopedDir() {
    if (dir_) closedir(dir_);
  }
  ScopedDir(const ScopedDir&) = delete;
  ScopedDir& operator=(const ScopedDir&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// A listing stream over the folder open as `fd`, which it takes over: on failure fd is closed, the error
// set and null returned.
DIR* AdoptFolder(int fd, const std::string& shown_path, std::string* error) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int err = errno;
    close(fd);
    SetError(error, "Cannot read folder", shown_path, err);
  }
  return dir;
}

// Deletes everything inside the folder open as `fd` (which it takes over), never following links.
bool RemoveContents(int fd, const std::string& shown_path, std::string* error) {
  DIR* dir = AdoptFolder(fd, shown_path, error);
  if (!dir) return false;
  ScopedDir guard(dir);
  // The names are gathered first because deleting while readdir is under way leaves it open which
  // entries it still returns.
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = readdir(dir)) {
    if (!IsDotOrDotDot(e->d_name)) names.emplace_back(e->d_name);
  }
  for (const std::string& name : names) {
    std::string child_path = shown_path + "/" + name;
    struct stat st;
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // The entry vanished after it was listed, which is the wanted result; the unlinkat calls
      // below pass over ENOENT for the same reason.
      if (errno == ENOENT) continue;
      return SetError(error, "Cannot examine", child_path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
      // If the folder is swapped for a link after fstatat looked at it, O_NOFOLLOW makes this open
      // fail instead of emptying the link's target. Each level of nesting holds one stream open
      // until its contents are gone.
      int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) return SetError(error, "Cannot open folder", child_path, errno);
      if (!RemoveContents(child, child_path, error)) return false;
      if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return SetError(error, "Cannot delete folder", child_path, errno);
    } else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0 && errno != ENOENT) {
      return SetError(error, "Cannot delete", child_path, errno);
    }
  }
  return true;
}

}  // namespace

std::string FileErrorText(std::string_view what, const std::string& path, int err) {
  return StrFormat("%.*s '%s': %s", static_cast<int>(what.size()), what.data(), path.c_str(),
                   std::strerror(err));
}

// Any failure counts as kMissing, also a folder on the way that may not be searched. Without
// following, a link whose target is gone is kOther, so callers that must not overwrite pass false.
PathKind GetPathKind(const std::string& path, bool follow_links) {
  struct stat st;
  int rc = follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (rc != 0) return PathKind::kMissing;
  return KindOfMode(st.st_mode);
}

bool FileExists(const std::string& path) { return GetPathKind(path) == PathKind::kFile; }
bool FolderExists(const std::string& path) { return GetPathKind(path) == PathKind::kFolder; }

// An exact match wins at once. With "Map.txt" and "MAP.TXT" in the folder, "Map.txt" is found,
// while "map.txt" fits both and gives kAmbiguous, with `found` left alone. A folder that cannot be
// opened counts as kNotFound.
LookupResult FindEntryNoCase(const std::string& folder, std::string_view name, std::string* found) {
  ScopedDir dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir.get()) return LookupResult::kNotFound;
  int matches = 0;
  std::string match;
  while (dirent* e = readdir(dir.get())) {
    std::string_view entry(e->d_name);
    if (entry == name) {
      if (found) *found = std::string(entry);
      return LookupResult::kFound;
    }
    if (EqualsNoCase(entry, name)) {
      ++matches;
      match = entry;
    }
  }
  if (matches == 0) return LookupResult::kNotFound;
  if (matches > 1) return LookupResult::kAmbiguous;
  if (found) *found = match;
  return LookupResult::kFound;
}

namespace {

CreateResult MakeFolder(const std::string& path, mode_t mode, bool exact, std::string* error) {
  if (mkdir(path.c_str(), mode) == 0) {
    NoteFolderWithoutStaleTemporaries(path);
    // mkdir takes the umask's bits away. 0775 under a umask of 022 arrives as 0755; 0775 & 022 is
    // 020, so chmod puts the group's write bit back. For 0755 the overlap is 0 and the call is
    // saved.
    if (exact && (mode & ProcessUmask()) != 0 && chmod(path.c_str(), mode) != 0) {
      SetError(error, "Cannot change the rights of", path, errno);
      return CreateResult::kError;
    }
    return CreateResult::kCreated;
  }
  if (errno == EEXIST) {
    SetError(error, "Name already taken", path, EEXIST);
    return CreateResult::kExists;
  }
  SetError(error, "Cannot create folder", path, errno);
  return CreateResult::kError;
}

}  // namespace

// Reads the mask from /proc because umask() tells the old value only by setting a new one, which
// other threads creating files would meet meanwhile. It is read once, so a later umask() call is
// not seen; 022 stands when the line cannot be read.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    mode_t m = 022;
    if (FILE* f = fopen("/proc/self/status", "re")) {
      char line[256];
      while (fgets(line, sizeof line, f)) {
        unsigned value = 0;
        if (sscanf(line, "Umask: %o", &value) == 1) {
          m = static_cast<mode_t>(value & 0777);
          break;
        }
      }
      fclose(f);
    }
    return m;
  }();
  return mask;
}

CreateResult CreateFolder(const std::string& path, std::string* error) { return MakeFolder(path, 0777, false, error); }

CreateResult CreateFolderWithMode(const std::string& path, mode_t mode, std::string* error) {
  return MakeFolder(path, mode & 07777, true, error);
}

bool CreateFolders(const std::string& path, std::string* error) {
  std::string norm = StripTrailingSeparators(path);
  if (norm.empty()) return SetError(error, "Cannot create folder", path, ENOENT);
  // Most calls make one folder in a folder that exists, or find the folder made: one call then, not
  // one per level of the path.
  if (mkdir(norm.c_str(), 0777) == 0) return true;
  if (errno == EEXIST)
    return FolderExists(norm) ? true : SetError(error, "Cannot create folder", norm, ENOTDIR);
  // Starts at 1 so that the leading slash of an absolute path does not end an empty first part.
  // "/a/b/c" gives "/a", "/a/b" and "/a/b/c" in turn.
  size_t pos = 1;
  for (;;) {
    size_t slash = norm.find('/', pos);
    std::string part = norm.substr(0, slash);
    // A level may exist already or be made by another process meanwhile. If the name is a plain
    // file, the next mkdir fails, or for the last level the check after the loop.
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      return SetError(error, "Cannot create folder", part, errno);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (!FolderExists(norm)) return SetError(error, "Cannot create folder", norm, ENOTDIR);
  return true;
}

namespace {

bool MatchPlain(std::string_view pattern, std::string_view name) { return MatchWildcardText(pattern, name, false); }

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  // "layout.*" does not fit "layout" here for want of a dot; the test below drops the pattern's
  // last two characters and compares again. A name with a dot gets no second try.
  if (MatchPlain(pattern, name)) return true;
  // A final ".*" also takes names without an extension ("layout.*" finds "layout").
  return pattern.size() > 2 && pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
         MatchPlain(pattern.substr(0, pattern.size() - 2), name);
}

bool ListFolder(const std::string& folder, std::string_view pattern, std::vector<FolderEntry>* entries,
                std::string* error) {
  entries->clear();
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SetError(error, "Cannot read folder", folder, errno);
  DIR* raw = AdoptFolder(fd, folder, error);
  if (!raw) return false;
  ScopedDir dir(raw);
  while (dirent* e = readdir(raw)) {
    if (IsDotOrDotDot(e->d_name) || !MatchWildcard(pattern, e->d_name)) continue;
    PathKind kind = PathKind::kOther;
    // d_type saves a stat for each entry, but some file systems leave it DT_UNKNOWN. Neither way
    // follows links, so a link to a folder is listed as kOther.
    if (e->d_type == DT_REG) kind = PathKind::kFile;
    else if (e->d_type == DT_DIR) kind = PathKind::kFolder;
    else if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(raw), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      kind = KindOfMode(st.st_mode);
    }
    entries->push_back({e->d_name, kind});
  }
  // readdir gives names in no set order; sorting by bytes makes the result repeatable.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool RemoveFolderTree(const std::string& root, const std::string& path, std::string* error) {
  std::string norm_root = LexicallyNormal(root);
  std::string norm_path = LexicallyNormal(path);
  // The paths are compared in normal form, so ".." cannot lead out: "/data/out/../x" is "/data/x"
  // and is refused for the root "/data/out". The root itself and a relative root are refused too.
  if (!IsAbsolutePath(norm_root) || !IsPathInside(norm_root, norm_path) || norm_path == norm_root) {
    if (error) *error = StrFormat("Refusing to delete '%s': it is not inside '%s'", path.c_str(), root.c_str());
    return false;
  }
  // Walk from the root by descriptor, so no component on the way may be a link that leads elsewhere.
  std::string rest = norm_path.substr(norm_root == "/" ? 1 : norm_root.size() + 1);
  ScopedFd parent(open(norm_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) return SetError(error, "Cannot open folder", norm_root, errno);
  std::string shown = norm_root;
  size_t start = 0;
  for (;;) {
    size_t slash = rest.find('/', start);
    std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) {
      std::string full = shown + "/" + part;
      struct stat st;
      if (fstatat(parent.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Nothing to delete is success, here and for a missing folder on the way, so a deletion
        // can be repeated.
        if (errno == ENOENT) return true;
        return SetError(error, "Cannot examine", full, errno);
      }
      // A link given as `path` is itself unlinked; its target stays.
      if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(parent.get(), part.c_str(), 0) != 0) return SetError(error, "Cannot delete", full, errno);
        return true;
      }
      int fd = openat(parent.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return SetError(error, "Cannot open folder", full, errno);
      if (!RemoveContents(fd, full, error)) return false;
      if (unlinkat(parent.get(), part.c_str(), AT_REMOVEDIR) != 0)
        return SetError(error, "Cannot delete folder", full, errno);
      return true;
    }
    shown += "/" + part;
    int next = openat(parent.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ENOENT) return true;
      return SetError(error, "Cannot open folder", shown, errno);
    }
    parent.reset(next);
    start = slash + 1;
  }
}

bool RemoveFile(const std::string& path, std::string* error) {
  if (unlink(path.c_str()) != 0) return SetError(error, "Cannot delete", path, errno);
  return true;
}

bool FilesEqual(const std::string& a, const std::string& b, std::string* error) {
  uint64_t size_a = 0, size_b = 0;
  const int fa = OpenRegularFile(a, &size_a, error);
  if (fa < 0) return false;
  const int fb = OpenRegularFile(b, &size_b, error);
  if (fb < 0) {
    close(fa);
    return false;
  }
  // Files of different length are told apart without reading a byte.
  bool same = size_a == size_b;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (same) {
    const ssize_t na = read(fa, ba.data(), ba.size());
    if (na < 0) {
      SetError(error, "Cannot read", a, errno);
      same = false;
      break;
    }
    size_t got = 0;
    // One read of b may give less than a gave, so its block is filled up to `na` before the two
    // are compared. If b ends early, `got` stays short and the files count as different.
    while (got < size_t(na)) {
      const ssize_t nb = read(fb, bb.data() + got, size_t(na) - got);
      if (nb <= 0) break;
      got += size_t(nb);
    }
    if (got != size_t(na) || std::memcmp(ba.data(), bb.data(), got) != 0) same = false;
    // At the end of a, `got` is 0 and comparing no bytes finds no difference, so two empty files
    // are equal.
    if (na == 0) break;
  }
  close(fa);
  close(fb);
  return same;
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
  // The kernel tests and renames in one step, so a name that appears meanwhile is not replaced but
  // gives EEXIST. EINVAL and ENOSYS are the answers where the flag is not supported, and lead to
  // the fallback.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return SetError(error, "Cannot rename to '" + to + "'", from, errno);
  // A file system without the flag: a hard link cannot replace anything, but folders cannot be linked.
  if (GetPathKind(to, false) != PathKind::kMissing)
    return SetError(error, "Cannot rename to '" + to + "'", from, EEXIST);
  if (rename(from.c_str(), to.c_str()) != 0) return SetError(error, "Cannot rename to '" + to + "'", from, errno);
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
  if (rename(from.c_str(), to.c_str()) != 0)
    return SetError(error, "Cannot rename to '" + to + "'", from, errno);
  return true;
}

namespace {

// The files ReplaceFile set aside, removed one after another on a thread started at the first. Freeing
// a large file's blocks takes about a millisecond a megabyte, which the writer need not wait for.
class CReplacedFiles {
 public:
  // stop_ is set under the lock so that the thread cannot miss it between its test and its sleep.
  // The join waits until Loop has emptied the queue. gone_ comes last and, being static, can still
  // be read once the object is destroyed.
  ~CReplacedFiles() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    gone_ = true;
  }
  // False (nothing taken) where no thread can be had.
  bool Add(std::string path) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return false;
    // The thread starts under the lock, so Loop waits at its first statement until the name is
    // queued.
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Loop(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    pending_.push_back(std::move(path));
    // The thread and the callers of Wait share one condition, so notify_one might wake only a
    // waiter and leave the name lying.
    changed_.notify_all();
    return true;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: a name leaves it before its file is unlinked, and busy_ covers
    // that gap.
    changed_.wait(lock, [this] { return pending_.empty() && !busy_; });
  }
  // Set once the process's instance is destroyed: later replacements rename plainly.
  static bool Gone() { return gone_; }

 private:
  // Every pending name is removed before the thread ends.
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !pending_.empty(); });
      if (pending_.empty()) return;
      const std::string path = std::move(pending_.front());
      pending_.pop_front();
      busy_ = true;
      // The slow unlink runs without the lock, so that Add can queue further names meanwhile.
      lock.unlock();
      unlink(path.c_str());
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pending_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
  static inline std::atomic<bool> gone_{false};
};

CReplacedFiles& ReplacedFiles() {
  static CReplacedFiles files;
  return files;
}

}  // namespace

bool ReplaceFile(const std::string& from, const std::string& to, std::string* error) {
  constexpr off_t kSetAsideBytes = off_t(1) << 20;
  struct stat st;
  // Setting aside pays only for a large file with one name: while a second hard link remains, the
  // rename frees no blocks. lstat keeps a link at `to` from being judged by its target.
  if (CReplacedFiles::Gone() || lstat(to.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      st.st_size < kSetAsideBytes)
    return RenameFile(from, to, error);
  static std::atomic<uint64_t> serial{0};
  // The process id and the counter keep names apart between processes and threads, as in
  // "x.dat.replaced.4711.1". Beside `to`, the name is on the same file system, as a hard link
  // requires.
  const std::string aside = to + ".replaced." + std::to_string(getpid()) + "." + std::to_string(++serial);
  // The second link keeps the old blocks in use, so the rename has none to free. `to` is never
  // missing: it names the old file until the rename puts the new one there.
  if (link(to.c_str(), aside.c_str()) != 0) return RenameFile(from, to, error);
  if (rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    unlink(aside.c_str());
    return SetError(error, "Cannot rename to '" + to + "'", from, err);
  }
  if (!ReplacedFiles().Add(aside)) unlink(aside.c_str());
  return true;
}

void WaitForReplacedFiles() {
  if (!CReplacedFiles::Gone()) ReplacedFiles().Wait();
}

bool MoveFile(const std::string& from, const std::string& to, std::string* error) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  // EXDEV means two file systems, which rename cannot cross. The copy is committed before the
  // source is deleted; if that deletion fails, both files exist and the result is false.
  if (errno != EXDEV) return SetError(error, "Cannot move to '" + to + "'", from, errno);
  if (!CopyFile(from, to, true, error)) return false;
  return RemoveFile(from, error);
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite, std::string* error) {
  ScopedFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return SetError(error, "Cannot open", from, errno);
  struct stat st;
  if (fstat(in.get(), &st) != 0) return SetError(error, "Cannot examine", from, errno);
  if (!S_ISREG(st.st_mode)) return SetError(error, "Not a regular file", from, EINVAL);
  if (!overwrite && GetPathKind(to, false) != PathKind::kMissing)
    return SetError(error, "Cannot copy over", to, EEXIST);
  AtomicWriteOptions options;
  options.mode = st.st_mode & 07777;
  CAtomicFile out;
  if (!out.Open(to, options)) {
    if (error) *error = out.Error();
    return false;
  }
  std::string buffer(1 << 16, '\0');
  for (;;) {
    ssize_t n = read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SetError(error, "Cannot read", from, errno);
    if (n == 0) break;
    if (!out.Write(buffer.data(), static_cast<size_t>(n))) {
      if (error) *error = out.Error();
      return false;
    }
  }
  if (!out.Commit()) {
    if (error) *error = out.Error();
    return false;
  }
  return true;
}

bool GetFileInfo(const std::string& path, FileInfo* info, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *info = FileInfo();
    return SetError(error, "Cannot examine", path, errno);
  }
  info->size = static_cast<int64_t>(st.st_size);
  info->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info->mode = st.st_mode & 07777;
  info->kind = KindOfMode(st.st_mode);
  return true;
}

std::vector<FileInfo> GetFileInfos(const std::vector<std::string>& paths) {
  std::vector<FileInfo> infos(paths.size());
  // Each call writes only the elements of its own range, so the threads need no lock. A path that
  // cannot be examined gets a default FileInfo, which keeps results and paths aligned.
  auto examine = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) GetFileInfo(paths[i], &infos[i]);
  };
  // Below a few hundred paths a thread costs more than it saves.
  constexpr size_t kPerThread = 256;
  const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  // For 1000 paths on four cores, 1000 / 256 gives 3 parts and a step of 334: 0 to 334, 334 to 668
  // and 668 to 1000. No paths at all still make one part, so the division below is by at least 1.
  const size_t parts = std::min({size_t(4), hardware, std::max<size_t>(1, paths.size() / kPerThread)});
  std::vector<std::thread> helpers;
  const size_t step = (paths.size() + parts - 1) / parts;
  for (size_t part = 1; part < parts; ++part) {
    const size_t from = part * step, to = std::min(paths.size(), from + step);
    try {
      helpers.emplace_back(examine, from, to);
    } catch (const std::system_error&) {
      examine(from, to);  // no thread to be had: this one does it
    }
  }
  examine(0, std::min(paths.size(), step));
  // The helpers use this function's variables by reference, so they must end before it returns.
  for (std::thread& t : helpers) t.join();
  return infos;
}

bool SetFileTime(const std::string& path, int64_t mtime_ns, std::string* error) {
  timespec times[2];
  times[0].tv_sec = mtime_ns / 1000000000;
  times[0].tv_nsec = mtime_ns % 1000000000;
  // Division rounds towards zero, but tv_nsec must not be negative. For a time of -1 this turns 0
  // s and -1 ns into -1 s and 999999999 ns.
  if (times[0].tv_nsec < 0) {
    times[0].tv_nsec += 1000000000;
    --times[0].tv_sec;
  }
  times[1] = times[0];
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return SetError(error, "Cannot set the time of", path, errno);
  return true;
}

bool IsReadOnly(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool SetReadOnly(const std::string& path, bool read_only, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return SetError(error, "Cannot examine", path, errno);
  mode_t mode = st.st_mode & 07777;
  const mode_t was = mode;
  // Making a file writable gives back only the owner's bit: 0664 becomes 0444 and then 0644.
  mode = read_only ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  // Only the owner or a privileged process may chmod, so a file already in the wanted state does
  // not fail for others.
  if (mode == was) return true;
  if (chmod(path.c_str(), mode) != 0) return SetError(error, "Cannot change the rights of", path, errno);
  return true;
}

namespace {
std::mutex g_free_space_mutex;
std::optional<uint64_t> g_free_space_override;
}  // namespace

void SetFreeSpaceOverride(std::optional<uint64_t> bytes) {
  std::lock_guard<std::mutex> lock(g_free_space_mutex);
  g_free_space_override = bytes;
}

std::optional<uint64_t> GetFreeSpace(const std::string& path, std::string* error) {
  {
    std::lock_guard<std::mutex> lock(g_free_space_mutex);
    // The override answers before the path is looked at, so a missing path gets a number too.
    if (g_free_space_override) return g_free_space_override;
  }
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) {
    SetError(error, "Cannot measure the free space of", path, errno);
    return std::nullopt;
  }
  // f_bavail leaves out blocks reserved for root and counts in units of f_frsize, not f_bsize:
  // 1000 blocks of 4096 give 4096000.
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

int OpenRegularFile(const std::string& path, uint64_t* size, std::string* error) {
  // O_NONBLOCK only for the open itself: a FIFO without a writer would otherwise hold the caller forever.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return SetError(error, "Cannot open", path, errno), -1;
  struct stat st;
  // Examines the open descriptor, not the path, so the file judged is the file that will be read.
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return SetError(error, "Cannot examine", path, err), -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    if (error) *error = "Cannot read '" + path + "': not a regular file";
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  // The caller gets an ordinary blocking descriptor, which it owns and must close.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size) *size = uint64_t(st.st_size);
  return fd;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  bytes->clear();
  uint64_t size = 0;
  ScopedFd fd(OpenRegularFile(path, &size, error));
  if (fd.get() < 0) return false;
  const uint64_t limit = size > 0 ? size : kUnsizedFileLimit;
  try {
    if (size > 0) bytes->reserve(static_cast<size_t>(size));
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = read(fd.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return SetError(error, "Cannot read", path, errno);
      if (n == 0) return true;
      // Tested before appending, so `bytes` never passes the limit: a file opened with 100 bytes
      // is refused when a 101st arrives.
      if (bytes->size() + static_cast<size_t>(n) > limit) {
        bytes->clear();
        if (error) *error = "Cannot read '" + path + "': it grows while it is read";
        return false;
      }
      bytes->append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    // clear() would keep the capacity; the swap gives the memory back, which counts when it has
    // run out.
    std::string().swap(*bytes);
    return SetError(error, "Cannot read", path, ENOMEM);
  }
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error) {
  return AtomicWriteFile(path, bytes, error);
}

CreateResult WriteNewFile(const std::string& path, std::string_view bytes, std::string* error) {
  // O_EXCL makes the test for a free name and the creation one step, so of two callers only one
  // creates the file. A link counts as taken even if its target is gone.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    SetError(error, err == EEXIST ? "Name already taken" : "Cannot create", path, err);
    return err == EEXIST ? CreateResult::kExists : CreateResult::kError;
  }
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so a reason is supplied here, and leaving keeps the loop
      // from spinning.
      const int err = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(path.c_str());
      SetError(error, "Cannot write", path, err);
      return CreateResult::kError;
    }
    data += n;
    left -= size_t(n);
  }
  // Some file systems report a failed write only at close, so the file counts as created only
  // after it. The unlink leaves the name free for another try.
  if (close(fd) != 0) {
    const int err = errno;
    unlink(path.c_str());
    SetError(error, "Cannot write", path, err);
    return CreateResult::kError;
  }
  return CreateResult::kCreated;
}

}  // namespace platform
