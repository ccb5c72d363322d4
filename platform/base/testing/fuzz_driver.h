#pragma once
// Drives a reader's fuzz entry point, int FuzzOne(const uint8_t* data, size_t size), two ways: from a
// ctest case over a fixed corpus and a few thousand mutations of it that are the same on every run, and
// (configured with -DSUITE_FUZZ=ON under clang) as a libFuzzer binary built by suite_fuzz_target. An
// entry point must accept any bytes: it reads them as its reader would and returns 0; a reader fault
// shows as a failed check, a sanitizer report or a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

// `count` mutants of the seeds (each from one seed, chosen in turn), from a fixed random sequence: bit
// flips, truncations, length and count words made huge or negative, lines repeated many times, the
// extreme int32 values written over four bytes, and spliced pieces of two seeds.
std::vector<std::string> DeterministicMutations(const std::vector<std::string>& seeds, int count,
                                                uint32_t seed = 20261215);

// Runs the entry on every seed, then on `count` mutants; the number of inputs run.
int RunFuzzCorpus(FuzzEntry entry, const std::vector<std::string>& seeds, int count);

// A broken promise of a reader inside an entry point: says `what` on stderr and ends the process at
// once, so that libFuzzer keeps the input and a ctest case fails.
void FuzzRequire(bool holds, const char* what);

}  // namespace platform::testing
