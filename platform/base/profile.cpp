/*
 * Maps a key path to one text file and reads and writes typed values in it. Reads take
 * g_cache_mutex, get the parsed file from CachedData, which parses it again when its stat
 * signature differs, and copy the result out before unlocking. Writes pass a lambda to Modify,
 * which holds the same mutex plus a lock file while it loads the file afresh, changes the KeyData,
 * writes it and refreshes the cache entry. Serialize and Parse must stay inverse to each other.
 * FilePath does not take the mutex, so calling it with the mutex held cannot deadlock.
 */
#include "platform/base/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/lock_file.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace platform {
namespace {

// How long a write waits for the key's lock file: 10 seconds. Modify holds g_cache_mutex
// meanwhile, so reads on other threads of this process wait too.
constexpr int kLockTimeoutMs = 10000;

struct Value {
  std::string name;
  ProfileValueType type = ProfileValueType::kNone;
  std::string data;  // int: decimal text; string: the text; binary: the raw bytes
};

struct Section {
  std::string name;
  std::vector<Value> values;
};

// One parsed file. Lookups are linear and ignore ASCII case; Set and Parse both look for an
// existing name before they append, which keeps names unique and in the order first written.
struct KeyData {
  std::vector<Section> sections;

  // The pointer is into the vector, so adding or erasing a section invalidates it.
  Section* FindSection(std::string_view name) {
    for (Section& s : sections)
      if (EqualsNoCase(s.name, name)) return &s;
    return nullptr;
  }
  const Value* FindValue(std::string_view section, std::string_view name) const {
    for (const Section& s : sections) {
      if (!EqualsNoCase(s.name, section)) continue;
      for (const Value& v : s.values)
        if (EqualsNoCase(v.name, name)) return &v;
    }
    return nullptr;
  }
  void Set(std::string_view section, std::string_view name, ProfileValueType type, std::string data) {
    Section* s = FindSection(section);
    if (!s) {
      sections.push_back({std::string(section), {}});
      // Taken after push_back, which may have moved the sections.
      s = &sections.back();
    }
    for (Value& v : s->values) {
      // A match changes type and data but leaves the name alone, so the first spelling and the
      // position survive a write in another case.
      if (EqualsNoCase(v.name, name)) {
        v.type = type;
        v.data = std::move(data);
        return;
      }
    }
    s->values.push_back({std::string(name), type, std::move(data)});
  }
};

// The identity of a file's contents as far as stat can tell.
struct Signature {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  // Whole nanoseconds, so that two writes within one second can be told apart: 2 s and 5 ns give
  // 2000000005.
  int64_t mtime_ns = 0;
  bool operator==(const Signature&) const = default;
};

// What is known of one file. Once loaded is set, data is served even if the last read failed;
// after a failed first read it is simply empty.
struct CacheEntry {
  bool loaded = false;
  uint64_t checked_in_scope = 0;  // the read scope generation of the last comparison with the disk
  Signature signature;
  KeyData data;
};

// Guards the cache map, its entries and the scope counters below. Pointers and references into an
// entry's data are valid only while it is held.
std::mutex g_cache_mutex;
// Read scopes, under g_cache_mutex: how many live, and the generation of the outermost one.
int g_scope_depth = 0;
uint64_t g_scope_generation = 0;
std::map<std::string, CacheEntry>& Cache() {
  static std::map<std::string, CacheEntry> cache;
  return cache;
}

// A failed stat yields the default signature, with exists false, which LoadFile treats as an empty
// key.
Signature StatSignature(const std::string& path) {
  Signature s;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// "%XX" for every byte in `special`, "%" itself and control bytes.
std::string Escape(std::string_view text, std::string_view special) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Escaping control bytes keeps a value with line breaks on one line: a newline becomes "%0A".
    // Escaping "%" itself makes the result reversible. Bytes from 0x80 up pass unchanged, so UTF-8
    // text stays readable.
    if (u < 0x20 || u == 0x7f || c == '%' || special.find(c) != std::string_view::npos) out += StrFormat("%%%02X", u);
    else out += c;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escape: "%3D" gives 3 * 16 + 13 = 61, which is '='. On false, out holds only the part
// decoded so far.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // Both digits must be there: "%4" at the end of the text is refused, while "%41" passes, since
    // 0 + 2 is below its size of 3.
    if (i + 2 >= text.size()) return false;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Characters that carry meaning in a line: brackets mark a section, ';' starts a comment and the
// first '=' ends a name. A value named "a=b" is therefore stored as "a%3Db". String data needs
// none of this, because Parse splits at the first '=' and takes the rest whole.
constexpr std::string_view kNameSpecial = "[]=;";

std::string Serialize(const KeyData& data) {
  std::string out = "; Kelvor profile store\n";
  for (const Section& s : data.sections) {
    // A section emptied by deletions is dropped from the file here.
    if (s.values.empty()) continue;
    out += "[" + Escape(s.name, kNameSpecial) + "]\n";
    for (const Value& v : s.values) {
      out += Escape(v.name, kNameSpecial);
      switch (v.type) {
        case ProfileValueType::kInt: out += "=i:" + v.data; break;
        case ProfileValueType::kString: out += "=s:" + Escape(v.data, ""); break;
        case ProfileValueType::kBinary: {
          out += "=b:";
          // Two hex digits per byte, so any byte can be stored; byte 10 becomes "0a".
          for (char c : v.data) out += StrFormat("%02x", static_cast<unsigned char>(c));
          break;
        }
        case ProfileValueType::kNone: break;
      }
      out += '\n';
    }
  }
  return out;
}

// Parses the whole file; false with `error` naming the line on anything malformed.
bool Parse(std::string_view text, const std::string& path, KeyData* data, std::string* error) {
  data->sections.clear();
  CLineReader reader;
  reader.OpenText(text);
  std::string line;
  Section* current = nullptr;
  while (reader.ReadLine(&line)) {
    auto bad = [&](const char* why) {
      *error = StrFormat("Profile file '%s', line %lld: %s", path.c_str(),
                         static_cast<long long>(reader.LineNumber()), why);
      return false;
    };
    // Skipping empty lines first makes the line[0] tests below valid.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // A lone "[" fails here too, so the length minus 2 below cannot wrap.
      if (line.back() != ']') return bad("a section line must end in ']'");
      std::string name;
      if (!Unescape(std::string_view(line).substr(1, line.size() - 2), &name)) return bad("bad escape");
      // A section header that appears again continues the earlier section instead of making a
      // second one.
      current = data->FindSection(name);
      if (!current) {
        data->sections.push_back({name, {}});
        current = &data->sections.back();
      }
      continue;
    }
    size_t eq = line.find('=');
    // The order matters: npos is ruled out before it is added to, and the length before line[eq +
    // 2] is read. "a=i" has eq 1 and size 3, so 4 > 3 refuses it; "a=s:" just passes and holds an
    // empty string.
    if (eq == std::string::npos || eq + 3 > line.size() || line[eq + 2] != ':')
      return bad("expected name=type:value");
    if (!current) return bad("a value before any section");
    std::string name, value;
    if (!Unescape(std::string_view(line).substr(0, eq), &name)) return bad("bad escape");
    std::string_view body = std::string_view(line).substr(eq + 3);
    ProfileValueType type;
    switch (line[eq + 1]) {
      case 'i':
        if (!ParseInt(body)) return bad("bad integer");
        type = ProfileValueType::kInt;
        value = std::string(TrimBlanks(body));
        break;
      case 's':
        if (!Unescape(body, &value)) return bad("bad escape");
        type = ProfileValueType::kString;
        break;
      case 'b':
        // An even length guarantees that body[i + 1] exists in the loop. An empty body is a valid
        // empty value.
        if (body.size() % 2) return bad("bad binary value");
        for (size_t i = 0; i < body.size(); i += 2) {
          int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
          if (hi < 0 || lo < 0) return bad("bad binary value");
          value += static_cast<char>(hi * 16 + lo);
        }
        type = ProfileValueType::kBinary;
        break;
      default: return bad("unknown value type");
    }
    bool replaced = false;
    // For a name repeated within a section the last line wins, in the place of the first.
    for (Value& v : current->values) {
      if (EqualsNoCase(v.name, name)) {
        v.type = type;
        v.data = value;
        replaced = true;
      }
    }
    if (!replaced) current->values.push_back({name, type, value});
  }
  return true;
}

// Reads and parses the file now. A missing file is an empty key. False (with `error`) when the file exists
// but cannot be read or parsed.
bool LoadFile(const std::string& path, KeyData* data, Signature* signature, std::string* error) {
  *signature = StatSignature(path);
  if (!signature->exists) {
    data->sections.clear();
    return true;
  }
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, error)) return false;
  return Parse(bytes, path, data, error);
}

// The cached contents of `path`, re-read when the file changed. Caller holds g_cache_mutex.
const KeyData& CachedData(const std::string& path) {
  CacheEntry& entry = Cache()[path];
  // Inside a read scope, an entry already compared in this generation is returned without a stat.
  // Outside one, the depth test fails and each read compares again.
  if (entry.loaded && g_scope_depth > 0 && entry.checked_in_scope == g_scope_generation) return entry.data;
  entry.checked_in_scope = g_scope_generation;
  Signature now = StatSignature(path);
  if (entry.loaded && entry.signature == now) return entry.data;
  // Parsed into a separate object, because Parse clears its target and may stop halfway; the
  // cached values are replaced only on success.
  KeyData fresh;
  Signature signature;
  std::string error;
  if (LoadFile(path, &fresh, &signature, &error)) {
    entry.data = std::move(fresh);
  } else {
    // Keep what was read before; remember the signature so the fault is reported once per change.
    LogMessage(kLogWarning, "%s (the values read before are kept)", error.c_str());
  }
  // Uses the stat made before the file was read. If the file changes during the read, the next
  // comparison sees a difference and reads it again.
  entry.signature = now;
  entry.loaded = true;
  return entry.data;
}

// A name fit for a file: ASCII case folded (keys match without case), unsafe bytes escaped.
std::string KeyComponent(std::string_view part) {
  std::string lower = ToLowerAscii(part);
  std::string out;
  for (size_t i = 0; i < lower.size(); ++i) {
    unsigned char u = static_cast<unsigned char>(lower[i]);
    // A leading dot is escaped, so the part ".." becomes "%2E." and cannot name the parent folder.
    // "%" is escaped as well, which keeps different names from meeting in one file: "a:b" gives
    // "a%3Ab", and a literal "a%3ab" gives "a%253ab".
    bool safe = u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '-' ||
                u == '_' || u == '(' || u == ')' || u == '+' || u == ',' || (u == '.' && i > 0);
    if (safe) out += lower[i];
    else out += StrFormat("%%%02X", u);
  }
  return out;
}

// An empty variable counts as unset, and a relative XDG_CONFIG_HOME is ignored.
std::string ConfigBase() {
  const char* dir = std::getenv(kProfileDirEnv);
  if (dir && *dir) return StripTrailingSeparators(dir);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return JoinPath(xdg, "kelvor");
  return JoinPath(GetUserHomeFolder(), ".config/kelvor");
}

}  // namespace

// With the store redirected to "/tmp/t", the machine root is "/tmp/t/machine" rather than the
// system folder, so all three roots move together.
std::string GetProfileRootFolder(ProfileRoot root) {
  const char* dir = std::getenv(kProfileDirEnv);
  bool redirected = dir && *dir;
  switch (root) {
    case ProfileRoot::kLocalMachine: return redirected ? JoinPath(ConfigBase(), "machine") : "/etc/kelvor";
    case ProfileRoot::kCurrentUser: return JoinPath(ConfigBase(), "user");
    case ProfileRoot::kClasses: return JoinPath(ConfigBase(), "classes");
  }
  return JoinPath(ConfigBase(), "user");
}

// Touches no file; the path is worked out anew at each access, so a change of the environment
// takes effect on existing objects.
CProfile::CProfile(ProfileRoot root, std::string_view key_path) : root_(root), key_path_(key_path) {}

namespace {

// The variables the store's folder depends on, as they stand now.
struct FolderInputs {
  const char* values[3];
  FolderInputs() : values{std::getenv(kProfileDirEnv), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")} {}
};

// The last key path mapped to its file on this thread: drawing reads the same key over and over.
struct PathMemo {
  bool valid = false;
  ProfileRoot root = ProfileRoot::kCurrentUser;
  std::string key_path;
  std::string inputs[3];
  // Tells an unset variable from an empty one, as both leave "" in inputs.
  bool has_input[3] = {};
  std::string file;

  bool Matches(ProfileRoot r, const std::string& key, const FolderInputs& now) const {
    if (!valid || r != root || key != key_path) return false;
    for (int i = 0; i < 3; ++i) {
      if (has_input[i] != (now.values[i] != nullptr)) return false;
      if (now.values[i] && inputs[i] != now.values[i]) return false;
    }
    return true;
  }
  // Copies the variables' text, since the pointers from getenv may go stale once the environment
  // changes.
  void Store(ProfileRoot r, const std::string& key, const FolderInputs& now, const std::string& path) {
    valid = true;
    root = r;
    key_path = key;
    for (int i = 0; i < 3; ++i) {
      has_input[i] = now.values[i] != nullptr;
      inputs[i] = now.values[i] ? now.values[i] : "";
    }
    file = path;
  }
};

}  // namespace

std::string CProfile::FilePath() const {
  const FolderInputs inputs;
  // One memo per thread, so it needs no lock. It holds a single key; reading two keys in turn
  // computes the path each time.
  thread_local PathMemo memo;
  if (memo.Matches(root_, key_path_, inputs)) return memo.file;
  std::string path = GetProfileRootFolder(root_);
  std::string rel;
  size_t i = 0;
  while (i < key_path_.size()) {
    size_t start = i;
    while (i < key_path_.size() && !IsPathSeparator(key_path_[i])) ++i;
    // The start test skips empty parts, so doubled, leading or trailing separators do not change
    // which file is meant.
    if (i > start) rel = JoinPath(rel, KeyComponent(std::string_view(key_path_).substr(start, i - start)));
    ++i;
  }
  // A key path without parts still needs a file name. KeyComponent turns a literal "%" into "%25",
  // so ordinary key text does not produce this one.
  if (rel.empty()) rel = "%00root";
  std::string file = JoinPath(path, rel + ".ini");
  memo.Store(root_, key_path_, inputs, file);
  return file;
}

// Asks the disk, not the cache. A key whose last value was deleted still exists, because Modify
// writes the file with no sections left.
bool CProfile::Exists() const { return FileExists(FilePath()); }

ProfileValueType CProfile::GetType(std::string_view section, std::string_view name) const {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const Value* v = CachedData(FilePath()).FindValue(section, name);
  return v ? v->type : ProfileValueType::kNone;
}

int64_t CProfile::GetInt(std::string_view section, std::string_view name, int64_t fallback) const {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const Value* v = CachedData(FilePath()).FindValue(section, name);
  if (!v || v->type == ProfileValueType::kBinary) return fallback;
  std::optional<int64_t> parsed = ParseInt(v->data);
  return parsed ? *parsed : fallback;
}

std::string CProfile::GetString(std::string_view section, std::string_view name, std::string_view fallback) const {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const Value* v = CachedData(FilePath()).FindValue(section, name);
  if (!v || v->type == ProfileValueType::kBinary) return std::string(fallback);
  return v->data;
}

bool CProfile::GetBinary(std::string_view section, std::string_view name, std::vector<uint8_t>* bytes) const {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  const Value* v = CachedData(FilePath()).FindValue(section, name);
  if (!v || v->type != ProfileValueType::kBinary) return false;
  bytes->assign(v->data.begin(), v->data.end());
  return true;
}

// Runs one write transaction. The change gets the freshly loaded KeyData and returns whether it
// altered anything; false ends in success without writing the file. It runs before Modify returns,
// so the callers' lambdas may capture by reference.
template <class Change>
bool CProfile::Modify(Change change) {
  std::string path = FilePath();
  std::lock_guard<std::mutex> guard(g_cache_mutex);
  auto fail = [&](std::string text) {
    error_ = std::move(text);
    LogMessage(kLogError, "%s", error_.c_str());
    return false;
  };
  std::string error;
  if (!CreateFolders(PathFolder(path), &error)) return fail("Cannot write the profile store: " + error);
  CLockFile lock;
  LockResult locked = lock.Lock(path + ".lock", kLockTimeoutMs);
  if (locked == LockResult::kCannotCreate) return fail("Cannot write the profile store: " + lock.Error());
  if (locked == LockResult::kHeldByOther)
    return fail("Cannot write the profile store: '" + path + "' stays locked by another program");
  // Re-read under the lock so that changes written by other processes since our last read survive.
  KeyData data;
  Signature signature;
  // Stopping here on a file that cannot be parsed is what keeps a write from replacing it with the
  // few values that were understood.
  if (!LoadFile(path, &data, &signature, &error)) return fail(error + " (not overwritten)");
  if (!change(data)) {
    // Nothing to write, but the data just read is at least as new as the cached copy, so it is
    // kept.
    CacheEntry& entry = Cache()[path];
    entry.data = std::move(data);
    entry.signature = signature;
    entry.loaded = true;
    return true;
  }
  if (!AtomicWriteFile(path, Serialize(data), &error)) return fail("Cannot write the profile store: " + error);
  CacheEntry& entry = Cache()[path];
  entry.data = std::move(data);
  // Taken after the write and while the lock file is still held, so the next read finds a matching
  // signature and need not parse our own output.
  entry.signature = StatSignature(path);
  entry.loaded = true;
  error_.clear();
  return true;
}

bool CProfile::WriteInt(std::string_view section, std::string_view name, int64_t value) {
  return Modify([&](KeyData& d) {
    d.Set(section, name, ProfileValueType::kInt, std::to_string(value));
    return true;
  });
}

bool CProfile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  return Modify([&](KeyData& d) {
    d.Set(section, name, ProfileValueType::kString, std::string(value));
    return true;
  });
}

bool CProfile::WriteBinary(std::string_view section, std::string_view name, const void* data, size_t size) {
  std::string bytes(static_cast<const char*>(data), size);
  return Modify([&](KeyData& d) {
    d.Set(section, name, ProfileValueType::kBinary, bytes);
    return true;
  });
}

bool CProfile::DeleteValue(std::string_view section, std::string_view name) {
  return Modify([&](KeyData& d) {
    Section* s = d.FindSection(section);
    if (!s) return false;
    for (size_t i = 0; i < s->values.size(); ++i) {
      if (EqualsNoCase(s->values[i].name, name)) {
        s->values.erase(s->values.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  });
}

bool CProfile::WriteStrings(std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  // Returns before Modify, so an empty list neither locks nor creates anything.
  if (values.empty()) return true;
  return Modify([&](KeyData& d) {
    for (const auto& [name, value] : values) d.Set(section, name, ProfileValueType::kString, value);
    return true;
  });
}

bool CProfile::DeleteValues(std::string_view section, const std::vector<std::string>& names) {
  return Modify([&](KeyData& d) {
    Section* s = d.FindSection(section);
    if (!s) return false;
    size_t before = s->values.size();
    std::erase_if(s->values, [&](const auto& v) {
      for (const std::string& n : names)
        if (EqualsNoCase(v.name, n)) return true;
      return false;
    });
    // Reports a change only if something was erased, which spares the file write when none of the
    // names existed.
    return s->values.size() != before;
  });
}

bool CProfile::DeleteSection(std::string_view section) {
  return Modify([&](KeyData& d) {
    bool changed = false;
    for (size_t i = 0; i < d.sections.size();) {
      const std::string& name = d.sections[i].name;
      // The character after the prefix must be a backslash: deleting "A" takes "A\B" but leaves
      // "AB". An empty section name nests nothing, so deleting "" removes the key's own values
      // alone.
      bool nested = !section.empty() && name.size() > section.size() && StartsWithNoCase(name, section) &&
                    name[section.size()] == '\\';
      if (EqualsNoCase(name, section) || nested) {
        d.sections.erase(d.sections.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        // Advances only when nothing was erased, since erasing moves the next section into this
        // index.
        ++i;
      }
    }
    return changed;
  });
}

std::vector<std::string> CProfile::ListSections() const {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  std::vector<std::string> out;
  // Hides sections without values, which DeleteValue can leave in the cached data, so the list
  // agrees with what Serialize writes.
  for (const Section& s : CachedData(FilePath()).sections)
    if (!s.values.empty()) out.push_back(s.name);
  return out;
}

std::vector<std::string> CProfile::ListValues(std::string_view section) const {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  std::vector<std::string> out;
  for (const Section& s : CachedData(FilePath()).sections)
    if (EqualsNoCase(s.name, section))
      for (const Value& v : s.values) out.push_back(v.name);
  return out;
}

void ClearProfileCache() {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  Cache().clear();
}

// Only the outermost scope starts a new generation, which makes every cached entry due for one
// comparison. A scope opened while another lives, even on another thread, shares its generation
// and the comparisons already made.
CProfileReadScope::CProfileReadScope() {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  if (g_scope_depth++ == 0) ++g_scope_generation;
}

CProfileReadScope::~CProfileReadScope() {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  --g_scope_depth;
}

}  // namespace platform
