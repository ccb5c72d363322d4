#pragma once
// File and folder services. Functions return true on success; on failure they fill `error` (when given)
// with a text naming the path and the system's reason, and never throw. Every descriptor opened here is
// close-on-exec, so started programs inherit none. Symlinks are never followed when enumerating or
// deleting trees.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PathKind { kMissing, kFile, kFolder, kOther };  // kOther: device, socket, fifo...

// The kind of what `path` names. With `follow_links` false, a symlink is kOther.
PathKind GetPathKind(const std::string& path, bool follow_links = true);
bool FileExists(const std::string& path);    // a regular file (following links)
bool FolderExists(const std::string& path);  // a folder (following links)

// Looks `name` up in `folder` without regard to ASCII case. An entry spelled exactly like `name` wins;
// otherwise exactly one entry must match, else the answer is kAmbiguous. `found` receives the entry's
// own spelling (name only).
enum class LookupResult { kFound, kNotFound, kAmbiguous };
LookupResult FindEntryNoCase(const std::string& folder, std::string_view name, std::string* found);

// Creates one folder (mode 0777 before umask). kExists when the name is already taken by anything
// (folder or not): callers that need a fresh folder pick another name.
enum class CreateResult { kCreated, kExists, kError };
CreateResult CreateFolder(const std::string& path, std::string* error = nullptr);
// Creates the folder and its missing parents; true when the folder exists afterwards.
bool CreateFolders(const std::string& path, std::string* error = nullptr);

// Wildcard match of a name: "*" any run, "?" one character, ASCII case ignored. "*.*" and "*" match
// every name, names without a dot included.
bool MatchWildcard(std::string_view pattern, std::string_view name);

struct FolderEntry {
  std::string name;  // the entry's own spelling, no folder
  PathKind kind;     // as seen without following links: a symlink is kOther
};
// The entries of `folder` matching `pattern` (see MatchWildcard), "." and ".." excluded, sorted by byte
// order of name so results repeat. Fails when the folder cannot be read.
bool ListFolder(const std::string& folder, std::string_view pattern, std::vector<FolderEntry>* entries,
                std::string* error = nullptr);

// Deletes `path` and everything under it, without following symlinks (a link is removed as a link).
// Refuses, deleting nothing, unless `path` lies strictly inside `root` after lexical resolution of "." and
// "..". A missing `path` is success. Stops at the first failure.
bool RemoveFolderTree(const std::string& root, const std::string& path, std::string* error = nullptr);

bool RemoveFile(const std::string& path, std::string* error = nullptr);  // missing counts as failure
// Renames a file or folder, refusing (EEXIST) when anything of the target's name exists; atomic, so a
// target made meanwhile is never replaced either.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);
// rename(2): atomic within one file system; replaces an existing target file.
bool RenameFile(const std::string& from, const std::string& to, std::string* error = nullptr);
// RenameFile for work files written over large ones: the same outcome, but a replaced regular file of
// 1 MB or more with no other name takes a second name for the moment of the rename, so that the rename
// frees none of its blocks, and that name is removed on a thread of the process's own, which frees
// them there. Until then (or WaitForReplacedFiles) the old bytes are still on disk beside `to`, under
// `to` + ".replaced." and a number. Where the second name cannot be made, RenameFile.
bool ReplaceFile(const std::string& from, const std::string& to, std::string* error = nullptr);
// Returns once every file ReplaceFile set aside so far is removed (also done as the process ends).
void WaitForReplacedFiles();
// Like RenameFile, and across file systems by copy and delete.
bool MoveFile(const std::string& from, const std::string& to, std::string* error = nullptr);
// Copies the bytes and the permission bits; the target is written atomically. Fails when the target
// exists and `overwrite` is false.
bool CopyFile(const std::string& from, const std::string& to, bool overwrite, std::string* error = nullptr);

struct FileInfo {
  int64_t size = 0;
  int64_t mtime_ns = 0;  // modification time, nanoseconds since 1970 UTC
  uint32_t mode = 0;     // permission bits
  PathKind kind = PathKind::kMissing;
};
bool GetFileInfo(const std::string& path, FileInfo* info, std::string* error = nullptr);
// GetFileInfo of many paths, one entry per path in order (kind kMissing where the path cannot be
// examined). Each look-up mostly waits on the kernel's path walk and they are independent, so a long
// list is shared among a few threads: a project of thousands of cell files opens on these look-ups.
std::vector<FileInfo> GetFileInfos(const std::vector<std::string>& paths);
// Sets the modification (and access) time. Linux can neither set a file's creation time nor always report
// one, so where a format records when a file was made, the suite uses its modification time for both.
bool SetFileTime(const std::string& path, int64_t mtime_ns, std::string* error = nullptr);

// Read-only means the owner write bit is clear; access() is not asked, because root passes every check.
bool IsReadOnly(const std::string& path);
// true: clears every write bit (a-w); false: sets the owner's (u+w).
bool SetReadOnly(const std::string& path, bool read_only, std::string* error = nullptr);

// Bytes available to an unprivileged user on the file system holding `path` (f_bavail * f_frsize).
std::optional<uint64_t> GetFreeSpace(const std::string& path, std::string* error = nullptr);
// Replaces what GetFreeSpace answers, process-wide (tests of a full disk); an empty optional restores
// the real figures.
void SetFreeSpaceOverride(std::optional<uint64_t> bytes);

// Opens an existing regular file for reading (closed on exec): a FIFO, device, socket or folder is
// refused with the file's name, and opening never waits for a FIFO's writer. `size` (optional) gets the
// file's size. -1 with `error` set on failure.
int OpenRegularFile(const std::string& path, uint64_t* size, std::string* error = nullptr);

// The most a file that reports no size of its own (a kernel pseudo-file) may give before a read refuses it.
inline constexpr uint64_t kUnsizedFileLimit = uint64_t(64) << 20;

// Whole-file reads and writes. WriteWholeFile is atomic (see atomic_write.h). ReadWholeFile reads regular
// files only, and no more than the size the file had when it was opened (kUnsizedFileLimit for one of
// size 0); a file that grows past it, or that memory cannot hold, is refused.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error = nullptr);
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Creates `path` only when nothing of that name exists (exclusively, so two writers never share it) and
// writes `bytes` into it. kExists when the name is taken; kError (the file removed again) on any other
// failure.
CreateResult WriteNewFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Whether two regular files hold the same bytes; false (with `error`) when either cannot be read.
bool FilesEqual(const std::string& a, const std::string& b, std::string* error = nullptr);

// "<what> '<path>': <strerror(err)>", the shape of every error text of this layer.
std::string FileErrorText(std::string_view what, const std::string& path, int err);

}  // namespace platform
