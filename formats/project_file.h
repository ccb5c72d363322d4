#pragma once
// The project file ".prj" (and the library file ".lib", same lines): a [CHIP] section with the technology
// path and the bound libraries, a [COMMON] section with one CELL line per cell. This codec parses and
// formats the text; the programs differ in how they match section heads and read LIB lines, which the
// options switch. Lines are read whole ("\r\n" accepted); sections other than the two are kept verbatim
// and written back, so a rewrite loses nothing another program put there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats::project_file {

struct LibraryLine {
  int32_t number = 0;
  std::string path;  // '?' already turned back into spaces
  bool has_time = false;
  int64_t time = 0;  // seconds since 1970, 0 when absent
};

struct CellLine {
  std::string name;
  std::string folder;
};

struct ProjectFileData {
  bool has_chip = false;
  bool has_common = false;
  bool has_tech = false;
  std::string tech_file;              // the last TECH_FILE value, trimmed, '?' turned into spaces
  std::vector<LibraryLine> libraries;  // in file order
  std::vector<CellLine> cells;         // in file order
  // Lines before the first section head and whole unknown sections (head included), in file order.
  std::vector<std::string> other_lines;
};

struct ParseOptions {
  // Editor: a head is '[' + name + ']' compared without case over the name's length plus two, brackets
  // removed ("[chip] x" opens CHIP, "[CHIPS]" does not). Converter: '[' followed by the name as a
  // case-sensitive prefix ("[CHIPS]" opens CHIP).
  bool prefix_heads = false;
  // Converter: "PRJ" lines are library lines too; double quotes are removed from CELL fields.
  bool accept_prj_lines = false;
  bool strip_quotes = false;
  // A LIB path loses every trailing digit (its time column) instead of a blank-separated time. No
  // program uses it: it turns "lib2" into "lib".
  bool strip_trailing_digits = false;

  static ParseOptions Editor() { return ParseOptions(); }
  static ParseOptions Converter() { return ParseOptions{true, true, true, false}; }
  // Design rule checker: the editor's heads, "PRJ" lines, quoted CELL fields, and a LIB line's last
  // blank-separated number as its time.
  static ParseOptions Checker() { return ParseOptions{false, true, true, false}; }
};

struct ParseResult {
  bool ok = false;
  std::string error;  // the editor's own message text, with its prefix and line end
  int64_t line = 0;
};

// Fails on a missing [CHIP] or [COMMON] section (unless `require_sections` is false) and on a LIB number
// below 1. Duplicate numbers are the caller's to refuse (it decides what to keep).
ParseResult ParseProjectFile(std::string_view text, const ParseOptions& options, ProjectFileData* data,
                             bool require_sections = true);

// The TECH_FILE value as the line holds it: the first line anywhere that does not begin with '#' and whose
// first word is TECH_FILE (any case), from its 11th character to its end, the line end dropped; empty
// when there is none.
std::string RawTechFileValue(std::string_view text);

struct FormatOptions {
  bool write_lib_times = true;  // the editor's "LIB\t\t%d\t%s\t%d"
  // The separator after TECH_FILE: the editor writes a tab, the converter a blank.
  char tech_separator = '\t';

  static FormatOptions Editor() { return FormatOptions(); }
  static FormatOptions Converter() { return FormatOptions{false, ' '}; }
};

// The editor's lines: "[CHIP]", "TECH_FILE\t%s", "LIB\t\t%d\t%s\t%d" (spaces written as '?'), "[COMMON]",
// "CELL\t%s\t%s", each ended by "\n"; the kept other lines come first. A path holding '?' cannot be
// written (it would read back as a space): false.
bool FormatProjectFile(const ProjectFileData& data, const FormatOptions& options, std::string* text,
                       std::string* error);

// A cell folder named in a project file must be one plain component inside the project folder: not
// empty, not "." or "..", no "/" or "\", no NUL, no blanks (the line format splits at them).
bool IsSafeCellFolderName(std::string_view folder);
// The same, and on disk the folder (when it exists) is not a link, so it cannot lead out of the project.
// `exists` (optional) tells whether something of that name is on disk, sparing the caller a second look.
bool CheckCellFolder(const std::string& project_folder, std::string_view folder, std::string* error,
                     bool* exists = nullptr);

// The entries of a project folder, listed once: a project of many CELL lines checks its folders against
// it instead of looking each one up on disk. Empty and unusable when the folder could not be listed.
class CCellFolderListing {
 public:
  // Lists `project_folder` ("" is the current folder); false when it cannot be read.
  bool Read(const std::string& project_folder);
  bool IsUsable() const { return usable_; }
  // Whether an entry of that name is there, and whether it is a link (only a link is refused).
  bool Find(std::string_view name, bool* is_link) const;

 private:
  struct Entry {
    std::string name;
    bool link = false;
  };
  std::vector<Entry> entries_;  // sorted by name
  bool usable_ = false;
};
// CheckCellFolder against a listing of the project folder; a listing that is not usable looks on disk.
bool CheckCellFolder(const CCellFolderListing& listing, const std::string& project_folder, std::string_view folder,
                     std::string* error, bool* exists = nullptr);

}  // namespace formats::project_file
