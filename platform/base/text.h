#pragma once
// Text helpers shared by every program: printf-style formatting into std::string, number text that is
// always in the C locale (a dot for decimals whatever the desktop's locale), and ASCII case folding.

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// printf-style formatting of any length. Numbers are formatted in the C locale, whatever the process's
// locale is, so "%.3f" always gives a dot.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);

// Shortest text that reads back to the same double ("0.5", "1e-09"); C locale.
std::string FormatDouble(double value);

// Whole-text parses in the C locale. Leading and trailing blanks are allowed; anything else that is not
// part of the number makes the parse fail (empty optional). Hex is not accepted.
std::optional<double> ParseDouble(std::string_view text);
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);

// Parses the longest number at the start of `text` (after blanks), like strtod in the C locale; `used`
// receives the number of characters consumed, 0 when there is no number.
std::optional<double> ParseDoublePrefix(std::string_view text, size_t* used);

// ASCII case folding on bytes; bytes of 0x80 and above (UTF-8) pass through unchanged.
char AsciiLower(char c);
char AsciiUpper(char c);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
// <0, 0, >0 like strcmp, comparing ASCII letters without regard to case.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// Position of the first occurrence of `needle` at or after `from`, or npos.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);

// Blanks are spaces, tabs, CR and LF.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimRight(std::string_view text);

}  // namespace platform
