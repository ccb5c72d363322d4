// The libFuzzer form of one reader's entry point: SUITE_FUZZ_NAMESPACE names the namespace that holds
// its FuzzOne (see suite_fuzz_target in cmake/Suite.cmake).
#include <cstddef>
#include <cstdint>

namespace SUITE_FUZZ_NAMESPACE {
int FuzzOne(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return SUITE_FUZZ_NAMESPACE::FuzzOne(data, size);
}
