// The creation group: snap and gravity modes, and every shape the cell document makes from a command
// line; and the selection's shape operations of the operation group, whose tools draw their operand. A
// form whose mouse tool cannot start answers with its "... Fail" text.

#include "editor/commands/document_commands.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/instance_dialog_values.h"
#include "editor/database/cell.h"
#include "editor/database/cell_journal.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/technology/layer_def.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

// A null text leaves the window text as it is and updates only the count.
void Status(const char* text, const std::string& count = "1") {
  if (CCommandHost* host = CommandHost()) {
    if (text) host->SetWindowText(text);
    host->SetStatusText(count);
  }
}

// A creation that succeeded: journal, latest command, status.
int Created(CCellDoc* doc, const CCommand& command, const char* latest, const char* status) {
  doc->RecordCommand(command.GetName(), command.Args());
  // Null leaves the earlier value standing: a circle keeps the previous latest command, and the
  // long path form keeps the previous status.
  if (latest) doc->latest_command = latest;
  if (status) Status(status);
  return 1;
}

// The layer of a creation: the given name, added when the technology lacks it, or the current layer.
// -1 after the command's layer text (with `quiet_when_current`, silently for an omitted layer).
int ResolveLayer(const std::string& given, const char* text, bool quiet_when_current = false) {
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  // Without a layer pane an omitted layer stays an empty name, and the index then becomes -1.
  const std::string name = given.empty() && pane ? pane->GetCurrentLayerName() : given;
  const int index = pane && !name.empty() ? pane->GetOrCreateLayer(name) : -1;
  // A layer that was named but could not be resolved is reported in either mode; the quiet flag
  // covers only the omitted one.
  if (index < 0 && !(given.empty() && quiet_when_current))
    platform::LogMessage(platform::kLogError, text, name.c_str());
  return index;
}

// Forms without arguments start a mouse tool, which this build does not have yet.
int ToolForm(CCellDoc* doc, int mode, const char* fail) {
  CDocView* view = doc ? doc->GetCellView() : nullptr;
  if (!view || !view->InstallTool(mode)) {
    Error(fail);
    return 0;
  }
  return 1;
}

platform::CProfile GravityProfile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }

// While the active cell's journal replays, options change in memory only: the replay puts back the
// settings it found, which the store still holds, and a long journal of option lines does not cost a
// store write each.
bool JournalReplaying() {
  // A missing host, view, cell or journal counts as not replaying, so options are then written to
  // the store.
  CCommandHost* host = CommandHost();
  CCommandView* view = host ? host->GetActiveView() : nullptr;
  CCell* cell = view ? view->GetEditCell() : nullptr;
  return cell && cell->GetJournal() && cell->GetJournal()->IsReplaying();
}

void WriteGravityOption(const char* name, int mode) {
  if (!JournalReplaying()) GravityProfile().WriteInt("GravitySnapMode", name, mode);
}

// The position of the word in the table is the mode number, so "hor" sets mode 2. The number is
// also what the profile stores, so reordering the table would change the meaning of saved
// settings. The table must stay in lower case because the argument is lowered before the
// comparison.
int SnapModeCommand(CCommand& c) {
  static const char* const kWords[] = {"straight", "vert", "hor", "1seg", "2seg"};
  if (c.GetArgCount() == 1) {
    const std::string word = platform::ToLowerAscii(c.GetArg(0));
    for (int mode = 0; mode < 5; ++mode) {
      if (word != kWords[mode]) continue;
      if (CCommandHost* host = CommandHost()) host->SetSnapMode(mode);
      if (CDocFrame* frame = DocFrame()) frame->SetSnapMode(mode);
      WriteGravityOption("SnapMode", mode);
      // The mode is already set at this point. Only the journal entry depends on a main window and
      // an active document, so the command also succeeds with no cell open.
      if (CCommandHost* host = CommandHost(); host && host->HasMainWindow() && host->GetActiveView())
        if (CCellDoc* doc = host->GetActiveView()->GetDocument()) doc->RecordCommand(c.GetName(), c.Args());
      return 1;
    }
  }
  Error("ERROR>  Invalid Command\nUsage>  SnapMode {straight|vert|hor|1seg|2seg}\r\n");
  return 0;
}

int GravityCommand(CCommand& c) {
  static const char* const kWords[] = {"AUTO", "VERTEX", "EDGE", "CENTER", "INTERSECTION"};
  // Without an active cell view the command fails silently, before the argument is looked at.
  if (!GetActiveCellView()) return 0;
  if (c.GetArgCount() == 1) {
    for (int mode = 0; mode < 5; ++mode) {
      if (!platform::EqualsNoCase(c.GetArg(0), kWords[mode])) continue;
      if (CDocFrame* frame = DocFrame()) frame->SetGravity(mode);
      // The table index is stored, as for the snap mode: "EDGE" is saved as 2.
      WriteGravityOption("GravityMode", mode);
      return 1;
    }
  }
  // An unknown word is a failure like a wrong count: a macro must not run on with the mode unchanged.
  platform::LogText(platform::kLogWarning,
                    "Warning>  Gravity Command must be used with one parameter. ( AUTO | VERTEX | EDGE | CENTER )\r\n");
  return 0;
}

// The creation commands share one order: parse the arguments, resolve the layer, let the document
// build the shape, then record it. Recording last keeps a refused shape out of the journal, which
// would otherwise replay it.
int RectangleCommand(CCellDoc* doc, CCommand& c) {
  if (c.GetArgCount() == 0) return ToolForm(doc, 2, "ERROR>  Rectangle Fail\r\n");
  std::string layer;
  int32_t x1, y1, x2, y2;
  // The coordinates have no start values and may be read only after this whole test has passed.
  if (c.GetArgCount() < 2 || c.GetArgCount() > 4 || !CI::ParseRectangleArgs(c, &layer, &x1, &y1, &x2, &y2)) {
    Error("ERROR>  Invalid Command\nUsage>  Rectangle {layer} {pt}*\r\n");
    return 0;
  }
  // The layer is resolved after parsing because resolving may add it to the technology; a
  // malformed line must not do that.
  const int index = ResolveLayer(layer, "Rectangle>  Layer(%s) does not exist.\r\n");
  if (index < 0) return 0;
  // The two points may be any opposite corners. From 5,1 and 2,8 come the lower left 2,1 and the
  // upper right 5,8.
  const Point ll{std::min(x1, x2), std::min(y1, y2)}, ur{std::max(x1, x2), std::max(y1, y2)};
  if (!doc->Rectangle(index, ll, ur)) return 0;
  return Created(doc, c, "Rectangle", "One rectagle created.");
}

int PolygonCommand(CCellDoc* doc, CCommand& c) {
  if (c.GetArgCount() == 0) return ToolForm(doc, 3, "ERROR>  Polygon Fail\r\n");
  std::string layer;
  std::vector<Point> points;
  if (c.GetArgCount() < 3 || !CI::ParsePolygonArgs(c, &layer, &points)) {
    Error("ERROR>  Invalid Command\nUsage>  Polygon {layer} {pt}*\r\n");
    return 0;
  }
  const int index = ResolveLayer(layer, "Polygon>  Layer(%s) does not exist.\r\n");
  if (index < 0) return 0;
  // The document reads the points straight from the vector, so it must stay unchanged during the
  // call.
  if (!doc->Polygon(index, points.data(), int(points.size()))) return 0;
  return Created(doc, c, "Polygon", "One polygon created.");
}

int TriangleCommand(CCellDoc* doc, CCommand& c) {
  static const char* const kUsage =
      "ERROR>  Invalid Command\nUsage>  1.Triangle {layer} {pt Radius} [FOn]\r\n2.Triangle {layer} {pt} "
      "{Left/Right/Top} SideLength [FOn]\r\n";
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  const int n = c.GetArgCount();
  int at = 0, layer = -1;
  // The first argument counts as a layer only if the pane already knows it; otherwise it is taken
  // as the point and the current layer is used. Unlike ResolveLayer, this command adds no layer.
  if (n > 0 && pane && pane->SearchLayer(c.GetArg(0)) >= 0) {
    layer = pane->SearchLayer(c.GetArg(0));
    at = 1;
  } else if (pane) {
    layer = pane->GetCurrentLayerIndex();
  }
  // Everything after the optional layer is counted from here, so the checks below are the same
  // with and without one.
  const int rest = n - at;
  int type = 0, fit = 0;
  std::string size_text;
  bool ok = rest >= 2 && CI::IsPointText(c.GetArg(at));
  if (ok) {
    const std::string& second = c.GetArg(at + 1);
    const char* const kWords[] = {"LEFT", "RIGHT", "TOP"};
    int word = -1;
    for (int k = 0; k < 3; ++k)
      if (platform::EqualsNoCase(second, kWords[k])) word = k;
    // The number of arguments the form takes after the layer: point, word and length make 3, point
    // and radius make 2.
    int used = 0;
    if (word >= 0) {
      // The types are 1 for LEFT, 2 for RIGHT and 3 for TOP; 0 stays for the radius form.
      type = word + 1;
      size_text = c.GetArg(at + 2);
      used = 3;
    } else {
      size_text = second;
      used = 2;
    }
    // One extra argument is accepted, and only if it is "FOn". For "Triangle M1 0,0 LEFT 5 FOn"
    // with a known layer M1, at is 1, rest is 4 and used is 3, so argument 4 is the one compared.
    if (rest == used + 1 && platform::EqualsNoCase(c.GetArg(at + used), "FOn"))
      fit = 1;
    else if (rest != used)
      ok = false;
    ok = ok && CI::IsRealText(size_text);
  }
  Point at_point{0, 0};
  double size_um = 0;
  int32_t size = 0;
  const std::optional<double> size_value = ok ? platform::ParseDouble(size_text) : std::nullopt;
  if (size_value) size_um = *size_value;
  // The order matters: the point and the length are converted only once the argument shape, the
  // number and the layer are known to be good.
  ok = ok && size_value && layer >= 0 && CI::ParsePoint(c.GetArg(at), &at_point.x, &at_point.y, 0, 0) &&
       CI::ConvertLength(size_um, size_text, &size);
  // TriangleVertices fills this array, and its length must match the count of 4 handed to Polygon
  // below.
  Point points[4];
  if (!ok || !doc->TriangleVertices(at_point.x, at_point.y, size, type, fit, points)) {
    Error(kUsage);
    return 0;
  }
  if (!doc->Polygon(layer, points, 4)) return 0;
  return Created(doc, c, "Triangle", "One Equilateral Trianglecreated.");
}

// Circle and ellipse share this path because both parsers deliver the two corners of a bounding
// box. Only the ellipse has a mouse tool; a circle without arguments fails the count test and
// prints its usage.
int EllipseCommand(CCellDoc* doc, CCommand& c, bool circle) {
  if (c.GetArgCount() == 0 && !circle) return ToolForm(doc, 4, "ERROR>  Ellipse Fail\r\n");
  std::string layer;
  int32_t x1, y1, x2, y2;
  double angle = 0;
  // The counts include the optional layer. A circle takes 2 or 3 arguments, an ellipse 2 to 5
  // because its second point may be given as two numbers and an angle may follow.
  const bool parsed = circle ? c.GetArgCount() >= 2 && c.GetArgCount() <= 3 &&
                                   CI::ParseCircleArgs(c, &layer, &x1, &y1, &x2, &y2)
                             : c.GetArgCount() >= 2 && c.GetArgCount() <= 5 &&
                                   CI::ParseEllipseArgs(c, &layer, &x1, &y1, &x2, &y2, &angle);
  if (!parsed) {
    Error(circle ? "ERROR>  Invalid Command\nUsage>  Circle {layer} {pt radius}\r\n"
                 : "ERROR>  Invalid Command\nUsage>  Ellipse {layer} {pt {pt|{x {y}}}} {angle}\r\n");
    return 0;
  }
  const int index =
      ResolveLayer(layer, circle ? "Circle>  Layer(%s) does not exist.\r\n" : "Ellipse>  Layer(%s) does not exist.\r\n");
  if (index < 0) return 0;
  // The corners are sorted so that left and bottom never exceed right and top, whatever order they
  // were typed in.
  const Rect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  CEllipseRecord record;
  record.layer = index;
  // The record holds a pointer to the local box, so it is valid only until this function returns.
  record.rect = &box;
  record.angle = circle ? 0 : angle;
  if (!doc->CircleOrEllipse(record)) return 0;
  return Created(doc, c, circle ? nullptr : "Ellipse", circle ? "One circle created." : "One ellipse created.");
}

int ArcCommand(CCellDoc* doc, CCommand& c) {
  if (c.GetArgCount() == 0) return ToolForm(doc, 5, "ERROR>  Arc/Donut Fail\r\n");
  std::string layer;
  std::vector<Point> points;
  Point centre;
  int32_t inner = 0, outer = 0;
  double a1 = 0, a2 = 0;
  // There is no argument count test here; ParseArcArgs alone decides whether the form is complete.
  if (!CI::ParseArcArgs(c, &layer, &points, &centre, &inner, &outer, &a1, &a2)) {
    Error("ERROR>  Invalid Command\nUsage>  Arc/Donut {layer} {pt:center radius1 {radius2 {angle1 angle2}}}\r\n");
    return 0;
  }
  // The quiet flag means that an omitted layer which cannot be resolved ends the command without a
  // message.
  const int index = ResolveLayer(layer, "Polygon>  Layer(%s) does not exist.\r\n", true);
  if (index < 0) return 0;
  CArcRecord record;
  record.layer = index;
  // The points and the centre are borrowed from locals, so the record must not be kept after the
  // call.
  record.points = points.data();
  record.count = int(points.size());
  record.centre = &centre;
  record.inner_radius = inner;
  record.outer_radius = outer;
  record.start_angle = a1;
  record.end_angle = a2;
  if (!doc->ArcDonut(record)) return 0;
  return Created(doc, c, "Arc", "One arc-donut created.");
}

// The document's Path call carries only the layer and the points. The width, type and extensions
// typed in the long form go into the frame's overrides, so these must be set or cleared before the
// tool starts or the path is built.
int PathCommand(CCellDoc* doc, CCommand& c) {
  CDocFrame* frame = DocFrame();
  if (c.GetArgCount() == 0) {
    // Cleared so that the values of an earlier long form do not carry over to the tool.
    if (frame) frame->PathOverrides() = CPathOverrides{};
    return ToolForm(doc, 6, "ERROR>  Path Fail\r\n");
  }
  std::string layer;
  std::vector<Point> points;
  if (CI::IsLongPathForm(c)) {
    // The count tells how many of the leading numbers were given, and decides below which of them
    // take effect.
    int count = 0, type = 0;
    double width = 0, ext1 = 0, ext2 = 0;
    const int form = CI::ParseLongPathArgs(c, &count, &width, &type, &ext1, &ext2, &layer, &points);
    int32_t w = 0, e1 = 0, e2 = 0;
    // A negative width or a type the path cannot build would be stored as asked and drawn otherwise.
    const bool sound = form != 0 && width >= 0 && (count < 2 || IsValidPathType(type)) &&
                       CI::ConvertLength(width, c.GetArg(0), &w) && CI::ConvertLength(ext1, c.GetArg(2), &e1) &&
                       CI::ConvertLength(ext2, c.GetArg(3), &e2);
    if (!sound) {
      Error("ERROR>  Invalid Command\nUsage>  Path {width} {type} {begin-ext} {end-ext} {layer} {pt}*\r\n");
      return 0;
    }
    if (frame) {
      CPathOverrides o;
      o.active = count;
      o.width = w;
      // Only what was typed is taken over. A width alone gives count 1 with type 0 and no
      // extensions; width and type give count 2; the extensions apply only when all four numbers
      // are present.
      o.type = count >= 2 ? type : 0;
      o.begin_extension = count == 4 ? e1 : 0;
      o.end_extension = count == 4 ? e2 : 0;
      frame->PathOverrides() = o;
    }
    // Form 1 has no points to build from, so the mouse tool starts with the overrides just set.
    if (form == 1) return ToolForm(doc, 6, "ERROR>  Path Fail\r\n");
    const int index = ResolveLayer(layer, "Path>  Layer(%s) does not exist.\r\n", true);
    if (index < 0) return 0;
    if (!doc->Path(index, points.data(), int(points.size()))) return 0;
    return Created(doc, c, "Path", nullptr);
  }
  // The short form clears the overrides before its arguments are checked, so even a malformed line
  // leaves none behind.
  if (frame) frame->PathOverrides() = CPathOverrides{};
  if (c.GetArgCount() < 2 || !CI::ParsePathArgs(c, &layer, &points)) {
    Error("ERROR>  Invalid Command\nUsage>  Path {layer} {pt}*\r\n");
    return 0;
  }
  const int index = ResolveLayer(layer, "Path>  Layer(%s) does not exist.\r\n", true);
  if (index < 0) return 0;
  if (!doc->Path(index, points.data(), int(points.size()))) return 0;
  return Created(doc, c, "Path", "One path created.");
}

int LabelCommand(CCellDoc* doc, CCommand& c) {
  CCommandHost* host = CommandHost();
  // A label needs the layer pane in both forms, so this test comes before the tool is started.
  if (!host || !host->GetLayerPane()) return 0;
  if (c.GetArgCount() == 0) return ToolForm(doc, 7, "ERROR>  Label Fail\r\n");
  std::string text, layer;
  Point at;
  // These start values reach the label for the parameters the line omits: no rotation, and scale
  // and weight 1.
  double rotation = 0, scale = 1, weight = 1;
  int justification = 0, type = 0;
  if (!CI::ParseLabelArgs(c, &text, &layer, &at, &rotation, &justification, &scale, &type, &weight)) {
    Error("ERROR>  Invalid Command\nUsage>  Label {name} {layer} {pt} {rotate} {justification} {scale} {type "
          "{weight}}\r\n");
    return 0;
  }
  const int index = ResolveLayer(layer, "Label>  Layer(%s) does not exist.\r\n", true);
  if (index < 0) return 0;
  if (!doc->Label(text, index, at, rotation, justification, scale, type, weight)) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  doc->latest_command = "Label";
  CCell* cell = doc->GetEditCell();
  // The count shown is the real selection size after the label was made, which is why this does
  // not go through Created with its fixed "1".
  Status(nullptr, platform::StrFormat("%d", cell ? std::as_const(*cell).Selection().GetSize() : 0));
  return 1;
}

// The Instance dialog of the form without arguments. With "Use Position" or the view's reference point
// the placement becomes the command's typed arguments, echoed (kInstanceTyped: go on as typed);
// otherwise the instance tool places the dialog's values with the mouse. The command's result else.
constexpr int kInstanceTyped = -1;

// "Command>  " and the line as typed (an argument with blanks quoted).
void EchoTyped(const CCommand& c) {
  std::string line = c.GetName();
  for (const std::string& a : c.Args()) {
    line += ' ';
    platform::AppendQuotedWord(&line, a);
  }
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
}

constexpr int kInstanceToolMode = 8;
int InstanceFromDialog(CCellDoc* doc, CCommand& c) {
  CDialogValues values;
  const DialogAnswer answer = OpenCommandDialog(c.GetName(), "Instance", &values);
  if (answer == kDialogMissing) return 0;
  // Closing the dialog without OK is not a failure, so the command answers 1.
  if (answer != kDialogOk) return 1;
  // The pointer form of any_cast gives null for another type instead of throwing. The record lives
  // inside values and must not outlast it.
  const auto* record = std::any_cast<InstanceDialogValues>(&values.extra);
  if (!record) {
    // A dialog without the record (command_console's scripted answers) gives the typed arguments.
    if (values.args.empty()) return 1;
    c.MutableArgs() = values.args;
    EchoTyped(c);
    return kInstanceTyped;
  }
  CDocView* view = doc->GetCellView();
  // Without a view the reference point gets the "none" value, which the test below handles like a
  // view that has no point set.
  const Point reference = view ? view->GetReferencePoint() : Point{kNoReferencePoint, kNoReferencePoint};
  // A request for the tool wins even when a position was entered. Otherwise the tool is used only
  // if there is neither an entered position nor a reference point.
  if (record->start_tool || (!record->use_position && reference.x == kNoReferencePoint)) {
    CToolInstall install;
    install.mode = kInstanceToolMode;
    install.values = {record->cell};
    if (!view || !view->InstallTool(install)) {
      Error("ERROR>  Instance Fail\r\n");
      return 0;
    }
    return 1;
  }
  // The reference point is scaled by 0.001 to micrometres, so 2500 becomes 2.5; the dialog's own
  // values are passed on unscaled.
  const double x = record->use_position ? record->x : reference.x * 0.001;
  const double y = record->use_position ? record->y : reference.y * 0.001;
  // Rewriting the command's arguments lets the typed path handle the rest, and the journal then
  // records the full placement instead of a bare name that would open the dialog on replay.
  c.MutableArgs() = InstanceDialogArgs(*record, x, y);
  EchoTyped(c);
  return kInstanceTyped;
}

int InstanceCommand(CCellDoc* doc, CCommand& c) {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) return 0;
  if (c.GetArgCount() == 0) {
    const int placed = InstanceFromDialog(doc, c);
    // Only -1 goes on; 0 and 1 are finished results of the dialog.
    if (placed != kInstanceTyped) return placed;
  }
  // Counted only now because the dialog may have replaced the arguments; taken earlier it would
  // still be 0.
  const int n = c.GetArgCount();
  CInstanceRecord record;
  std::string spacing = "spacing";
  double dx = 0, dy = 0;
  CCell* found = project->FindCell(c.GetArg(0), kFindAnyNoCase);
  if (!found) {
    platform::LogMessage(platform::kLogError, "ERROR>  Can't find cell '%s'.\r\n", c.GetArg(0).c_str());
    return 0;
  }
  // The search ignores letter case, so the cell's own spelling is used from here on instead of the
  // typed one.
  record.cell = found->GetName();
  // A cell placed inside itself or inside one of its descendants would make the hierarchy endless,
  // so this is refused before the placement is even parsed.
  if (doc->IsSelfOrParentReference(record.cell)) {
    Error("ERROR>  Instance Create Failed. Self Reference or Parents Reference are not permitted\r\n");
    return 0;
  }
  if (n == 1) {
    Error("ERROR>  Instance Fail\r\n");
    return 0;
  }
  // Name and point alone are read here directly; the remaining fields keep the record's defaults,
  // and the spacing stays "spacing" with both distances 0.
  if (n == 2) {
    if (!CI::IsPointText(c.GetArg(1)) ||
        !CI::ParsePoint(c.GetArg(1), &record.position.x, &record.position.y, 0, 0)) {
      Error("ERROR>  Invalid Command\nUsage>  Instance {name} {pt} {rotate} {scale} {reflect} {column} {row} {dist "
            "type} {column dist} {row dist}\r\n");
      return 0;
    }
  } else {
    std::string name;
    if (!CI::ParseInstanceArgs(c, &name, &record.position, &record.rotation, &record.magnification, &record.reflect,
                               &record.columns, &record.rows, &spacing, &dx, &dy)) {
      Error("ERROR>  Invalid Command\nUsage>  Instance {name} {pt} {rotate} {scale} {reflect} {column} {row} {dist "
            "type} {column dist} {row dist}\r\n");
      return 0;
    }
  }
  // Tested before the box size is added, since a negative interval could otherwise turn into a
  // positive pitch. Zero is allowed.
  if (dx < 0 || dy < 0) {
    Error("ERROR>  Dx/Dy must be positive.\r\n");
    return 0;
  }
  if (platform::EqualsNoCase(spacing, "interval")) {
    const Rect& b = found->GetBox();
    // An interval is the gap between neighbours, while the record wants the pitch, so the cell's
    // size is added: a box 4000 wide with a gap of 1.5 gives 5.5. The subtraction is done in 64
    // bits because the width of a very large box can exceed 32.
    dx += (int64_t(b.right) - b.left) * 0.001;
    dy += (int64_t(b.top) - b.bottom) * 0.001;
  }
  record.column_pitch = dx;
  record.row_pitch = dy;
  if (!doc->Instance(record)) return 0;
  return Created(doc, c, "Instance", "One instance created.");
}

int AutoWiringCommand(CCellDoc* doc, CCommand& c) {
  static const char* const kUsage =
      "ERROR>  Invalid Command\nUsage>  autowiring h {pnumber:wires s|d t|c|b pt:R floating:Rwidth floating:Rlenght "
      "floating:Rspace floating:Roffset pt:L floating:Lwidth floating:Llenght floating:Lspace floating:Loffset "
      "{on|off}}\nUsage>  autowiring v {pnumber:wires s|d l|c|r pt:U floating:Uwidth floating:Ulenght "
      "floating:Uspace floating:Uoffset pt:L floating:Lwidth floating:Llenght floating:Lspace floating:Loffset "
      "{on|off}}\r\n";
  const int n = c.GetArgCount();
  // The valid forms have either the word alone or at least 14 arguments, so everything between is
  // refused before the word is examined.
  if (n == 0 || (n >= 2 && n <= 13) || c.GetArg(0).empty()) {
    Error(kUsage);
    return 0;
  }
  const std::string& word = c.GetArg(0);
  const bool one_side = platform::EqualsNoCase(word, "h") || platform::EqualsNoCase(word, "Horizontal") ||
                        platform::EqualsNoCase(word, "v") || platform::EqualsNoCase(word, "Vertical");
  const bool corner = platform::EqualsNoCase(word, "hv") || platform::EqualsNoCase(word, "HorizontalVertical") ||
                      platform::EqualsNoCase(word, "vh") || platform::EqualsNoCase(word, "VerticalHorizontal");
  if (!one_side && !corner) {
    if (n >= 14)
      Error("ERROR>  Invalid Command\nUsage>  autowiring h {pnumber:wires s|d t|c|b pt:R floating:Rwidth "
            "floating:Rlenght floating:Rspace floating:Roffset pt:L floating:Lwidth floating:Llenght floating:Lspace "
            "floating:Loffset {on|off}}\nUsage>  autowiring v {pnumber:wires s|d l|c|r pt:U floating:Uwidth "
            "floating:Ulenght floating:Uspace floating:Uoffset pt:L floating:Lwidth floating:Llenght floating:Lspace "
            "floating:Loffset {on|off}}\nUsage>  autowiring hv\r\n");
    else
      Error(kUsage);
    return 0;
  }
  if (n == 1) {
    // The word alone opens (or brings forward) the document's AutoWiring window of that form.
    CDialogValues values;
    values.args = {word};
    return OpenCommandDialog("AutoWiring", "AutoWiring", &values) == kDialogMissing ? 0 : 1;
  }
  const char* usage = one_side ? kUsage : "ERROR>  Invalid Command\nUsage>  autowiring hv\r\n";
  const auto is_one_of = [](const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (platform::EqualsNoCase(text, w)) return true;
    return false;
  };
  // A point in micrometres, read on the base 0,0.
  const auto point = [&](int index, double* x, double* y) {
    int32_t px = 0, py = 0;
    if (!CI::IsPointText(c.GetArg(index)) || !CI::ParsePoint(c.GetArg(index), &px, &py, 0, 0)) return false;
    *x = px * 0.001;
    *y = py * 0.001;
    return true;
  };
  // A row: its point at `index`, then width, length, space and (with `offset`) the offset.
  const auto side = [&](int index, bool offset, WireSide* out) {
    // A row takes five arguments with its offset and four without. The callers' start positions
    // depend on this.
    bool ok = point(index, &out->x, &out->y) && CI::GetRealArg(c, index + 1, &out->width) &&
              CI::GetRealArg(c, index + 2, &out->length) && CI::GetRealArg(c, index + 3, &out->space);
    return ok && (!offset || CI::GetRealArg(c, index + 4, &out->offset));
  };
  // The optional arguments follow the rows. One-sided forms use 4 to 8 and 9 to 13, so they start
  // at 14; corner forms use 4 to 8, 9 to 12 and 13 to 17, so they start at 18.
  const int zoom_at = one_side ? 14 : 18;
  int zoom = 0, per_instance = 0, wires = 0;
  // At most two optional arguments may follow, which makes the upper limit 16 or 20.
  bool ok = n <= zoom_at + 2;
  if (ok && n > zoom_at) ok = CI::GetOnOffArg(c, zoom_at, &zoom) != 0;
  if (ok && n > zoom_at + 1) ok = CI::GetIntArg(c, zoom_at + 1, &per_instance) != 0;
  if (!doc) return 0;
  bool done = false;
  if (one_side) {
    const bool horizontal = platform::EqualsNoCase(word, "h") || platform::EqualsNoCase(word, "Horizontal");
    AutoWiringParams p;
    p.orientation = word;
    p.inclination = c.GetArg(2);
    p.align = c.GetArg(3);
    ok = ok && CI::GetIntArg(c, 1, &wires) && is_one_of(p.inclination, {"s", "Same", "d", "Different"}) &&
         (horizontal ? is_one_of(p.align, {"t", "Top", "c", "Center", "b", "Bottom"})
                     : is_one_of(p.align, {"l", "Left", "c", "Center", "r", "Right"})) &&
         side(4, true, &p.side1) && side(9, true, &p.side2);
    if (!ok) {
      Error(usage);
      return 0;
    }
    p.wires = wires;
    p.per_instance = per_instance;
    done = doc->AutoWiring(p);
  } else {
    AutoWiringHVParams p;
    p.corner = c.GetArg(1);
    p.inclination = c.GetArg(3);
    ok = ok && is_one_of(p.corner, {"LEFTBOTTOM", "LEFTTOP", "RIGHTBOTTOM", "RIGHTTOP"}) &&
         CI::GetIntArg(c, 2, &wires) && is_one_of(p.inclination, {"s", "Same", "d", "Different"}) &&
         side(4, true, &p.h) && side(9, false, &p.bend) && side(13, true, &p.v);
    if (!ok) {
      Error(usage);
      return 0;
    }
    p.wires = wires;
    p.per_instance = per_instance;
    done = doc->AutoWiringHV(p);
  }
  if (!done) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  // The form word is kept as typed, so the latest command also tells which form was run.
  doc->latest_command = "AutoWiring " + word;
  CCell* cell = doc->GetEditCell();
  Status("Wirings was created.", platform::StrFormat("%d", cell ? std::as_const(*cell).Selection().GetSize() : 0));
  // The zoom comes after the wiring has been recorded, and its result does not affect this
  // command's answer.
  if (zoom) {
    CCommandHost* host = CommandHost();
    if (CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr)
      interpreter->RunCommand("ZoomSelected", {});
  }
  return 1;
}

// The shape operations on the selection (0x600 to 0x607): their forms without points start the tool
// that draws the operand; the forms with points need the document's boolean operations.
struct SelectionShapeCommand {
  int mode;          // the tool's mode id
  // The kinds are bits combined with "or", so a single test against the object's kind covers them
  // all.
  int refused_kinds;  // kinds the single object may not have; 0: any non-empty selection
  const char* fail;
  const char* usage;
};

// The row is found by code minus 0x600, so the order must follow the codes: four rectangle
// operations, then the same four for polygons.
constexpr SelectionShapeCommand kSelectionShapeCommands[] = {
    {16, kKindPath | kKindText | kKindInstance, "ERROR>  AddRectangle Fail\r\n",
     "ERROR>  Invalid Command\nUsage>  AddRectangle {pt pt}\r\n"},
    {17, 0, "ERROR>  SubtractRectangle Fail\r\n", "ERROR>  Invalid Command\nUsage>  SubtractRectangle {pt pt}\r\n"},
    {18, 0, "ERROR>  IntersectRectangle Fail\r\n", "ERROR>  Invalid Command\nUsage>  IntersectRectangle {pt pt}\r\n"},
    {19, 0, "ERROR>  CutoutRectangle Fail\r\n", "ERROR>  Invalid Command\nUsage>  CutoutRectangle {pt pt}\r\n"},
    {20, kKindCircle | kKindText | kKindInstance, "ERROR>  AddPolygon Fail\r\n",
     "ERROR>  Invalid Command\nUsage>  AddPoly {pt pt pt pt {pt}*}\r\n"},
    {21, 0, "ERROR>  SubtractPolygon Fail\r\n", "ERROR>  Invalid Command\nUsage>  SubtractPoly {pt pt pt pt {pt}*}\r\n"},
    {22, 0, "ERROR>  IntersectPolygon Fail\r\n", "ERROR>  Invalid Command\nUsage>  IntersectPoly {pt pt pt pt {pt}*}\r\n"},
    {23, 0, "ERROR>  CutoutPolygon Fail\r\n", "ERROR>  Invalid Command\nUsage>  CutoutPoly {pt pt pt pt {pt}*}\r\n"},
};

int SelectionShapeCommandOn(CCellDoc* doc, int code, CCommand& c) {
  const SelectionShapeCommand& entry = kSelectionShapeCommands[code - 0x600];
  CCell* cell = doc->GetEditCell();
  const int selected = cell ? std::as_const(*cell).Selection().GetSize() : 0;
  if (entry.refused_kinds) {
    // A missing cell counts as 0 selected and is turned away here, which is what makes the cell
    // pointer usable below.
    if (selected != 1) {
      Error("ERROR>  Only a single Object must be selected.\r\n");
      return 0;
    }
    const CObj* object = std::as_const(*cell).Selection().GetAt(0);
    if (!object || (object->GetKind() & entry.refused_kinds)) {
      Error("ERROR>  The selected object is not appropriate to this operation.\r\n");
      return 0;
    }
  } else if (selected == 0) {
    Error("ERROR>  More than One Object must be selected.\r\n");
    return 0;
  }
  // The selection has been checked by now, so the tool does not start on objects the operation
  // would refuse.
  if (c.GetArgCount() == 0) return ToolForm(doc, entry.mode, entry.fail);
  // Both groups list the operations in the same order, so the remainder names the operation: 0x606
  // gives 6, and 6 % 4 is 2, intersect.
  const int op = (code - 0x600) % 4;  // 0 add, 1 subtract, 2 intersect, 3 cutout
  std::string layer;  // accepted and without effect
  int done = 0;
  if (code < 0x604) {
    int32_t x1, y1, x2, y2;
    if (c.GetArgCount() < 2 || c.GetArgCount() > 4 || !CI::ParseRectangleArgs(c, &layer, &x1, &y1, &x2, &y2)) {
      Error(entry.usage);
      return 0;
    }
    const Rect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    done = op == 0 ? doc->AddRectangle(r)
           : op == 1 ? doc->SubtractRectangle(r)
           : op == 2 ? doc->IntersectRectangle(r)
                     : doc->CutoutRectangle(r);
  } else {
    std::vector<Point> points;
    // The argument count alone is not enough because one argument may be the layer, so the parsed
    // points are counted as well.
    if (c.GetArgCount() < 3 || !CI::ParsePolygonArgs(c, &layer, &points) || points.size() < 4) {
      Error(entry.usage);
      return 0;
    }
    const int n = int(points.size());
    done = op == 0 ? doc->AddPoly(points.data(), n)
           : op == 1 ? doc->SubtractPoly(points.data(), n)
           : op == 2 ? doc->IntersectPoly(points.data(), n)
                     : doc->CutoutPoly(points.data(), n);
  }
  if (!done) return 0;
  // Add leaves the status as it is; the other operations show the size of the selection as it
  // stands afterwards.
  if (op != 0) {
    CCell* edited = doc->GetEditCell();
    Status(nullptr, platform::StrFormat("%d", edited ? std::as_const(*edited).Selection().GetSize() : 0));
  }
  doc->RecordCommand(c.GetName(), c.Args());
  return 1;
}

int LayerChangeCommand(CCommand& c) {
  // The drawing tools hold the shape being drawn; none exists yet, so there is never one to change.
  (void)c;
  return 0;
}

}  // namespace

int RunCreateCommandOn(int code, CCommand& command) {
  // These codes are handled before a view is required: the snap mode can be set with no cell open,
  // and the gravity command checks for the view itself.
  if (code == 0x500) return SnapModeCommand(command);
  if (code == 0x514) return LayerChangeCommand(command);
  if (code == 0x501) return GravityCommand(command);
  CCommandView* view = GetActiveCellView();
  if (!view) return 0;
  CCellDoc* doc = view->GetDocument();
  if (!doc) return 0;
  // The selection operations branch off before the paste test below, so it does not apply to them.
  if (code >= 0x600 && code <= 0x607) return SelectionShapeCommandOn(doc, code, command);
  if (command.GetArgCount() > 0) {
    CDocView* cell_view = doc->GetCellView();
    // A paste may sit in the current or in the spare tool, so both are tested. Only forms with
    // arguments are stopped; those without go on to their own handler.
    if (cell_view && (cell_view->GetToolMode() == kToolPaste || cell_view->GetSpareToolMode() == kToolPaste)) {
      Error("ERROR>  Object can't be created with command in Paste process.\r\n");
      return 0;
    }
  }
  switch (code) {
    case 0x502: return RectangleCommand(doc, command);
    case 0x503: return PolygonCommand(doc, command);
    case 0x504: return EllipseCommand(doc, command, false);
    case 0x505: return EllipseCommand(doc, command, true);
    case 0x506: return ArcCommand(doc, command);
    case 0x508: return PathCommand(doc, command);
    case 0x509: return LabelCommand(doc, command);
    case 0x50A: return InstanceCommand(doc, command);
    case 0x515: return TriangleCommand(doc, command);
    case 0x516: return AutoWiringCommand(doc, command);
    default: return 0;
  }
}
