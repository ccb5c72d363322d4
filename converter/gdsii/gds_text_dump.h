#pragma once
// The GDSII text dump: one block of lines per record that passed the reader's check, in stream order.
// The listing is written in place through a large buffer, flushed after every structure and before a
// failed read returns, so that it is complete up to the fault.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/gdsii_stream.h"

namespace converter {

// What the reader has made of a record beyond its raw data.
struct GdsDumpValues {
  std::string_view text;        // a name after the character mapping, or a STRING's printable bytes
  double mag = 1.0, angle = 0;  // as taken (1 and 0 without STRANS before them)
  double user_unit = 0, meter_unit = 0;
};

class CGdsTextDump {
 public:
  CGdsTextDump() = default;
  ~CGdsTextDump();
  CGdsTextDump(const CGdsTextDump&) = delete;
  CGdsTextDump& operator=(const CGdsTextDump&) = delete;

  // Creates (empties) the listing; false with `error` set when it cannot be made.
  bool Create(const std::string& path, std::string* error);
  // The lines of one record.
  void Record(const formats::gdsii::GdsRecord& r, const GdsDumpValues& v);
  // The step line after an AREF's XY.
  void ArraySteps(int32_t dx, int32_t dy);
  // False when a write failed.
  bool Flush();
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void DateLines(const formats::gdsii::GdsRecord& r, const char* first, const char* second);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace converter
