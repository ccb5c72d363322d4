/*
 * Draws serials from a generator that each thread seeds once, on its first call, so the draws need
 * no lock.
 */
#include "platform/base/random.h"

#include <chrono>
#include <random>

namespace platform {

uint64_t RandomSerial64() {
  static thread_local std::mt19937_64 engine([] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       unsigned(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }());
  // Zero starts the loop, and a drawn zero is discarded.
  uint64_t v = 0;
  while (v == 0) v = engine();
  return v;
}

}  // namespace platform
