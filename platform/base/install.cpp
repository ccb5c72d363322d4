/*
 * Finds the suite's install folder and builds data file paths under a given home. GetHomeDirectory
 * takes the first non-empty answer from the override, the registered folder and the program's own
 * location, so an empty string means "not found" between these functions. The override is the
 * state they share, guarded by a mutex.
 */
#include "platform/base/install.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace platform {
namespace {
std::mutex g_override_mutex;
std::string g_override;
}  // namespace

std::string GetProgramPath() {
  std::string buffer(256, '\0');
  for (;;) {
    // readlink cuts a long path silently and adds no NUL, so a result that fills the buffer may be
    // incomplete: 256 bytes read into 256 means another try with 512.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string GetProgramDirectory() { return PathFolder(GetProgramPath()); }

std::string GetHomeFromProgram() { return HomeFromProgramDirectory(GetProgramDirectory()); }

std::string HomeFromProgramDirectory(std::string_view program_folder) {
  std::string folder = StripTrailingSeparators(program_folder);
  if (EqualsNoCase(PathFileName(folder), "bin")) {
    std::string parent = PathFolder(folder);
    if (!parent.empty()) return parent;
  }
  return folder;
}

std::string GetRegisteredHome(std::string_view key_path, std::string_view value_name) {
  CProfile key(ProfileRoot::kLocalMachine, key_path);
  std::string home = std::string(TrimBlanks(key.GetString("", value_name)));
  if (home.empty()) return std::string();
  home = StripTrailingSeparators(home);
  // A stale or relative entry counts as unregistered, which lets GetHomeDirectory fall back to the
  // program's folder.
  return IsAbsolutePath(home) && FolderExists(home) ? home : std::string();
}

std::string GetHomeDirectory(std::string_view key_path) {
  std::string over = GetHomeOverride();
  if (!over.empty()) return over;
  std::string registered = GetRegisteredHome(key_path);
  if (!registered.empty()) return registered;
  std::string home = GetHomeFromProgram();
  return home.empty() ? std::string("/") : home;
}

std::string GetDataDirectory(std::string_view home) { return JoinPath(home, "data/vantrix"); }

std::string GetDataFilePath(std::string_view home, std::string_view name) {
  return JoinPath(GetDataDirectory(home), name);
}

void SetHomeOverride(std::string_view home) {
  std::lock_guard<std::mutex> lock(g_override_mutex);
  g_override = home.empty() ? std::string() : StripTrailingSeparators(home);
}

std::string GetHomeOverride() {
  std::lock_guard<std::mutex> lock(g_override_mutex);
  // The copy is made under the lock, so a later SetHomeOverride cannot change it.
  return g_override;
}

std::string GetUserHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return StripTrailingSeparators(home);
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r also returns 0 when the user has no entry, leaving `found` null. The strings it
  // finds lie in `buffer`.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return StripTrailingSeparators(found->pw_dir);
  return "/tmp";
}

}  // namespace platform
