/*
 * Independent helpers for number text, backslash paths, folder deletion, file comparison and
 * splitting. They share no state, and the file functions report failure through their bool result.
 * FilesEqual opens both inputs through OpenForCompare, which also supplies the sizes it compares
 * first.
 */
#include "geometry/geo_text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/base/log.h"
#include "platform/base/text.h"

std::string FormatMicrons(double microns) {
  std::string s = platform::StrFormat("%.3f", microns);
  // Text without a point, such as that of an infinity, is left alone. The point also stops the
  // stripping, so 100.000 becomes "100." and then "100", keeping its own zeros.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

namespace {

bool AllOf(std::string_view text, bool allow_point) {
  if (text.empty()) return false;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '-' || (allow_point && c == '.')) continue;
    return false;
  }
  return true;
}

}  // namespace

bool IsIntegerText(std::string_view text) { return AllOf(text, false); }
bool IsNumberText(std::string_view text) { return AllOf(text, true); }

bool IsRealText(std::string_view text) {
  if (text == "@") return true;
  // Only one '@' is removed, so "@@1" fails the character test.
  if (!text.empty() && text.front() == '@') text.remove_prefix(1);
  return IsNumberText(text);
}

bool HasBackslash(std::string_view text) { return text.find('\\') != std::string_view::npos; }

std::string GetPathFolder(std::string_view path) {
  size_t pos = path.rfind('\\');
  if (pos == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, pos + 1));
}

bool DeleteFolderTree(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st;
  // lstat does not follow links, so a link to a folder fails the folder test below.
  if (lstat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return false;  // a file or a link given as the folder is left alone
  bool ok = true;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      std::string path = folder + "/" + entry->d_name;
      struct stat es;
      if (lstat(path.c_str(), &es) != 0) {
        ok = false;
      } else if (S_ISDIR(es.st_mode)) {
        // The recursive call stands first so that it still runs after an earlier failure; with ok
        // in front it would be skipped.
        ok = DeleteFolderTree(path) && ok;
      } else if (unlink(path.c_str()) != 0) {
        ok = false;
      }
    }
    closedir(dir);
  } else {
    ok = false;
  }
  // rmdir needs an empty folder, so it comes after the entries, and it is tried even when ok is
  // already false.
  return rmdir(folder.c_str()) == 0 && ok;
}

namespace {

// Opens a file for binary reading; a folder counts as unreadable, as it does where folders cannot be
// opened as files. Logs the refusal.
FILE* OpenForCompare(const std::string& path, struct stat* st) {
  FILE* f = std::fopen(path.c_str(), "rb");
  // On Linux fopen can open a folder for reading, so the type is checked on the open handle.
  if (f && (fstat(fileno(f), st) != 0 || S_ISDIR(st->st_mode))) {
    std::fclose(f);
    f = nullptr;
  }
  if (!f) platform::LogMessage(platform::kLogWarning, "ERROR>  Can't read '%s'\r\n", path.c_str());
  return f;
}

}  // namespace

bool FilesEqual(const std::string& path_a, const std::string& path_b) {
  struct stat sa, sb;
  FILE* a = OpenForCompare(path_a, &sa);
  if (!a) return false;
  FILE* b = OpenForCompare(path_b, &sb);
  if (!b) {
    std::fclose(a);
    return false;
  }
  // Different sizes settle the answer without reading. Two empty files stay equal, as the first
  // read returns 0 and ends the loop.
  bool equal = sa.st_size == sb.st_size;
  char ba[65536], bb[65536];
  while (equal) {
    size_t na = std::fread(ba, 1, sizeof ba, a);
    size_t nb = std::fread(bb, 1, sizeof bb, b);
    if (na != nb || std::memcmp(ba, bb, na) != 0) equal = false;
    if (na == 0) break;
  }
  // A failed read also returns a short count like the end of a file, so two failing files could
  // otherwise pass as equal.
  if (std::ferror(a) || std::ferror(b)) equal = false;
  std::fclose(a);
  std::fclose(b);
  return equal;
}

void SplitString(std::string_view text, std::string_view delimiters, std::vector<std::string>* out) {
  if (!out || text.empty() || delimiters.empty()) return;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string_view::npos) {
      out->emplace_back(text.substr(start));
      return;
    }
    out->emplace_back(text.substr(start, end - start));
    // For "a,,b," the starts are 0, 2, 3 and 5, giving "a", "" and "b"; 5 is the text size, so the
    // loop ends.
    start = end + 1;
  }
}
