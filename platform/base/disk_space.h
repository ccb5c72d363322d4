#pragma once
// Free space of the file system that holds a folder, in bytes (64 bits: far beyond 4 GB), and the folder
// that file system is mounted on ("/", "/home").

#include <cstdint>
#include <string>

namespace platform {

// False when the folder cannot be queried (nothing is then written).
bool GetFreeSpace(const std::string& folder, uint64_t* free_bytes, std::string* mount_point);

}  // namespace platform
