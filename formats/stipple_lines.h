#pragma once
// The line form of the stipple list "stipple.lst", shared by the technology's pattern table and the
// stipple editor's list: one pattern a line, words separated by blanks, tabs or commas: the name, sixteen
// row words (hexadecimal, 1 bits ink, only the low 16 bits count) and the hatch part, which is either the
// word "Hollow" or a hatch module identifier followed by that module's parameter text.
//
// The readers differ in what they take of a line with fewer than sixteen row words; `StippleLineOptions`
// holds that rule. What the hatch part binds to is the caller's: this codec only splits and joins lines.

#include <cstdint>
#include <string>
#include <string_view>

namespace formats::stipple {

struct StippleLineOptions {
  // True: the rows may end early, at the first word that is no row word, once at least one row was given
  // (the rows not given carry no ink). False: a line without sixteen row words is no pattern.
  bool short_lines = false;

  // The layout editor's technology reader takes short lines when its options say so.
  static StippleLineOptions Technology(bool short_lines) { return StippleLineOptions{short_lines}; }
  // The stipple editor skips them (and keeps them as they stand).
  static StippleLineOptions Editor() { return StippleLineOptions{false}; }
};

struct StippleLine {
  std::string name;        // the first word, whole (the readers cut it to their own limit)
  uint16_t rows[16] = {};  // the file's row words, top row first (1 bits ink); rows not given are 0
  int rows_given = 0;
  std::string hatch_word;  // the word after the rows; "" when the line ends there
  std::string hatch_text;  // the rest of the line after that word and its blanks
};

// One row word: one to eight hexadecimal digits; the low 16 bits are the row. False for anything else.
bool ParseStippleRowWord(std::string_view token, uint16_t* row);

// Splits one line (without its line end). False when it holds no pattern: no name, or too few row words
// under the options.
bool ParseStippleLine(std::string_view line, const StippleLineOptions& options, StippleLine* out);

// The line of a pattern with its line end: the name, a tab, each row as "ffff%04x" and a tab, then
// `hatch_part` ("Hollow", or the identifier, a blank and the module's frozen text).
std::string FormatStippleLine(std::string_view name, const uint16_t rows[16], std::string_view hatch_part);

// The hatch part of a pattern without a hatch.
inline constexpr std::string_view kHollowHatch = "Hollow";

}  // namespace formats::stipple
