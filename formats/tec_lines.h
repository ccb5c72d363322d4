#pragma once
// The line and section grammar of the technology file ".tec", shared by every program that reads one.
// A technology file is text lines: comments, section heads beginning with "%", and entry lines of words
// separated by blanks or tabs. The programs differ in where a comment or head is recognised, how a head
// names its section and how much of that name selects a section; `TecLineOptions` holds those rules.
// What an entry means is the caller's: this codec only classifies lines and splits them into words.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace formats::tec {

// The line end every writer of a technology file (and of a stipple list) writes.
inline constexpr std::string_view kTecLineEnd = "\r\n";

enum class SectionRule {
  // The first word after the "%": "%definition" and "% definition" both name "definition".
  kFirstWordAfterPercent,
  // The head's first word begins with "%" and its second word is the name ("% definition"); a head
  // with one word only ("%definition") is malformed.
  kSecondWord,
};

struct TecLineOptions {
  // False: "#" or "%" must be the line's first character. True: the line's first word must begin with it
  // (leading blanks allowed).
  bool marks_on_first_word = false;
  SectionRule section_rule = SectionRule::kFirstWordAfterPercent;
  // 0: a section name matches only in full (without regard to case). N > 0: only its first N characters
  // are compared, so "gds_number" matches "gds_num" at 3.
  size_t section_match_length = 0;
  // True: a carriage return ends a line wherever it stands; false: only "\n" and "\r\n" do, and a lone
  // CR is a word break.
  bool cr_ends_line = false;

  // The layout editor's technology reader.
  static TecLineOptions Editor() { return TecLineOptions(); }
  // The converter's layer map reader.
  static TecLineOptions Converter() { return TecLineOptions{true, SectionRule::kSecondWord, 3, true}; }
};

enum class TecLineKind {
  kBlank,             // no word
  kComment,           // "#" line
  kSection,           // a section head; `section` holds the name (empty for a lone "%" in the editor rule)
  kMalformedSection,  // a head that names no section under kSecondWord
  kEntry,             // any other line; `fields` holds its words
};

struct TecLine {
  TecLineKind kind = TecLineKind::kBlank;
  std::string_view text;                 // the whole line, as read
  std::string_view section;              // kSection only
  std::vector<std::string_view> fields;  // kEntry only; views into `text`
};

// Words of a line, separated by blanks, tabs or carriage returns.
std::vector<std::string_view> SplitTecFields(std::string_view line);
// The text after the first word, trimmed at both ends ("drc_rule  /a b/c.rul " gives "/a b/c.rul").
std::string_view TecRestAfterFirstWord(std::string_view line);

// Classifies one line (without its line end). The views point into `line`.
TecLine ParseTecLine(std::string_view line, const TecLineOptions& options);

// True when the section name `name` selects the section spelled `section` under the options' match rule.
bool TecSectionIs(std::string_view name, std::string_view section, const TecLineOptions& options);
// The index in `sections` of the first one `name` selects, or -1.
int FindTecSection(std::string_view name, const std::vector<std::string_view>& sections,
                   const TecLineOptions& options);

// Splits text into lines of any length: "\n" and "\r\n" end a line, and so does a lone "\r" when the
// options say so. A last line without a line end is still a line.
void SplitTecText(std::string_view text, const TecLineOptions& options, std::vector<std::string>* lines);
// Reads a technology file whole into lines as SplitTecText does. False (with `error` set when given) when
// the file cannot be opened or read.
bool ReadTecFileLines(const std::string& path, const TecLineOptions& options, std::vector<std::string>* lines,
                      std::string* error = nullptr);

}  // namespace formats::tec
