#pragma once
// Making a batch of writes durable at once: files replaced without a sync each (a deep import writes
// thousands) are flushed in one call before anything that names them is written.

#include <string>

namespace platform {

// Puts everything written to the file system holding `path` (a file or folder) on the disk. False, with
// `error` naming the path and the reason, when the system reports a write error.
bool SyncFileSystem(const std::string& path, std::string* error = nullptr);

}  // namespace platform
