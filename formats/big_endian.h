#pragma once
// Big-endian items over bytes: a bounds-checked cursor for reading untrusted files and growable byte
// sinks for writing. Every read checks what remains before it touches a byte; after the first failure
// every later read fails too, so callers may test once at the end of a record.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"

namespace formats {

class CBigEndianInput {
 public:
  CBigEndianInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return failed_ ? 0 : size_ - pos_; }
  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }

  bool U8(uint8_t* v);
  bool I16(int16_t* v);
  bool U16(uint16_t* v);
  bool I32(int32_t* v);
  bool F64(double* v);
  bool Skip(size_t n);
  // Reads `n` raw bytes into `out` (replacing it).
  bool Bytes(size_t n, std::string* out);
  // Fails when fewer than `count` items of `item_size` bytes remain; consumes nothing.
  bool Has(uint64_t count, size_t item_size) const;
  const uint8_t* Cursor() const { return data_ + pos_; }
  void Advance(size_t n) { pos_ += n; }

 private:
  bool Need(size_t n);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Where written bytes go. Patch overwrites bytes already written (section boxes filled in afterwards).
class CByteSink {
 public:
  virtual ~CByteSink() = default;
  virtual bool Write(const void* data, size_t size) = 0;
  virtual bool Patch(uint64_t offset, const void* data, size_t size) = 0;
  virtual uint64_t Position() const = 0;
};

class CMemorySink : public CByteSink {
 public:
  bool Write(const void* data, size_t size) override;
  bool Patch(uint64_t offset, const void* data, size_t size) override;
  uint64_t Position() const override { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Where read bytes come from when a file is read in blocks rather than held whole.
class CByteSource {
 public:
  virtual ~CByteSource() = default;
  // The total number of bytes the source holds (a file's size when it was opened).
  virtual uint64_t Size() const = 0;
  // Reads up to `size` bytes; fewer only at the end or on an error (then Failed()).
  virtual size_t Read(void* data, size_t size) = 0;
  virtual bool Failed() const { return false; }
};

// A file's bytes from its start, read in the stream's blocks straight from disk.
class CFileByteSource : public CByteSource {
 public:
  explicit CFileByteSource(platform::CBinaryFileReader* file) : file_(file) {}
  uint64_t Size() const override { return file_->Size(); }
  size_t Read(void* data, size_t size) override { return file_->Read(data, size); }
  bool Failed() const override { return file_->Failed(); }

 private:
  platform::CBinaryFileReader* file_;
};

// Big-endian items over a whole buffer or over a source read in blocks of `block` bytes. Lengths and
// counts are checked against the source's size (Has) before anything is read or reserved; the window
// grows only as far as one item needs. With a copy sink every byte consumed is passed on unchanged
// unless copying is suspended.
class CBigEndianStream {
 public:
  CBigEndianStream(const uint8_t* data, size_t size) : data_(data), size_(size), end_(size) {}
  CBigEndianStream(CByteSource* source, size_t block);

  uint64_t Position() const { return base_ + pos_; }
  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }
  // Bytes taken from the source so far (the whole size for a buffer).
  uint64_t BytesRead() const { return source_ ? bytes_read_ : size_; }

  bool U8(uint8_t* v);
  bool I16(int16_t* v);
  // The two items every token stream reads most, here so that a record's reads compile in place.
  bool U16(uint16_t* v) {
    if (!Need(2)) return false;
    *v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    Consumed(2);
    return true;
  }
  bool I32(int32_t* v) {
    if (!Need(4)) return false;
    const uint8_t* p = data_ + pos_;
    *v = static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                              uint32_t(p[3]));
    Consumed(4);
    return true;
  }
  bool F64(double* v);
  // Fails when fewer than `count` items of `item_size` bytes remain in the source; consumes nothing.
  bool Has(uint64_t count, size_t item_size) const {
    if (failed_) return false;
    return count <= (size_ - Position()) / item_size;
  }
  // The next `n` bytes in the window (null when the source ends first); Advance consumes them.
  const uint8_t* Ensure(size_t n) { return Need(n) ? data_ + pos_ : nullptr; }
  // The next `n` bytes when the window holds them already, else null; reads nothing and fails nothing.
  const uint8_t* Held(size_t n) const { return !failed_ && end_ - pos_ >= n ? data_ + pos_ : nullptr; }
  void Advance(size_t n) { Consumed(n); }

  void SetCopy(CByteSink* copy) { copy_ = copy; }
  void SuspendCopy(bool suspend) { copy_suspended_ = suspend; }
  bool Emit(const void* data, size_t size) { return !copy_ || copy_->Write(data, size) || (failed_ = true, false); }

 private:
  bool Need(size_t n) { return (!failed_ && end_ - pos_ >= n) || Refill(n); }
  bool Refill(size_t n);
  void Consumed(size_t n) {
    if (copy_ && !copy_suspended_ && !copy_->Write(data_ + pos_, n)) failed_ = true;
    pos_ += n;
  }

  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;   // the whole input
  size_t end_ = 0;      // bytes present in the window
  size_t pos_ = 0;      // next byte in the window
  uint64_t base_ = 0;   // input offset of the window's first byte
  CByteSource* source_ = nullptr;
  size_t block_ = 0;
  std::unique_ptr<uint8_t[]> window_;  // left uninitialised: only bytes read into it are looked at
  size_t window_size_ = 0;
  uint64_t bytes_read_ = 0;
  CByteSink* copy_ = nullptr;
  bool copy_suspended_ = false;
  bool failed_ = false;
};

// Bytes into a file replaced atomically (the caller commits the file after the last write).
class CAtomicFileSink : public CByteSink {
 public:
  explicit CAtomicFileSink(platform::CAtomicFile* file) : file_(file) {}
  bool Write(const void* data, size_t size) override { return file_->Write(data, size); }
  bool Patch(uint64_t offset, const void* data, size_t size) override { return file_->WriteAt(offset, data, size); }
  uint64_t Position() const override { return file_->Size(); }

 private:
  platform::CAtomicFile* file_;
};

// Collects big-endian items in a buffer and hands them to a sink in large blocks.
class CBigEndianOutput {
 public:
  // Bytes go to the sink in blocks of `block` bytes (a writer of one large file takes larger blocks:
  // fewer calls into the system for the same bytes).
  static constexpr size_t kDefaultBlock = size_t(1) << 16;
  explicit CBigEndianOutput(CByteSink* sink, size_t block = kDefaultBlock)
      : sink_(sink), block_(block < 64 ? 64 : block), buffer_(new char[2 * block_]) {}
  ~CBigEndianOutput() { Flush(); }
  CBigEndianOutput(const CBigEndianOutput&) = delete;
  CBigEndianOutput& operator=(const CBigEndianOutput&) = delete;

  void U8(uint8_t v) { Put(&v, 1); }
  void I16(int16_t v);
  void I32(int32_t v);
  void F64(double v);
  void Raw(const void* data, size_t size) { Put(data, size); }
  uint64_t Position() const { return flushed_ + used_; }
  // Room for `size` bytes (at most one block) at the end of what was written, for the caller to fill
  // at once: a writer of millions of like records encodes each straight into the block. Null once the
  // output failed.
  uint8_t* Extend(size_t size) {
    if (used_ + size > block_ && !Flush()) return nullptr;
    if (failed_) return nullptr;
    const size_t at = used_;
    used_ += size;  // the caller fills every byte: nothing is cleared first
    return reinterpret_cast<uint8_t*>(buffer_.get() + at);
  }
  // Bytes Extend hands out before it next flushes.
  size_t Room() const { return used_ < block_ ? block_ - used_ : 0; }
  size_t BlockSize() const { return block_; }
  // Overwrites four int32 at `offset` (within what was written).
  void PatchI32x4(uint64_t offset, const int32_t values[4]);
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  void Put(const void* data, size_t size);
  CByteSink* sink_;
  size_t block_;
  // Twice a block: Put appends below a block's worth to fewer than a block's bytes before it flushes.
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  bool failed_ = false;
};

}  // namespace formats
