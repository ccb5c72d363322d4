/*
 * Tests, removes and copies the folders and files of a run, and estimates how many records fit
 * into memory. Folder names are resolved against the report folder, while layer names go through
 * the path builders of work_files.h and therefore depend on the work folder current at the call. A
 * failed copy marks the run failed.
 */
#include "engine/layers/work_dirs.h"

#include <sys/stat.h>

#include <chrono>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

std::string InReport(const char* name) {
  return platform::LexicallyNormal(platform::MakeAbsolutePath(ReportDir(), platform::NormalizeSeparators(name ? name : "")));
}

// The names are compared, not the paths: layer names differing only in case lead to the same work
// file, which must not be copied onto itself. An empty path means that the path builder refused
// the name, and counts as a failed copy.
bool CopyIfDifferent(const char* from, const char* to, const std::string& source, const std::string& target) {
  if (StrCompareNoCase(from, to) == 0) return true;
  std::string error;
  if (source.empty() || target.empty() || !platform::CopyFile(source, target, true, &error)) {
    LogRunMessage("ERROR> FAIL TO COPY FILES...");
    MarkRunFailed();
    return false;
  }
  return true;
}

}  // namespace

bool IsDirectory(const char* name) {
  if (!name || !*name) return false;
  return platform::GetPathKind(InReport(name), false) == platform::PathKind::kFolder;
}

bool DeleteDirectoryTree(const char* name) {
  if (!IsDirectory(name)) return false;
  // Removal is rooted at the project folder: nothing outside it goes, and links are removed as links.
  const std::string path = InReport(name);
  // Both sides are normalized, so a name such as "sub/.." is recognized as the project folder
  // itself and refused.
  if (path == platform::LexicallyNormal(ReportDir()) || !platform::IsPathInside(ReportDir(), path)) return false;
  platform::RemoveFolderTree(ReportDir(), path);
  return true;
}

void RemoveVerifyDir(const char* folder) {
  if (!folder || !*folder) return;
  const std::string verify = platform::JoinPath(InReport(folder), kVerifyFolderName);
  if (platform::GetPathKind(verify, false) != platform::PathKind::kFolder) return;
  platform::RemoveFolderTree(ReportDir(), verify);
}

std::string SpillDirectory() { return platform::JoinPath(VerifyDir(), kSpillFolderName); }

bool CopyWorkTxtFile(const char* from, const char* to) {
  return CopyIfDifferent(from, to, WorkTxtFilePath(from), WorkTxtFilePath(to));
}

bool CopyWorkDatFile(const char* from, const char* to) {
  return CopyIfDifferent(from, to, WorkDatFilePath(from), WorkDatFilePath(to));
}

bool CopyWorkTrpFile(const char* from, const char* to) {
  return CopyIfDifferent(from, to, WorkTrpFilePath(from), WorkTrpFilePath(to));
}

bool CopyResultFileTo(const char* name, const char* target) {
  const std::string source = BuildResultFilePath((std::string(name ? name : "") + ".1").c_str());
  return CopyIfDifferent(name, target, source, InReport(target));
}

int64_t FileCreationTime(const char* path) {
  platform::FileInfo info;
  if (!path || !*path || !platform::GetFileInfo(InReport(path), &info)) return -1;
  return info.mtime_ns / 1000000000;
}

// The size comes from fstat, so bytes still waiting in the stream's write buffer are not counted.
// A null file or a failed fstat gives 0.
int64_t FileLength(std::FILE* file) {
  if (!file) return 0;
  struct stat st;
  const int64_t length = fstat(fileno(file), &st) == 0 ? int64_t(st.st_size) : 0;
  std::rewind(file);
  return length;
}

void ResetCheckMode() { CurrentRun().settings.check_mode = 0; }

namespace {

// The system's figures, read at most once a second: every queue asks when it first fills, and each
// reading opens six files of /proc and the cgroup tree.
bool RecentMemoryStatus(platform::MemoryStatus* status) {
  struct Reading {
    std::chrono::steady_clock::time_point at;
    platform::MemoryStatus status;
    bool known = false, taken = false;
  };
  // One reading per thread, so no lock is needed. A failed reading is kept for the second as well
  // and is not retried at once.
  thread_local Reading last;
  const auto now = std::chrono::steady_clock::now();
  if (!last.taken || now - last.at > std::chrono::seconds(1)) {
    last.known = platform::GetMemoryStatus(&last.status);
    last.at = now;
    last.taken = true;
  }
  *status = last.status;
  return last.known;
}

}  // namespace

int32_t FreeMemoryRecordCapacity(int32_t record_size, int32_t divisor) {
  CRunContext& run = CurrentRun();
  platform::MemoryStatus status;
  const bool known = run.setup.memory_source ? run.setup.memory_source(&status) : RecentMemoryStatus(&status);
  // An unknown figure (-1) is treated like plenty of memory and set to the cap of 2000 x 1024 x
  // 1024 bytes. That cap is below INT32_MAX, so the result fits even for one-byte records.
  // Example: 1,000,000,000 bytes at 60 percent load leave 400,000,000; records of 40 bytes and
  // divisor 4 give 2,500,000.
  double free_bytes = known ? double(status.total_bytes) * (100 - status.load_percent) / 100 : -1;
  if (free_bytes / 1024 / 1024 > 2000 || free_bytes < 0) free_bytes = 2097152000.0;
  if (record_size <= 0 || divisor <= 0) return 0;
  const int64_t records = static_cast<int64_t>(free_bytes / record_size);
  return static_cast<int32_t>(records / divisor);
}

}  // namespace engine
