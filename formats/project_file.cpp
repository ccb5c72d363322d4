/*
 * Reads a line-based project text into a ProjectFileData, writes one back as text, and checks that
 * a cell folder is named as a direct entry of the project folder and is not a link. Parsing splits
 * the text into views, finds the [CHIP] and [COMMON] ranges and walks each for its keys, with
 * ParseOptions choosing how heads are recognised. Lines outside both sections are carried along so
 * that formatting can put them back. Folder checks use a listing read beforehand when it is
 * usable, otherwise they ask the file system for each folder.
 */
#include "formats/project_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace formats::project_file {

namespace {

// The views point into the caller's text, which must outlive them. A final line feed adds no empty
// line, but empty lines in between are kept, so index + 1 is the line number.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Word `index` (from 0) of the line and where it starts; empty when there is none.
std::string_view Word(std::string_view line, int index, size_t* start = nullptr) {
  size_t i = 0;
  for (int w = 0;; ++w) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return {};
    size_t b = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (w == index) {
      // Set only when the word exists; in "LIB 3 a b" word 2 starts at 6.
      if (start) *start = b;
      return line.substr(b, i - b);
    }
  }
}

// Undoes the '?' that FormatProjectFile writes for a space in a library path.
std::string QuestionToSpace(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '?') c = ' ';
  return s;
}

bool IsHead(std::string_view line, std::string_view name, const ParseOptions& o) {
  // Here the first '[' may stand anywhere in the line, and the name is matched with its case and
  // as a prefix: [CHIPS] passes for CHIP.
  if (o.prefix_heads) {
    size_t b = line.find('[');
    if (b == std::string_view::npos) return false;
    return line.substr(b + 1).substr(0, name.size()) == name;
  }
  if (line.empty() || line[0] != '[') return false;
  // Two characters more than the name leave room for both brackets. [chip] matches CHIP, while
  // [CHIPS] is cut to "[CHIPS", strips to CHIPS and does not.
  std::string_view first = line.substr(0, name.size() + 2);
  std::string stripped;
  for (char c : first)
    if (c != '[' && c != ']') stripped += c;
  return platform::EqualsNoCase(stripped, name);
}

bool IsAnyHead(std::string_view line, const ParseOptions& o) {
  if (o.prefix_heads) {
    size_t b = platform::TrimBlanks(line).find('[');
    return b == 0 && line.find(']') != std::string_view::npos;
  }
  return !line.empty() && line[0] == '[';
}

// The line range of a section: from the line after its head to the next head (editor) or to the end
// (converter). -1 when there is no head.
long FindSection(const std::vector<std::string_view>& lines, std::string_view name, const ParseOptions& o,
                 size_t* end) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsHead(lines[i], name, o)) continue;
    size_t j = i + 1;
    // With prefix_heads the range runs on past later heads, so the two sections' ranges can
    // overlap; the key tests in ParseProjectFile then pick out the lines each loop wants.
    if (!o.prefix_heads)
      while (j < lines.size() && !(!lines[j].empty() && lines[j][0] == '[')) ++j;
    else
      j = lines.size();
    *end = j;
    return long(i);
  }
  return -1;
}

bool ParseLib(std::string_view line, const ParseOptions& o, LibraryLine* lib) {
  size_t third = 0;
  std::string_view number = Word(line, 1);
  auto n = platform::ParseInt32(number);
  lib->number = n ? *n : 0;
  if (lib->number < 1) return false;
  if (Word(line, 2, &third).empty()) {
    lib->path.clear();
    return true;
  }
  // The path is the rest of the line rather than one word, because it may contain plain blanks.
  std::string_view rest = line.substr(third);
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  // This branch drops trailing digits whatever stands before them. The other takes a number as the
  // time only when a space or tab sets it off: "a/b 1700" gives path a/b and time 1700, while
  // a/lib2 keeps its 2.
  if (o.strip_trailing_digits) {
    while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
  } else {
    size_t d = rest.size();
    while (d > 0 && std::isdigit(static_cast<unsigned char>(rest[d - 1]))) --d;
    // With d at 0 the rest is all digits and is the path itself. When ParseInt gives no value, the
    // digits still leave the path and the time is 0.
    if (d < rest.size() && d > 0 && (rest[d - 1] == ' ' || rest[d - 1] == '\t')) {
      auto t = platform::ParseInt(rest.substr(d));
      lib->has_time = t.has_value();
      lib->time = t ? *t : 0;
      rest = rest.substr(0, d);
    }
  }
  lib->path = QuestionToSpace(platform::TrimBlanks(rest));
  return true;
}

std::string StripQuotes(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '"') out += c;
  return out;
}

}  // namespace

// The result is reset first and filled as lines are read, so after a bad LIB line it holds what
// came before that line.
ParseResult ParseProjectFile(std::string_view text, const ParseOptions& o, ProjectFileData* data,
                             bool require_sections) {
  *data = ProjectFileData();
  ParseResult r;
  const auto lines = SplitLines(text);

  size_t chip_end = 0, common_end = 0;
  long chip = FindSection(lines, "CHIP", o, &chip_end);
  long common = FindSection(lines, "COMMON", o, &common_end);
  // Recorded before the fallback below, so the flags still tell a missing head from one that was
  // found.
  data->has_chip = chip >= 0;
  data->has_common = common >= 0;
  if (require_sections && chip < 0) {
    r.error = "ERROR>  No [CHIP] section found in project\r\n";
    return r;
  }
  if (require_sections && common < 0) {
    r.error = "ERROR>  No [COMMON] section found.\r\n";
    return r;
  }
  if (chip < 0) chip = -1, chip_end = lines.size();
  if (common < 0) common = -1, common_end = lines.size();

  for (size_t i = size_t(chip + 1); i < chip_end; ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line[0] == '#') continue;
    std::string_view key = Word(line, 0);
    if (platform::EqualsNoCase(key, "TECH_FILE")) {
      data->has_tech = true;
      // The key's 9 characters and one separator come before the value at column 10. A later
      // TECH_FILE line in the range replaces an earlier one.
      data->tech_file = line.size() > 10 ? QuestionToSpace(platform::TrimBlanks(line.substr(10))) : std::string();
    } else if (platform::EqualsNoCase(key, "LIB") || (o.accept_prj_lines && platform::EqualsNoCase(key, "PRJ"))) {
      LibraryLine lib;
      if (!ParseLib(line, o, &lib)) {
        r.error = platform::StrFormat("ERROR>  Invalid library number in line %zu of the project file.\r\n", i + 1);
        r.line = int64_t(i + 1);
        return r;
      }
      data->libraries.push_back(std::move(lib));
    }
  }
  // One cell per line is the upper bound; the test keeps the unsigned difference from being taken
  // when the range is empty.
  if (common_end > size_t(common + 1)) data->cells.reserve(common_end - size_t(common + 1));
  for (size_t i = size_t(common + 1); i < common_end; ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line[0] == '#') continue;
    if (!platform::EqualsNoCase(Word(line, 0), "CELL")) continue;
    CellLine cell;
    // Words are cut at blanks before quotes are removed, so quotes do not hold a name with a blank
    // together.
    cell.name = o.strip_quotes ? StripQuotes(Word(line, 1)) : std::string(Word(line, 1));
    cell.folder = o.strip_quotes ? StripQuotes(Word(line, 2)) : std::string(Word(line, 2));
    data->cells.push_back(std::move(cell));
  }

  // Keep everything that belongs to neither section: text before the first head and other sections.
  bool keep = true;
  // The state set at a head lasts until the next head. Lines inside the two sections are left out
  // because FormatProjectFile builds those sections from the parsed fields.
  for (const auto& line : lines) {
    if (IsAnyHead(line, o)) keep = !IsHead(line, "CHIP", o) && !IsHead(line, "COMMON", o);
    if (keep) data->other_lines.emplace_back(line);
  }
  r.ok = true;
  return r;
}

// The text is built aside and moved to the result at the end, so a refusal leaves the caller's
// string untouched.
bool FormatProjectFile(const ProjectFileData& data, const FormatOptions& options, std::string* text,
                       std::string* error) {
  // A '?' would be read back as a space, and a line break would split the entry in two.
  auto bad = [](std::string_view s) { return s.find_first_of("?\n\r") != std::string_view::npos; };
  std::string out;
  // These go first: text that stood before any head would otherwise land inside [COMMON] and be
  // read as part of it.
  for (const auto& line : data.other_lines) {
    out += line;
    out += '\n';
  }
  if (bad(data.tech_file)) {
    if (error) *error = platform::StrFormat("The technology path '%s' cannot be written.", data.tech_file.c_str());
    return false;
  }
  out += "[CHIP]\n";
  // ParseProjectFile knows the key only when a blank follows it, so the separator has to be a
  // blank for the line to be read back.
  out += platform::StrFormat("TECH_FILE%c%s\n", options.tech_separator, data.tech_file.c_str());
  for (const auto& lib : data.libraries) {
    if (bad(lib.path)) {
      if (error) *error = platform::StrFormat("The library path '%s' cannot be written.", lib.path.c_str());
      return false;
    }
    std::string path = lib.path;
    for (char& c : path)
      if (c == ' ') c = '?';
    if (options.write_lib_times)
      out += platform::StrFormat("LIB\t\t%d\t%s\t%lld\n", lib.number, path.c_str(), (long long)lib.time);
    else
      out += platform::StrFormat("LIB\t\t%d\t%s\n", lib.number, path.c_str());
  }
  out += "[COMMON]\n";
  for (const auto& cell : data.cells) {
    // Name and folder are read back as single words, so a blank in either would shift the fields;
    // the folder's blanks are caught by IsSafeCellFolderName.
    if (cell.name.empty() || !IsSafeCellFolderName(cell.folder) ||
        cell.name.find_first_of(" \t\r\n") != std::string::npos) {
      if (error) *error = platform::StrFormat("The cell '%s' in '%s' cannot be written.", cell.name.c_str(),
                                              cell.folder.c_str());
      return false;
    }
    out += platform::StrFormat("CELL\t%s\t%s\n", cell.name.c_str(), cell.folder.c_str());
  }
  *text = std::move(out);
  return true;
}

// Accepts one path component only: separators and ".." could lead out of the project folder, "."
// names the folder itself, and blanks would break the CELL line. A name such as a..b passes.
bool IsSafeCellFolderName(std::string_view folder) {
  if (folder.empty() || folder == "." || folder == "..") return false;
  for (char c : folder)
    if (c == '/' || c == '\\' || c == '\0' || IsBlank(c)) return false;
  return true;
}

bool CCellFolderListing::Read(const std::string& project_folder) {
  entries_.clear();
  // Stays false when the listing fails, which sends CheckCellFolder to its own lstat.
  usable_ = false;
  std::vector<platform::FolderEntry> listed;
  if (!platform::ListFolder(project_folder.empty() ? "." : project_folder, "*", &listed)) return false;
  entries_.reserve(listed.size());
  for (platform::FolderEntry& e : listed) {
    // Only a link is refused; anything else that is not a folder is read (and fails) as before. A kind
    // that needs a closer look is looked up as before.
    bool link = false;
    if (e.kind == platform::PathKind::kOther) {
      struct stat st;
      const std::string path = project_folder.empty() ? e.name : project_folder + "/" + e.name;
      link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    // The name is moved away here, so the path for lstat has to be built before this.
    entries_.push_back({std::move(e.name), link});
  }
  usable_ = true;  // ListFolder sorts by name
  return true;
}

bool CCellFolderListing::Find(std::string_view name, bool* is_link) const {
  // The binary search relies on entries_ being in the order string_view compares, as Read leaves
  // them.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry& e, std::string_view n) { return std::string_view(e.name) < n; });
  if (it == entries_.end() || it->name != name) return false;
  if (is_link) *is_link = it->link;
  return true;
}

bool CheckCellFolder(const std::string& project_folder, std::string_view folder, std::string* error,
                     bool* exists) {
  // Passes a listing that was never read; a caller with many folders can call Read once and use
  // the other overload.
  return CheckCellFolder(CCellFolderListing(), project_folder, folder, error, exists);
}

// A folder that does not exist is no error: the result is true with *exists false. It is false for
// a refused name or a link.
bool CheckCellFolder(const CCellFolderListing& listing, const std::string& project_folder, std::string_view folder,
                     std::string* error, bool* exists) {
  if (exists) *exists = false;
  if (!IsSafeCellFolderName(folder)) {
    if (error) *error = platform::StrFormat("The cell folder '%.*s' does not lie inside the project folder.",
                                            int(folder.size()), folder.data());
    return false;
  }
  std::string path = project_folder.empty() ? std::string(folder) : project_folder + "/" + std::string(folder);
  bool found = false, link = false;
  if (listing.IsUsable()) {
    // Answers from the moment of Read; a folder created or replaced since then is not noticed.
    found = listing.Find(folder, &link);
  } else {
    struct stat st;
    // lstat looks at the entry itself, where stat would follow a link and hide it. A failing call
    // counts as not found.
    found = lstat(path.c_str(), &st) == 0;
    link = found && S_ISLNK(st.st_mode);
  }
  if (exists) *exists = found;
  if (link) {
    if (error) *error = platform::StrFormat("The cell folder '%s' is a link.", path.c_str());
    return false;
  }
  return true;
}

// Takes the first TECH_FILE line of the whole text, whatever its section, and returns the value as
// written: blanks are not trimmed and '?' stays. Empty when there is no such line or nothing
// follows the separator.
std::string RawTechFileValue(std::string_view text) {
  for (std::string_view line : SplitLines(text)) {
    if (!line.empty() && line[0] == '#') continue;
    if (!platform::EqualsNoCase(Word(line, 0), "TECH_FILE")) continue;
    return line.size() > 10 ? std::string(line.substr(10)) : std::string();
  }
  return std::string();
}

}  // namespace formats::project_file
