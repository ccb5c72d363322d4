#pragma once
// The work files of the device and ERC steps share one layout: a little-endian 32-bit record count, then
// that many fixed-size records. These templates turn a file's bytes into records and back; a record type
// is a plain struct whose padding is explicit, so its image is the file's record, and writers zero every
// record before filling it, so files are reproducible.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"

namespace engine {

// False with `error` naming the byte offset when the count disagrees with the size.
template <class R>
bool DecodeCountedRecords(const std::string& bytes, std::vector<R>* records, std::string* error) {
  records->clear();
  uint64_t n = 0;
  if (!DecodeRecordCount(bytes, sizeof(R), &n, error)) return false;
  records->resize(size_t(n));
  if (n > 0) std::memcpy(records->data(), bytes.data() + 4, size_t(n) * sizeof(R));
  return true;
}

// Work files are scratch: a run that stops midway is run again, so they are replaced atomically but not
// synced to disk (a sync per net, parameter or trapezoid file would cost more than writing them).
inline bool WriteWorkFileBytes(const std::string& path, std::string_view bytes, std::string* error) {
  platform::AtomicWriteOptions options;
  options.sync = false;
  return platform::AtomicWriteFile(path, bytes, error, options);
}

template <class R>
std::string EncodeCountedRecords(const R* records, size_t n) {
  std::string bytes(4 + n * sizeof(R), '\0');
  const int32_t count = static_cast<int32_t>(n);
  std::memcpy(bytes.data(), &count, 4);
  if (n > 0) std::memcpy(bytes.data() + 4, records, n * sizeof(R));
  return bytes;
}

// Decodes the file at `path` for tools; false with `error` when it cannot be read or is damaged.
template <class R>
bool DecodeCountedFile(const std::string& path, std::vector<R>* records, std::string* error) {
  records->clear();
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes, error)) {
    if (error) *error = "cannot be read";
    return false;
  }
  return DecodeCountedRecords(bytes, records, error);
}

// Reads a work file: missing is empty (true); damaged is refused after "ERROR> THE '%s' <kind> FILE IS
// DAMAGED (...) ..." with the run marked failed.
template <class R>
bool ReadCountedWorkFile(const std::string& path, const char* name, const char* kind, std::vector<R>* records) {
  records->clear();
  return ReadCheckedWorkFile(path, name, kind, [records](const std::string& bytes, std::string* error) {
    return DecodeCountedRecords(bytes, records, error);
  });
}

// Writes a work file atomically; false after "ERROR> CANNOT OPEN '%s' <kind> FILE TO WRITE DATA..." with
// the run marked failed.
template <class R>
bool WriteCountedWorkFile(const std::string& path, const char* name, const char* kind, const R* records, size_t n) {
  std::string error;
  if (n > size_t(INT32_MAX) || path.empty() ||
      !WriteWorkFileBytes(path, EncodeCountedRecords(records, n), &error)) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' %s FILE TO WRITE DATA...", name, kind);
    MarkRunFailed();
    return false;
  }
  return true;
}

}  // namespace engine
