#pragma once
// Reading text files line by line and writing them with the line end a format asks for.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/atomic_write.h"

namespace platform {

// Reads lines of any length ending in "\n" or "\r\n" (the CR of a CR LF is removed; a lone CR elsewhere
// is kept). A last line without a line end is still a line. Not thread-safe.
class CLineReader {
 public:
  CLineReader() = default;
  ~CLineReader();
  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  // Regular files only (see OpenRegularFile). A line longer than the line bound, or a file that gives
  // more than the size it had when opened, fails the reading with a message naming the file.
  bool Open(const std::string& path, std::string* error = nullptr);
  // Reads from bytes in memory instead of a file (kept by reference: they must outlive the reader).
  void OpenText(std::string_view text);
  // The longest line accepted, in bytes (64 MB unless set).
  void SetMaxLineLength(size_t bytes) { max_line_ = bytes; }
  void Close();

  // False at the end of the input or on a read error (see Failed()).
  bool ReadLine(std::string* line);
  // The number of the line last returned, from 1.
  int64_t LineNumber() const { return line_number_; }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fill();
  bool Refuse(std::string text);

  int fd_ = -1;
  std::string path_;
  size_t max_line_ = size_t(64) << 20;
  uint64_t bytes_read_ = 0;
  uint64_t file_limit_ = 0;
  std::string buffer_;
  size_t pos_ = 0;
  std::string_view text_;
  bool from_text_ = false;
  bool eof_ = false;
  bool failed_ = false;
  int64_t line_number_ = 0;
  std::string error_;
};

// Reads a binary file from the start in pieces of the caller's size: the size comes from the open
// file (fstat), so a reader can check every count against it before reading. Closed on exec.
class CBinaryFileReader {
 public:
  CBinaryFileReader() = default;
  ~CBinaryFileReader();
  CBinaryFileReader(const CBinaryFileReader&) = delete;
  CBinaryFileReader& operator=(const CBinaryFileReader&) = delete;

  bool Open(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const { return size_; }
  // Up to `size` bytes at the current position; fewer only at the end of the file or on an error.
  size_t Read(void* data, size_t size);
  // Up to `size` bytes at `offset` (pread), leaving the position of Read alone; fewer only at the end
  // of the file or on an error. Large files and seeking readers use it.
  size_t ReadAt(uint64_t offset, void* data, size_t size);
  // Bytes returned by Read so far.
  uint64_t Position() const { return position_; }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string path_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool failed_ = false;
  std::string error_;
};

inline constexpr std::string_view kLineEndLf = "\n";
inline constexpr std::string_view kLineEndCrLf = "\r\n";

// Writes a text file atomically (see CAtomicFile), every line ended with the format's line end.
class CTextFileWriter {
 public:
  bool Open(const std::string& path, std::string_view line_end = kLineEndLf,
            const AtomicWriteOptions& options = {});
  bool WriteLine(std::string_view text);                                   // text + line end
  bool WriteLineF(const char* format, ...) __attribute__((format(printf, 2, 3)));  // C locale
  bool Write(std::string_view text);                                       // as given
  // Commits the file; false (with Error()) leaves any old file as it was.
  bool Close();
  void Abandon() { file_.Abandon(); }
  const std::string& Error() const { return file_.Error(); }

 private:
  bool Flush();

  CAtomicFile file_;
  std::string line_end_ = "\n";
  std::string pending_;
};

}  // namespace platform
