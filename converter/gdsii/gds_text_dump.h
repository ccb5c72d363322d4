#pragma once
// The GDSII text dump: one block of lines per record that passed the reader's check, in stream order.
// The listing goes through a large buffer to a temporary file, flushed after every structure and before a
// failed read returns, so that it is complete up to the fault; Close renames it into place.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "formats/gdsii_stream.h"

namespace platform {
class CAtomicFile;
}

namespace converter {

// What the reader has made of a record beyond its raw data.
struct GdsDumpValues {
  std::string_view text;        // a name after the character mapping, or a STRING's printable bytes
  double mag = 1.0, angle = 0;  // as taken (1 and 0 without STRANS before them)
  double user_unit = 0, meter_unit = 0;
};

class CGdsTextDump {
 public:
  CGdsTextDump();
  ~CGdsTextDump();
  CGdsTextDump(const CGdsTextDump&) = delete;
  CGdsTextDump& operator=(const CGdsTextDump&) = delete;

  // Starts the listing, written under a temporary name and renamed over `path` by Close, so a failed
  // write leaves any old listing as it was; false with `error` set when it cannot be made.
  bool Create(const std::string& path, std::string* error);
  // The lines of one record.
  void Record(const formats::gdsii::GdsRecord& r, const GdsDumpValues& v);
  // The step line after an AREF's XY.
  void ArraySteps(int32_t dx, int32_t dy);
  // False when a write failed.
  bool Flush();
  // Puts the listing under its name; false (nothing left of it) when a write or the rename failed.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  // The reason of a failed Close.
  const std::string& Error() const { return error_; }

 private:
  static constexpr size_t kFlushBytes = size_t(1) << 20;

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void DateLines(const formats::gdsii::GdsRecord& r, const char* first, const char* second);

  std::unique_ptr<platform::CAtomicFile> file_;
  std::string buffer_;
  std::string error_;
  bool failed_ = false;
};

}  // namespace converter
