#pragma once
// Many small whole files written at the file system's speed: a deep import writes one file for each of
// 100,000 cells, and each create and rename waits on the file system, so a few threads write at once.
// Every file is replaced as CAtomicFile replaces it (a temporary and a rename, never a truncated file
// under its final name) but without a sync each: the caller syncs the batch at once (SyncFileSystem)
// before it writes anything that names the files. Memory stays bounded: Add waits while the queued
// bytes are over the limit.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

struct BatchFile {
  std::string path;
  std::string bytes;
  int64_t mtime_ns = 0;  // the file's modification time after the write; 0 keeps the time of writing
};

struct BatchResult {
  bool opened = false;  // the temporary could be made in the file's folder
  std::string error;    // empty when the file was written (and its time set)
  bool Ok() const { return error.empty(); }
};

class CFileWriteBatch {
 public:
  // `threads` 0 takes up to 4 (fewer on a smaller machine); 1 writes on the calling thread in Add.
  explicit CFileWriteBatch(int threads = 0, size_t max_queued_bytes = size_t(64) << 20);
  ~CFileWriteBatch();  // finishes what was queued
  CFileWriteBatch(const CFileWriteBatch&) = delete;
  CFileWriteBatch& operator=(const CFileWriteBatch&) = delete;

  // Queues one file; files are numbered in the order they are added.
  void Add(BatchFile file);
  // Waits for every queued file and answers one result a file, in the order of Add. The batch can take
  // more files afterwards.
  std::vector<BatchResult> Finish();

 private:
  struct Job {
    size_t index;
    BatchFile file;
  };
  static BatchResult Write(const BatchFile& file);
  void Work();

  std::mutex mutex_;
  std::condition_variable work_, room_, done_;
  std::deque<Job> queue_;
  std::vector<BatchResult> results_;
  std::vector<std::thread> threads_;
  size_t queued_bytes_ = 0, max_queued_bytes_;
  size_t added_ = 0, finished_ = 0;
  bool stopping_ = false;
};

}  // namespace platform
