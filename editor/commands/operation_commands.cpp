// The operation group's commands on the selection's geometry (group 0x600): the cuts by rectangle and
// polygon, path joining, rotation and reflection, cut and move. The group entry refuses them while the
// paste, fillet or vertex-editing tools are busy; each handler checks the selection and the words,
// calls the document and journals a success.

#include "editor/commands/document_commands.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_repeat_modes.h"
#include "editor/document/doc_set_repeat.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

// The modes of the cut-and-move and break-path tools.
constexpr int kToolCutAndMove = 42;
constexpr int kToolBreakPath = 24;

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

void Journal(CCellDoc* doc, const CCommand& c) { doc->RecordCommand(c.GetName(), c.Args()); }

void Status(const char* text, const std::string& count) {
  if (CCommandHost* host = CommandHost()) {
    if (text) host->SetWindowText(text);
    host->SetStatusText(count);
  }
}

int SelectionCount(CCellDoc* doc) {
  CCell* cell = doc->GetEditCell();
  return cell ? std::as_const(*cell).Selection().GetSize() : 0;
}

// The group's guard: the paste, fillet and vertex-editing tools own the selection while they run.
bool Guarded(CCellDoc* doc, int code, const CCommand& c) {
  CDocView* view = doc->GetCellView();
  if (!view) return false;
  const int n = c.GetArgCount();
  const int tool = view->GetToolMode(), spare = view->GetSpareToolMode();
  const char* refusal = nullptr;
  if (tool == kToolPaste)
    refusal = n > 0 ? "ERROR>  Operation with command is not allowed in Paste process.\r\n"
                    : "ERROR>  Operation is not allowed in Paste process.\r\n";
  else if (spare == kToolPaste && n > 0)
    refusal = "ERROR>  Operation is not allowed in Paste process.\r\n";
  else if (tool == kToolFillet || (spare == kToolFillet && n > 0))
    refusal = "ERROR>  The command is not allowed in Fillet/Chamfer process.\r\n";
  else if ((tool == kToolEditVertices && (n == 0 || (n > 1 && code != 0x639))) ||
           (spare == kToolEditVertices && n > 0))
    refusal = "ERROR>  The command is not allowed in Edit Vertices process.\r\n";
  if (!refusal) return false;
  Error(refusal);
  return true;
}

bool Is(const std::string& a, const char* b) { return platform::EqualsNoCase(a, b); }

// "Repeat POLAR x,y radius start end mode total angle rotate base" and "Repeat ALONG mode total distance
// rotate base": the Repeat dialog's circular and along pages with every value, so a replay repeats them.
int RepeatModeCommand(CCellDoc* doc, CCommand& c) {
  const bool polar = Is(c.GetArg(0), "polar");
  const int n = c.GetArgCount();
  const auto real = [&](int i, double* v) { return CI::IsRealText(c.GetArg(i)) && CI::GetRealArg(c, i, v); };
  const auto integer = [&](int i, int* v) { return CI::IsIntegerText(c.GetArg(i)) && CI::GetIntArg(c, i, v); };
  bool ok = false;
  int done = 0;
  if (polar && n == 10) {
    int32_t cx = 0, cy = 0, radius_units = 0;
    double radius = 0, start = 0, end = 0, between = 0;
    int mode = 0, total = 0, rotate = 0, base = 0;
    ok = CI::ParsePoint(c.GetArg(1), &cx, &cy, 0, 0) && real(2, &radius) &&
         CI::ConvertLength(radius, c.GetArg(2), &radius_units) && real(3, &start) && real(4, &end) &&
         integer(5, &mode) && integer(6, &total) && real(7, &between) && integer(8, &rotate) && integer(9, &base) &&
         base >= 0 && base <= 8 && (mode == 0 || mode == 1);
    if (ok)
      done = RepeatCircular(*doc, cx, cy, radius_units, start, end, mode, total, between, rotate, base);
  } else if (!polar && n == 6) {
    int mode = 0, total = 0, rotate = 0, base = 0;
    double distance = 0;
    int32_t distance_units = 0;
    ok = integer(1, &mode) && integer(2, &total) && real(3, &distance) &&
         CI::ConvertLength(distance, c.GetArg(3), &distance_units) && integer(4, &rotate) && integer(5, &base) &&
         base >= 0 && base <= 8 && (mode == 0 || mode == 1);
    if (ok) done = RepeatAlong(*doc, mode, total, distance_units, rotate, base);
  }
  if (!ok) {
    Error(polar ? "ERROR>  Invalid Command\nUsage>  Repeat POLAR x,y radius start end mode total angle rotate base\r\n"
                : "ERROR>  Invalid Command\nUsage>  Repeat ALONG mode total distance rotate base\r\n");
    return 0;
  }
  if (!done) return 0;
  Status(nullptr, platform::StrFormat("%d", SelectionCount(doc)));
  Journal(doc, c);
  return 1;
}

// SetObjectRepeat: the last selected object is the target, the others the sources; the intervals and
// the density are checked whether typed or chosen in the dialog.
int SetObjectRepeatCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = doc->GetEditCell();
  if (!cell || SelectionCount(doc) < 2) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  const std::vector<CObj*> selection(selected.begin(), selected.end());
  CDocView* view = doc->GetCellView();
  const Point reference = view ? view->GetReferencePoint() : Point{kNoReferencePoint, kNoReferencePoint};
  const int32_t ref[2] = {reference.x, reference.y};
  CSetRepeatSpec spec;
  if (!SetObjectRepeatGrid(selection, reference.x != kNoReferencePoint ? ref : nullptr, &spec)) return 0;
  int result = 0;
  if (c.GetArgCount() == 0 && !CompleteRowFromDialog(c, "Set Repeat in The Object", &result)) return result;
  const int n = c.GetArgCount();
  double density = 100;
  if ((n != 2 && n != 3) || !CI::IsRealText(c.GetArg(0)) || !CI::IsRealText(c.GetArg(1)) ||
      !CI::GetRealArg(c, 0, &spec.x_interval) || !CI::GetRealArg(c, 1, &spec.y_interval) ||
      (n == 3 && (!CI::IsRealText(c.GetArg(2)) || !CI::GetRealArg(c, 2, &density)))) {
    Error("ERROR>  Invalid Command\nUsage>  SetRepeatObject {x-interval y-interval {density}}\r\n");
    return 0;
  }
  const char* refusal = spec.x_interval < 0   ? "ERROR> The X Interval must be greater than 0\r\n"
                        : spec.y_interval < 0 ? "ERROR> The Y Interval must be greater than 0\r\n"
                        : !(density >= 1 && density <= 100) ? "Density Percentage must be 1 - 100 value\r\n"
                                                            : nullptr;
  if (refusal) {
    Error(refusal);
    return 0;
  }
  spec.density = density;
  if (!SetObjectRepeat(*doc, spec)) return 0;
  Status(nullptr, platform::StrFormat("%d", SelectionCount(doc)));
  Journal(doc, c);
  return 1;
}

int RotateCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) return 0;
  int result = 0;
  if (c.GetArgCount() == 0 && !CompleteRowFromDialog(c, "Rotate", &result)) return result;
  double angle = 0;
  if (c.GetArgCount() != 1 || !CI::IsRealText(c.GetArg(0)) || !CI::GetRealArg(c, 0, &angle)) {
    Error("ERROR>  Invalid Command\nUsage>  Rotate {angle}\r\n");
    return 0;
  }
  if (!doc->Rotate(angle)) return 0;
  Journal(doc, c);
  return 1;
}

// Repeat: columns rows [[spacing|interval] dx dy [angle [separate]]]; without distances the selection's
// width and height are the pitch, and "interval" adds them to the given distances (gaps, not pitches).
int RepeatCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = doc->GetEditCell();
  if (!cell || SelectionCount(doc) == 0) return 0;
  int result = 0;
  if (c.GetArgCount() == 0 && !CompleteRowFromDialog(c, "Repeat", &result)) return result;
  if (c.GetArgCount() > 0 && (Is(c.GetArg(0), "polar") || Is(c.GetArg(0), "along"))) return RepeatModeCommand(doc, c);
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  Rect box{0, 0, 0, 0};
  CCellDoc::SelectionBoundingBox(selected, &box);
  const double width = (int64_t(box.right) - box.left) * 0.001, height = (int64_t(box.top) - box.bottom) * 0.001;
  int columns = 0, rows = 0, separate = 0;
  std::string type = "spacing";
  double dx = 0, dy = 0, angle = 0;
  if (!CI::ParseRepeatArgs(c, &columns, &rows, &type, &dx, &dy, &angle, &separate)) {
    Error("ERROR>  Invalid Command\nUsage>  Repeat {columns rows {{dist-type} x-dist y-dist {angle {bSeparateCheck {on|off}}}}}\r\n");
    return 0;
  }
  if (c.GetArgCount() == 2) dx = width, dy = height;
  // No column or no row would make nothing at all.
  if (columns < 1 || rows < 1) {
    Error("ERROR>  The number of rows/columns must be at least 1\r\n");
    return 0;
  }
  if (columns == 1 && rows == 1) {
    Error("ERROR>  The number of rows/columns must be greater than 1\r\n");
    return 0;
  }
  if (platform::EqualsNoCase(type, "interval")) dx += width, dy += height;
  if (!doc->RepeatArray(rows, columns, dx, dy, angle, separate)) return 0;
  Status(nullptr, platform::StrFormat("%d", SelectionCount(doc)));
  Journal(doc, c);
  return 1;
}

int ReflectCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) return 0;
  int result = 0;
  if (c.GetArgCount() == 0 && !CompleteRowFromDialog(c, "Reflect", &result)) return result;
  const char axis = c.GetArgCount() == 1 && !c.GetArg(0).empty() ? c.GetArg(0)[0] : 0;
  const char upper = char(std::toupper(static_cast<unsigned char>(axis)));
  if (upper != 'X' && upper != 'Y' && upper != 'Z') {
    Error("ERROR>  Invalid Command\nUsage>  Reflect {x|y|z}\r\n");
    return 0;
  }
  if (!doc->Reflect(axis)) return 0;
  Journal(doc, c);
  return 1;
}

// RotateCW, RotateCCW, ReflectX/Y/Z: the general command with the argument added; the journal line
// holds the general word.
int Shorthand(CCellDoc* doc, CCommand& c, const char* word, const char* arg, const char* latest,
              int (*run)(CCellDoc*, CCommand&)) {
  c.SetName(word);
  c.AddArg(arg);
  if (!run(doc, c)) return 0;
  doc->latest_command = latest;
  return 1;
}

// ConvertToPolygon, ConvertToCircle, ConvertToPath: no arguments, the selection's kinds checked here.
int ConvertCommand(CCellDoc* doc, CCommand& c, int code) {
  static const struct {
    int code;
    const char* usage;
    int kinds;  // what every selected object must be
    bool single;
    const char* wrong;
    const char* none;
  } kForms[] = {
      {0x638, "ERROR>  Invalid Command\nUsage>  ConvertToPolygon\r\n", kKindCircle | kKindEllipse, false,
       "ERROR>  You should select only Circle or Ellipse object\r\n", "ERROR>  No object selected\r\n"},
      {0x648, "ERROR>  Invalid Command\nUsage>  ConvertToCircle\r\n", kKindBox | kKindBoundary, true,
       "ERROR>  You should select only one Polygon\r\n", "ERROR>  You should select only one Polygon\r\n"},
      {0x651, "ERROR>  Invalid Command\nUsage>  ConverToPath\r\n", kKindBox | kKindBoundary | kKindCircle | kKindEllipse,
       false, "CMD_WARNING>  You should select only polygon/circle/ellipse/box object\r\n",
       "CMD_WARNING>  No object selected\r\n"},
  };
  const auto* form = &kForms[0];
  for (const auto& f : kForms)
    if (f.code == code) form = &f;
  if (c.GetArgCount() > 0) {
    Error(form->usage);
    return 0;
  }
  CCell* cell = doc->GetEditCell();
  const int n = SelectionCount(doc);
  if (n == 0) {
    Error(form->none);
    return 0;
  }
  bool fits = !form->single || n == 1;
  for (const CObj* o : std::as_const(*cell).Selection()) fits = fits && o && (o->GetKind() & form->kinds);
  if (!fits) {
    Error(form->wrong);
    return 0;
  }
  const int done = code == 0x638 ? doc->ConvertToPolygon() : code == 0x648 ? doc->ConvertToCircle() : doc->ConvertToPath();
  if (!done) return 0;
  Journal(doc, c);
  return 1;
}

// LayerOperation: six words (layer, On/Off, operation, layer, On/Off, output layer) over whole layers of
// the edit cell; nothing may be selected.
int LayerOperationCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) > 0) {
    Error("ERROR>  You should not select any objects\r\n");
    return 0;
  }
  // Without arguments the Layer Operation dialog chooses the six words; they complete the line as typed.
  if (c.GetArgCount() == 0 && CompleteFromDialog(c, "Layer Operation") != kDialogOk) return 0;
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>  LayerOperation LayerName {On|Off} {XOR|AND|OR|MINUS} LayerName {On|Off} "
      "LayerName\r\n";
  if (c.GetArgCount() != 6) {
    Error(kUsage);
    return 0;
  }
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  const auto find = [&](const std::string& name) {
    for (int i = 0; pane && i < pane->LayerSlots(); ++i)
      if (platform::EqualsNoCase(pane->LayerName(i), name)) return i;
    return -1;
  };
  const int a = find(c.GetArg(0)), b = find(c.GetArg(3)), out = find(c.GetArg(5));
  const char* missing = a < 0 ? "ERROR>  Layer1 is not exist\r\n"
                        : b < 0 ? "ERROR>  Layer2 is not exist\r\n"
                        : out < 0 ? "ERROR>  Output Layer is not exist\r\n"
                                  : nullptr;
  if (missing) {
    Error(missing);
    return 0;
  }
  const auto on_off = [](const std::string& w) {
    return platform::EqualsNoCase(w, "on") ? 1 : platform::EqualsNoCase(w, "off") ? 0 : -1;
  };
  const int keep_a = on_off(c.GetArg(1)), keep_b = on_off(c.GetArg(4));
  const std::string& op = c.GetArg(2);
  bool known = false;
  for (const char* w : {"XOR", "AND", "OR", "MINUS"}) known = known || platform::EqualsNoCase(op, w);
  if (keep_a < 0 || keep_b < 0 || !known) {
    Error(kUsage);
    return 0;
  }
  if (!doc->LayerOperation(LayerOperationArgs{a, keep_a, op, b, keep_b, out})) return 0;
  doc->latest_command = "LayerOperation";
  Journal(doc, c);
  Status(nullptr, platform::StrFormat("%d", SelectionCount(doc)));
  return 1;
}

// CutAndMove: the window's corners (the second relative to the first), then the base and target points
// (with three points the base is 0,0 and the target relative to 0,0).
int CutAndMoveCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  More than One Object must be selected.\r\n");
    return 0;
  }
  if (c.GetArgCount() == 0) {
    CDocView* view = doc->GetCellView();
    if (!view || !view->InstallTool(kToolCutAndMove)) {
      Error("ERROR>  CutAndMove Fail\r\n");
      return 0;
    }
    return 1;
  }
  Point p[4];
  if (!CI::ParseStretchArgs(c, p)) {
    Error("ERROR>  Invalid Command\nUsage>  CutAndMove {pt pt pt pt}\r\n");
    return 0;
  }
  const Point from = p[2], to = p[3];
  const Rect r{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
  if (!doc->CutAndMove(r, from, to)) {
    Error("ERROR>  CutAndMove Fail\r\n");
    Status(nullptr, platform::StrFormat("%d", SelectionCount(doc)));
    return 0;
  }
  Journal(doc, c);
  return 1;
}

// BreakPath: every selected object a path; the tool without an argument, else the point of the break.
int BreakPathCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = doc->GetEditCell();
  if (!cell) return 0;
  const CSelection& selection = std::as_const(*cell).Selection();
  if (selection.GetSize() == 0) {
    Error("ERROR>  More than one path must be selected.\r\n");
    return 0;
  }
  for (const CObj* o : selection)
    if (!o || o->GetKind() != kKindPath) {
      Error("ERROR>  Selected Object is not paths.\r\n");
      return 0;
    }
  if (c.GetArgCount() == 0) {
    CDocView* view = doc->GetCellView();
    if (view && view->InstallTool(kToolBreakPath)) return 1;
    Error("ERROR>  BreakPath Fail\r\n");
    return 0;
  }
  std::vector<Point> p;
  if (c.GetArgCount() != 1 || !CI::ParsePointList(c, &p) || p.size() != 1) {
    Error("ERROR>  Invalid Command\nUsage>  BreakPath {pt}\r\n");
    return 0;
  }
  // The origin is a point like any other: a path through it breaks there.
  if (!doc->BreakPath(p[0].x, p[0].y)) return 0;
  Journal(doc, c);
  Status("Selected path breaked.", platform::StrFormat("%d", SelectionCount(doc)));
  return 1;
}

}  // namespace

int RunOperationCommandOn(int code, CCommand& c) {
  CCommandView* active = GetActiveCellView();
  if (!active) return 0;
  CCellDoc* doc = active->GetDocument();
  if (!doc) return 0;
  if (code >= 0x600 && code <= 0x607) return RunCreateCommandOn(code, c);
  switch (code) {
    case 0x60B:
      // The arguments are ignored; the document checks the selection.
      if (!doc->ConnectPath()) return 0;
      Status("Selected paths connected.", "1");
      Journal(doc, c);
      return 1;
    case 0x638:
    case 0x648:
    case 0x651: return ConvertCommand(doc, c, code);
    case 0x633: return LayerOperationCommand(doc, c);
    case 0x636: return CutAndMoveCommand(doc, c);
    case 0x60C: return BreakPathCommand(doc, c);
    case 0x60F: return RotateCommand(doc, c);
    case 0x634: return Shorthand(doc, c, "rotate", "-90", "RotateCW", RotateCommand);
    case 0x635: return Shorthand(doc, c, "rotate", "90", "RotateCCW", RotateCommand);
    case 0x60E: return ReflectCommand(doc, c);
    case 0x610: return RepeatCommand(doc, c);
    case 0x615: return SetObjectRepeatCommand(doc, c);
    case 0x620: return Shorthand(doc, c, "reflect", "X", "ReflectX", ReflectCommand);
    case 0x621: return Shorthand(doc, c, "reflect", "Y", "ReflectY", ReflectCommand);
    case 0x622: return Shorthand(doc, c, "reflect", "Z", "ReflectZ", ReflectCommand);
    default: return RunGeometryCommandOn(doc, code, c);
  }
}

void InstallOperationCommands(CCommandInterpreter& interpreter) {
  // The paste, fillet and vertex-editing tools own the selection while they run: every command of the
  // group waits for them.
  interpreter.SetGroupGuard(0x600, [](int code, const CCommand& c) {
    CCellDoc* doc = GuardDocument();
    return doc && Guarded(doc, code, c);
  });
  for (int code : {0x600, 0x601, 0x602, 0x603, 0x604, 0x605, 0x606, 0x607, 0x60B, 0x60E, 0x60F, 0x620, 0x621, 0x622, 0x634, 0x635, 0x633, 0x636, 0x60C, 0x638, 0x648, 0x651, 0x610, 0x615})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      return RunOperationCommandOn(c, command);
    });
  for (int code : GeometryCommandCodes())
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      return RunOperationCommandOn(c, command);
    });
}
