#pragma once
// DXF as pairs of lines: a group code line and a value line. The reader walks a text in memory, counts
// lines for the messages, strips the carriage return of Windows files, and refuses a code line that holds
// no integer (reading on would take every later line in the wrong role) and any overlong line. The writer
// side is the fixed pair forms of the export: the code right-aligned in three columns, then the value.

#include <cstdint>
#include <string>
#include <string_view>

namespace converter {

// Longest code line and value line the reader accepts, line end excluded.
inline constexpr size_t kDxfMaxCodeLine = 99;
inline constexpr size_t kDxfMaxValueLine = 511;

struct DxfPair {
  int code = 0;
  std::string_view raw;  // the value line without its line end
  // The value without any blank (every value but a text's).
  std::string Value() const;
  // The value without its line end and leading and trailing blanks (texts).
  std::string_view Text() const;
  bool Is(std::string_view word) const;  // Value() == word, without building it
  bool Number(double* v) const;
  bool Integer(int64_t* v) const;
};

class CDxfPairReader {
 public:
  explicit CDxfPairReader(std::string_view text) : text_(text) {}
  // The next pair, comments (group 999) passed over; false at the end of the text or on a bad line
  // (Error() then says which).
  bool Next(DxfPair* pair);
  // Steps back to the pair read last (one step only).
  void Unread();
  const std::string& Error() const { return error_; }
  int Line() const { return line_; }
  size_t Offset() const { return pos_; }
  std::string_view Text() const { return text_; }
  // Continues at `offset` with `line` lines counted (a saved position).
  void Seek(size_t offset, int line) { pos_ = offset, line_ = line; }

 private:
  bool Line(std::string_view* line, size_t limit, const char* what);
  bool NextPair(DxfPair* pair);

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 0;
  size_t last_pos_ = 0;
  int last_line_ = 0;
  std::string error_;
};

// The writer's pair forms: "%3d\n%s\n".
void AppendDxfCode(std::string* out, int code);  // the code line alone
void AppendDxfPair(std::string* out, int code, std::string_view value);
// A value with "%lf" (six decimals).
void AppendDxfReal(std::string* out, int code, double value);
void AppendDxfInt(std::string* out, int code, int64_t value);
// The value alone, with the bytes of "%f" and far less work.
void AppendFixed6(std::string* out, double value);

}  // namespace converter
