#include "editor/commands/command_dialogs.h"

#include "geometry/geo_text.h"
#include "platform/base/text.h"

namespace {

CCommandDialogs*& Installed() {
  static CCommandDialogs* dialogs = nullptr;
  return dialogs;
}

std::string Int(int v) { return platform::StrFormat("%d", v); }

}  // namespace

CCommandDialogs& CommandDialogs() {
  static CCommandDialogs none;
  return Installed() ? *Installed() : none;
}

CCommandDialogs* SetCommandDialogs(CCommandDialogs* dialogs) {
  CCommandDialogs* previous = Installed();
  Installed() = dialogs;
  return previous;
}

std::string DialogNumber(double value) {
  std::string s = platform::StrFormat("%.6f", value);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::vector<std::string> DialogArgs(const SizeDialogValues& v) {
  if (!v.equal) return {DialogNumber(v.x * 100), DialogNumber(v.y * 100), "ratio"};
  if (v.mode == 1) return {DialogNumber(v.x * 100), "ratio"};
  if (v.mode == 2) return {DialogNumber(v.x), "area"};
  return {FormatMicrons(v.x), "micro"};
}

std::vector<std::string> DialogArgs(const RotateDialogValues& v) { return {DialogNumber(v.angle)}; }

std::vector<std::string> DialogArgs(const ReflectDialogValues& v) { return {std::string(1, v.axis)}; }

std::vector<std::string> DialogArgs(const CornerDialogValues& v) {
  return {v.angle == 90 ? "90" : v.angle == 45 ? "45" : "any", v.outside ? "outside" : "inside",
          v.outer ? "outer" : "inner", FormatMicrons(v.size)};
}

std::vector<std::string> DialogArgs(const OctbiasDialogValues& v) { return {FormatMicrons(v.radius)}; }

std::vector<std::string> DialogArgs(const SetRepeatDialogValues& v) {
  return {FormatMicrons(v.x_interval), FormatMicrons(v.y_interval), DialogNumber(v.density)};
}

std::vector<std::string> DialogArgs(const RepeatDialogValues& v) {
  if (v.page == 1)
    return {"POLAR",
            FormatMicrons(v.centre_x) + "," + FormatMicrons(v.centre_y),
            FormatMicrons(v.radius),
            DialogNumber(v.start_angle),
            DialogNumber(v.end_angle),
            Int(v.circular_mode),
            Int(v.circular_total),
            DialogNumber(v.angle_between),
            Int(v.circular_rotate),
            Int(v.base_point)};
  if (v.page == 2)
    return {"ALONG",        Int(v.object_mode),   Int(v.object_total), FormatMicrons(v.distance),
            Int(v.object_rotate), Int(v.base_point)};
  return {Int(v.columns),       Int(v.rows),           v.distance_type,     FormatMicrons(v.dx),
          FormatMicrons(v.dy),  DialogNumber(v.angle), Int(v.separate)};
}

std::vector<std::string> DialogArgs(const PathWidthDialogValues& v) {
  return {FormatMicrons(v.start_width), FormatMicrons(v.end_width)};
}

std::string DialogEchoLine(const std::string& word, const std::vector<std::string>& args) {
  std::string line = "Command>  " + word;
  for (const std::string& a : args) line += " " + a;
  return line + "\r\n";
}
