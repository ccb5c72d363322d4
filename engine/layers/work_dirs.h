#pragma once
// The run's folders below the project folder: the work folder "VERIFY" inside the cell's result folder
// with the edge queues' spill folder "disks" inside it. Removal never changes the current folder and never
// follows a link out of the project folder. Also file copies between layer names, file times and lengths,
// the check-mode reset and the free-memory estimate that sizes every edge queue.

#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

// The one spelling of the work folder, for its writer and its removers.
inline constexpr char kVerifyFolderName[] = "VERIFY";
inline constexpr char kSpillFolderName[] = "disks";

// `name` relative to the report folder, or absolute.
bool IsDirectory(const char* name);
// Deletes the folder and everything in it (links are removed, their targets kept). False, nothing done,
// when it is not a folder or lies outside the project folder.
bool DeleteDirectoryTree(const char* name);
// Deletes the "VERIFY" folder of `folder`; no such folder changes nothing.
void RemoveVerifyDir(const char* folder);
// The spill folder of the run's edge queues.
std::string SpillDirectory();

// Copy the work file of one layer name over that of another; nothing when the names are equal ignoring
// case. A failed copy logs "ERROR> FAIL TO COPY FILES..." and marks the run failed.
bool CopyWorkTxtFile(const char* from, const char* to);
bool CopyWorkDatFile(const char* from, const char* to);
bool CopyWorkTrpFile(const char* from, const char* to);
// Copies the result file `name` + ".1" over `target` (a path against the report folder).
bool CopyResultFileTo(const char* name, const char* target);

// The modification time in seconds since 1970 (the platform keeps no creation time); -1 on failure.
int64_t FileCreationTime(const char* path);
// The length in bytes; the read position goes to the start of the file.
int64_t FileLength(std::FILE* file);
void ResetCheckMode();
// The records of `record_size` bytes that fit into the free share of memory (total x
// (100 - load) / 100, at most 2000 MB), divided by `divisor`. The run's memory source gives the figures.
int32_t FreeMemoryRecordCapacity(int32_t record_size, int32_t divisor);

}  // namespace engine
