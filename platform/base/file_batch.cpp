/*
 * Runs a queue of whole-file writes over worker threads, or writes inside Add when there are none.
 * One mutex guards the queue, the counters and the results, and is released while a file is being
 * written. Three conditions carry the signals: work for the workers, room for a waiting Add, done
 * for Finish.
 */
#include "platform/base/file_batch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/base/atomic_write.h"
#include "platform/base/files.h"

namespace platform {

CFileWriteBatch::CFileWriteBatch(int threads, size_t max_queued_bytes) : max_queued_bytes_(max_queued_bytes) {
  const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
  const int n = threads > 0 ? threads : std::min(4, hardware);
  for (int i = 0; i < n && n > 1; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // no thread to be had: Add writes on the calling thread
    }
  }
}

CFileWriteBatch::~CFileWriteBatch() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that a worker cannot miss it between testing its condition and going
    // to sleep.
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

BatchResult CFileWriteBatch::Write(const BatchFile& file) {
  BatchResult r;
  CAtomicFile out;
  AtomicWriteOptions options;
  options.sync = false;
  if (!out.Open(file.path, options)) {
    r.error = out.Error();
    return r;
  }
  r.opened = true;
  if (!out.Write(file.bytes) || !out.Commit()) {
    r.error = out.Error();
    out.Abandon();
    return r;
  }
  if (file.mtime_ns != 0) SetFileTime(file.path, file.mtime_ns, &r.error);
  return r;
}

void CFileWriteBatch::Add(BatchFile file) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t index = added_++;
  // The slot exists before the job is queued, so a worker can store its result by index whatever
  // order the files finish in.
  results_.resize(added_);
  if (threads_.empty()) {
    lock.unlock();
    BatchResult r = Write(file);
    lock.lock();
    results_[index] = std::move(r);
    ++finished_;
    return;
  }
  // One file larger than the limit still goes: it waits only for the queue to empty.
  room_.wait(lock, [&] { return queue_.empty() || queued_bytes_ + file.bytes.size() <= max_queued_bytes_; });
  queued_bytes_ += file.bytes.size();
  queue_.push_back({index, std::move(file)});
  work_.notify_one();
}

void CFileWriteBatch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Bytes leave the count when a worker takes the job, so files being written come on top of the
    // limit.
    queued_bytes_ -= job.file.bytes.size();
    room_.notify_one();
    lock.unlock();
    BatchResult r = Write(job.file);
    // Frees the file's bytes before waiting for the lock.
    job.file = BatchFile();
    lock.lock();
    results_[job.index] = std::move(r);
    if (++finished_ == added_) done_.notify_all();
  }
}

std::vector<BatchResult> CFileWriteBatch::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return finished_ == added_; });
  std::vector<BatchResult> out = std::move(results_);
  results_.clear();
  // Numbering restarts at 0 to match the emptied results, ready for the next round of Add.
  added_ = finished_ = 0;
  return out;
}

}  // namespace platform
