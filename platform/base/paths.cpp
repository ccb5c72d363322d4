/*
 * Path handling as pure text: each function works on its arguments and keeps no state. SplitPath
 * does the cutting for the folder and file name wrappers, ExtensionStart finds the dot for both
 * extension functions, and IsPathInside compares two results of LexicallyNormal. The separator
 * pair is also spelled out in NormalizeSeparators, SplitPath and ExtensionStart, so a change to
 * IsPathSeparator must be repeated there.
 */
#include "platform/base/paths.h"

#include <vector>

namespace platform {

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string NormalizeSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string StripTrailingSeparators(std::string_view path) {
  size_t n = path.size();
  while (n > 1 && IsPathSeparator(path[n - 1])) --n;
  return NormalizeSeparators(path.substr(0, n));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return NormalizeSeparators(name);
  if (name.empty()) return NormalizeSeparators(folder);
  // The root folder "/" is stripped to nothing here, and the separator added below restores it:
  // "/" and "a" give "/a".
  size_t end = folder.size();
  while (end > 0 && IsPathSeparator(folder[end - 1])) --end;
  size_t begin = 0;
  while (begin < name.size() && IsPathSeparator(name[begin])) ++begin;
  std::string out = NormalizeSeparators(folder.substr(0, end));
  out += '/';
  out += NormalizeSeparators(name.substr(begin));
  return out;
}

std::string JoinPath(std::string_view a, std::string_view b, std::string_view c) {
  return JoinPath(JoinPath(a, b), c);
}

void SplitPath(std::string_view path, std::string* folder, std::string* name) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) {
    if (folder) folder->clear();
    if (name) *name = std::string(path);
    return;
  }
  if (folder) {
    // Drops the whole run of separators before the name, so "a//b" gives "a"; when nothing is
    // left, the folder was the root.
    size_t end = cut;
    while (end > 0 && IsPathSeparator(path[end - 1])) --end;
    *folder = end == 0 ? std::string("/") : NormalizeSeparators(path.substr(0, end));
  }
  if (name) *name = std::string(path.substr(cut + 1));
}

std::string PathFolder(std::string_view path) {
  std::string folder;
  SplitPath(path, &folder, nullptr);
  return folder;
}

std::string PathFolderOrDot(std::string_view path) {
  std::string folder = PathFolder(path);
  // Empty only without a separator, since the root comes back as "/": "/c" gives "/", "c" gives
  // ".".
  return folder.empty() ? std::string(".") : folder;
}

std::string PathFileName(std::string_view path) {
  std::string name;
  SplitPath(path, nullptr, &name);
  return name;
}

static size_t ExtensionStart(std::string_view path) {
  size_t name_start = path.find_last_of("/\\");
  name_start = name_start == std::string_view::npos ? 0 : name_start + 1;
  size_t dot = path.rfind('.');
  // Rejects a dot in a folder name ("a.b/c") as well as one that starts the file name. With
  // several dots the last counts: "a.tar.gz" gives ".gz".
  if (dot == std::string_view::npos || dot <= name_start) return std::string_view::npos;
  return dot;
}

std::string PathExtension(std::string_view path) {
  size_t dot = ExtensionStart(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  size_t dot = ExtensionStart(path);
  // The kept part is copied as given, without normalising its separators.
  std::string out(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  out += extension;
  return out;
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && IsPathSeparator(path[0]); }

std::string MakeAbsolutePath(std::string_view base, std::string_view path) {
  if (IsAbsolutePath(path)) return NormalizeSeparators(path);
  return JoinPath(base, path);
}

std::string LexicallyNormal(std::string_view path) {
  bool absolute = IsAbsolutePath(path);
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsPathSeparator(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !IsPathSeparator(path[i])) ++i;
    std::string_view part = path.substr(start, i - start);
    // A trailing separator leaves an empty last part.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept ".." must not be cancelled by the next one: "a/../../b" drops "a", keeps the second
      // ".." and gives "../b".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  if (absolute) out.push_back('/');
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out.push_back('/');
    out.append(parts[k].data(), parts[k].size());
  }
  // Reached for "" or "a/..", where every part cancelled out; an absolute path already holds its
  // "/".
  if (out.empty()) out.push_back('.');
  return out;
}

bool IsPathInside(std::string_view root, std::string_view path) {
  std::string r = LexicallyNormal(root);
  std::string p = LexicallyNormal(path);
  if (p == r) return true;
  // The test below would look for a second "/" right after the root, which a normalised path never
  // has.
  if (r == "/") return IsAbsolutePath(p);
  // The separator check keeps "/a/bc" from counting as inside "/a/b".
  return p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/';
}

}  // namespace platform
