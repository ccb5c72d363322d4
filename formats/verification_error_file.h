#pragma once
// The verification error file: the binary result of a checking run that the layout editor loads into its
// error list and draws over the cell. The design rule checker writes it as "DRC_bin.1" in the checked
// cell's result folder; the extractor writes "ERC_bin.1" and the comparator "lvs_bin.1" in the same form.
//
// A sequence of big-endian 16-bit tags, each followed by its payload (signed 32-bit counts, coordinates and
// lengths): 64 begin of file, 65 end of file, 66 begin of error, 67 end of error, 68 point list (n, then n
// points x y), 69 closed point list (the same, last point repeating the first), 70 error text (x, y, len,
// then len bytes: the characters and one zero byte). file = 64 error* 65; error = 66 (68 | 69)* 70? 67.
// No header, padding or checksum: a file without errors is exactly 00 40 00 41.
//
// The text length is a full 32-bit count, so a message of any length is written whole.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/big_endian.h"

namespace formats::verification {

// The checker's file, the extractor's and the comparator's. Readers look them up without regard to case
// (the editor's older readers asked for "drc_bin.1").
inline constexpr char kDrcErrorFileName[] = "DRC_bin.1";
inline constexpr char kErcErrorFileName[] = "ERC_bin.1";
inline constexpr char kLvsErrorFileName[] = "lvs_bin.1";
// What a base name ("DRC", "ERC") gets to become the file name.
inline constexpr char kErrorFileSuffix[] = "_bin.1";

enum Tag : uint16_t {
  kBeginFile = 64,
  kEndFile = 65,
  kBeginError = 66,
  kEndError = 67,
  kPointList = 68,
  kClosedPointList = 69,
  kErrorText = 70,
};

// Writes records into a big-endian output; the caller owns the output and checks it for failures.
class CVerificationErrorWriter {
 public:
  explicit CVerificationErrorWriter(CBigEndianOutput* out) : out_(out) {}

  void BeginFile() { Tag(kBeginFile); }
  void EndFile() { Tag(kEndFile); }
  void BeginError() { Tag(kBeginError); }
  void EndError() { Tag(kEndError); }
  // Tag 68 or 69 with n points given as x, y pairs.
  void PointList(const int32_t* xy, int32_t n, bool closed);
  // Tag 68 with the two ends of an edge.
  void Edge(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Tag 70: the anchor, the length (characters + 1), the characters and their zero byte.
  void Text(int32_t x, int32_t y, std::string_view text);

 private:
  void Tag(uint16_t tag) { out_->I16(int16_t(tag)); }
  CBigEndianOutput* out_;
};

// One error as read.
struct ErrorItem {
  uint16_t tag = 0;      // 68 or 69
  uint64_t offset = 0;   // of the tag
  std::vector<int32_t> xy;  // x, y pairs
};
struct ErrorGroup {
  uint64_t offset = 0;
  std::vector<ErrorItem> items;
  bool has_text = false;
  int32_t text_x = 0, text_y = 0;
  std::string text;  // without its zero byte
};

// One error as the streaming reader hands it over: the points of all its lists one after another in `xy`,
// so reading a large file allocates nothing per list once the buffers have grown.
struct ErrorGroupView {
  struct List {
    uint16_t tag = 0;       // 68 or 69
    uint64_t offset = 0;    // of the tag
    uint32_t first = 0;     // index of its first point in xy (in points)
    uint32_t count = 0;
  };
  uint64_t offset = 0;
  std::vector<List> lists;
  std::vector<int32_t> xy;
  bool has_text = false;
  int32_t text_x = 0, text_y = 0;
  std::string text;  // without its zero byte
  void Clear() {
    lists.clear();
    xy.clear();
    has_text = false;
    text.clear();
  }
};

// How forgiving a reader is where writers of the format have differed. The strict form (the suite's own
// tools) refuses negative counts, texts without their zero byte and bytes after tag 65. The editor's form
// reads a count below 1 as an empty list, ends a text at its first zero byte (a length of 0 is an empty
// text) and stops at tag 65. Both refuse anything that runs past the end of the file.
struct ReadOptions {
  bool lenient = false;
};

// Reads a file error by error from a stream (a buffer, or a file read in blocks). Every count and length
// is checked against what remains before anything is reserved.
class CVerificationErrorReader {
 public:
  CVerificationErrorReader(CBigEndianStream* in, ReadOptions options = {}) : in_(in), options_(options) {}
  // Reads tag 64; false (Error) when the file does not begin with it.
  bool Begin();
  // 1: the next error is in *group; 0: tag 65 ended the file; -1: the file is damaged (Error).
  int Next(ErrorGroupView* group);
  // "byte N: what", and N alone.
  const std::string& Error() const { return error_; }
  uint64_t ErrorOffset() const { return error_offset_; }

 private:
  int Fail(uint64_t offset, const char* what);
  CBigEndianStream* in_;
  ReadOptions options_;
  std::string error_;
  uint64_t error_offset_ = 0;
};

// Reads a whole file, checking the grammar and every count and length against what remains. Each
// complete error is handed to `visit` (which may answer false to stop). False with `error` naming the
// byte offset ("byte 12: ...") on a damaged file; a file that stops before tag 65 is damaged.
bool ReadVerificationErrorFile(const uint8_t* data, size_t size,
                               const std::function<bool(const ErrorGroup&)>& visit, std::string* error);

}  // namespace formats::verification
