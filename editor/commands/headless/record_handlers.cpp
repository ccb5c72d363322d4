/*
 * Stands in for command handlers by checking a command's arguments without carrying the command
 * out. RecordHandler maps the code to an argument form with FormOf, lets Parse run the
 * interpreter's parser for that form, then logs the line and journals it if the code is a
 * journaled one. The parsed values are thrown away, so only the parser's verdict counts.
 * InstallRecordHandlers puts this handler on an interpreter's codes.
 */
#include "editor/commands/headless/record_handlers.h"

#include <algorithm>
#include <cstdio>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/journal_codes.h"
#include "platform/base/log.h"

using CI = CCommandInterpreter;

namespace {

enum class Form { kNone, kRectangle, kPolygon, kEllipse, kCircle, kArc, kPath, kLabel, kInstance, kRepeat,
                  kRepeatObject, kMInstance, kMShape, kStretch, kPointList, kEnhancedSelect, kAttribute };

// Codes that share an argument syntax share a form: 0x503 and 0x604 both give kPolygon. A code not
// listed gives kNone, and its arguments are then echoed unchecked.
Form FormOf(int code) {
  switch (code) {
    case 0x502: case 0x600: case 0x601: case 0x602: case 0x603: return Form::kRectangle;
    case 0x503: case 0x604: case 0x605: case 0x606: case 0x607: return Form::kPolygon;
    case 0x504: return Form::kEllipse;
    case 0x505: return Form::kCircle;
    case 0x506: return Form::kArc;
    case 0x508: return Form::kPath;
    case 0x509: return Form::kLabel;
    case 0x50A: return Form::kInstance;
    case 0x610: return Form::kRepeat;
    case 0x615: return Form::kRepeatObject;
    case 0x329: return Form::kMInstance;
    case 0x32A: return Form::kMShape;
    case 0x30A: case 0x33E: case 0x636: return Form::kStretch;
    case 0x316: case 0x317: case 0x345: case 0x318: case 0x319: case 0x31B: case 0x31C: case 0x330: case 0x331:
    case 0x307: case 0x308: case 0x304: case 0x332: case 0x333: case 0x334: case 0x60C: case 0x611: case 0x612:
    case 0x639: case 0x642: case 0x401: case 0x40B: case 0x422:
      return Form::kPointList;
    case 0x355: return Form::kEnhancedSelect;
    case 0x314: return Form::kAttribute;
    default: return Form::kNone;
  }
}

// Gives nonzero when the arguments are acceptable; the locals serve only as targets for the
// parsers.
int Parse(Form form, CCommand& c) {
  std::string layer, name, word = "spacing";
  std::vector<Point> pts;
  int32_t a, b, d, e;
  double r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
  int i1 = -1, i2 = -1, i3 = -1;
  Point p, ps[4];
  switch (form) {
    case Form::kNone: return 1;
    case Form::kRectangle: return CI::ParseRectangleArgs(c, &layer, &a, &b, &d, &e);
    case Form::kPolygon: return CI::ParsePolygonArgs(c, &layer, &pts);
    case Form::kEllipse: return CI::ParseEllipseArgs(c, &layer, &a, &b, &d, &e, &r1);
    case Form::kCircle: return CI::ParseCircleArgs(c, &layer, &a, &b, &d, &e);
    case Form::kArc: return CI::ParseArcArgs(c, &layer, &pts, &p, &a, &b, &r1, &r2);
    case Form::kPath:
      if (CI::IsLongPathForm(c)) return CI::ParseLongPathArgs(c, &i1, &r1, &i2, &r2, &r3, &layer, &pts) != 0;
      return CI::ParsePathArgs(c, &layer, &pts);
    case Form::kLabel: return CI::ParseLabelArgs(c, &name, &layer, &p, &r1, &i1, &r2, &i2, &r3);
    case Form::kInstance: return CI::ParseInstanceArgs(c, &name, &p, &r1, &r2, &i1, &i2, &i3, &word, &r3, &r4);
    case Form::kRepeat: return CI::ParseRepeatArgs(c, &i1, &i2, &word, &r1, &r2, &r3, &i3);
    case Form::kRepeatObject: return CI::ParseRepeatObjectArgs(c, &r1, &r2, &r3);
    case Form::kMInstance: return CI::ParseMInstanceArgs(c, &name, &i1, &r1, &i2, &r2, &r3, &r5);
    case Form::kMShape: return CI::ParseMShapeArgs(c, &i1, &r1, &i2, &r2);
    case Form::kStretch: return CI::ParseStretchArgs(c, ps);
    case Form::kPointList: return CI::ParsePointList(c, &pts);
    case Form::kEnhancedSelect: {
      CEnhancedSelectCriteria criteria;
      return CI::ParseEnhancedSelectArgs(c, &criteria);
    }
    case Form::kAttribute: {
      // Fewer than 19 arguments pass without being parsed, so a line of 18 succeeds here whatever
      // it holds.
      if (c.GetArgCount() < 19) return 1;
      CAttributeChange change;
      return CI::ParseAttributeLine(c, &change);
    }
  }
  return 1;
}

}  // namespace

// Gives 0 in two cases: no active cell view, and arguments the parser refuses, which alone log
// "Invalid Command" here. Both return before the echo and the journal, so a refused line is never
// recorded.
int RecordHandler(CCommandInterpreter&, int code, CCommand& command) {
  Form form = FormOf(code);
  // Without arguments a command opens its dialog or tool: nothing to parse.
  if (form != Form::kNone && command.GetArgCount() > 0) {
    // The parsers ask for the view themselves; asking first keeps "no cell" apart from a bad line.
    if (!GetActiveCellView()) return 0;
    if (!Parse(form, command)) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid Command\r\n");
      return 0;
    }
  }
  // Kept per thread so that its buffer can be reused from one command to the next; the assign
  // below drops the previous text.
  thread_local std::string line;
  // Room for the longest code: eight hex digits make 19 characters, plus the terminating null.
  char head[24];
  std::snprintf(head, sizeof head, "Handled 0x%03X ", code);
  line.assign(head);
  line += command.GetName();
  for (const std::string& a : command.Args()) (line += ' ') += a;
  line += "\r\n";
  platform::LogText(platform::kLogNormal, line);
  if (IsJournaledCode(code)) RecordCommand(command);
  return 1;
}

// Replaces whatever handler a code had, so handlers installed earlier survive only if their codes
// are in keep; those set afterwards take over from this one.
void InstallRecordHandlers(CCommandInterpreter& interpreter, std::initializer_list<int> keep) {
  for (int code : interpreter.Codes()) {
    if (std::find(keep.begin(), keep.end(), code) != keep.end()) continue;
    interpreter.SetHandler(code, RecordHandler);
  }
}
