/*
 * Finds the dialog for a command word, runs it and turns its answer into the command's arguments.
 * One dialog set is installed at a time, and OpenCommandDialog asks it under the command's full
 * word. From there CompleteFromDialog adds the answers to the arguments already typed, while
 * CompleteWithDialog replaces them. Both echo the finished line to the log and leave the command
 * unchanged unless the answer is kDialogOk. The DialogArgs overloads write each dialog's record as
 * the words a user would type.
 */
#include "editor/commands/command_dialogs.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/project_dialog_values.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"

namespace {

// Returns a reference to the stored pointer, so the same function serves for reading and for
// assigning it.
CCommandDialogs*& Installed() {
  static CCommandDialogs* dialogs = nullptr;
  return dialogs;
}

std::string Int(int v) { return platform::StrFormat("%d", v); }

// A record dialog's call, its record's typed arguments on OK.
template <typename Values>
DialogAnswer Typed(DialogAnswer answer, const Values& values, CDialogValues* out) {
  // Arguments are written on OK alone, so after Cancel the caller's values still hold what was
  // passed in.
  if (answer == kDialogOk && out) out->args = DialogArgs(values);
  return answer;
}

}  // namespace

std::string CommandFullWord(const std::string& word) {
  CCommandHost* host = CommandHost();
  const CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  const int code = interpreter ? interpreter->Resolve(word) : -1;
  // A code of zero or more implies that the interpreter exists, so the second test may use it. An
  // unknown word, or one without a full form, comes back unchanged.
  if (code < 0 || interpreter->FullWord(code).empty()) return word;
  return interpreter->FullWord(code);
}

DialogAnswer CCommandDialogs::Open(const std::string& word, CDialogValues* values) {
  // Registered entries come first, so SetEntry can override one of the record dialogs below for
  // the same word.
  for (auto& [w, entry] : entries_)
    if (platform::EqualsNoCase(w, word)) return entry(word, values);
  const auto is = [&](const char* w) { return platform::EqualsNoCase(word, w); };
  if (is("size")) {
    SizeDialogValues v;
    return Typed(Size(&v), v, values);
  }
  if (is("rotate")) {
    RotateDialogValues v;
    return Typed(Rotate(&v), v, values);
  }
  if (is("reflect")) {
    ReflectDialogValues v;
    return Typed(Reflect(&v), v, values);
  }
  if (is("corner")) {
    CornerDialogValues v;
    return Typed(Corner(&v), v, values);
  }
  if (is("octbias")) {
    OctbiasDialogValues v;
    return Typed(Octbias(&v), v, values);
  }
  if (is("setobjectrepeat")) {
    SetRepeatDialogValues v;
    return Typed(SetRepeat(&v), v, values);
  }
  if (is("repeat")) {
    RepeatDialogValues v;
    return Typed(Repeat(&v), v, values);
  }
  if (is("flattenpathwidth")) {
    PathWidthDialogValues v;
    return Typed(PathWidth(&v), v, values);
  }
  // This dialog and the next hand back just their answer; neither fills in values->args.
  if (is("removeunnecessaryvertices")) return RemoveVertices();
  if (is("reducevertices")) {
    ReduceVerticesDialogValues v;
    return ReduceVertices(&v);
  }
  return kDialogMissing;
}

// An entry for the same word, ignoring case, is replaced. An empty entry removes it.
void CCommandDialogs::SetEntry(const std::string& word, Entry entry) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (platform::EqualsNoCase(it->first, word)) {
      // Erasing makes the iterator invalid, so the loop must stop right here.
      entries_.erase(it);
      break;
    }
  if (entry) entries_.emplace_back(word, std::move(entry));
}

bool CCommandDialogs::HasEntry(const std::string& word) const {
  for (const auto& e : entries_)
    if (platform::EqualsNoCase(e.first, word)) return true;
  return false;
}

// With nothing installed, callers get a shared default object and need no null check.
CCommandDialogs& CommandDialogs() {
  static CCommandDialogs none;
  return Installed() ? *Installed() : none;
}

// The previous set is handed back, not deleted, so the caller can restore it later. Null returns
// to the default object.
CCommandDialogs* SetCommandDialogs(CCommandDialogs* dialogs) {
  CCommandDialogs* previous = Installed();
  Installed() = dialogs;
  return previous;
}

DialogAnswer OpenCommandDialog(const std::string& word, const char* caption, CDialogValues* values) {
  // The lookup uses the full word, while the message below shows the word as it was passed in.
  const DialogAnswer answer = CommandDialogs().Open(CommandFullWord(word), values);
  if (answer == kDialogMissing)
    platform::LogMessage(platform::kLogError, "ERROR>  %s: the %s dialog is not built yet.\r\n", word.c_str(), caption);
  return answer;
}

// The dialog's arguments go in front of the last keep_last typed ones. With a and b typed, x from
// the dialog and keep_last 1, the result is a x b; with 0 it is a b x.
DialogAnswer CompleteFromDialog(CCommand& command, const char* caption, int keep_last) {
  CDialogValues values;
  values.args = command.Args();
  const DialogAnswer answer = OpenCommandDialog(command.GetName(), caption, &values);
  if (answer != kDialogOk) return answer;
  const bool quoted_kept = keep_last <= 0;
  std::vector<std::string> args = command.Args();
  // Capped at the number of typed arguments, so a large keep_last cannot move the insertion point
  // before the start.
  const size_t keep = std::min(args.size(), size_t(std::max(keep_last, 0)));
  args.insert(args.end() - std::ptrdiff_t(keep), values.args.begin(), values.args.end());
  if (quoted_kept) {
    // Appending through AddArg keeps the quoting marks of the typed arguments. The other branch
    // goes through MutableArgs, which clears them because positions have shifted.
    for (const std::string& a : values.args) command.AddArg(std::string_view(a));
  } else {
    command.MutableArgs() = args;
  }
  std::string line = command.GetName();
  for (const std::string& a : args) {
    line += ' ';
    platform::AppendQuotedWord(&line, a);
  }
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
  return answer;
}

bool CompleteRowFromDialog(CCommand& command, const char* caption, int* result, int keep_last) {
  const DialogAnswer answer = CompleteFromDialog(command, caption, keep_last);
  if (answer == kDialogOk) return true;
  *result = answer == kDialogMissing ? 0 : 1;
  return false;
}

// Six decimals at most, without trailing zeros: 2.5 gives 2.5 and 3 gives 3. A tiny negative such
// as -0.0000001 is cut down to -0 and then becomes 0.
std::string DialogNumber(double value) {
  std::string s = platform::StrFormat("%.6f", value);
  // Zeros are stripped only behind a decimal point, so text without one is left whole.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::vector<std::string> DialogArgs(const SizeDialogValues& v) {
  // Factors become percentages: x 1.5 and y 2 give 150 200 ratio. When the sides are equal, y is
  // not used.
  if (!v.equal) return {DialogNumber(v.x * 100), DialogNumber(v.y * 100), "ratio"};
  if (v.mode == 1) return {DialogNumber(v.x * 100), "ratio"};
  if (v.mode == 2) return {DialogNumber(v.x), "area"};
  return {FormatMicrons(v.x), "micro"};
}

std::vector<std::string> DialogArgs(const RotateDialogValues& v) { return {DialogNumber(v.angle)}; }

std::vector<std::string> DialogArgs(const ReflectDialogValues& v) { return {std::string(1, v.axis)}; }

std::vector<std::string> DialogArgs(const CornerDialogValues& v) {
  // Angles other than 90 and 45 are written as any.
  return {v.angle == 90 ? "90" : v.angle == 45 ? "45" : "any", v.outside ? "outside" : "inside",
          v.outer ? "outer" : "inner", FormatMicrons(v.size)};
}

std::vector<std::string> DialogArgs(const OctbiasDialogValues& v) { return {FormatMicrons(v.radius)}; }

std::vector<std::string> DialogArgs(const SetRepeatDialogValues& v) {
  return {FormatMicrons(v.x_interval), FormatMicrons(v.y_interval), DialogNumber(v.density)};
}

// Pages 1 and 2 start with a keyword, any other page directly with the column count. The centre is
// one argument, its two numbers joined by a comma.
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

// Words are joined without quoting, unlike the echo of the Complete functions, so an argument with
// a blank in it reads as two.
std::string DialogEchoLine(const std::string& word, const std::vector<std::string>& args) {
  std::string line = "Command>  " + word;
  for (const std::string& a : args) line += " " + a;
  return line + "\r\n";
}

DialogAnswer CompleteWithDialog(CCommand& command, const char* caption, std::vector<std::string> preset,
                                std::any* extra) {
  CDialogValues values;
  // The preset only fills the dialog; arguments already on the command are not shown to it.
  values.args = std::move(preset);
  const DialogAnswer answer = OpenCommandDialog(command.GetName(), caption, &values);
  if (answer != kDialogOk) return answer;
  // Replaces the whole list and drops the old quoting marks with it.
  command.MutableArgs() = values.args;
  if (extra) *extra = std::move(values.extra);
  std::string line = command.GetName();
  for (const std::string& a : values.args) {
    line += ' ';
    platform::AppendQuotedWord(&line, a);
  }
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
  return answer;
}
