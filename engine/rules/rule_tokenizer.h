#pragma once
// The vocabulary under the rule statement parsers: a cursor-based tokenizer over one statement line, the
// whole-word number grammar, and the constant table of "$" names.
//
// A statement line is NUL-terminated, at most 511 characters, already upper-cased with its line end
// removed. The cursor is a pointer into that line passed by reference; every reader advances it past what
// it consumed and never past the terminating NUL.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Blanks of the rule language: tab, line feed and space. Carriage return is not a blank.
inline bool IsRuleBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// The characters that always form a word of their own: , = & ; " $
inline bool IsSeparatorChar(char c) {
  return c == ',' || c == '=' || c == '&' || c == ';' || c == '"' || c == '$';
}

// Skips blanks, then copies the next word into `word` (empty at the end of the line). A separator is a
// word of its own; "[" ends a word that has begun but is ordinary as a first character, so "[1:5]" is one
// word and "MOS[N]" the two words "MOS" and "[N]". The cursor stays on the character that ended the word.
void ReadWord(const char*& cursor, std::string& word);

// Skips blanks; false at the end of the line (word untouched). A word beginning with ";" starts a trailing
// comment: the word becomes empty, the cursor stays behind the ";" and the result is false.
bool ReadToken(const char*& cursor, std::string& word);

// ReadToken, then false when the word holds a character outside ASCII 0x21..0x7E or a separator. Used for
// every layer, cell, device and output name; reports nothing.
bool ReadNameToken(const char*& cursor, std::string& word);

// Skips blanks; false at the end of the line; else reads a word and answers whether the whole word is an
// integer (ParseIntegerText).
bool ReadIntegerToken(const char*& cursor, int32_t& value);

// Skips blanks; false at the end of the line; reads a word: a real number, or "$" and a constant name
// whose value is taken from the constant table ("5", "5.5E-2", "$ WMIN" and "$WMIN" are all values).
bool ReadNumberOrConstant(const char*& cursor, double& value);

// Skips blanks; false at the end of the line; else consumes one word and answers whether it equals
// `keyword` exactly.
bool ExpectKeyword(const char*& cursor, std::string_view keyword);

// True when the character at the cursor is ";" (the caller has skipped blanks).
bool IsCommentLine(const char* cursor);

// Copies everything from the cursor (blanks included) up to the next double quote into `text` and moves
// the cursor past that quote; false, cursor unchanged, when the line ends without one. The caller has
// consumed the opening quote with ExpectKeyword(cursor, "\"").
bool ReadQuotedText(const char*& cursor, std::string& text);

// Whole-word number grammar. An integer is an optional sign and at least one digit within int32. A real is
// an optional sign, digits with at most one "." (at least one digit), then optionally "E" or "e", an
// optional sign and at least one digit, within the double range. `value` is always written (0 when the
// text is not a number).
bool ParseIntegerText(std::string_view text, int32_t& value);
bool ParseRealText(std::string_view text, double& value);

// For 1 to 9 places, the value printed with "%.<places>f" in the C locale and read back; any other count
// returns the value unchanged.
double RoundToDecimals(double value, int places);

// ReadToken then ParseRealText. Unless quiet, a missing word or a word that is not a number is written as a
// plain run-log line and marks the statement as an error.
bool ReadConstantValue(const char*& cursor, double& value, bool quiet);

// The constant table of the current deck: exact names, at most kMaxConstants entries in definition order.
constexpr int kMaxConstants = 100;
bool LookupConstant(std::string_view name, double& value);
// Refuses a name already defined (even with the same value), a name over 255 characters and the entry
// past kMaxConstants, each as a statement error.
bool DefineConstant(std::string_view name, double value);

}  // namespace engine
