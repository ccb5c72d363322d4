/*
 * Asks the file system holding a folder for its free space and, when wanted, climbs the parents of
 * the resolved path to find the mount point.
 */
#include "platform/base/disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>

namespace platform {

namespace {

// The outermost folder above `path` on the same device.
std::string MountPointOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::string();
  std::string at = path;
  while (at.size() > 1) {
    const size_t slash = at.find_last_of('/');
    const std::string parent = slash == 0 ? std::string("/") : at.substr(0, slash);
    struct stat up {};
    // With /home on its own device, /home/a/b climbs to /home and stops there, since / has another
    // device number.
    if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    at = parent;
  }
  return at;
}

}  // namespace

bool GetFreeSpace(const std::string& folder, uint64_t* free_bytes, std::string* mount_point) {
  char resolved[PATH_MAX];
  // Resolving links first makes the climb through the parents follow the real folders; an empty
  // name means the current folder.
  if (!realpath(folder.empty() ? "." : folder.c_str(), resolved)) return false;
  struct statvfs fs {};
  if (statvfs(resolved, &fs) != 0) return false;
  if (free_bytes) *free_bytes = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
  if (mount_point) *mount_point = MountPointOf(resolved);
  return true;
}

}  // namespace platform
