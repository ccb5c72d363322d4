// The text checks, the argument readers and the conversion of micrometre texts to database units.

#include <cmath>

#include "editor/commands/command_interpreter.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

// The value of a real text: the leading '@'s dropped, then one whole number ("@" alone is 0).
bool ReadRealText(std::string_view text, double* value) {
  while (!text.empty() && text.front() == '@') text.remove_prefix(1);
  if (text.empty()) {
    *value = 0;
    return true;
  }
  auto v = platform::ParseDouble(text);
  // Rejecting infinities and NaN here means the values handed on can be scaled and compared as
  // ordinary numbers.
  if (!v || !std::isfinite(*v)) return false;
  *value = *v;
  return true;
}

void ReportOutOfRange(std::string_view text) {
  // A string_view has no terminating zero, so the length goes with the pointer through "%.*s".
  platform::LogMessage(platform::kLogError, "ERROR>  Coordinate out of range: '%.*s'.\r\n", int(text.size()),
                       text.data());
}

// Micrometres to units in 64 bits, half away from zero; false when the value lies far outside int64.
bool ToUnits(double microns, int64_t* units) {
  // A micrometre is 1000 units: 2.0625 gives 2062.5 and becomes 2063, while -2.0625 becomes -2063.
  double product = microns * 1000.0;
  // The comparison is negated so that NaN fails it too. The limit lies below the int64_t maximum,
  // which keeps the cast defined and leaves room to add a 32-bit base later.
  if (!(std::fabs(product) < 9.0e18)) return false;
  *units = static_cast<int64_t>(product >= 0 ? product + 0.5 : product - 0.5);
  return true;
}

bool InPlane(int64_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

}  // namespace

// The leading :: selects the free function; without it the name would find this member again and
// recurse without end.
int CCommandInterpreter::IsIntegerText(std::string_view text) { return ::IsIntegerText(text) ? 1 : 0; }

int CCommandInterpreter::IsRealText(std::string_view text) { return ::IsRealText(text) ? 1 : 0; }

int CCommandInterpreter::IsPointText(std::string_view text) {
  // The shortest possible point has three characters, such as "1,2".
  if (text.size() < 3) return 0;
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return 0;
  return IsRealText(text.substr(0, comma)) && IsRealText(text.substr(comma + 1)) ? 1 : 0;
}

// Writes the value only on success, so a caller can preset a default and ignore the failure.
int CCommandInterpreter::GetRealArg(const CCommand& command, int index, double* value) {
  if (!command.HasArg(index)) return 0;
  const std::string& text = command.GetArg(index);
  if (!IsRealText(text)) return 0;
  return ReadRealText(text, value) ? 1 : 0;
}

int CCommandInterpreter::GetIntArg(const CCommand& command, int index, int* value) {
  if (!command.HasArg(index)) return 0;
  const std::string& text = command.GetArg(index);
  if (!IsIntegerText(text)) return 0;
  // The text can look like an integer and still fail to convert, so both tests are needed before
  // the value is written.
  auto v = platform::ParseInt32(text);
  if (!v) return 0;
  *value = *v;
  return 1;
}

int CCommandInterpreter::GetOnOffArg(const CCommand& command, int index, int* value) {
  if (!command.HasArg(index)) return 0;
  const std::string& text = command.GetArg(index);
  if (platform::EqualsNoCase(text, "on")) {
    *value = 1;
    return 1;
  }
  if (platform::EqualsNoCase(text, "off")) {
    *value = 0;
    return 1;
  }
  return 0;
}

// Only the number is converted; the text serves the error message, so it should be the argument as
// typed.
int CCommandInterpreter::ConvertLength(double microns, std::string_view text, int32_t* units) {
  int64_t v = 0;
  if (!ToUnits(microns, &v) || !InPlane(v)) {
    ReportOutOfRange(text);
    return 0;
  }
  *units = static_cast<int32_t>(v);
  return 1;
}

int CCommandInterpreter::GetLengthArg(const CCommand& command, int index, int32_t* units) {
  double v = 0;
  if (!GetRealArg(command, index, &v)) return 0;
  return ConvertLength(v, command.GetArg(index), units);
}

// Each half is relative on its own: with base (1000, 500), "@1.5,2" gives x = 1000 + 1500 = 2500
// and y = 2000. The outputs are written after both halves have passed, so a failure leaves them
// untouched.
int CCommandInterpreter::ParsePoint(std::string_view text, int32_t* x, int32_t* y, int32_t base_x,
                                    int32_t base_y) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return 0;
  std::string_view halves[2] = {text.substr(0, comma), text.substr(comma + 1)};
  const int32_t bases[2] = {base_x, base_y};
  int64_t out[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    double value = 0;
    if (!ReadRealText(halves[i], &value)) return 0;
    int64_t units = 0;
    if (!ToUnits(value, &units)) {
      ReportOutOfRange(text);
      return 0;
    }
    // The sum is formed in 64 bits and range-checked afterwards, so a large offset cannot wrap
    // into a valid coordinate.
    out[i] = (!halves[i].empty() && halves[i].front() == '@') ? bases[i] + units : units;
    if (!InPlane(out[i])) {
      ReportOutOfRange(text);
      return 0;
    }
  }
  *x = static_cast<int32_t>(out[0]);
  *y = static_cast<int32_t>(out[1]);
  return 1;
}
