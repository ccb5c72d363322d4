/*
 * Turns one line of the stipple list into its name, rows and hatch part, and joins such parts into
 * a line again. Parsing moves a single position through the line: the name, then up to sixteen row
 * words, then the hatch word; what is left after its blanks is kept as raw text. Joining writes
 * the same parts in the same order with tabs.
 */
#include "formats/stipple_lines.h"

#include "formats/tec_lines.h"
#include "platform/base/text.h"

namespace formats::stipple {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\b' || c == '\r'; }

// The next word of `line` from `*pos`; empty at the end.
std::string_view NextWord(std::string_view line, size_t* pos) {
  size_t p = *pos;
  while (p < line.size() && IsSeparator(line[p])) ++p;
  const size_t start = p;
  while (p < line.size() && !IsSeparator(line[p])) ++p;
  *pos = p;
  return line.substr(start, p - start);
}

}  // namespace

bool ParseStippleRowWord(std::string_view token, uint16_t* row) {
  // Eight digits fill the 32 bits of `value`; a longer word would push its first digits out.
  // "ffff00f0" is read whole and then cut to 0x00f0.
  if (token.empty() || token.size() > 8) return false;
  uint32_t value = 0;
  for (char c : token) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  *row = static_cast<uint16_t>(value & 0xffff);
  return true;
}

bool ParseStippleLine(std::string_view line, const StippleLineOptions& options, StippleLine* out) {
  *out = StippleLine();
  size_t pos = 0;
  const std::string_view name = NextWord(line, &pos);
  if (name.empty()) return false;
  for (int r = 0; r < 16; ++r) {
    // The position before the word is kept so that a word which ends the rows can be read again as
    // the hatch word: in "p 1 2 Hollow" the "H" is no digit, so two rows stay and "Hollow" is
    // next.
    const size_t before = pos;
    uint16_t word = 0;
    if (!ParseStippleRowWord(NextWord(line, &pos), &word)) {
      // A short line ends its rows at the first word that is no row (the line's end or its hatch part).
      if (!options.short_lines || out->rows_given == 0) return false;
      pos = before;
      break;
    }
    out->rows[r] = word;
    ++out->rows_given;
  }
  out->name = std::string(name);
  out->hatch_word = std::string(NextWord(line, &pos));
  if (!out->hatch_word.empty()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    out->hatch_text = std::string(line.substr(pos));
  }
  return true;
}

std::string FormatStippleLine(std::string_view name, const uint16_t rows[16], std::string_view hatch_part) {
  std::string out(name);
  // Nine characters a row: "ffff", four digits and a tab.
  out.reserve(name.size() + 16 * 9 + hatch_part.size() + 4);
  out += '\t';
  for (int r = 0; r < 16; ++r) out += platform::StrFormat("ffff%04x\t", static_cast<unsigned>(rows[r]));
  out += hatch_part;
  out += tec::kTecLineEnd;
  return out;
}

}  // namespace formats::stipple
