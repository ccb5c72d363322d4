// The operation group's commands that rebuild the selection's geometry: the selection booleans, Size,
// Corner, Octbias, Slice, ChoppingAtHole, the vertex clean-up and reduction, ReversePatternGeneration and
// RemoveOverlap. They run behind the group's tool guard (RunOperationCommandOn); each checks the
// selection and the words, calls the document and journals a success.

#include "editor/commands/document_commands.h"

#include <any>
#include <cctype>
#include <vector>
#include <string>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }
void Warning(const char* text) { platform::LogText(platform::kLogWarning, text); }

// Records the line with its arguments as they stand at the moment of the call, so words a dialog
// has added to the command are journalled as if they had been typed. The commands call it once the
// document has reported success.
void Journal(CCellDoc* doc, const CCommand& c) { doc->RecordCommand(c.GetName(), c.Args()); }

// A document without an edit cell counts as an empty selection, so the commands that test for 0
// also stop there before they use the cell.
int SelectionCount(CCellDoc* doc) {
  CCell* cell = doc->GetEditCell();
  return cell ? std::as_const(*cell).Selection().GetSize() : 0;
}

// A null text leaves the window text as it is and refreshes just the selection count. Commands
// that change how many objects are selected call it after the operation, because the count is read
// here and not passed in.
void Status(CCellDoc* doc, const char* text) {
  if (CCommandHost* host = CommandHost()) {
    if (text) host->SetWindowText(text);
    host->SetStatusText(platform::StrFormat("%d", SelectionCount(doc)));
  }
}

void StatusText(const char* text) {
  if (CCommandHost* host = CommandHost()) host->SetWindowText(text);
}

// Null when there is no host; a caller has to choose its own default then, as BooleanCommand does.
const CCommandSettings* Settings() {
  CCommandHost* host = CommandHost();
  return host ? host->GetSettings() : nullptr;
}

bool Is(const std::string& word, const char* what) { return platform::EqualsNoCase(word, what); }

// Reads a real argument text, or one ending in "%" (the text before it); false when neither.
bool ReadAmount(const std::string& text, double* value, bool* percent) {
  *percent = false;
  // The argument reader works on a command and an index, so the loose text is wrapped in a
  // one-argument probe command.
  if (CI::IsRealText(text)) {
    CCommand probe;
    probe.AddArg(text);
    return CI::GetRealArg(probe, 0, value) != 0;
  }
  // "50%" gives 50 with percent set; the value is not scaled here, the caller multiplies by 0.01.
  // A lone "%" has nothing before it and fails the size test. When the function returns false,
  // percent may already be true, so both outputs count only after a true result.
  if (text.size() > 1 && text.back() == '%') {
    CCommand probe;
    probe.AddArg(text.substr(0, text.size() - 1));
    *percent = true;
    return CI::IsRealText(probe.GetArg(0)) && CI::GetRealArg(probe, 0, value) != 0;
  }
  return false;
}

// The user's undersize choice from a trailing ON or OFF; the word stays in the command for the journal.
// The number of arguments before it.
int TakeUndersizeChoice(const CCommand& c) {
  const int n = c.GetArgCount();
  if (n == 0) return 0;
  const std::string& last = c.GetArg(n - 1);
  if (!Is(last, "on") && !Is(last, "off")) return n;
  // The choice goes to the user's profile as soon as the word is seen, ahead of any check on the
  // other words, and stays there for later commands. For "size 5 on" the result is 1, so the
  // caller parses argument 0 and leaves "on" alone.
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
      .WriteInt("OptionSizeSelection", "UnlimitUndersize", Is(last, "on") ? 1 : 0);
  return n - 1;
}

// "SizeOperation"/"UnlimitUndersize" is 1 exactly while a Size command runs.
class SizeOperationMark {
 public:
  // The flag follows the object's lifetime, so each way out of the enclosing block resets it to 0.
  // Copying is deleted because the destructor of a copy would clear the flag while the first mark
  // is still alive.
  SizeOperationMark() { Write(1); }
  ~SizeOperationMark() { Write(0); }
  SizeOperationMark(const SizeOperationMark&) = delete;
  SizeOperationMark& operator=(const SizeOperationMark&) = delete;

 private:
  static void Write(int v) {
    platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
        .WriteInt("SizeOperation", "UnlimitUndersize", v);
  }
};

// Merge, Subtract, Intersect, Punch.
int BooleanCommand(CCellDoc* doc, CCommand& c, int code) {
  static const struct {
    int code;
    const char* word;
    const char* done;
  } kForms[] = {{0x608, "Merge", "Selected objects merged."},
                {0x609, "Subtract", "Subtract operation executed."},
                {0x60A, "Intersect", "Intersect result came out."},
                {0x614, "Punch", "Punch operation executed."}};
  // Starting at the Merge row means form is never null, even for a code the table lacks. A new
  // boolean form needs a row here as well as a case in RunGeometryCommandOn.
  const auto* form = &kForms[0];
  for (const auto& f : kForms)
    if (f.code == code) form = &f;
  // Other kinds in the selection do not count towards the two shapes required: one box and one
  // path give 1 and are refused.
  const int a = CountSelectedOfKinds(doc->GetEditCell(), kKindBox | kKindBoundary | kKindCircle | kKindEllipse);
  if (a <= 1) {
    Warning(code == 0x60A ? "WARNING>  select two or more rectangles, polygons, circles, ellipses or pins...\r\n"
                          : "WARNING>  select two or more rectangles or polygons ...\r\n");
    return 0;
  }
  const CCommandSettings* s = Settings();
  // Without settings the command behaves as if layers were ignored and puts the result on the
  // current layer.
  const bool ignore_layer = !s || s->ignore_layer;
  // The selector equals the command code in all four cases: 0x608 is 1544, 0x60A gives 1544 + 2 =
  // 1546, and 0x614 is 1556. Punch has its own branch because its code does not follow on from the
  // other three.
  const int selector = code == 0x614 ? 1556 : 1544 + (code - 0x608);
  if (!(ignore_layer ? doc->BooleanSelectedToCurrentLayer(selector) : doc->BooleanSelectedByLayer(selector))) return 0;
  Journal(doc, c);
  doc->latest_command = form->word;
  const int after = SelectionCount(doc);
  // The comparison picks just the message. By now the command is journalled, and it returns 1 on
  // either branch.
  if (after == a) {
    StatusText("No operation.");
  } else {
    Status(doc, form->done);
  }
  return 1;
}

// Turns the typed forms into one call of doc->Size. Mode 0 is a distance in microns, 1 a ratio and
// 2 an area; uniform is 1 when one amount serves both axes. Each branch on the number of words
// sets these and refuses a zero resize itself, so nothing after the branches checks the amounts
// again.
int SizeCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) return 0;
  int n = TakeUndersizeChoice(c);
  double x = 0, y = 0;
  int mode = 0, uniform = 1;
  bool percent = false;
  if (n == 0) {
    // The amounts go before a typed ON or OFF, which the line keeps.
    const int kept = c.GetArgCount();
    int result = 0;
    if (!CompleteRowFromDialog(c, "Size", &result, kept)) return result;
    // Kept is 0, or 1 for a lone ON or OFF. If "size on" gets "5 micro" from the dialog, the line
    // holds three words and n becomes 3 - 1 = 2, so the dialog's words go through the same checks
    // as typed ones.
    n = c.GetArgCount() - kept;
  }
  if (n == 1) {
    const std::string& t = c.GetArg(0);
    if (t.empty()) {
      Error("ERROR>  Invalid Command\nUsage>  size {floating} {micro|ratio}\r\n");
      return 0;
    }
    if (!ReadAmount(t, &x, &percent)) {
      Error("ERROR>  The size has only floating number\r\n");
      return 0;
    }
    // A plain "2" stays in mode 0 as 2 microns, while "50%" becomes 0.5 in mode 1.
    if (percent) x *= 0.01, mode = 1;
    if (x == 0) {
      Error("ERROR>  The floating number cannot be 0.0\r\n");
      return 0;
    }
  } else if (n == 2) {
    const std::string &t0 = c.GetArg(0), &t1 = c.GetArg(1);
    if (t0.empty() || t1.empty()) {
      Error("ERROR>  Invalid Command\nUsage>  size {floating} {floating} {ratio}\r\n");
      return 0;
    }
    // The second word is tested as a unit first; if it is none of these, it is read as the amount
    // for the other axis.
    if (Is(t1, "ratio") || Is(t1, "micro") || Is(t1, "%") || Is(t1, "area")) {
      if (!ReadAmount(t0, &x, &percent)) {
        Error("ERROR>  The size has only floating number\r\n");
        return 0;
      }
      if (Is(t1, "micro")) {
        if (x == 0) {
          Warning("Warning>  0 um resizing does not make any change.\r\n");
          return 0;
        }
      } else if (Is(t1, "area")) {
        mode = 2;
        if (x == 0) {
          Error("ERROR>  0 um2 resizing is not allowed.\r\n");
          return 0;
        }
      } else {
        // ReadAmount has already taken off a percent sign, so "50 ratio", "50 %" and "50% ratio"
        // are scaled once and all give 0.5.
        mode = 1;
        x *= 0.01;
        if (x == 0) {
          Error("ERROR>  0% resizing is not allowed.\r\n");
          return 0;
        }
      }
    } else {
      // Two amounts are percentages with or without the sign: "150 50" gives x 1.5 and y 0.5. One
      // of them may be 0, but not both.
      uniform = 0, mode = 1;
      bool p2 = false;
      if (!ReadAmount(t0, &x, &percent) || !ReadAmount(t1, &y, &p2)) {
        Error("ERROR>  The size has only floating number\r\n");
        return 0;
      }
      x *= 0.01, y *= 0.01;
      if (x == 0 && y == 0) {
        Warning("Warning>  0% resizing is not allowed.\r\n");
        return 0;
      }
    }
  } else if (n == 3) {
    if (c.GetArg(0).empty() || c.GetArg(1).empty()) {
      Error("ERROR>  Invalid Command\nUsage>  size {floating} {floating} {micro|ratio|area}\r\n");
      return 0;
    }
    // Separate amounts for the two axes exist just as ratios, so a micron or area unit is refused
    // here.
    if (Is(c.GetArg(2), "micro") || Is(c.GetArg(2), "area")) {
      Error("ERROR>  Invalid Command\nUsage>  size {floating} {floating} {ratio}\r\n");
      return 0;
    }
    bool p1 = false, p2 = false;
    if (!ReadAmount(c.GetArg(0), &x, &p1) || !ReadAmount(c.GetArg(1), &y, &p2)) {
      Error("ERROR>  The size has only floating number\r\n");
      return 0;
    }
    x *= 0.01, y *= 0.01, uniform = 0, mode = 1;
    if (x == 0 && y == 0) {
      Warning("Warning>  0% resizing is not allowed.\r\n");
      return 0;
    }
  } else {
    Error("ERROR>  Invalid Command\nUsage>  size {floating} {floating} {ratio}\r\n");
    return 0;
  }
  int done;
  {
    // The inner block ends the mark straight after doc->Size, so the profile flag is back at 0
    // before the result is looked at. Moving the call out of the block would run it with the flag
    // at 0.
    SizeOperationMark mark;
    done = doc->Size(x, uniform ? 0 : y, mode, uniform);
  }
  if (!done) return 0;
  doc->latest_command = "Size";
  Status(doc, nullptr);
  Journal(doc, c);
  return 1;
}

// Needs two selected objects, as there is nothing to overlap with fewer. The optional word, in any
// letter case, turns on the flag handed to doc->RemoveOverlap; a zero result is shown as "No
// operation." and is not journalled.
int RemoveOverlapCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) < 2) {
    Error("ERROR>  You should select at least two objects.\r\n");
    return 0;
  }
  int flag = 0;
  if (c.GetArgCount() > 0) {
    if (!Is(c.GetArg(0), "ignorelayer")) {
      Error("ERROR>  Invalid Command\nUsage>  RemoveOverlap {IgnoreLayer}\n");
      return 0;
    }
    flag = 1;
  }
  if (!doc->RemoveOverlap(flag)) {
    StatusText("No operation.");
    return 0;
  }
  doc->latest_command = "ROL";
  Journal(doc, c);
  Status(doc, "Remove overlap operation executed.");
  return 1;
}

int ReversePatternCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = doc->GetEditCell();
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  You should select at least one object.\r\n");
    return 0;
  }
  if (CountSelectedOfKinds(cell, 119) == 0) {
    Error("ERROR>  There is no object can run the function.\r\n");
    return 0;
  }
  int respective = 0, hole = 0;
  const int n = c.GetArgCount();
  // Position matters: group or respective may stand first and hole last. "respective hole" sets
  // both flags, and "hole" alone passes because it is first and last at once, but "hole
  // respective" fails on its first word. No words at all means group without hole, and three words
  // fail before the loop starts.
  bool ok = n <= 2;
  for (int i = 0; ok && i < n; ++i) {
    const std::string& w = c.GetArg(i);
    if (i == 0 && Is(w, "group"))
      respective = 0;
    else if (i == 0 && Is(w, "respective"))
      respective = 1;
    else if (Is(w, "hole") && (i == n - 1))
      hole = 1;
    else
      ok = false;
  }
  if (!ok) {
    Error("ERROR>  Invalid Command\nUsage>  ReversePatternGeneration {group|respective} {hole}\r\n");
    return 0;
  }
  if (!doc->ReversePatternGeneration(respective, hole)) {
    StatusText("No operation.");
    return 0;
  }
  doc->latest_command = "RPG";
  Journal(doc, c);
  Status(doc, "Reverse pattern generation operation executed.");
  return 1;
}

// Tool modes of the forms without arguments.
constexpr int kToolAddVertex = 14, kToolDeleteVertex = 15, kToolSize = 44, kToolSlice = 47, kToolEditVertex = 43,
              kToolVertexDelete = 49;

// A document without a view fails the same way as a view that refuses the tool, and the caller's
// own text is logged. What success means is up to the caller: Slice and GSize return 1 for an
// installed tool, while the vertex commands return 0 in either case.
bool InstallTool(CCellDoc* doc, int mode, const char* failure) {
  CDocView* view = doc->GetCellView();
  if (view && view->InstallTool(mode)) return true;
  Error(failure);
  return false;
}

// The points of every argument, chained ("@" relative to the previous one); false after the usage text.
bool PointArgs(const CCommand& c, std::vector<Point>* points, const char* usage) {
  // An empty list counts as a failure too, so callers can pass size and data to the document
  // knowing there is at least one point.
  if (!CI::ParsePointList(c, points) || points->empty()) {
    Error(usage);
    return false;
  }
  return true;
}

// Without arguments this just starts the slice tool, and nothing is journalled for that. With
// arguments it cuts at once along the two points given.
int SliceCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  More than One Object must be selected.\r\n");
    return 0;
  }
  if (c.GetArgCount() == 0) return InstallTool(doc, kToolSlice, "ERROR>  Slice Fail\r\n") ? 1 : 0;
  std::vector<Point> p;
  // Both the arguments and the parsed points must number two, which makes the reads of p[0] and
  // p[1] below valid.
  if (c.GetArgCount() != 2 || !CI::ParsePointList(c, &p) || p.size() != 2) {
    Error("ERROR>  Invalid Command\nUsage>  Slice {pt pt}\r\n");
    return 0;
  }
  if (!doc->Slice(p[0], p[1])) return 0;
  Status(doc, nullptr);
  Journal(doc, c);
  return 1;
}

int ChopCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  More than One Object must be selected.\r\n");
    return 0;
  }
  if (c.GetArgCount() > 0) {
    Error("ERROR>  Invalid Command\nUsage>  ChoppingAtHole\r\n");
    return 0;
  }
  if (!doc->ChoppingHole()) return 0;
  Status(doc, nullptr);
  Journal(doc, c);
  return 1;
}

// Returns true when the command must stop, after logging why. The callers test for an empty
// selection first, so that case ends without a message from here.
bool RefuseRound(CCellDoc* doc) {
  if (CountSelectedOfKinds(doc->GetEditCell(), kKindCircle | kKindEllipse) == 0) return false;
  Error("ERROR>  Circle / Arc / Donut / Ellipse object detected\r\n");
  return true;
}

int CornerCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0 || RefuseRound(doc)) return 0;
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>  corner {45|90|any} {inside|outside} {inner|outer} {floating}\r\n";
  int result = 0;
  // A false return means the line was not completed, and the dialog's result becomes the
  // command's. Otherwise the filled line falls through to the same checks as a typed one.
  if (c.GetArgCount() == 0 && !CompleteRowFromDialog(c, "Corner", &result)) return result;
  if (c.GetArgCount() != 4) {
    Error(kUsage);
    return 0;
  }
  const std::string &a = c.GetArg(0), &r1 = c.GetArg(1), &r2 = c.GetArg(2);
  // Zero is a valid angle, standing for "any", so -1 marks a word that is not recognised and the
  // test below is for less than 0. "corner 45 inside outer 2" gives angle 45, outside 0, outer 1
  // and size 2. The digits are compared as text, so "45.0" is refused.
  const int angle = a == "90" ? 90 : a == "45" ? 45 : Is(a, "any") ? 0 : -1;
  const int outside = Is(r1, "inside") ? 0 : Is(r1, "outside") ? 1 : -1;
  const int outer = Is(r2, "inner") ? 0 : Is(r2, "outer") ? 1 : -1;
  double size = 0;
  if (angle < 0 || outside < 0 || outer < 0 || !CI::IsRealText(c.GetArg(3)) || !CI::GetRealArg(c, 3, &size)) {
    Error(kUsage);
    return 0;
  }
  // Only zero is turned away here; a negative size goes on to doc->Corner.
  if (size == 0) {
    Warning("Warning>  0 um cornering does not make any change.\r\n");
    return 0;
  }
  if (!doc->Corner(angle, outside, outer, size)) return 0;
  doc->latest_command = "Corner";
  Journal(doc, c);
  Status(doc, nullptr);
  return 1;
}

// Follows the same path as CornerCommand, with a single amount: selection, round shapes, dialog
// when no argument is given, then the number. As there, a zero amount is refused with a warning
// and a negative one is passed on.
int OctbiasCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0 || RefuseRound(doc)) return 0;
  double radius = 0;
  int result = 0;
  if (c.GetArgCount() == 0 && !CompleteRowFromDialog(c, "Octbias", &result)) return result;
  if (c.GetArgCount() != 1 || !CI::IsRealText(c.GetArg(0)) || !CI::GetRealArg(c, 0, &radius)) {
    Error("ERROR>  Invalid Command\nUsage>  octbias {floating}\r\n");
    return 0;
  }
  if (radius == 0) {
    Warning("Warning>  0 um octbias does not make any change.\r\n");
    return 0;
  }
  if (!doc->Octbias(radius)) return 0;
  doc->latest_command = "octbias";
  Journal(doc, c);
  Status(doc, nullptr);
  return 1;
}

int RemoveVerticesCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  You should select at least one object.\r\n");
    return 0;
  }
  if (CountSelectedOfKinds(doc->GetEditCell(), kKindBox | kKindBoundary | kKindPath) == 0) {
    Error("ERROR>  There is no object can run the function.\r\n");
    return 0;
  }
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>  RemoveUnnecessaryVertices {edge floating} {redundant}\r\n";
  int edge = 0, redundant = 0;
  double length = 0;
  const int n = c.GetArgCount();
  if (n == 0) {
    // The dialog runs its own line.
    int result = 0;
    // Unlike the Corner and Octbias dialogs, this one does not hand its words back for the checks
    // below, so its result is returned directly and nothing is journalled here.
    CompleteRowFromDialog(c, "Remove Unnecessary Vertices", &result);
    return result;
  }
  // Three forms pass: "redundant" sets just that flag, "0.5" sets edge with length 0.5, and "0.5
  // redundant" sets both. The length has to come first, so "redundant 0.5" ends in the usage text.
  if (n == 1 && Is(c.GetArg(0), "redundant")) {
    redundant = 1;
  } else if ((n == 1 || (n == 2 && Is(c.GetArg(1), "redundant"))) && CI::IsRealText(c.GetArg(0)) &&
             CI::GetRealArg(c, 0, &length)) {
    edge = 1;
    redundant = n == 2;
  } else {
    Error(kUsage);
    return 0;
  }
  if (!doc->RemoveUnnecessaryVertices(edge, length, redundant)) return 0;
  doc->latest_command = "RUV";
  Journal(doc, c);
  Status(doc, "Remove unnecessary vertices operation executed.");
  return 1;
}

int ReduceVerticesCommand(CCellDoc* doc, CCommand& c) {
  // The count is also 0 for an empty selection, so no separate test for that is needed.
  if (CountSelectedOfKinds(doc->GetEditCell(), 103) == 0) {
    Error("ERROR>  There is no object can run the function.\r\n");
    return 0;
  }
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>  ReduceVertices ratio|count {start_index end_index} {TRUE|FALSE}\r\n";
  const int n = c.GetArgCount();
  if (n == 0) {
    CDocView* view = doc->GetCellView();
    if (!view || !view->InstallTool(kToolVertexDelete)) {
      Error("ERROR>  Reduce Vertices Fail\r\n");
      return 0;
    }
    // With a single object the tool alone does the work; with more, the dialog opens beside it.
    // The view is fetched again once the dialog closes, and Cancel runs only if the reduction tool
    // is still active, so another tool started meanwhile is left running. The return is 1 whatever
    // the dialog answered.
    if (SelectionCount(doc) > 1) {
      // The dialog runs its own line; the vertex tool it worked beside ends with it.
      CDialogValues values;
      OpenCommandDialog("reducevertices", "Reduce Vertices", &values);
      CDocView* after = doc->GetCellView();
      if (after && after->GetToolMode() == kToolVertexDelete)
        if (CCommandHost* host = CommandHost())
          if (CCommandInterpreter* interpreter = host->GetInterpreter()) interpreter->RunCommand("Cancel", {});
    }
    return 1;
  }
  int type = 0, count = 0, start = 0, end = 0, flag = 1;
  double ratio = 0;
  // Two words are refused because a start index needs its end index. When they are left out, start
  // and end stay 0 and flag stays 1.
  bool ok = n == 1 || n == 3 || n == 4;
  // Whole numbers are tested before reals because they are counts: "40" gives type 1 with count
  // 40, and "-5" gives type 2 with count 5. Any other real is a percentage, so "12.5" stays type 0
  // with ratio 0.125.
  if (ok && CI::IsIntegerText(c.GetArg(0))) {
    int v = 0;
    ok = CI::GetIntArg(c, 0, &v) != 0;
    type = v >= 0 ? 1 : 2;
    count = v >= 0 ? v : -v;
  } else if (ok && CI::IsRealText(c.GetArg(0)) && CI::GetRealArg(c, 0, &ratio)) {
    ratio *= 0.01;
  } else {
    ok = false;
  }
  if (ok && n >= 3) ok = CI::IsIntegerText(c.GetArg(1)) && CI::IsIntegerText(c.GetArg(2)) &&
                         CI::GetIntArg(c, 1, &start) && CI::GetIntArg(c, 2, &end);
  if (ok && n == 4) {
    // The value -1 marks a word that is neither true nor false and leads to the usage text.
    flag = Is(c.GetArg(3), "true") ? 1 : Is(c.GetArg(3), "false") ? 0 : -1;
    ok = flag >= 0;
  }
  if (!ok) {
    Error(kUsage);
    return 0;
  }
  if (!doc->ReduceVertices(type, ratio, count, start, end, flag)) return 0;
  doc->latest_command = "RDV";
  Journal(doc, c);
  Status(doc, "Reduce vertices operation executed.");
  return 1;
}

// On return, refused holds the opposite of the result. Exactly one object is required first, which
// is why looking at the first selected kind is enough to judge the whole selection.
bool OneEditable(CCellDoc* doc, bool* refused) {
  CCell* cell = doc->GetEditCell();
  *refused = true;
  if (SelectionCount(doc) != 1) {
    Warning("WARNING>  Only one object should be selected.\r\n");
    return false;
  }
  const int kind = FirstSelectedKind(cell);
  if (kind == kKindText) {
    Error("ERROR>  Label object detected.\r\n");
    return false;
  }
  if (kind == kKindCircle || kind == kKindEllipse) {
    Error("ERROR>  Circle/arc/donut/ellipse object detected.\r\n");
    return false;
  }
  *refused = false;
  return true;
}

// The selection is checked here for the tool form alone; typed points go straight to
// doc->AddVertex, and a zero result ends the command without a journal entry. The tool form
// returns 0 even when the tool starts.
int AddVertexCommand(CCellDoc* doc, CCommand& c) {
  if (c.GetArgCount() == 0) {
    bool refused = false;
    if (!OneEditable(doc, &refused)) return 0;
    InstallTool(doc, kToolAddVertex, "ERROR>  AddVertex Fail.\r\n");
    return 0;
  }
  std::vector<Point> p;
  if (!PointArgs(c, &p, "ERROR>  Invalid Command\nUsage>  AddVertex {pt pt {pt}+}\r\n")) return 0;
  if (!doc->AddVertex(int(p.size()), p.data())) return 0;
  Journal(doc, c);
  return 1;
}

// Works like AddVertexCommand, but also refreshes the shown selection count after typed points
// have been applied.
int DeleteVertexCommand(CCellDoc* doc, CCommand& c) {
  if (c.GetArgCount() == 0) {
    bool refused = false;
    if (!OneEditable(doc, &refused)) return 0;
    InstallTool(doc, kToolDeleteVertex, "ERROR>  DeleteVertex Fail\r\n");
    return 0;
  }
  std::vector<Point> p;
  if (!PointArgs(c, &p, "ERROR>  Invalid Command\nUsage>  DeleteVertex {pt}*\r\n")) return 0;
  if (!doc->DeleteVertex(int(p.size()), p.data())) return 0;
  Journal(doc, c);
  Status(doc, nullptr);
  return 1;
}

int EditVertexCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) != 1) return 0;
  if (CountSelectedOfKinds(doc->GetEditCell(), 120) > 0) {
    Error("ERROR>  Instance / Circle / Arc / Donut / Ellipse / Label object detected\r\n");
    return 0;
  }
  if (c.GetArgCount() == 0) {
    platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
    // Any stored value other than "Text", and a missing one, selects the visual tool.
    if (!platform::EqualsNoCase(profile.GetString("EditVertices", "EditMode", "Visual"), "Text")) {
      InstallTool(doc, kToolEditVertex, "ERROR>  New Edit Vertices Fail\r\n");
      return 0;
    }
    // The text front end: its points complete the line, which goes on as typed.
    CDialogValues values;
    const DialogAnswer answer = OpenCommandDialog("EditVertex", "Edit Vertices", &values);
    // Cancelling counts as handled and returns 1; any other answer but OK returns 0.
    if (answer != kDialogOk) return answer == kDialogCancel ? 1 : 0;
    // The command had no arguments on this path, so afterwards it holds just the dialog's words.
    // The echo passes them through "%s" so that a percent sign in them is not read as a format,
    // and the nested call then takes the typed branch, which does the parsing and the journalling.
    for (const std::string& a : values.args) c.MutableArgs().push_back(a);
    platform::LogMessage(platform::kLogNormal, "%s", DialogEchoLine(c.GetName(), c.Args()).c_str());
    const int done = EditVertexCommand(doc, c);
    // The pointer form of any_cast gives null instead of throwing when no int is stored, so a
    // dialog that sets nothing leaves the mode as it was.
    const int* visual = std::any_cast<int>(&values.extra);
    if (visual && *visual) {
      // "VIsual Mode": the text applied, the visual front end from now on.
      profile.WriteString("EditVertices", "EditMode", "Visual");
      InstallTool(doc, kToolEditVertex, "ERROR>  New Edit Vertices Fail\r\n");
    }
    // The result is that of the text edit, whether or not the visual tool could be started after
    // it.
    return done;
  }
  std::vector<Point> p;
  if (!PointArgs(c, &p, "ERROR>  Invalid Command\nUsage>  EditVertex {pt pt pt pt {pt}*}\r\n")) return 0;
  if (!doc->EditVertex(int(p.size()), p.data())) return 0;
  Journal(doc, c);
  return 1;
}

int PathToPolygonCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) != 1 || FirstSelectedKind(doc->GetEditCell()) != kKindPath) {
    Error("ERROR>  You should select a path.\r\n");
    return 0;
  }
  if (!doc->PathToPolygon()) return 0;
  doc->latest_command = "PTP";
  Journal(doc, c);
  return 1;
}

int FourPathsCommand(CCellDoc* doc, CCommand& c) {
  // Both counts are needed: the first fixes the size of the selection, the second makes sure all
  // four are paths. Four paths and a box fail on the first, three paths and a box on the second.
  if (SelectionCount(doc) != 4 || CountSelectedOfKinds(doc->GetEditCell(), kKindPath) != 4) {
    Error("ERROR>  You should select only 4 paths.\r\n");
    return 0;
  }
  if (!doc->FourPaths2Rectangle()) return 0;
  doc->latest_command = "FPTR";
  Journal(doc, c);
  Status(doc, nullptr);
  return 1;
}

int ObjectToInstanceCommand(CCellDoc* doc, CCommand& c) {
  CDocView* view = doc->GetCellView();
  if (view && view->IsEditingInPlace()) {
    Error("ERROR>  This function is not allowed in Edit In Place.\r\n");
    return 0;
  }
  const int n = SelectionCount(doc);
  // Every selected object must be of an accepted kind: with three selected and two accepted, the
  // counts differ and the command is refused as a whole.
  if (n == 0 || CountSelectedOfKinds(doc->GetEditCell(), 103) != n) {
    Error("ERROR>  You should select one or more rectangle/polygon/path/circle/ellipse/arc/donut object(s).\r\n");
    return 0;
  }
  if (!doc->ObjectToInstance(c.GetArgCount() > 0 ? c.GetArg(0) : std::string())) return 0;
  doc->latest_command = "OTI";
  Journal(doc, c);
  Status(doc, nullptr);
  return 1;
}

int GSizeCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  You should select one or more ojbects\r\n");
    return 0;
  }
  const int n = TakeUndersizeChoice(c);
  // ON or OFF alone also gets here: "gsize on" stores the choice and then starts the tool.
  if (n == 0) return InstallTool(doc, kToolSize, "ERROR>  GSize Fail\r\n") ? 1 : 0;
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>  1. GSize\r\n2. GSize {{LeftTop|Top|RightTop|Right|RightBottom|Bottom|LeftBottom|"
      "Left|Center} floating {floating} {micro|ratio}}\r\n3. GSize {{LT|T|RT|R|RB|B|LB|L|C} floating {floating} "
      "{micro|ratio}}\r\n";
  static const char* const kAnchors[] = {"LEFTTOP", "TOP", "RIGHTTOP", "LEFT", "CENTER", "RIGHT", "LEFTBOTTOM",
                                         "BOTTOM", "RIGHTBOTTOM", "LT", "T", "RT", "L", "C", "R", "LB", "B", "RB"};
  int i = 0;
  std::string anchor = "CENTER";
  for (const char* a : kAnchors)
    if (Is(c.GetArg(0), a)) anchor = c.GetArg(0), i = 1;
  double x = 0, y = 0;
  const auto usage = [&] {
    Error(kUsage);
    return 0;
  };
  // From here i moves past each word taken, and testing it against n keeps a trailing ON or OFF
  // from being read as an amount. "gsize lt 50 150 ratio on" has n 4: the anchor is "lt", x is 50,
  // y is 150, and ratio scales them to 0.5 and 1.5.
  if (i >= n || !CI::IsRealText(c.GetArg(i)) || !CI::GetRealArg(c, i, &x)) return usage();
  ++i;
  // A single amount serves both axes unless a second number follows.
  y = x;
  if (i < n && CI::IsRealText(c.GetArg(i))) {
    if (!CI::GetRealArg(c, i, &y)) return usage();
    ++i;
  }
  int ratio = 0;
  if (i < n) {
    if (Is(c.GetArg(i), "ratio"))
      ratio = 1;
    else if (!Is(c.GetArg(i), "micro"))
      return usage();
    ++i;
  }
  // A word left over at this point has no meaning, so the whole line is refused.
  if (i < n) return usage();
  if (ratio) {
    x *= 0.01, y *= 0.01;
    // Stricter than SizeCommand, which accepts one zero ratio beside a nonzero one: here either
    // axis at zero refuses the command.
    if (x == 0 || y == 0) {
      Error("Warning>  0% resizing is not allowed.\r\n");
      return 0;
    }
  }
  if (!doc->GSize(x, y, ratio, anchor)) return 0;
  doc->latest_command = "GSize";
  Status(doc, nullptr);
  Journal(doc, c);
  return 1;
}

}  // namespace

// Returns the command's own result, or 0 for a code that is not a geometry command. The cases and
// the list in GeometryCommandCodes hold the same twenty codes, and a new command has to be added
// to both.
int RunGeometryCommandOn(CCellDoc* doc, int code, CCommand& c) {
  switch (code) {
    case 0x608:
    case 0x609:
    case 0x60A:
    case 0x614: return BooleanCommand(doc, c, code);
    case 0x60D: return SizeCommand(doc, c);
    case 0x64A: return ReversePatternCommand(doc, c);
    case 0x64F: return RemoveOverlapCommand(doc, c);
    case 0x642: return SliceCommand(doc, c);
    case 0x64B: return ChopCommand(doc, c);
    case 0x631: return CornerCommand(doc, c);
    case 0x632: return OctbiasCommand(doc, c);
    case 0x649: return RemoveVerticesCommand(doc, c);
    case 0x64D: return ReduceVerticesCommand(doc, c);
    case 0x611: return AddVertexCommand(doc, c);
    case 0x612: return DeleteVertexCommand(doc, c);
    case 0x639: return EditVertexCommand(doc, c);
    case 0x647: return PathToPolygonCommand(doc, c);
    case 0x641: return FourPathsCommand(doc, c);
    case 0x646: return ObjectToInstanceCommand(doc, c);
    case 0x643: return GSizeCommand(doc, c);
    default: return 0;
  }
}

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept.
const std::vector<int>& GeometryCommandCodes() {
  static const std::vector<int> codes = {0x608, 0x609, 0x60A, 0x614, 0x60D, 0x64A, 0x64F, 0x642, 0x64B, 0x631, 0x632,
                                         0x649, 0x64D, 0x611, 0x612, 0x639, 0x647, 0x641, 0x646, 0x643};
  return codes;
}
