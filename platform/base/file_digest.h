#pragma once
// A file's length and 128 bits summed from its bytes, for telling whether a file still holds what it
// held when a result was made from it or written: a step may hand out again what it made while every
// file it read and wrote reads as it did. Not a cryptographic digest: it guards against files that
// changed, not against files made to collide.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FileDigest {
  bool readable = false;  // a regular file read whole; false for a missing, unreadable or changing one
  uint64_t size = 0;
  uint64_t sum[2] = {0, 0};
  bool operator==(const FileDigest&) const = default;
};

// The digests of the files at `paths`, in their order, each read in blocks spread over a few threads.
std::vector<FileDigest> DigestFiles(const std::vector<std::string>& paths);

}  // namespace platform
