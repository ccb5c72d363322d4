#pragma once
// A whole file mapped read-only into memory, for readers that fetch records at scattered positions: one
// memory read per record instead of a seek and a read. The mapping is private: later writes to the file
// by others are not promised to show.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class CMappedFile {
 public:
  CMappedFile() = default;
  ~CMappedFile() { Close(); }
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  // Maps the regular file at `path`. False (nothing mapped) when it cannot be opened or mapped; an
  // empty file opens with size 0 and no data.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return open_; }
  size_t Size() const { return size_; }
  // The file's bytes, Size() of them; null for an empty or closed file.
  const unsigned char* Data() const { return data_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  bool open_ = false;
};

}  // namespace platform
