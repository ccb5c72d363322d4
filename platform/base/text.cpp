/*
 * Formats and parses numbers independently of the process locale, and compares, searches and trims
 * text by ASCII rules. Formatting switches the calling thread to a C locale for the length of the
 * call, while parsing uses from_chars, which ignores locales. The whole-text parsers trim first
 * and then insist that the number used up everything left. The prefix, suffix and search functions
 * all rest on one case-blind comparison.
 */
#include "platform/base/text.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace platform {
namespace {

// A C locale object created once; uselocale() switches only the calling thread.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Puts back whatever locale the thread had before, on every way out of the scope. A copy would
// restore it a second time, so copying is disabled.
class ScopedCLocale {
 public:
  ScopedCLocale() : old_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(old_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t old_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string StrFormatV(const char* format, va_list args) {
  ScopedCLocale c_locale;
  char small[512];
  va_list copy;
  // A va_list can be walked only once; the first pass uses up the copy so that args is still fresh
  // for the second.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the terminator, so 511 characters still fit here and 512 go on to the second
  // pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  // The extra byte is for the terminator vsnprintf writes; the resize below takes it off again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = StrFormatV(format, args);
  va_end(args);
  return out;
}

std::string FormatDouble(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return StrFormat("%.17g", value);
  return std::string(buf, end);
}

std::optional<double> ParseDoublePrefix(std::string_view text, size_t* used) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t start = i;
  if (i < text.size() && text[i] == '+') ++i;  // from_chars refuses a leading plus
  double value = 0;
  // The general format knows no hex: "0x10" reads as 0 with one character used, which makes the
  // whole-text parse fail.
  auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                   std::chars_format::general);
  // start differs from i only after a skipped plus; without this test "+-1" would read as -1. A
  // number outside the range of double also counts as no number.
  if (ec != std::errc() || (start != i && text.size() > i && text[i] == '-')) {
    if (used) *used = 0;
    return std::nullopt;
  }
  // Counted from the start of text, so skipped blanks and a plus are included.
  if (used) *used = static_cast<size_t>(ptr - text.data());
  return value;
}

std::optional<double> ParseDouble(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  size_t used = 0;
  auto v = ParseDoublePrefix(t, &used);
  if (!v || used != t.size()) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseInt(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    // The plus is already gone, so "+-1" would otherwise pass as -1.
    if (!t.empty() && t.front() == '-') return std::nullopt;
  }
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  // Stopping early is a failure too: "1e3" stops at the e, and a lone plus leaves no digits.
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  auto v = ParseInt(text);
  // Parsing in 64 bits first lets 4294967296 be seen as too large instead of wrapping to 0.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*v);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that UTF-8 bytes sort after ASCII even where char is signed.
    unsigned char ca = static_cast<unsigned char>(AsciiLower(a[i]));
    unsigned char cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // All shared characters are equal, so the shorter text sorts first: ab before abc.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from) {
  // An empty needle is found right at from, up to and including the end of the text.
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  if (needle.size() > haystack.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    if (EqualsNoCase(haystack.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  // The result points into the caller's text and lives no longer than it; text of blanks alone
  // gives an empty view.
  return text.substr(b, e - b);
}

std::string_view TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return text.substr(0, e);
}

}  // namespace platform
