/*
 * Cuts a DXF text held in memory into pairs, and formats pairs for writing. Next notes where it
 * stands, then NextPair takes a code line and a value line through Line, which advances the
 * position and the line count. Values stay views into the text, so the text must outlive the
 * pairs; they are converted when a caller asks. On the writing side the pair functions build on
 * AppendDxfCode.
 */
#include "converter/dxf/dxf_pairs.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace converter {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string DxfPair::Value() const {
  std::string v;
  v.reserve(raw.size());
  for (char c : raw)
    if (!IsBlank(c)) v += c;
  return v;
}

std::string_view DxfPair::Text() const {
  std::string_view s = raw;
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// The plain comparison settles the usual case; a copy without blanks is built when a space is left
// inside the trimmed value, so "END SEC" also matches "ENDSEC".
bool DxfPair::Is(std::string_view word) const {
  const std::string_view t = Trim(raw);
  if (t == word) return true;
  return t.find(' ') != std::string_view::npos && Value() == word;
}

bool DxfPair::Number(double* v) const {
  std::string_view t = Trim(raw);
  // from_chars accepts a minus sign but no plus, so "+2.5" needs its sign taken off first.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), *v);
  // The whole trimmed value must be used up: "12mm" fails, though *v already holds 12 by then, so
  // a caller must not rely on *v after false.
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool DxfPair::Integer(int64_t* v) const {
  std::string_view t = Trim(raw);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), *v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// False has two meanings: at the end of the text error_ stays as it was, for an overlong line it
// is set. An overlong line is counted but not stepped over.
bool CDxfPairReader::Line(std::string_view* line, size_t limit, const char* what) {
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  const size_t next = end == std::string_view::npos ? text_.size() : end + 1;
  if (end == std::string_view::npos) end = text_.size();
  std::string_view l = text_.substr(pos_, end - pos_);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  ++line_;
  if (l.size() > limit) {
    error_ = "the " + std::string(what) + " line " + std::to_string(line_) + " of DXF is longer than " +
             std::to_string(limit) + " characters";
    return false;
  }
  pos_ = next;
  *line = l;
  return true;
}

bool CDxfPairReader::Next(DxfPair* pair) {
  error_.clear();
  // Saved before comments are skipped, so Unread also goes back over the comments in front of the
  // pair.
  last_pos_ = pos_, last_line_ = line_;
  // Comments (group 999) may stand anywhere, the file's first line included; they carry nothing.
  do {
    if (!NextPair(pair)) return false;
  } while (pair->code == 999);
  return true;
}

bool CDxfPairReader::NextPair(DxfPair* pair) {
  std::string_view code;
  if (!Line(&code, kDxfMaxCodeLine, "code")) return false;
  code = Trim(code);
  int c = 0;
  const auto r = std::from_chars(code.data(), code.data() + code.size(), c);
  if (r.ec != std::errc() || r.ptr != code.data() + code.size()) {
    error_ = "the group code in " + std::to_string(line_) + " line of DXF isn't a number";
    return false;
  }
  pair->code = c;
  if (!Line(&pair->raw, kDxfMaxValueLine, "value")) {
    // An empty error_ means the text ran out between code and value; an overlong value has already
    // left its own message.
    if (error_.empty()) error_ = "the DXF file ends after the group code in " + std::to_string(line_) + " line";
    return false;
  }
  return true;
}

void CDxfPairReader::Unread() { pos_ = last_pos_, line_ = last_line_; }

void AppendDxfCode(std::string* out, int code) {
  char buf[16];
  // Codes outside 0 to 999 need a sign or a fourth column; the path below pads by hand, 8 becoming
  // two blanks and the digit.
  if (code < 0 || code >= 1000) {
    const int n = std::snprintf(buf, sizeof buf, "%3d\n", code);
    out->append(buf, size_t(n));
    return;
  }
  // "%3d": right-aligned in three columns.
  char* p = buf;
  if (code < 100) *p++ = ' ';
  if (code < 10) *p++ = ' ';
  p = std::to_chars(p, buf + sizeof buf, code).ptr;
  *p++ = '\n';
  out->append(buf, size_t(p - buf));
}

void AppendDxfPair(std::string* out, int code, std::string_view value) {
  AppendDxfCode(out, code);
  out->append(value);
  out->push_back('\n');
}

void AppendFixed6(std::string* out, double value) {
  // v·10^6 rounded to the nearest integer k is the six-decimal form when the product's own rounding
  // cannot matter: below 2^40 it is off by at most 2^-13, so a product within 0.4 of k leaves the exact
  // value nearer k than any other integer. Everything else (ties, huge values, NaN) goes to printf.
  const double r = value * 1e6;
  if (std::fabs(r) < 1099511627776.0) {
    const double k = std::nearbyint(r);
    if (std::fabs(r - k) <= 0.4) {
      // Digits are written from the back: 1.5 gives k = 1500000, whose last six digits go behind
      // the point and the remaining 1 before it.
      uint64_t u = uint64_t(std::fabs(k));
      char buf[32];
      char* const end = buf + sizeof buf;
      char* p = end;
      for (int i = 0; i < 6; ++i) *--p = char('0' + u % 10), u /= 10;
      *--p = '.';
      do *--p = char('0' + u % 10), u /= 10;
      while (u != 0);
      // Taken from value rather than k, so a tiny negative number prints as -0.000000, the same as
      // printf.
      if (std::signbit(value)) *--p = '-';
      out->append(p, size_t(end - p));
      return;
    }
  }
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%f", value);
  out->append(buf, size_t(n));
}

void AppendDxfReal(std::string* out, int code, double value) {
  AppendDxfCode(out, code);
  AppendFixed6(out, value);
  out->push_back('\n');
}

void AppendDxfInt(std::string* out, int code, int64_t value) {
  AppendDxfCode(out, code);
  char buf[32];
  const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out->append(buf, size_t(end - buf));
  out->push_back('\n');
}

}  // namespace converter
