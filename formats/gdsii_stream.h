#pragma once
// The GDSII Stream codec: record framing read from a file in large positional blocks (64-bit offsets,
// a seek for readers that revisit a structure) or from bytes in memory, and records written through a
// byte sink. The reader checks every length against what remains of the input before it hands a record
// on; the typed decoders check every index against the record's data. The writer refuses a record that
// does not fit the 16-bit length rather than wrapping it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/big_endian.h"
#include "formats/gdsii_values.h"

namespace platform {
class CBinaryFileReader;
}

namespace formats::gdsii {

// Record types.
enum RecordType : uint8_t {
  kHeader = 0, kBgnLib = 1, kLibName = 2, kUnits = 3, kEndLib = 4, kBgnStr = 5, kStrName = 6, kEndStr = 7,
  kBoundary = 8, kPath = 9, kSref = 10, kAref = 11, kText = 12, kLayer = 13, kDatatype = 14, kWidth = 15,
  kXy = 16, kEndEl = 17, kSname = 18, kColRow = 19, kTextNode = 20, kNode = 21, kTextType = 22,
  kPresentation = 23, kSpacing = 24, kString = 25, kStrans = 26, kMag = 27, kAngle = 28, kUinteger = 29,
  kUstring = 30, kRefLibs = 31, kFonts = 32, kPathType = 33, kGenerations = 34, kAttrTable = 35,
  kStypTable = 36, kStrType = 37, kElFlags = 38, kElKey = 39, kLinkType = 40, kLinkKeys = 41, kNodeType = 42,
  kPropAttr = 43, kPropValue = 44, kBox = 45, kBoxType = 46, kPlex = 47, kBgnExtn = 48, kEndExtn = 49,
  kTapeNum = 50, kTapeCode = 51, kStrClass = 52, kReserved = 53, kFormat = 54, kMask = 55, kEndMasks = 56,
  kLibDirSize = 57, kSrfName = 58, kLibSecur = 59,
};

// Data types.
enum DataType : uint8_t { kNoData = 0, kBitArray = 1, kInt16 = 2, kInt32 = 3, kReal4 = 4, kReal8 = 5, kAscii = 6 };

inline constexpr size_t kMaxRecordLength = 65535;
// Every 2-byte word of a record length is even in practice, but the format only needs 4 at least.
inline constexpr size_t kRecordHeaderSize = 4;
inline constexpr uint64_t kStreamBlock = 2048;

// One record as read: its offset in the input, type, data type and data bytes. The data stays valid
// until the reader moves on.
struct GdsRecord {
  uint64_t offset = 0;
  uint8_t type = 0;
  uint8_t data_type = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;  // data bytes (record length less 4)

  size_t Count16() const { return size / 2; }
  size_t Count32() const { return size / 4; }
  size_t Count64() const { return size / 8; }
  // The i-th item; the caller checks i against the count first.
  int16_t I16(size_t i) const { return int16_t(U16(i)); }
  uint16_t U16(size_t i) const { return uint16_t((data[2 * i] << 8) | data[2 * i + 1]); }
  int32_t I32(size_t i) const {
    const uint8_t* p = data + 4 * i;
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
  }
  double Real8(size_t i) const { return Real8ToDouble(Real8FromBytes(data + 8 * i)); }
  // Bytes up to the first zero byte (or the end of the data).
  std::string_view Text() const;
  // The bytes of a fixed field of `width` bytes at `index`, up to its first zero byte; empty past the end.
  std::string_view Field(size_t index, size_t width) const;
};

// Where the reader's bytes come from.
class CGdsSource {
 public:
  virtual ~CGdsSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to `size` bytes at `offset`; fewer only at the end or on an error.
  virtual size_t ReadAt(uint64_t offset, void* data, size_t size) = 0;
};

class CGdsMemorySource : public CGdsSource {
 public:
  CGdsMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t offset, void* data, size_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

class CGdsFileSource : public CGdsSource {
 public:
  explicit CGdsFileSource(platform::CBinaryFileReader* file) : file_(file) {}
  uint64_t Size() const override;
  size_t ReadAt(uint64_t offset, void* data, size_t size) override;

 private:
  platform::CBinaryFileReader* file_;
};

// Reads records in order. Next fails at the end of the input (AtEnd) or on a framing fault: a length
// below 4, a record reaching past the end, or a read error; Error names the fault and ErrorOffset the
// byte where the record began.
class CGdsRecordReader {
 public:
  explicit CGdsRecordReader(CGdsSource* source, size_t block = size_t(1) << 20);

  bool Next(GdsRecord* record);
  // The `n` bytes at the reading position in place, valid until the reader moves on; null when fewer
  // remain or they cannot be read. The position stays.
  const uint8_t* Peek(size_t n) {
    if (position_ >= size_ || n > size_ - position_ || n > block_) return nullptr;
    // Nearly every call finds its bytes in the window: that test is made here, in the caller.
    if (InWindow(n) || Fill(n)) return window_.data() + (position_ - window_base_);
    return nullptr;
  }
  // Moves on by `n` bytes that Peek gave.
  void Skip(size_t n) { position_ += n; }
  // Moves to `offset` (within the input) so that the next record begins there.
  bool Seek(uint64_t offset);
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return size_; }
  bool AtEnd() const { return position_ >= size_; }
  const std::string& Error() const { return error_; }
  uint64_t ErrorOffset() const { return error_offset_; }

 private:
  bool Fail(uint64_t offset, const char* text);
  bool InWindow(size_t n) const { return position_ >= window_base_ && position_ + n <= window_base_ + window_size_; }
  // Makes [position_, position_ + n) present in the window.
  bool Ensure(size_t n) { return InWindow(n) || Fill(n); }
  // Reads the window afresh from position_; false when fewer than `n` bytes came.
  bool Fill(size_t n);

  CGdsSource* source_;
  uint64_t size_;
  uint64_t position_ = 0;
  std::vector<uint8_t> window_;
  uint64_t window_base_ = 0;
  size_t window_size_ = 0;
  size_t block_;
  std::string error_;
  uint64_t error_offset_ = 0;
};

// Writes records to a sink through a block buffer. Every emitter returns false (and the writer stays
// failed) once a record would exceed 65,535 bytes or the sink fails.
class CGdsWriter {
 public:
  explicit CGdsWriter(CByteSink* sink, size_t block = CBigEndianOutput::kDefaultBlock) : out_(sink, block) {}

  bool NoData(uint8_t type);
  bool Int16(uint8_t type, const int16_t* values, size_t count, uint8_t data_type = kInt16);
  bool Int16(uint8_t type, int16_t value, uint8_t data_type = kInt16) { return Int16(type, &value, 1, data_type); }
  bool Int32(uint8_t type, const int32_t* values, size_t count);
  bool Int32(uint8_t type, int32_t value) { return Int32(type, &value, 1); }
  bool Real8(uint8_t type, const double* values, size_t count, RealRounding rounding = RealRounding::kCut);
  bool Real8(uint8_t type, double value, RealRounding rounding = RealRounding::kCut) {
    return Real8(type, &value, 1, rounding);
  }
  // The text's bytes, one zero byte more when their count is odd.
  bool String(uint8_t type, std::string_view text);
  // Fixed fields of `width` bytes each: a text's bytes cut at `width`, then zero bytes.
  bool Fields(uint8_t type, const std::vector<std::string>& texts, size_t width);
  // XY of points given as x, y pairs.
  bool Points(const int32_t* xy, size_t points);
  // A date set pair (BGNLIB, BGNSTR).
  bool Dates(uint8_t type, const DateSet& first, const DateSet& second);
  // Zero bytes up to the next multiple of 2048 of everything written.
  bool PadToBlock();
  // Whole records the caller encoded itself (a writer of millions of like elements builds each element's
  // bytes at once), written as they are.
  bool Records(const uint8_t* bytes, size_t size);
  // Room for `size` bytes of whole records (at most 64 KiB) that the caller encodes in place; null once
  // the writer failed.
  uint8_t* Space(size_t size) { return failed_ ? nullptr : out_.Extend(size); }
  // What Space gives without a flush first (a whole block right after one).
  size_t Room() const { return out_.Room() > 0 ? out_.Room() : out_.BlockSize(); }

  uint64_t Position() const { return out_.Position(); }
  bool Flush() { return out_.Flush() && !failed_; }
  bool Failed() const { return failed_ || out_.Failed(); }
  const std::string& Error() const { return error_; }

 private:
  bool Header(size_t data_size, uint8_t type, uint8_t data_type);

  CBigEndianOutput out_;
  bool failed_ = false;
  std::string error_;
};

// The name of a record type ("BOUNDARY"), or its number as text.
std::string RecordName(uint8_t type);

}  // namespace formats::gdsii
