#pragma once
// Replacing a file so that a reader sees either the old or the new bytes, never a mix: the bytes go to a
// temporary file in the target's folder, which is flushed, fsynced and renamed over the target; then the
// folder is fsynced. A failure at any step removes the temporary file and leaves the old file as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct AtomicWriteOptions {
  // When not empty and the target exists, the old file is kept under this name (a hard link made just
  // before the rename; an older backup of that name is replaced).
  std::string backup_path;
  // Permission bits of a new file; an existing target keeps its own.
  uint32_t mode = 0666;
  // False for scratch files that need not survive a crash: no fsync of the file or the folder.
  bool sync = true;
};

// A file being written. Writes may seek back (to patch a header) before Commit. Not thread-safe.
class CAtomicFile {
 public:
  CAtomicFile() = default;
  ~CAtomicFile();  // abandons an uncommitted file
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  // Creates the temporary file. Refuses when the target exists and is read-only (owner write bit clear)
  // or is not a regular file, and when the folder is missing or unwritable.
  bool Open(const std::string& target, const AtomicWriteOptions& options = {});
  bool IsOpen() const { return fd_ >= 0; }

  // Appends at the current position. After a failure every later call fails too.
  bool Write(std::string_view bytes);
  bool Write(const void* data, size_t size);
  // Overwrites bytes at `offset` (which must lie within what was written) without moving the position.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  uint64_t Size() const { return size_; }

  // Flush, fsync and close the temporary file, leaving only the optional backup and the rename for
  // Commit: a run that replaces several files prepares every one before it commits any. False leaves
  // the old file (and removes the temporary).
  bool Prepare();
  bool IsPrepared() const { return prepared_; }
  // Flush, fsync, optional backup, rename over the target, fsync of the folder. False leaves the old file.
  bool Commit();
  // Removes the temporary file; the target is untouched.
  void Abandon();

  // Text of the first failure, naming the path.
  const std::string& Error() const { return error_; }
  const std::string& Target() const { return target_; }

 private:
  bool Fail(std::string_view what, const std::string& path, int err);

  int fd_ = -1;
  std::string target_;
  std::string temp_;
  AtomicWriteOptions options_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool failed_ = false;
  bool prepared_ = false;
  std::string error_;
};

// One call: write `bytes` to `path` atomically.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     const AtomicWriteOptions& options = {});

// Test seam: called before every write of CAtomicFile with the byte offset and size of the write; returns
// how many of the bytes the "disk" takes. Fewer than `size` writes those and then fails with ENOSPC, as a
// full disk does. An empty function removes the hook. Process-wide.
// A folder this process has just made holds no temporary of a writer that died before it started: the
// writers need not look there for leftovers (as they need not where they already looked). Absolute
// paths only; others are ignored.
void NoteFolderWithoutStaleTemporaries(const std::string& folder);

using WriteFaultHook = std::function<size_t(uint64_t offset, size_t size)>;
void SetWriteFaultHook(WriteFaultHook hook);

}  // namespace platform
