/*
 * Reads text line by line and binary data in blocks from regular files, and gathers written text
 * into chunks for a file that is replaced atomically. ReadLine takes lines out of a buffer and
 * calls Fill when no line end is left in it. Both readers open through OpenRegularFile and stay
 * failed after an error until they are closed or opened again. The writer's text takes its place
 * only when Close commits it.
 */
#include "platform/base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <new>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace platform {
namespace {
constexpr size_t kReadChunk = 1 << 16;
constexpr size_t kWriteChunk = 1 << 16;
}  // namespace

CLineReader::~CLineReader() { Close(); }

bool CLineReader::Open(const std::string& path, std::string* error) {
  Close();
  uint64_t size = 0;
  fd_ = OpenRegularFile(path, &size, &error_);
  if (fd_ < 0) {
    failed_ = true;
    if (error) *error = error_;
    return false;
  }
  path_ = path;
  // A size of 0 is also what files under /proc report, so it does not mean empty, and a fixed
  // limit bounds the reading instead. A file opened with 500 bytes fails once a 501st arrives.
  file_limit_ = size > 0 ? size : kUnsizedFileLimit;
  return true;
}

void CLineReader::OpenText(std::string_view text) {
  Close();
  text_ = text;
  from_text_ = true;
}

void CLineReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  pos_ = 0;
  text_ = {};
  from_text_ = false;
  eof_ = false;
  failed_ = false;
  line_number_ = 0;
  bytes_read_ = 0;
  file_limit_ = 0;
  error_.clear();
}

bool CLineReader::Refuse(std::string text) {
  error_ = std::move(text);
  failed_ = true;
  // Ends the input too, so that ReadLine stops asking Fill for more.
  eof_ = true;
  return false;
}

bool CLineReader::Fill() {
  if (fd_ < 0) {
    eof_ = true;
    return false;
  }
  size_t old = buffer_.size();
  // What is not yet a whole line stays in the buffer: a line without end (a device, a damaged file)
  // must not grow it without bound.
  if (old - pos_ > max_line_)
    return Refuse(StrFormat("Cannot read '%s': line %lld is longer than %zu bytes", path_.c_str(),
                            static_cast<long long>(line_number_ + 1), max_line_));
  try {
    buffer_.resize(old + kReadChunk);
  } catch (const std::bad_alloc&) {
    return Refuse(FileErrorText("Cannot read", path_, ENOMEM));
  }
  for (;;) {
    ssize_t n = read(fd_, buffer_.data() + old, kReadChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = FileErrorText("Cannot read", path_, errno);
      failed_ = true;
      eof_ = true;
      // Takes off the room added for this read, so that the buffer holds only bytes that came from
      // the file.
      buffer_.resize(old);
      return false;
    }
    buffer_.resize(old + static_cast<size_t>(n));
    bytes_read_ += static_cast<uint64_t>(n);
    if (bytes_read_ > file_limit_) return Refuse("Cannot read '" + path_ + "': it grows while it is read");
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

CBinaryFileReader::~CBinaryFileReader() { Close(); }

bool CBinaryFileReader::Open(const std::string& path, std::string* error) {
  Close();
  fd_ = OpenRegularFile(path, &size_, &error_);
  if (fd_ < 0) {
    failed_ = true;
    if (error) *error = error_;
    return false;
  }
  path_ = path;
  return true;
}

void CBinaryFileReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  size_ = position_ = 0;
  failed_ = false;
  error_.clear();
}

namespace {
// Reads until `size` bytes, the end of the file or an error (errno in *err, else 0); at `offset` without
// moving the file position when `offset` is given, else from the position.
size_t ReadFully(int fd, char* data, size_t size, const uint64_t* offset, int* err) {
  *err = 0;
  size_t got = 0;
  while (got < size) {
    // One call may return less than was asked, so each turn asks for the rest: with 60 of 100
    // bytes got, the next call wants 40 at `offset` + 60.
    const ssize_t n = offset ? pread(fd, data + got, size - got, off_t(*offset + got))
                             : read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      break;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  return got;
}
}  // namespace

size_t CBinaryFileReader::ReadAt(uint64_t offset, void* data, size_t size) {
  if (fd_ < 0 || failed_) return 0;
  int err = 0;
  const size_t got = ReadFully(fd_, static_cast<char*>(data), size, &offset, &err);
  if (err) {
    error_ = FileErrorText("Cannot read", path_, err);
    failed_ = true;
  }
  // Bytes that arrived before an error are still counted here; after it, calls return 0.
  return got;
}

size_t CBinaryFileReader::Read(void* data, size_t size) {
  if (fd_ < 0 || failed_) return 0;
  int err = 0;
  const size_t got = ReadFully(fd_, static_cast<char*>(data), size, nullptr, &err);
  if (err) {
    error_ = FileErrorText("Cannot read", path_, err);
    failed_ = true;
  }
  position_ += got;
  return got;
}

bool CLineReader::ReadLine(std::string* line) {
  std::string_view data;
  size_t scan = pos_;
  for (;;) {
    data = from_text_ ? text_ : std::string_view(buffer_);
    size_t nl = data.find('\n', scan);
    if (nl != std::string_view::npos) {
      size_t end = nl;
      // The test against pos_ keeps an empty line from looking at the byte before it, which
      // belongs to the line before or does not exist.
      if (end > pos_ && data[end - 1] == '\r') --end;
      line->assign(data.substr(pos_, end - pos_));
      pos_ = nl + 1;
      ++line_number_;
      return true;
    }
    if (from_text_ || eof_) break;
    // Keep only the unread part, then read more.
    if (pos_ > 0) {
      buffer_.erase(0, pos_);
      pos_ = 0;
    }
    // The kept part has no line end, so the search goes on at the first new byte. Starting at pos_
    // would scan a long line again after each chunk.
    scan = buffer_.size();
    Fill();
  }
  // What remains has no line end. After a failure it may be a line cut short, so it is not
  // returned; input ending in a line end leaves nothing here and gives no extra empty line.
  if (failed_ || pos_ >= data.size()) return false;
  line->assign(data.substr(pos_));
  pos_ = data.size();
  ++line_number_;
  return true;
}

bool CTextFileWriter::Open(const std::string& path, std::string_view line_end, const AtomicWriteOptions& options) {
  line_end_ = std::string(line_end);
  pending_.clear();
  return file_.Open(path, options);
}

bool CTextFileWriter::Flush() {
  if (pending_.empty()) return true;
  bool ok = file_.Write(pending_);
  pending_.clear();
  return ok;
}

bool CTextFileWriter::Write(std::string_view text) {
  if (!file_.IsOpen()) return false;
  pending_ += text;
  // Below the chunk size the text only waits in pending_, so an error in writing it shows in a
  // later call or in Close.
  return pending_.size() < kWriteChunk || Flush();
}

bool CTextFileWriter::WriteLine(std::string_view text) {
  if (!Write(text)) return false;
  return Write(line_end_);
}

bool CTextFileWriter::WriteLineF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = StrFormatV(format, args);
  va_end(args);
  return WriteLine(text);
}

bool CTextFileWriter::Close() {
  if (!Flush()) {
    file_.Abandon();
    return false;
  }
  return file_.Commit();
}

}  // namespace platform
