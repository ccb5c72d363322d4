/*
 * Reads technology text into lines, sorts a line into blank, comment, section head or entry, and
 * matches a section name against the caller's list. Text from memory or a file goes through a line
 * reader and `AppendLine` into strings the caller owns. The parse results are views into the line
 * they were given, so that line must outlive them unchanged. Splitting, classifying and matching
 * each obey a part of the options, so one reader should pass the same options to all three.
 */
#include "formats/tec_lines.h"

#include "platform/base/file_io.h"
#include "platform/base/text.h"

namespace formats::tec {
namespace {

bool IsFieldBreak(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits off lone carriage returns when they end lines.
void AppendLine(std::string_view line, const TecLineOptions& options, std::vector<std::string>* lines) {
  if (!options.cr_ends_line) {
    lines->emplace_back(line);
    return;
  }
  // With "a\rb\r" the loop adds "a" and "b" and leaves `start` at the end, so nothing more
  // follows. An empty line leaves `start` at 0 and still becomes one empty string, which keeps
  // blank lines in the count.
  size_t start = 0;
  for (;;) {
    size_t cr = line.find('\r', start);
    if (cr == std::string_view::npos) break;
    lines->emplace_back(line.substr(start, cr - start));
    start = cr + 1;
  }
  // "a\r" is one line "a", not "a" and an empty one.
  if (start < line.size() || start == 0) lines->emplace_back(line.substr(start));
}

}  // namespace

std::vector<std::string_view> SplitTecFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && IsFieldBreak(line[p])) ++p;
    size_t start = p;
    while (p < line.size() && !IsFieldBreak(line[p])) ++p;
    // No field is ever empty, which lets `ParseTecLine` look at the first character of the first
    // field.
    if (p > start) fields.push_back(line.substr(start, p - start));
  }
  return fields;
}

std::string_view TecRestAfterFirstWord(std::string_view line) {
  std::string_view t = platform::TrimBlanks(line);
  size_t p = 0;
  while (p < t.size() && !IsFieldBreak(t[p])) ++p;
  return platform::TrimBlanks(t.substr(p));
}

TecLine ParseTecLine(std::string_view line, const TecLineOptions& options) {
  TecLine out;
  out.text = line;
  std::vector<std::string_view> fields = SplitTecFields(line);
  char mark = 0;
  if (options.marks_on_first_word) {
    if (!fields.empty()) mark = fields[0][0];
  } else if (!line.empty()) {
    mark = line[0];
  }
  if (mark == '#') {
    out.kind = TecLineKind::kComment;
    return out;
  }
  if (mark == '%') {
    if (options.section_rule == SectionRule::kSecondWord) {
      if (fields.size() < 2) {
        out.kind = TecLineKind::kMalformedSection;
        return out;
      }
      out.section = fields[1];
    } else {
      // The head's first word with its "%" taken off, or the next word when "%" stands alone.
      std::string_view rest = line.substr(line.find('%') + 1);
      std::vector<std::string_view> words = SplitTecFields(rest);
      // A lone "%" leaves the name empty and is still a section head; `TecSectionIs` lets an empty
      // name select nothing.
      if (!words.empty()) out.section = words[0];
    }
    out.kind = TecLineKind::kSection;
    return out;
  }
  if (fields.empty()) return out;
  out.kind = TecLineKind::kEntry;
  out.fields = std::move(fields);
  return out;
}

bool TecSectionIs(std::string_view name, std::string_view section, const TecLineOptions& options) {
  if (name.empty()) return false;
  size_t n = options.section_match_length;
  if (n == 0) return platform::EqualsNoCase(name, section);
  // When either side is shorter than N the two must match in full: at 3, "gd" does not select
  // "gds_num", while "GDS" does.
  if (name.size() < n || section.size() < n) return platform::EqualsNoCase(name, section);
  return platform::EqualsNoCase(name.substr(0, n), section.substr(0, n));
}

int FindTecSection(std::string_view name, const std::vector<std::string_view>& sections,
                   const TecLineOptions& options) {
  for (size_t i = 0; i < sections.size(); ++i)
    if (TecSectionIs(name, sections[i], options)) return static_cast<int>(i);
  return -1;
}

void SplitTecText(std::string_view text, const TecLineOptions& options, std::vector<std::string>* lines) {
  lines->clear();
  platform::CLineReader reader;
  reader.OpenText(text);
  std::string line;
  while (reader.ReadLine(&line)) AppendLine(line, options, lines);
}

bool ReadTecFileLines(const std::string& path, const TecLineOptions& options, std::vector<std::string>* lines,
                      std::string* error) {
  platform::CLineReader reader;
  if (!reader.Open(path, error)) return false;
  // The old lines go only once the file is open, so a failed open leaves `lines` as it was; a
  // later read failure leaves the lines read up to then.
  lines->clear();
  std::string line;
  while (reader.ReadLine(&line)) AppendLine(line, options, lines);
  if (reader.Failed()) {
    if (error) *error = reader.Error();
    return false;
  }
  return true;
}

}  // namespace formats::tec
