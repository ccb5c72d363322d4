#pragma once
// The profile store: the suite's stand-in for the registry and the profile functions. A key path
// ("Software\\Orvek\\Kelvor Pro 2017") names one text file under the store's folder; inside it, sections
// ("Settings", nested with "\": "GlobalScopeMarkerList\\demo") hold named int, string and binary values.
// The section "" holds the key's own values. Key, section and value names match without regard to ASCII
// case and keep the spelling of their first write.
//
// Folder: $KELVOR_PROFILE_DIR when set (tests always set it), else $XDG_CONFIG_HOME/kelvor or
// ~/.config/kelvor. Each root has a subfolder: "machine", "user", "classes". Without the variable the
// machine root is "/etc/kelvor" and is only read unless the user may write there.
//
// Each write is one transaction: lock the key's lock file, re-read the file, apply the one change, write
// atomically, unlock; so two processes writing different values lose neither. Reads are served from a
// per-process cache that re-reads the file when its size, time or inode changed (one stat per read, or
// per CProfileReadScope). An unreadable or
// malformed file keeps the values read before, is reported through the message sink, and is never
// overwritten by a write (the write fails). Thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class ProfileRoot { kLocalMachine, kCurrentUser, kClasses };

// The environment variable that redirects the store's folder.
inline constexpr char kProfileDirEnv[] = "KELVOR_PROFILE_DIR";

// The folder holding the files of `root` (not created).
std::string GetProfileRootFolder(ProfileRoot root);

enum class ProfileValueType { kNone, kInt, kString, kBinary };

class CProfile {
 public:
  CProfile(ProfileRoot root, std::string_view key_path);

  ProfileRoot Root() const { return root_; }
  const std::string& KeyPath() const { return key_path_; }
  // The file that holds this key.
  std::string FilePath() const;

  // Whether the key's file exists (the key "can be opened").
  bool Exists() const;

  ProfileValueType GetType(std::string_view section, std::string_view name) const;
  bool HasValue(std::string_view section, std::string_view name) const {
    return GetType(section, name) != ProfileValueType::kNone;
  }
  // An int value, or a string value that parses whole as a decimal integer; else `fallback`.
  int64_t GetInt(std::string_view section, std::string_view name, int64_t fallback) const;
  // A string value, or an int value as decimal text; else `fallback`.
  std::string GetString(std::string_view section, std::string_view name,
                        std::string_view fallback = {}) const;
  // A binary value; false (and `bytes` untouched) when there is none of that type.
  bool GetBinary(std::string_view section, std::string_view name, std::vector<uint8_t>* bytes) const;

  // Writes replace any value of that name whatever its type. False when the store cannot be written.
  bool WriteInt(std::string_view section, std::string_view name, int64_t value);
  bool WriteString(std::string_view section, std::string_view name, std::string_view value);
  bool WriteBinary(std::string_view section, std::string_view name, const void* data, size_t size);
  // Deleting what is not there is success.
  bool DeleteValue(std::string_view section, std::string_view name);
  // Several string values written, or several values deleted, in one transaction (one file write).
  bool WriteStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values);
  bool DeleteValues(std::string_view section, const std::vector<std::string>& names);
  // Deletes the section, its values and every section nested under it ("A" takes "A\\B" along).
  bool DeleteSection(std::string_view section);

  // Names in their stored spelling, in the order first written.
  std::vector<std::string> ListSections() const;
  std::vector<std::string> ListValues(std::string_view section) const;

  // The text of the last failure.
  const std::string& Error() const { return error_; }

 private:
  template <class Change>
  bool Modify(Change change);

  ProfileRoot root_;
  std::string key_path_;
  mutable std::string error_;
};

// Drops the in-memory cache, so the next read goes to the files (tests use it; writers never need it).
void ClearProfileCache();

// While one lives (on any thread), each key's file is compared with the disk at most once: a picture
// that reads the same values for every label it draws needs the store only as it stood when drawing
// began, and a change made elsewhere then shows at the next picture. Writes of this process are seen at
// once as always. Scopes nest.
class CProfileReadScope {
 public:
  CProfileReadScope();
  ~CProfileReadScope();
  CProfileReadScope(const CProfileReadScope&) = delete;
  CProfileReadScope& operator=(const CProfileReadScope&) = delete;
};

}  // namespace platform
