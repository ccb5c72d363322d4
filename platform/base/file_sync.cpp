/*
 * Flushes the whole file system a path lies on, opening the path read-only just to show syncfs
 * which file system is meant.
 */
#include "platform/base/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/files.h"

namespace platform {

bool SyncFileSystem(const std::string& path, std::string* error) {
  const std::string where = path.empty() ? "." : path;
  const int fd = open(where.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = FileErrorText("Cannot open", where, errno);
    return false;
  }
  const int rc = syncfs(fd);
  // Kept before close, which may change errno.
  const int err = errno;
  close(fd);
  if (rc != 0) {
    if (error) *error = FileErrorText("Cannot flush the file system of", where, err);
    return false;
  }
  return true;
}

}  // namespace platform
