// The selection, clipboard, delete, flattening, move, origin, grid and fillet commands of the edit group,
// and the select-same-object commands of the operation group. The handlers parse and check the words,
// call the document and journal what the Parts say; the moves journal themselves.

#include "editor/commands/document_commands.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/attribute_texts.h"
#include "editor/commands/box_position.h"
#include "editor/commands/command_records.h"
#include "editor/commands/fillet_notice.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

// A null text leaves the window text as it is and changes only the count. Without a host nothing
// is shown, so handlers can call this in any setup.
void Status(const char* text, const std::string& count) {
  if (CCommandHost* host = CommandHost()) {
    if (text) host->SetWindowText(text);
    host->SetStatusText(count);
  }
}

// Records the arguments as they stand at the moment of the call, not as they were typed. A handler
// that completes the line itself, as PasteCommand does with the reference point, must do so before
// it gets here.
void Journal(CCellDoc* doc, const CCommand& c) { doc->RecordCommand(c.GetName(), c.Args()); }

int SelectionCount(CCellDoc* doc) {
  CCell* cell = doc->GetEditCell();
  return cell ? std::as_const(*cell).Selection().GetSize() : 0;
}

// Exactly `n` arguments, all points of one point list.
bool Points(const CCommand& c, size_t n, std::vector<Point>* out) {
  // After a true result the caller may index exactly `n` points. The count is tested on the
  // arguments and again on the parsed points, so neither a short nor a long list gets through.
  return c.GetArgCount() == int(n) && CI::ParsePointList(c, out) && out->size() == n;
}

// Sorts the two corners, so any diagonal gives the same box: (5,1) and (2,7) become 2,1 to 5,7.
// The drawing direction is lost here, so a caller that needs it has to look at the points first.
Rect Normalised(const Point& a, const Point& b) {
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The leading decimal integer of a text (0 when there is none).
int32_t LeadingInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  // The clamp at every digit keeps the 64-bit value far from overflow however long the text is.
  // "-12ab" gives -12, "abc" gives 0 and "99999999999" gives 2147483647; with a minus sign the
  // lowest result is -2147483647.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - '0'), INT32_MAX);
  return int32_t(negative ? -v : v);
}

// Journals the object that was found in place of the point that was typed, so a replay addresses
// the same object even if something else lies at that point by then. A null object, meaning
// nothing was hit, leaves no journal line.
void JournalId(CCellDoc* doc, const char* word, const CObj* o) {
  if (o) doc->RecordCommand(word, {platform::StrFormat("%d", o->GetId())});
}

int SelectAt(CCellDoc* doc, CCommand& c, int add, const char* usage) {
  std::vector<Point> p;
  if (!Points(c, 1, &p)) {
    Error(usage);
    return 0;
  }
  // A point that hits nothing still counts as a command that ran: JournalId skips the null object
  // and the result is 1. Only arguments that cannot be read give 0.
  JournalId(doc, "SelectId", doc->Select(p[0], add));
  return 1;
}

int SelectWindowCommand(CCellDoc* doc, CCommand& c, int add, const char* usage) {
  std::vector<Point> p;
  if (!Points(c, 2, &p)) {
    Error(usage);
    return 0;
  }
  CDocFrame* frame = DocFrame();
  const CDocSettings* settings = frame ? frame->GetSettings() : nullptr;
  // A window drawn left to right takes what lies wholly inside, right to left also what it touches.
  int include_all = -1;
  // The direction comes from the raw points, before Normalised sorts them. From x 0 to x 10 gives
  // 1, from 10 to 0 gives 0, and equal x counts as left to right. Without settings or smart
  // selection the value stays -1.
  if (settings && settings->smart_selection) include_all = p[1].x >= p[0].x ? 1 : 0;
  doc->SelectWindow(Normalised(p[0], p[1]), add, include_all);
  // The points are journaled in their typed order, not as the sorted box, because a replay under
  // smart selection needs the drawing direction again.
  Journal(doc, c);
  return 1;
}

int PasteCommand(CCellDoc* doc, CCommand& c) {
  CCommandView* view = GetActiveCellView();
  if (c.GetArgCount() > 1 || (c.GetArgCount() == 1 && !CI::IsPointText(c.GetArg(0)))) {
    Error("ERROR>  Invalid Command\r\nUSAGE>  PasteClipboard [pt]\r\n");
    return 0;
  }
  // The document reports through this flag whether the paste belongs in the journal. It starts at
  // 0, so a paste that leaves it alone is not recorded, and the command still returns 1.
  int flag = 0;
  if (c.GetArgCount() == 1) {
    std::vector<Point> p;
    if (!CI::ParsePointList(c, &p) || p.size() != 1) {
      Error("ERROR>  Invalid Command\r\nUSAGE>  PasteClipboard [pt]\r\n");
      return 0;
    }
    doc->PasteClipboard(&flag, &p[0]);
  } else {
    const Point ref = view ? view->GetReferencePoint() : Point{kNoReferencePoint, 0};
    // Only x carries the mark for a reference point that is not set; the y of such a point means
    // nothing. The same mark stands in when there is no active view.
    if (ref.x == kNoReferencePoint) {
      doc->PasteClipboard(&flag, nullptr);
    } else {
      doc->PasteClipboard(&flag, &ref);
      // The point used becomes the command's argument before Journal runs, so a replay pastes at
      // the same place wherever the reference point is by then. Units are thousandths of a micron:
      // x 1500 is written as 1.5 microns.
      if (flag) c.MutableArgs().push_back(FormatMicrons(ref.x * 0.001) + "," + FormatMicrons(ref.y * 0.001));
    }
  }
  if (flag) Journal(doc, c);
  return 1;
}

int FlattenPathWidthCommand(CCellDoc* doc, CCommand& c) {
  double w1 = 0, w2 = 0;
  if (c.GetArgCount() != 2) {
    // Any other count asks the Path Width dialog; its widths replace what was typed.
    c.MutableArgs().clear();
    int result = 0;
    if (!CompleteRowFromDialog(c, "Path Width", &result)) return result;
  }
  // Widths from the dialog arrive as text arguments of the command, so they pass the same check as
  // typed ones and the journal line has the same form for both.
  if (!CI::GetRealArg(c, 0, &w1) || !CI::GetRealArg(c, 1, &w2)) {
    Error("ERROR>  Invalid Command\nUsage>  FlattenPathWidth {width1:start width2:end}\r\n");
    return 0;
  }
  if (!doc->FlattenPathWidth(w1, w2)) return 0;
  Journal(doc, c);
  return 1;
}

int MoveCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  You should select one or more ojbects\r\n");
    return 0;
  }
  if (c.GetArgCount() == 0) {
    // The move tool; its form prints nothing when the view has none.
    constexpr int kMoveToolMode = 13;
    CDocView* view = doc->GetCellView();
    // Installing the tool only starts the interaction. Nothing has moved yet, so nothing is
    // journaled at this point.
    return view && view->InstallTool(kMoveToolMode) ? 1 : 0;
  }
  std::vector<Point> p;
  if (c.GetArgCount() > 2 || !CI::ParsePointList(c, &p) || p.size() != size_t(c.GetArgCount())) {
    Error("ERROR>  Invalid Command\nUsage>  Move {pt {pt}}\r\n");
    return 0;
  }
  // One point is itself the displacement; with two it is the second minus the first, so
  // (1000,2000) and (4000,6000) move by 3000,4000. The difference is taken in 64 bits because two
  // 32-bit coordinates can lie further apart than 32 bits hold, and is saturated afterwards.
  const int64_t dx = p.size() == 1 ? p[0].x : int64_t(p[1].x) - p[0].x;
  const int64_t dy = p.size() == 1 ? p[0].y : int64_t(p[1].y) - p[0].y;
  doc->Move(SaturateToInt32(dx), SaturateToInt32(dy), 1);
  return 1;
}

int MoveToCommand(CCellDoc* doc, CCommand& c, bool x_axis) {
  double v = 0;
  // The range test is written as a negated comparison so that a NaN, for which every comparison is
  // false, is refused too. The limit also keeps the scaled value inside int32_t, which the
  // conversion below relies on.
  if (c.GetArgCount() != 1 || !CI::GetRealArg(c, 0, &v) || !(std::fabs(v * 1000) <= 1073741823.0)) {
    Error(x_axis ? "ERROR>  Invalid Command\nUsage>  MoveToX x\r\n" : "ERROR>  Invalid Command\nUsage>  MoveToY y\r\n");
    return 0;
  }
  // Cuts towards zero: 1.2345 microns gives 1234 units and -1.2345 gives -1234. The anchor form of
  // the move goes through MicronsToUnits instead, so the two can differ by one unit on the same
  // text.
  const int32_t at = int32_t(std::trunc(v * 1000));
  return x_axis ? doc->MoveToX(at) : doc->MoveToY(at);
}

int FilletCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = doc->GetEditCell();
  bool any = false;
  // Kinds are bits, so one mask tests for both. A single box or boundary in the selection is
  // enough to go on; other selected kinds do not stop the command here.
  if (cell)
    for (const CObj* o : std::as_const(*cell).Selection())
      if (o->GetKind() & (kKindBox | kKindBoundary)) any = true;
  if (!any) {
    platform::LogText(platform::kLogWarning, "WARNING>  First select boundaries or boxes. \r\n");
    return 0;
  }
  const int n = c.GetArgCount();
  if (n == 0) {
    CDocView* view = doc->GetCellView();
    if (!view || !view->InstallTool(kToolFillet)) {
      Error("ERROR>  Fillet Fail\r\n");
      return 0;
    }
    return 1;
  }
  // The arguments are, in order, a point or "All", the radius, the number of vertices, the corner
  // style and the word Dialog. The first two are required, the others optional.
  if (n < 2 || n > 5) {
    platform::LogMessage(platform::kLogError, "ERROR>  The number of Fillet's parameter cannot be %d.  \r\n", n);
    return 0;
  }
  const bool all = platform::EqualsNoCase(c.GetArg(0), "All");
  Point at{0, 0};
  // "All" is tested first because it is not a point; only then must the first argument parse as a
  // coordinate. With "All", `at` stays 0,0 and is not used.
  if (!all && (!CI::IsPointText(c.GetArg(0)) || !CI::ParsePoint(c.GetArg(0), &at.x, &at.y, 0, 0))) {
    Error("ERROR>  The first parameter must be coordinate.  \r\n");
    return 0;
  }
  double radius = 0;
  if (!CI::GetRealArg(c, 1, &radius)) {
    Error("ERROR>  The second parameter must be float.  \r\n");
    return 0;
  }
  radius *= 1000;
  // Scaling to units comes first, and the negated test refuses zero, negative values and NaN
  // together.
  if (!(radius > 0)) {
    Error("ERROR>  The radius of Fillet must be positive.  \r\n");
    return 0;
  }
  int count = 20;
  if (n > 2 && !c.GetArg(2).empty()) {
    if (!CI::GetIntArg(c, 2, &count)) {
      Error("ERROR>  The number of vertices must be integer.  \r\n");
      return 0;
    }
    if (count <= 0) {
      Error("ERROR>  The number of vertices must be positive.  \r\n");
      return 0;
    }
  }
  int line = 0;
  if (n > 3 && !c.GetArg(3).empty()) {
    if (platform::EqualsNoCase(c.GetArg(3), "line"))
      line = 1;
    else if (!platform::EqualsNoCase(c.GetArg(3), "curve")) {
      Error("ERROR> Invalid command\r\n");
      Error("Usage> fillet {pt|all radius {number of vertices} {curve|line}}\r\n");
      return 0;
    }
  }
  // A fillet that changed nothing is not an error: the command still returns 1 but leaves no
  // journal line. Only refused arguments, an unsuitable selection or a tool that cannot start give
  // 0.
  const int done = all ? doc->FilletAll(radius, count, line) : doc->FilletAt(at.x, at.y, radius, count, line);
  if (done) {
    Journal(doc, c);
    const bool from_dialog = n > 4 && platform::EqualsNoCase(c.GetArg(4), "Dialog");
    // The corner notice is for one corner picked while the dialog is in use, so "All" and plain
    // typed lines skip it. It may be empty, hence the test before the call, and it runs after the
    // journal line is written.
    if (!all && from_dialog)
      if (const FilletCornerNotice& notice = CurrentFilletCornerNotice()) notice(*doc);
  }
  return 1;
}

int SelectSameCommand(CCellDoc* doc, CCommand& c, bool percentage) {
  int done = 0;
  if (percentage) {
    double p = 0;
    if (c.GetArgCount() != 1 || !CI::GetRealArg(c, 0, &p)) {
      Error("ERROR>  Invalid Command\nUsage>  SSOP {Percentage floating}\r\n");
      return 0;
    }
    done = doc->SelectSameObjectPercentage(p);
  } else {
    done = doc->SelectSameObject();
  }
  // A failed search leaves the latest command, the journal and the status count as they were. On
  // success the count is read after the document has changed the selection, so it shows the new
  // size.
  if (!done) return 0;
  doc->latest_command = percentage ? "SSOP" : "SSO";
  Journal(doc, c);
  Status(nullptr, platform::StrFormat("%d", SelectionCount(doc)));
  return 1;
}

bool IsWord(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (platform::EqualsNoCase(text, w)) return true;
  return false;
}

// The pattern commands' tail: status texts, latest command; the document journaled the normalised line.
int PatternDone(CCellDoc* doc, int done, const char* latest, const char* text) {
  // Both pattern commands end here, so they report alike. The selection count is shown in either
  // case, but the latest command changes only when the document did something.
  if (!done) {
    Status("No operation.", platform::StrFormat("%d", SelectionCount(doc)));
    return 0;
  }
  doc->latest_command = latest;
  Status(text, platform::StrFormat("%d", SelectionCount(doc)));
  return 1;
}

int PatternChangeCommand(CCellDoc* doc, CCommand& c) {
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>  PatternChange {Direction:Horizontal|Vertical} "
      "{KeepPosition:Center|Left|Right|Top|Bottom} Top(Left)Length:floating Bottom(Right)Length:floating "
      "{FitVertex:ON|OFF}\r\n";
  if (SelectionCount(doc) < 2) {
    Error("ERROR>  You should select at least two objects.\r\n");
    return 0;
  }
  const int n = c.GetArgCount();
  int direction = -1;
  if (n >= 1 && IsWord(c.GetArg(0), {"H", "Horizontal"})) direction = 0;
  if (n >= 1 && IsWord(c.GetArg(0), {"V", "Vertical"})) direction = 1;
  double a1 = 0, a2 = 0;
  if ((n != 4 && n != 5) || direction < 0 || !CI::GetRealArg(c, 2, &a1) || !CI::GetRealArg(c, 3, &a2)) {
    Error(kUsage);
    return 0;
  }
  // The meaning of 1 and 2 depends on the direction: left and right when horizontal, top and
  // bottom when vertical. A word that does not fit the direction, such as Top with Horizontal,
  // leaves 255, and that is what the document receives.
  int keep = 255;
  if (IsWord(c.GetArg(1), {"C", "Center"}))
    keep = 0;
  else if (direction == 0 && IsWord(c.GetArg(1), {"L", "Left"}))
    keep = 1;
  else if (direction == 0 && IsWord(c.GetArg(1), {"R", "Right"}))
    keep = 2;
  else if (direction == 1 && IsWord(c.GetArg(1), {"T", "Top"}))
    keep = 1;
  else if (direction == 1 && IsWord(c.GetArg(1), {"B", "Bottom"}))
    keep = 2;
  // Only a fifth argument of ON, in any case, turns this on; a missing one or any other text gives
  // 0.
  const int fit = n == 5 && IsWord(c.GetArg(4), {"ON"}) ? 1 : 0;
  // Both lengths must reach 0.001 here, whereas the curve pattern accepts a line as soon as one of
  // its two distances does.
  if (a1 < 0.001 || a2 < 0.001) {
    Error("ERROR>  The length must be bigger than 0.001.\r\n");
    return 0;
  }
  return PatternDone(doc, doc->PatternChange(direction, keep, a1, a2, fit), "PCH", "Pattern change operation executed.");
}

int CurvePatternCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) < 3) {
    Error("ERROR>  You should select at least three objects.\r\n");
    return 0;
  }
  const int n = c.GetArgCount();
  if (n < 2) {
    Error("ERROR>  Invalid Command\nUsage>  CurvePattern {Direction:T|B|L|R|TOP|BOTTOM|LEFT|RIGHT} Distance1:floating "
          "Distance2:floating\n");
    return 0;
  }
  int direction = -1, at = 0;
  // The direction is optional, so a first argument that is a number means there is none. "T 1 2"
  // gives direction 1 with the distances starting at index 1; "1 2" keeps direction -1 and starts
  // at index 0.
  if (!CI::IsRealText(c.GetArg(0)) && !CI::IsIntegerText(c.GetArg(0))) {
    const char* const words[4][2] = {{"B", "BOTTOM"}, {"T", "TOP"}, {"R", "RIGHT"}, {"L", "LEFT"}};
    for (int k = 0; k < 4; ++k)
      if (IsWord(c.GetArg(0), {words[k][0], words[k][1]})) direction = k;
    at = 1;
  }
  double d1 = 0, d2 = 0;
  // `at` doubles as the number of leading words, so the line must have exactly two arguments after
  // it: three with a direction, two without. A leading word that names no direction is refused
  // here.
  if ((at == 1 && direction < 0) || n != at + 2 || !CI::GetRealArg(c, at, &d1) || !CI::GetRealArg(c, at + 1, &d2)) {
    Error("ERROR>  Invalid Command\nUsage>  CurvePattern {Direction:T|B|L|R} Distance1:floating Distance2:floating\n");
    return 0;
  }
  // One distance may be zero or very small as long as the other is not; the line is refused only
  // when both are below 0.001.
  if (d1 < 0.001 && d2 < 0.001) {
    Error("ERROR>  The length must be bigger than 0.001.\r\n");
    return 0;
  }
  return PatternDone(doc, doc->CurvePattern(direction, d1, d2), "CUP", "Curve pattern operation executed.");
}

// Given angles into [0, 360).
void NormaliseAngle(double* a) {
  // The marker for a value not given must come through untouched, since fmod would turn it into an
  // ordinary angle. For real angles fmod keeps the sign, so -90 stays -90 until 360 is added to
  // make 270, and 450 becomes 90.
  if (*a == kNotGivenReal) return;
  *a = std::fmod(*a, 360.0);
  if (*a < 0) *a += 360.0;
}

// The dialog's view level for the selected instances, recorded in the step the attribute change
// opened (a step of its own when that changed nothing), so one Undo takes back the whole answer.
void ApplyDialogViewLevel(CCellDoc* doc, int level, const CUndoStep* top_before) {
  CCell* cell = doc->GetEditCell();
  if (level < 0 || !cell) return;
  CUndoChain* chain = cell->GetUndoChain();
  // If the top of the undo chain is no longer the step seen before the attribute change, that
  // change opened a step and the levels join it. Otherwise no step is open yet.
  bool open = chain && chain->UndoTop() != top_before;
  bool changed = false;
  for (CObj* o : std::as_const(*cell).Selection()) {
    auto* instance = o && o->GetKind() == kKindInstance ? static_cast<CInstance*>(o) : nullptr;
    if (!instance || instance->GetViewLevel() == level) continue;
    // The step is opened only when the first instance really needs a new level, so an answer that
    // changes no level leaves no empty step in the chain. Later instances find `open` set and
    // share it.
    if (!open) open = cell->UndoBeginStepWithView(doc->EditViewRect(), 1, SelectionCount(doc)) != 0;
    // The old level has to be recorded before it is overwritten on the next line, or Undo would
    // have nothing to go back to.
    cell->UndoRecord(UNDO_INSTANCE_LEVEL, instance->GetId(), nullptr, instance->GetViewLevel(), 0);
    instance->SetViewLevel(level);
    changed = true;
  }
  if (changed && doc->GetCellView()) doc->GetCellView()->Redraw();
}

// The interactive form: the dialog's answer applied as one step, echoed and journaled as its line.
int AttributesFromDialog(CCellDoc* doc) {
  CDialogValues values;
  const DialogAnswer answer = OpenCommandDialog("Attributes", "Attribute", &values);
  // A dialog that nobody provides is a failure. Cancelling, or a window that acted itself, ends
  // the command normally with 1 and changes nothing.
  if (answer == kDialogMissing) return 0;
  if (answer != kDialogOk) return 1;
  const auto* texts = std::any_cast<CAttributeTexts>(&values.extra);
  // The entry and this handler must agree on the type held in `extra`; any_cast gives null for
  // another type or an empty value, and the command then stops before touching the document.
  if (!texts) return 0;
  CAttributeDialogResult result = AttributeChangeFromTexts(*texts);
  CAttributeChange& change = result.change;
  if (result.view_level_only) {
    // The placement fields only showed the common values; applying their rounded texts again would
    // move what the user did not touch.
    change.cell.clear();
    // Each field goes back to its own mark for not given: an empty cell name, kNotGivenReal, or
    // -1. The fields not reset here keep what the dialog's texts gave.
    change.x = change.y = change.x_spacing = change.y_spacing = change.rotation = kNotGivenReal;
    change.columns = change.rows = change.reflection = -1;
    change.scale = -1.0;
  }
  CCell* cell = doc->GetEditCell();
  // Has to be read before ApplyAttributes, because ApplyDialogViewLevel compares it with the top
  // afterwards to tell whether a step was opened. It stays null when the cell has no undo chain.
  const CUndoStep* top_before = cell && cell->GetUndoChain() ? cell->GetUndoChain()->UndoTop() : nullptr;
  // When the document refuses the change, the view level is not applied either, and nothing is
  // echoed or journaled.
  if (!doc->ApplyAttributes(change)) return 0;
  ApplyDialogViewLevel(doc, result.view_level, top_before);
  const std::vector<std::string> line = FormatAttributeLine(change);
  std::string echo = "Attribute";
  for (const std::string& a : line) {
    echo += ' ';
    platform::AppendQuotedWord(&echo, a);
  }
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", echo.c_str());
  doc->RecordCommand("attribute", line);
  return 1;
}

int AttributesCommand(CCellDoc* doc, CCommand& c) {
  if (!doc->GetEditCell()) return 0;
  // An empty selection is a success with nothing to do, so no dialog opens for it. With a
  // selection, any line of fewer than 19 arguments goes to the dialog, whatever was typed.
  if (SelectionCount(doc) == 0) return 1;
  if (c.GetArgCount() < 19) return AttributesFromDialog(doc);
  CAttributeChange change;
  if (!CI::ParseAttributeLine(c, &change)) return 0;
  // The argument form writes -1 for a rotation not given.
  if (change.rotation == -1.0) change.rotation = kNotGivenReal;
  // This must follow the test for -1 above. Normalised first, a rotation that was not given would
  // turn from -1 into 359 and be applied as a real angle.
  for (double* a : {&change.rotation, &change.start_angle, &change.end_angle, &change.ellipse_rotation})
    NormaliseAngle(a);
  if (!doc->ApplyAttributes(change)) return 0;
  doc->RecordCommand("attribute", FormatAttributeLine(change));
  return 1;
}

// SIncludeAll on for the call (the window and overlap commands' own rule); the previous value after.
class CIncludeAllFor {
 public:
  // Without a frame the object does nothing at either end. Otherwise the old setting is kept here
  // and put back by the destructor, so it returns on every way out of the block, early returns
  // included.
  explicit CIncludeAllFor(int on) : frame_(DocFrame()) {
    if (!frame_) return;
    kept_ = frame_->GetIncludeAll();
    frame_->SetIncludeAll(on);
  }
  ~CIncludeAllFor() {
    if (frame_) frame_->SetIncludeAll(kept_);
  }
  // Copying is ruled out because each copy would restore the setting when it ends, possibly in the
  // middle of the scope the other one still covers.
  CIncludeAllFor(const CIncludeAllFor&) = delete;
  CIncludeAllFor& operator=(const CIncludeAllFor&) = delete;

 private:
  CDocFrame* frame_;
  int kept_ = 0;
};

int SelectPolygonCommand(CCellDoc* doc, CCommand& c, int add) {
  std::vector<Point> p;
  if (!Points(c, 4, &p)) {
    Error("ERROR>  Invalid Command\nUsage>  SelectPolygon pt pt pt pt\r\n");
    return 0;
  }
  // Repeats the first corner at the end to close the outline, so the four typed points become five
  // vertices.
  p.push_back(p.front());
  CBoundary polygon;
  polygon.SetKind(kKindBoundary);
  if (!polygon.SetVertices(p.data(), int(p.size()))) return 0;
  doc->SelectPolygon(&polygon, add);
  Journal(doc, c);
  return 1;
}

int EnhancedSelectCommand(CCellDoc* doc, CCommand& c) {
  if (c.GetArgCount() == 0) {
    // The document's window; its Select runs this command with arguments.
    CDialogValues values;
    // For this window, having taken over by itself is the success case; its selection comes later
    // as a separate run with arguments. A dialog that is missing or cancelled gives 0.
    return OpenCommandDialog(c.GetName(), "Enhanced Select", &values) == kDialogDone ? 1 : 0;
  }
  CEnhancedSelectCriteria criteria;
  if (!CI::ParseEnhancedSelectArgs(c, &criteria)) {
    Error("ERROR>  Invalid Command\nUsage>  1. EnhancedSelect "
          "{rectangle|polygon|ellipse|circle|arc|donut|path|label|instance} {name:property value:property}+ "
          "{reselect|add}");
    return 0;
  }
  if (!doc->EnhancedSelect(criteria)) return 0;
  Journal(doc, c);
  return 1;
}

int SelectInsideCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = doc->GetEditCell();
  const CSelection* sel = cell ? &std::as_const(*cell).Selection() : nullptr;
  // Exactly one object must be selected, as it serves as the area to search in. With none or
  // several, `r` stays null and the kind test below is not reached.
  const CObj* r = sel && sel->GetSize() == 1 ? sel->GetAt(0) : nullptr;
  if (!r || !(r->GetKind() & (kKindBox | kKindBoundary | kKindCircle | kKindEllipse))) {
    Error("ERROR>  You should select one rectangle/polygon/circle/arc/donut/ellipse ojbect\r\n");
    return 0;
  }
  int done = 0;
  {
    // The inner block ends the include-all setting right after the document call, so the message
    // and the journal line below already run under the user's own setting.
    CIncludeAllFor inside(1);
    done = doc->SelectInside(0);
  }
  if (!done) {
    Error("ERROR>  You should select one rectangle/polygon/circle/arc/donut ojbect\r\n");
    return 0;
  }
  Journal(doc, c);
  return 1;
}

int SelectOverlapCommand(CCellDoc* doc, CCommand& c) {
  int done = 0;
  {
    CIncludeAllFor inside(1);
    done = doc->SelectOverlap(0);
  }
  if (!done) return 0;
  Journal(doc, c);
  return 1;
}

// The group's guard: no document command while a paste floats or vertices are edited.
bool Guarded(CCellDoc* doc, const CCommand& c) {
  // True means the command is held back and the message is already printed. Without a cell view no
  // tool can be in progress, so the command passes.
  CDocView* view = doc->GetCellView();
  if (!view) return false;
  if (view->GetToolMode() == kToolPaste) {
    Error(c.GetArgCount() > 0 ? "ERROR>  Edit with command is not allowed in Paste process.\r\n"
                              : "ERROR>  Edit is not allowed in Paste process.\r\n");
    return true;
  }
  // The tool in the spare slot blocks only commands typed with arguments. A command without them,
  // such as one that starts a tool, passes while the paste or vertex tool is merely waiting there.
  if (view->GetSpareToolMode() == kToolPaste && c.GetArgCount() > 0) {
    Error("ERROR>  Edit is not allowed in Paste process.\r\n");
    return true;
  }
  if (view->GetToolMode() == kToolEditVertices ||
      (view->GetSpareToolMode() == kToolEditVertices && c.GetArgCount() > 0)) {
    Error("ERROR>  The command is not allowed in Edit Vertices process.\r\n");
    return true;
  }
  return false;
}

// Copy: no argument copies in place; one point is the displacement, two give second minus first (each a
// point of its own, '@' against 0,0).
int CopyCommand(CCellDoc* doc, CCommand& c) {
  const int n = c.GetArgCount();
  int32_t x[2] = {0, 0}, y[2] = {0, 0};
  bool ok = n <= 2;
  // Parsing stops at the first point that cannot be read, and `ok` also keeps the loop from
  // running past the two-element arrays when too many arguments were typed.
  for (int i = 0; ok && i < n; ++i) ok = CI::ParsePoint(c.GetArg(i), &x[i], &y[i], 0, 0) != 0;
  if (!ok) {
    Error("ERROR>  Invalid Command\nUsage>  Copy {pt {pt}}\r\n");
    return 0;
  }
  // With no argument the arrays still hold zeros, which gives the copy in place. Two points are
  // subtracted in 64 bits and saturated below, as in MoveCommand.
  const int64_t dx = n == 2 ? int64_t(x[1]) - x[0] : x[0], dy = n == 2 ? int64_t(y[1]) - y[0] : y[0];
  // The journal line, modified mark and latest command follow only a copy that succeeded, so a
  // refused one leaves no trace.
  if (!doc->Copy(SaturateToInt32(dx), SaturateToInt32(dy))) return 0;
  Journal(doc, c);
  doc->SetModifiedMark(1);
  doc->latest_command = "Copy";
  return 1;
}

bool AllSevenKinds(CCellDoc* doc) {
  const CCell* cell = doc->GetEditCell();
  // 127 is a mask of the seven lowest kind bits. Objects of those kinds are counted and compared
  // with the whole selection, so one object of another kind makes the numbers differ and stops the
  // command.
  if (CountSelectedOfKinds(cell, 127) == SelectionCount(doc)) return true;
  Error("ERROR>  Non rectagle/polygon/path/instance/label/circle/arc/ellipse object detected\r\n");
  return false;
}

// Decides whether a first argument can be a keyword: it must be neither empty nor a number. The
// overload above compares a text with given words instead.
bool IsWord(const std::string& text) { return !text.empty() && !CI::IsRealText(text) && !CI::IsIntegerText(text); }

std::string UpperWord(std::string word) {
  // The cast matters because toupper is undefined for negative values, which a plain char can hold
  // for letters outside ASCII.
  for (char& ch : word) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return word;
}

int32_t MicronsToUnits(double v) { return RoundToInt32(v * 1000); }

// MoveTo LEFT|RIGHT x, TOP|BOTTOM y, or LEFTBOTTOM|LEFTTOP|RIGHTTOP|RIGHTBOTTOM|CENTER pt.
int MoveToAnchorCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) {
    Error("ERROR>  You should select one or more ojbects\r\n");
    return 0;
  }
  if (!AllSevenKinds(doc)) return 0;
  const auto fail = [] {
    Error("ERROR>  Command Error\r\n");
    return 0;
  };
  if (c.GetArgCount() != 2 || !IsWord(c.GetArg(0))) return fail();
  const std::string word = UpperWord(c.GetArg(0));
  int32_t x = 0, y = 0;
  double v = 0;
  // A side word takes one number and sets one axis, the other staying 0: LEFT 2.5 gives x 2500 and
  // y 0. The corner words and CENTER need a full point instead. The document gets the word along
  // with both values.
  if (word == "LEFT" || word == "RIGHT" || word == "TOP" || word == "BOTTOM") {
    if (!CI::IsRealText(c.GetArg(1)) || !CI::GetRealArg(c, 1, &v)) return fail();
    (word == "LEFT" || word == "RIGHT" ? x : y) = MicronsToUnits(v);
  } else if (word == "LEFTBOTTOM" || word == "LEFTTOP" || word == "RIGHTTOP" || word == "RIGHTBOTTOM" ||
             word == "CENTER") {
    if (!CI::ParsePoint(c.GetArg(1), &x, &y, 0, 0)) return fail();
  } else {
    return fail();
  }
  if (!doc->MoveTo(word, x, y)) return 0;
  Journal(doc, c);
  doc->SetModifiedMark(1);
  return 1;
}

// AlignObject: no argument starts the tool beside its dialog; a side or centre line and its coordinate;
// the two spacings with their reference coordinates.
int AlignObjectCommand(CCellDoc* doc, CCommand& c) {
  if (SelectionCount(doc) == 0) return 0;
  if (!AllSevenKinds(doc)) return 0;
  const int n = c.GetArgCount();
  // The selection is checked before this, so the tool does not start on an empty selection or on
  // one with an unsupported kind.
  if (n == 0) {
    constexpr int kToolAlignObject = 35;
    CDocView* view = doc->GetCellView();
    if (!view || !view->InstallTool(kToolAlignObject)) {
      Error("ERROR>  Align Object Fail\r\n");
      return 0;
    }
    return 1;
  }
  const auto fail = [] {
    Error("ERROR>  Command Error\r\n");
    return 0;
  };
  if (n == 1 || !IsWord(c.GetArg(0))) return fail();
  const std::string word = UpperWord(c.GetArg(0));
  // A side or centre line needs only its coordinate, which travels in `d` while `f` and `e` stay
  // 0. The two spacing words use all three values and take one or two more arguments.
  const bool spacing = word == "SPACINGHORIZONTAL" || word == "SPACINGVERTICAL";
  if (!spacing && word != "TOP" && word != "LEFT" && word != "RIGHT" && word != "BOTTOM" && word != "HORIZONTAL" &&
      word != "VERTICAL")
    return fail();
  double v = 0;
  if (!CI::IsRealText(c.GetArg(1)) || !CI::GetRealArg(c, 1, &v)) return fail();
  const int32_t d = MicronsToUnits(v);
  int32_t f = 0, e = 0;
  if (spacing) {
    // Only a value: nothing to space from.
    if (n != 3 && n != 4) return 0;
    double third = 0, fourth = 0;
    if (!CI::IsRealText(c.GetArg(2)) || !CI::GetRealArg(c, 2, &third)) return fail();
    if (n == 4 && (!CI::IsRealText(c.GetArg(3)) || !CI::GetRealArg(c, 3, &fourth))) return fail();
    // With three arguments the first number serves twice: 5 and 10 give d 5000, f 5000 and e
    // 10000. With four each has its own place: 5, 7 and 10 give d 5000, f 7000 and e 10000.
    f = n == 4 ? MicronsToUnits(third) : d;
    e = MicronsToUnits(n == 4 ? fourth : third);
  }
  if (!doc->AlignObject(word, d, f, e)) return 0;
  Journal(doc, c);
  doc->SetModifiedMark(1);
  return 1;
}

// The move-origin tool's mode.
constexpr int kModeMoveOriginTool = 11;

const char kMoveOriginUsage[] =
    "ERROR>  Invalid Command\nUsage>  1. MoveOrigin {pt}\r\n2. MoveOrigin "
    "{LeftTop|Top|RightTop|Left|Center|Right|LeftBottom|Bottom|RightBottom}\r\n3. MoveOrigin "
    "{LT|T|RT|L|C|R|LB|B|RB}\r\n4. MoveOrigin ReferencePoint\r\n5. MoveOrigin RP";

// MoveOrigin: the tool without an argument, else a point, a named position of the box of every object
// of the edit cell, or the reference point. The reference-point form journals the point it resolved, so a
// replay does not depend on where the reference point was.
int MoveOriginCommand(CCommandView* active, CCellDoc* doc, CCommand& c) {
  if (c.GetArgCount() == 0) {
    CDocView* view = doc->GetCellView();
    if (view && view->InstallTool(kModeMoveOriginTool)) return 1;
    Error("ERROR>  MoveOrigin Fail\r\n");
    return 0;
  }
  if (c.GetArgCount() > 1) {
    Error(kMoveOriginUsage);
    return 0;
  }
  CCell* cell = doc->GetEditCell();
  if (!cell) return 0;
  std::string word = c.GetArg(0);
  for (char& ch : word) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  Point target{0, 0};
  bool from_reference = false;
  if (IsBoxPositionWord(word)) {
    // The objects of a swapped cell have to be loaded before the loop can take their boxes; if
    // loading fails, the origin stays where it is.
    if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
    Rect box{0, 0, 0, 0};
    bool any = false;
    for (int i = 0; i < cell->GetObjectSlots(); ++i)
      if (const CObj* o = std::as_const(*cell).GetObjectAt(i)) {
        // The first object's box replaces the initial one instead of expanding it. Growing from
        // 0,0,0,0 would always pull the old origin into the result, and a drawing far from it
        // would get the wrong centre. Empty slots are skipped.
        if (any)
          RectExpand(box, o->GetBox());
        else
          box = o->GetBox();
        any = true;
      }
    if (!any) return 0;
    BoxPosition(word, box, &target);
  } else if (word == "REFERENCEPOINT" || word == "RP") {
    target = active->GetReferencePoint();
    if (target.x == kNoReferencePoint) {
      // Nothing moved: the line fails, so a macro does not go on as if it had.
      Error("ERROR>  You should set the ReferencePoint before this command execution\r\n");
      return 0;
    }
    from_reference = true;
  } else {
    std::vector<Point> p;
    if (!Points(c, 1, &p)) {
      Error(kMoveOriginUsage);
      return 0;
    }
    target = p[0];
  }
  // A target at the present origin needs no move, so the command succeeds without a journal line
  // or a change to the reference point.
  if (target.x == 0 && target.y == 0) return 1;
  // The reference point is reset below only after the move has succeeded; resetting it earlier
  // would lose the user's point when the document refuses.
  if (!doc->MoveOrigin(target.x, target.y, 0)) return 0;
  if (from_reference) {
    doc->RecordCommand(c.GetName(), {FormatMicrons(target.x * 0.001) + "," + FormatMicrons(target.y * 0.001)});
    // That point is the origin now.
    active->SetReferencePoint({0, 0});
  } else {
    Journal(doc, c);
  }
  return 1;
}

// MoveOriginToCenter: the centre of the selection's box on the grid, or the common centre of circles and
// ellipses, exactly.
int MoveOriginToCenterCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = doc->GetEditCell();
  CDocView* view = doc->GetCellView();
  if (!cell || !view || SelectionCount(doc) == 0) return 0;
  Rect box{0, 0, 0, 0};
  // `round` stays true while every object is a circle or an ellipse, `common` while each centre
  // equals the first one. Both are needed below, because other kinds leave `p` at 0,0, which is no
  // real centre.
  bool any = false, round = true, common = true;
  Point centre{0, 0};
  for (const CObj* o : std::as_const(*cell).Selection()) {
    if (!o) return 0;
    if (any)
      RectExpand(box, o->GetBox());
    else
      box = o->GetBox();
    Point p{0, 0};
    if (o->GetKind() == kKindCircle)
      p = static_cast<const CCircle*>(o)->GetCentre();
    else if (o->GetKind() == kKindEllipse)
      p = static_cast<const CEllipse*>(o)->GetCentre();
    else
      round = false;
    if (any && !(p == centre)) common = false;
    if (!any) centre = p;
    any = true;
  }
  // A negative half rounds away from zero (-3 gives -2), a positive one truncates.
  const auto half = [](int64_t sum) { return int32_t(sum / 2 >= 0 ? sum / 2 : RoundToInt(double(sum) / 2)); };
  // The edges are summed in 64 bits so that two large coordinates cannot overflow. Edges 2 and 3
  // sum to 5 and give 2; a sum of -1 halves to 0 in integers and so stays 0. The result is then
  // put on the view's grid.
  Point target{view->SnapX(half(int64_t(box.left) + box.right)), view->SnapY(half(int64_t(box.bottom) + box.top))};
  // Replaces the snapped value: two circles sharing the centre 1234,567 move the origin exactly
  // there, whatever the grid is.
  if (round && common) target = centre;
  if (!doc->MoveOrigin(target.x, target.y, 0)) return 0;
  Journal(doc, c);
  doc->latest_command = "MoveOriginToCenter";
  return 1;
}

// DeleteByLayer: the Delete by Layer dialog chooses cells and layers of the open project, whose objects
// go from the cells' files; not journaled (it works on saved cells, not on a window's cell).
int DeleteByLayerCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) return 0;
  if (project->IsReadOnly()) {
    Error("ERROR>  Unable to Modify A Read-Only Project.\r\n");
    return 0;
  }
  // The choice of cells and layers comes only from the dialog, so a line with arguments has no
  // meaning here and is refused.
  if (c.GetArgCount() > 0) return 0;
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc && doc->GetTopCell() && doc->GetTopCell()->GetProject() == project) {
      Error("WARNING>  The opened and EIP cells will not be appeared in the cell list.\r\n");
      // One open document of this project is enough for the notice, so it is printed once however
      // many are open. It does not stop the command.
      break;
    }
  CDialogValues values;
  if (OpenCommandDialog(c.GetName(), "Delete by Layer", &values) != kDialogOk) return 0;
  // The dialog must put exactly this record type into `extra`; with anything else the pointer is
  // null and no cell is touched.
  const auto* chosen = std::any_cast<DeleteByLayerDialogValues>(&values.extra);
  if (!chosen) return 0;
  return project->DeleteLayerObjects(chosen->cells, chosen->layers) ? 1 : 0;
}

}  // namespace

FilletCornerNotice& CurrentFilletCornerNotice() {
  // A function-local static is built on first use, so code that installs the notice during
  // start-up does not depend on the order in which files are initialised. The reference lets
  // callers both install and read it.
  static FilletCornerNotice notice;
  return notice;
}

CCellDoc* GuardDocument() {
  CCommandHost* host = CommandHost();
  if (!host || !host->HasMainWindow() || !host->GetProject()) return nullptr;
  CCommandView* view = host->GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

namespace {

// The view the group's guard found for the command it let through. The handler, run right after it,
// takes it instead of asking the host again: that would sync the host's settings once more with
// nothing run in between.
struct GuardedCommand {
  const CCommand* command = nullptr;
  int code = -1;
  CCommandView* view = nullptr;
};
// Kept per thread, so a guard and its handler on one thread cannot pick up a record from another.
// The pointers are borrowed and good only from the guard to the handler that follows it.
thread_local GuardedCommand t_guarded;

int RunEditCommandIn(CCommandView* active, int code, CCommand& c);

}  // namespace

// The way in for callers that have no view from the guard: the active cell view is looked up now,
// and a null one makes the command return 0.
int RunEditCommandOn(int code, CCommand& c) { return RunEditCommandIn(GetActiveCellView(), code, c); }

namespace {

int RunEditCommandIn(CCommandView* active, int code, CCommand& c) {
  if (!active) return 0;
  CCellDoc* doc = active->GetDocument();
  if (!doc) return 0;
  // Each case gives 1 when the command ran and 0 when it was refused, and journals only after the
  // document call, so a refused command is not replayed. View and document are known to be present
  // from here on.
  switch (code) {
    case 0x30B:
      doc->SelectAll();
      Journal(doc, c);
      return 1;
    case 0x30C:
      doc->DeselectAllObjects(1);
      Journal(doc, c);
      Status(" No object selected.", "0");
      return 1;
    case 0x352:
      doc->ReverseSelect();
      Journal(doc, c);
      return 1;
    case 0x316: return SelectAt(doc, c, 0, "ERROR>  Invalid Command\nUsage>  Select pt\r\n");
    case 0x317: return SelectAt(doc, c, 1, "ERROR>  Invalid Command\nUsage>  SelectAdd pt\r\n");
    case 0x345: {
      std::vector<Point> p;
      if (!Points(c, 1, &p)) {
        Error("ERROR>  Invalid Command\nUsage>  SelectAllPoint pt\r\n");
        return 0;
      }
      CObjArray gained;
      doc->SelectAllPoint(p[0], 0, &gained);
      // One journal line per object gained, each by its id. A replay then selects these objects
      // and not whatever lies under the point at that time.
      for (const CObj* o : gained) JournalId(doc, "SelectId", o);
      return 1;
    }
    case 0x318: return SelectWindowCommand(doc, c, 0, "ERROR>  Invalid Command\nUsage>  SelectWindow pt pt\r\n");
    case 0x319: return SelectWindowCommand(doc, c, 1, "ERROR>  Invalid Command\nUsage>  SelectWindowAdd pt pt\r\n");
    case 0x31A:
    case 0x31D: {
      if (c.GetArgCount() != 1) {
        Error(code == 0x31A ? "ERROR>  Invalid Command\nUsage>  SelectId value:id\r\n"
                            : "ERROR>  Invalid Command\nUsage>  DeselectId value:id\r\n");
        return 0;
      }
      // A text that does not start with a number gives id 0. The document's answer is not looked
      // at, so the line is journaled whether or not an object had that id.
      const int32_t id = LeadingInt(c.GetArg(0));
      if (code == 0x31A)
        doc->SelectId(id);
      else
        doc->DeselectId(id);
      Journal(doc, c);
      return 1;
    }
    case 0x31B: {
      std::vector<Point> p;
      if (!Points(c, 1, &p)) {
        Error("ERROR>  Invalid Command\nUsage>  Deselect pt\r\n");
        return 0;
      }
      // The point is widened to the view's pick window before the search, and the object found is
      // journaled by its id, as for a selection by point.
      JournalId(doc, "DeselectId", doc->Deselect(doc->PickWindow(p[0])));
      return 1;
    }
    case 0x330: return SelectPolygonCommand(doc, c, 0);
    case 0x331: return SelectPolygonCommand(doc, c, 1);
    case 0x355: return EnhancedSelectCommand(doc, c);
    case 0x353: return SelectInsideCommand(doc, c);
    case 0x358: return SelectOverlapCommand(doc, c);
    case 0x356:
    case 0x357:
      if (!doc->SelectWithSelectedObject(code == 0x357)) return 0;
      Journal(doc, c);
      return 1;
    case 0x31C: {
      std::vector<Point> p;
      if (!Points(c, 2, &p)) {
        Error("ERROR>  Invalid Command\nUsage>  DeselectWindow pt pt\r\n");
        return 0;
      }
      doc->DeselectWindow(Normalised(p[0], p[1]));
      Journal(doc, c);
      return 1;
    }
    case 0x302:
    case 0x303: {
      const int done = code == 0x302 ? doc->CopyClipboard() : doc->CutClipboard();
      if (!done) return 0;
      // The full word: the paste's journal decision looks for it.
      doc->RecordCommand(code == 0x302 ? "CopyClipboard" : "CutClipboard", {});
      if (code == 0x303) Status("Selected object(s) deleted.", "0");
      return 1;
    }
    case 0x304: return PasteCommand(doc, c);
    case 0x305: {
      int flag = 0;
      if (!doc->PasteCoordClipboard(&flag)) return 0;
      // As with the plain paste, the document's flag decides about the journal, but here a failed
      // paste is reported as 0.
      if (flag) Journal(doc, c);
      return 1;
    }
    case 0x306:
      if (!doc->Delete()) return 0;
      Journal(doc, c);
      Status("Selected object(s) deleted.", "0");
      return 1;
    case 0x30E:
      if (!doc->FlattenPath()) return 0;
      Journal(doc, c);
      return 1;
    case 0x30F: return FlattenPathWidthCommand(doc, c);
    case 0x310:
      if (!doc->FlattenLabel()) return 0;
      Status(nullptr, platform::StrFormat("%d", SelectionCount(doc)));
      Journal(doc, c);
      return 1;
    case 0x307: return MoveCommand(doc, c);
    case 0x33C: return CopyCommand(doc, c);
    case 0x346: return MoveToAnchorCommand(doc, c);
    case 0x343: return AlignObjectCommand(doc, c);
    case 0x308: return MoveOriginCommand(active, doc, c);
    case 0x315: return MoveOriginToCenterCommand(doc, c);
    case 0x31E: return MoveToCommand(doc, c, true);
    case 0x31F: return MoveToCommand(doc, c, false);
    case 0x309:
      // The empty selection is tested first, so the document is not asked to fit anything when
      // nothing is selected.
      if (SelectionCount(doc) == 0 || !doc->FitOnGrid()) return 0;
      Journal(doc, c);
      return 1;
    case 0x337:
    case 0x336: {
      const int done = code == 0x337 ? doc->MoveObjectsToOrigin() : doc->MoveCenterToOrigin();
      if (!done) return 0;
      Journal(doc, c);
      return 1;
    }
    case 0x338: return FilletCommand(doc, c);
    case 0x314: return AttributesCommand(doc, c);
    case 0x64C: return PatternChangeCommand(doc, c);
    case 0x64E: return CurvePatternCommand(doc, c);
    case 0x30A:
    case 0x33E:
    case 0x332:
    case 0x333:
    // The document found above is handed on, so the stretches work on the same one as the rest of
    // the command without asking the host again.
    case 0x334: return RunStretchCommandOn(doc, code, c);
    case 0x645: return SelectSameCommand(doc, c, false);
    case 0x650: return SelectSameCommand(doc, c, true);
    default: return 0;
  }
}

}  // namespace

void InstallEditCommands(CCommandInterpreter& interpreter) {
  // Every command of the group, whoever installs it, waits while a paste floats or vertices are edited.
  interpreter.SetGroupGuard(0x300, [](int code, const CCommand& c) {
    // Cleared before any early return, so a record left by an earlier command that never reached
    // its handler cannot be matched to this one.
    t_guarded = {};
    CCommandHost* host = CommandHost();
    // False lets the command through. With no window, project or document there is no tool to
    // protect, and the handler then deals with the missing view itself.
    if (!host || !host->HasMainWindow() || !host->GetProject()) return false;
    CCommandView* view = host->GetActiveView();
    CCellDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc) return false;
    if (Guarded(doc, c)) return true;
    // Stored only for a command that passed the guard, together with its address and code, so the
    // handler can tell that the view was found for this very run.
    t_guarded = {&c, code, view};
    return false;
  });
  // A code needs both an entry in this list and a case in RunEditCommandIn. Without the first this
  // handler is not set for it; without the second the command falls to the default and returns 0.
  for (int code : {0x30B, 0x30C, 0x352, 0x316, 0x317, 0x345, 0x318, 0x319, 0x31A, 0x31B, 0x31C, 0x31D, 0x330, 0x331, 0x353, 0x355, 0x356, 0x357, 0x358, 0x302, 0x303,
                   0x304, 0x305, 0x306, 0x30E, 0x30F, 0x310, 0x307, 0x31E, 0x31F, 0x309, 0x337, 0x336, 0x338, 0x314, 0x645, 0x650, 0x64C, 0x64E, 0x30A, 0x33E, 0x332, 0x333, 0x334, 0x33C, 0x346, 0x343, 0x315, 0x308})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      // Taking the record empties it, so it serves one command only, and a command run from inside
      // this one cannot pick up the same view.
      const GuardedCommand guarded = std::exchange(t_guarded, GuardedCommand{});
      // Address and code must both match, because a later command object may lie at the same
      // address. Without a match, as when this guard did not run for the code, the active view is
      // looked up afresh.
      return guarded.command == &command && guarded.code == c ? RunEditCommandIn(guarded.view, c, command)
                                                                : RunEditCommandOn(c, command);
    });
  // Has its own handler because it works on the project's saved cells: it needs no active view or
  // document, which RunEditCommandIn would insist on.
  interpreter.SetHandler(0x354, [](CCommandInterpreter&, int, CCommand& command) { return DeleteByLayerCommand(command); });
}
