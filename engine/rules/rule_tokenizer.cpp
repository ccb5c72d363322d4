/*
 * Splits one rule statement line into words and numbers by moving a cursor that the caller holds.
 * ReadWord does the cutting; the other word readers call it and differ in what they accept, and
 * the numeric ones hand the whole word to ParseIntegerText or ParseRealText. Constants sit in the
 * ConstantTable of the current rule state, filled by DefineConstant and searched by
 * LookupConstant, so a "$" name has to be defined before a statement uses it. Apart from
 * ReadQuotedText, a reader that refuses a word has already consumed it, so a caller with a second
 * reading to try must save the cursor first.
 */
#include "engine/rules/rule_tokenizer.h"

#include <cmath>

#include "engine/rules/rule_state.h"
#include "platform/base/text.h"

namespace engine {

namespace {

void SkipRuleBlanks(const char*& cursor) {
  while (IsRuleBlank(*cursor)) ++cursor;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ReadWord(const char*& cursor, std::string& word) {
  word.clear();
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return;
  if (IsSeparatorChar(*cursor)) {
    word.push_back(*cursor++);
    return;
  }
  // Taking the first character before the loop guarantees progress even when it is "[", which
  // would otherwise stop the loop at once. A closing "]" does not end a word: "M1[2],X" gives
  // "M1", "[2]", "," and "X", but "[2]X" stays one word.
  const char* start = cursor++;  // a leading "[" is an ordinary character
  while (*cursor != '\0' && !IsRuleBlank(*cursor) && !IsSeparatorChar(*cursor) && *cursor != '[') ++cursor;
  word.assign(start, cursor);
}

bool ReadToken(const char*& cursor, std::string& word) {
  SkipRuleBlanks(cursor);
  // This test ensures that ReadWord below returns at least one character, which makes word[0]
  // valid. It also means that a caller's old word survives at the end of the line, while a
  // trailing comment empties it.
  if (*cursor == '\0') return false;
  ReadWord(cursor, word);
  if (word[0] == ';') {
    word.clear();
    return false;
  }
  return true;
}

bool ReadNameToken(const char*& cursor, std::string& word) {
  if (!ReadToken(cursor, word)) return false;
  for (char c : word) {
    unsigned char u = static_cast<unsigned char>(c);
    // ReadWord never puts a separator inside a longer word, so the separator test only catches a
    // word that is a lone "," or "=" and the like. The unsigned copy makes bytes from 0x80 up
    // compare as large values whatever the sign of char, so they are refused. The refused word
    // stays in `word`.
    if (u < 0x21 || u > 0x7E || IsSeparatorChar(c)) return false;
  }
  return true;
}

// Uses ReadWord rather than ReadToken, so a ";" is not seen as a comment here but read as a word
// that fails the number test. At the end of the line `value` keeps its old content; a word that is
// no integer sets it to 0.
bool ReadIntegerToken(const char*& cursor, int32_t& value) {
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return false;
  std::string word;
  ReadWord(cursor, word);
  return ParseIntegerText(word, value);
}

bool ReadNumberOrConstant(const char*& cursor, double& value) {
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return false;
  std::string word;
  ReadWord(cursor, word);
  // "$" is a separator, so "$WMIN" and "$ WMIN" both arrive as "$" followed by "WMIN", and the
  // second ReadWord fetches the name. A name that is not in the table leaves `value` as it was,
  // unlike a malformed number, which sets it to 0.
  if (word != "$") return ParseRealText(word, value);
  ReadWord(cursor, word);
  return LookupConstant(word, value);
}

bool ExpectKeyword(const char*& cursor, std::string_view keyword) {
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return false;
  std::string word;
  ReadWord(cursor, word);
  return word == keyword;
}

bool IsCommentLine(const char* cursor) { return *cursor == ';'; }

bool ReadQuotedText(const char*& cursor, std::string& text) {
  const char* end = cursor;
  while (*end != '\0' && *end != '"') ++end;
  // The scan stops at a quote or at the NUL, and the NUL case returns before `text` or the cursor
  // is written. A quote right at the cursor is a success with empty text.
  if (*end != '"') return false;
  text.assign(cursor, end);
  cursor = end + 1;
  return true;
}

bool ParseIntegerText(std::string_view text, int32_t& value) {
  value = 0;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Refuses both an empty text and a sign with nothing behind it.
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (!IsDigit(text[j])) return false;
  // The loop above has settled the form, so "12.5" or "7A" never gets here and only the int32
  // range is left to decide: "2147483648" is all digits but fails. `value` stays 0 in that case.
  auto parsed = platform::ParseInt32(text);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

bool ParseRealText(std::string_view text, double& value) {
  value = 0;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  size_t points = 0;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') ++points;
    else ++digits;
  }
  // Digits on either side of the point are enough: ".5" and "5." each count one digit and one
  // point and pass, while "." has no digit and "1.2.3" has two points.
  if (digits == 0 || points > 1) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++exponent_digits;
    // An exponent letter must be followed by a digit: "5E-2" counts one exponent digit and passes,
    // "5E" and "5E-" count none and fail.
    if (exponent_digits == 0) return false;
  }
  // Text left over after the number makes the whole word invalid, so "5U" is refused rather than
  // read as 5.
  if (i != text.size()) return false;
  auto parsed = platform::ParseDouble(text);
  if (!parsed || !std::isfinite(*parsed)) return false;
  value = *parsed;
  return true;
}

// Going through decimal text yields the double closest to the rounded decimal: 1.23456 with 3
// places prints as "1.235" and is read back as that. A count of 0 does not round to a whole number
// but returns the value as it is, as does an infinity or NaN.
double RoundToDecimals(double value, int places) {
  if (places < 1 || places > 9 || !std::isfinite(value)) return value;
  auto parsed = platform::ParseDouble(platform::StrFormat("%.*f", places, value));
  return parsed ? *parsed : value;
}

bool ReadConstantValue(const char*& cursor, double& value, bool quiet) {
  std::string word;
  // A line that holds only a trailing comment here counts as a missing constant, because ReadToken
  // answers false for it. With `quiet` the result is the same false, but this function reports
  // nothing.
  if (!ReadToken(cursor, word)) {
    if (!quiet) ReportPlainRuleError("ERROR> SYNTAX ERROR : MISSING CONSTANT DEFINITION ...");
    return false;
  }
  if (!ParseRealText(word, value)) {
    if (!quiet) ReportPlainRuleError("ERROR> INVALID REAL NUMBER : '%s' ...", word.c_str());
    return false;
  }
  return true;
}

// Searches the table linearly in definition order and leaves `value` untouched when no name
// matches, so callers must test the result before using it.
bool LookupConstant(std::string_view name, double& value) {
  for (const auto& [constant, constant_value] : CurrentRuleState().ConstantTable) {
    if (constant == name) {
      value = constant_value;
      return true;
    }
  }
  return false;
}

bool DefineConstant(std::string_view name, double value) {
  // The messages need a NUL-terminated string, which a string_view does not promise. The same copy
  // is moved into the table at the end, after its last use in a message.
  std::string copy(name);
  double existing = 0;
  // The duplicate test comes first, so redefining a name in a full table is reported as a
  // duplicate and not as too many constants.
  if (LookupConstant(name, existing))
    return ReportRuleError("'%s' HAS BEEN PREVIOUSLY DEFINED AS CONSTANT ...", copy.c_str());
  if (!CheckRuleNameLength(name)) return false;
  auto& table = CurrentRuleState().ConstantTable;
  // With 100 entries present the 101st is refused and the table stays unchanged.
  if (table.size() >= static_cast<size_t>(kMaxConstants))
    return ReportRuleError("TOO MANY CONSTANT, '%s' HAS FAILED TO DEFINE ...", copy.c_str());
  table.emplace_back(std::move(copy), value);
  return true;
}

}  // namespace engine
