#pragma once
// Independent jobs spread over a few threads: body(i) runs once for every i in [0, count), in no set
// order, each on one thread; ParallelFor returns when all have run. Jobs are taken in index order, so a
// caller that puts its largest jobs first keeps the threads evenly busy. Without a thread to be had the
// calling thread runs the rest itself. A job that throws stops the others taking new jobs, and the first
// exception is thrown again on the calling thread once every thread has finished.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

// `max_threads` 0 takes the machine's cores (at most 8); 1 runs every job on the calling thread.
template <typename Body>
void ParallelFor(size_t count, Body&& body, size_t max_threads = 0) {
  if (count == 0) return;
  if (max_threads == 0) max_threads = std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
  const size_t threads = std::min(count, max_threads);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        body(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next.store(count, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads already started and this one share the rest
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
