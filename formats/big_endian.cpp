/*
 * Turns big-endian bytes into integers and doubles and back, building values by shifts so the
 * host's byte order does not matter. Both readers gate each item through Need and move pos_ only
 * once it succeeds; the stream's Need falls back to Refill when its window runs short. On the
 * writing side small items gather in a buffer until Put or Flush hands them to the sink, and
 * flushed_ plus used_ gives the output offset that patches are addressed by.
 */
#include "formats/big_endian.h"

#include <algorithm>
#include <cstring>

namespace formats {

bool CBigEndianInput::Need(size_t n) {
  // Compares n with what is left instead of adding it to pos_, since that sum could wrap for a
  // huge length.
  if (failed_ || size_ - pos_ < n) {
    failed_ = true;
    return false;
  }
  return true;
}

bool CBigEndianInput::Has(uint64_t count, size_t item_size) const {
  if (failed_) return false;
  // Dividing avoids the overflow of count * item_size: with 10 bytes left and 4-byte items, 2 pass
  // and 3 fail. item_size must not be zero.
  return count <= (size_ - pos_) / item_size;
}

bool CBigEndianInput::U8(uint8_t* v) {
  if (!Need(1)) return false;
  *v = data_[pos_++];
  return true;
}

bool CBigEndianInput::U16(uint16_t* v) {
  if (!Need(2)) return false;
  *v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
  pos_ += 2;
  return true;
}

bool CBigEndianInput::I16(int16_t* v) {
  uint16_t u;
  if (!U16(&u)) return false;
  *v = static_cast<int16_t>(u);
  return true;
}

bool CBigEndianInput::I32(int32_t* v) {
  if (!Need(4)) return false;
  const uint8_t* p = data_ + pos_;
  *v = static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                            uint32_t(p[3]));
  pos_ += 4;
  return true;
}

bool CBigEndianInput::F64(double* v) {
  if (!Need(8)) return false;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u = (u << 8) | data_[pos_ + i];
  std::memcpy(v, &u, 8);
  pos_ += 8;
  return true;
}

bool CBigEndianInput::Skip(size_t n) {
  if (!Need(n)) return false;
  pos_ += n;
  return true;
}

bool CBigEndianInput::Bytes(size_t n, std::string* out) {
  if (!Need(n)) return false;
  out->assign(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return true;
}

bool CMemorySink::Write(const void* data, size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
  return true;
}

bool CMemorySink::Patch(uint64_t offset, const void* data, size_t size) {
  if (offset > bytes_.size() || bytes_.size() - offset < size) return false;
  std::memcpy(bytes_.data() + offset, data, size);
  return true;
}

void CBigEndianOutput::Put(const void* data, size_t size) {
  // Buffered bytes are flushed before a large block is written directly, or the output would be
  // out of order.
  if (size >= block_) {
    // A whole block or more that the caller encoded goes to the sink as it is, without a copy.
    if (!Flush()) return;
    if (!sink_->Write(data, size)) failed_ = true;
    flushed_ += size;
    return;
  }
  std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
  if (used_ >= block_) Flush();
}

void CBigEndianOutput::I16(int16_t v) {
  uint8_t b[2] = {uint8_t(uint16_t(v) >> 8), uint8_t(v)};
  Put(b, 2);
}

void CBigEndianOutput::I32(int32_t v) {
  uint32_t u = uint32_t(v);
  uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
  Put(b, 4);
}

void CBigEndianOutput::F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  uint8_t b[8];
  for (int i = 7; i >= 0; --i, u >>= 8) b[i] = uint8_t(u);
  Put(b, 8);
}

bool CBigEndianOutput::Flush() {
  if (used_ > 0 && !failed_) {
    if (!sink_->Write(buffer_.get(), used_)) failed_ = true;
    // Counted even when the write fails, so Position() keeps advancing and only failed_ tells of
    // the loss.
    flushed_ += used_;
  }
  used_ = 0;
  return !failed_;
}

void CBigEndianOutput::PatchI32x4(uint64_t offset, const int32_t values[4]) {
  uint8_t b[16];
  for (int i = 0; i < 4; ++i) {
    uint32_t u = uint32_t(values[i]);
    b[4 * i] = uint8_t(u >> 24);
    b[4 * i + 1] = uint8_t(u >> 16);
    b[4 * i + 2] = uint8_t(u >> 8);
    b[4 * i + 3] = uint8_t(u);
  }
  // With flushed_ 65536 and used_ 100, offset 65540 is patched in the buffer at 4. Offset 65530
  // straddles the boundary, so the buffer is flushed first and the sink patches all 16 bytes.
  if (offset >= flushed_) {
    size_t at = size_t(offset - flushed_);
    if (at + 16 <= used_) {
      std::memcpy(buffer_.get() + at, b, 16);
      return;
    }
    failed_ = true;
    return;
  }
  if (!Flush() || !sink_->Patch(offset, b, 16)) failed_ = true;
}

CBigEndianStream::CBigEndianStream(CByteSource* source, size_t block)
    : size_(source ? source->Size() : 0), source_(source), block_(block < 16 ? 16 : block) {
  // A window no larger than the input (a small file's bytes fit in one read, with no block to clear).
  window_size_ = size_t(std::max<uint64_t>(std::min<uint64_t>(block_, size_), 16));
  window_.reset(new uint8_t[window_size_]);
  data_ = window_.get();
}

// Slides the window forward until it holds n unread bytes. With a block of 64, pos_ 60, end_ 64
// and plenty of input, a request for 8 keeps 4 bytes, reads 60 more and raises base_ by 60.
// Pointers from Ensure or Held do not survive this call.
bool CBigEndianStream::Refill(size_t n) {
  if (failed_) return false;
  if (!source_ || Position() + n > size_) {
    failed_ = true;
    return false;
  }
  // Keep the unread bytes, then fill the window up to a block (or to what the item needs).
  const size_t keep = end_ - pos_;
  const size_t want = size_t(std::min<uint64_t>(std::max(block_, n), size_ - Position()));
  if (window_size_ < want) {
    std::unique_ptr<uint8_t[]> grown(new uint8_t[want]);
    std::memcpy(grown.get(), window_.get() + pos_, keep);
    window_.swap(grown);
    window_size_ = want;
  } else if (keep > 0) {
    std::memmove(window_.get(), window_.get() + pos_, keep);
  }
  base_ += pos_;
  pos_ = 0;
  end_ = keep;
  const size_t fill = want - keep;
  size_t got = 0;
  // A source may return fewer bytes than asked, so reading repeats until the window is filled or a
  // read gives nothing.
  while (got < fill) {
    const size_t r = source_->Read(window_.get() + end_ + got, fill - got);
    if (r == 0) break;
    got += r;
  }
  bytes_read_ += got;
  end_ += got;
  data_ = window_.get();
  if (end_ < n) {
    failed_ = true;
    return false;
  }
  return true;
}

bool CBigEndianStream::U8(uint8_t* v) {
  if (!Need(1)) return false;
  *v = data_[pos_];
  Consumed(1);
  return true;
}

bool CBigEndianStream::I16(int16_t* v) {
  uint16_t u;
  if (!U16(&u)) return false;
  *v = static_cast<int16_t>(u);
  return true;
}

bool CBigEndianStream::F64(double* v) {
  if (!Need(8)) return false;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u = (u << 8) | data_[pos_ + i];
  std::memcpy(v, &u, 8);
  Consumed(8);
  return true;
}

}  // namespace formats
