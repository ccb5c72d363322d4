/*
 * Command handlers that boil their arguments down to one point, given as coordinates, as a named
 * spot on a box or, for MoveOrigin, as the stored reference point. MoveOrigin and BreakPath pass
 * that point to the document, while ReferencePoint changes only the view. The command is recorded
 * after the change has been made, so a failed one leaves no record. Without arguments, MoveOrigin
 * and BreakPath install a mouse tool instead and record nothing here. InstallPointCommands ties
 * the handlers to the interpreter's command words.
 */
#include "editor/tools/point_commands.h"

#include <cctype>
#include <string>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/active_view.h"
#include "editor/tools/tool_factory.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"

namespace {

using I = CCommandInterpreter;

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// above 127 can give.
std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The union of the boxes of every object of the cell; false without objects.
bool AllObjectsBox(const CCell& cell, Rect* box) {
  // The first box is copied and only later ones are united with it, so whatever the caller left in
  // *box never enters the result.
  bool any = false;
  for (int i = 0; i < cell.GetObjectSlots(); ++i)
    if (const CObj* o = cell.GetObjectAt(i)) {
      if (any)
        RectExpand(*box, o->GetBox());
      else
        *box = o->GetBox();
      any = true;
    }
  return any;
}

// Ownership of the new tool passes to the view, whose answer becomes the command's result; when
// the factory gives no tool, `failure` is logged and the view keeps its present one.
int InstallTool(CCellView* view, int mode, const char* failure) {
  std::unique_ptr<CMouseTool> tool = NewMouseTool(view, mode);
  if (!tool) {
    platform::LogText(platform::kLogError, failure);
    return 0;
  }
  return view->SetMouseTool(std::move(tool));
}

const char kMoveOriginUsage[] =
    "ERROR>  Invalid Command\nUsage>  1. MoveOrigin {pt}\r\n2. MoveOrigin "
    "{LeftTop|Top|RightTop|Left|Center|Right|LeftBottom|Bottom|RightBottom}\r\n3. MoveOrigin "
    "{LT|T|RT|L|C|R|LB|B|RB}\r\n4. MoveOrigin ReferencePoint\r\n5. MoveOrigin RP";

// A single argument is tried as a box position, then as the reference point, then as coordinates,
// so the usage text appears only when none of the three fits.
int MoveOrigin(I&, int, CCommand& c) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  if (c.GetArgCount() == 0) return InstallTool(view, kModeMoveOrigin, "ERROR>  MoveOrigin Fail\r\n");
  if (c.GetArgCount() > 1) {
    platform::LogText(platform::kLogError, kMoveOriginUsage);
    return 0;
  }
  CCellDoc* doc = view->GetDocument();
  CCell* cell = view->GetEditCell();
  if (!doc || !cell) return 0;
  const std::string word = Upper(c.GetArg(0));
  Point target;
  bool from_reference = false;
  Rect box;
  if (IsBoxPositionWord(word)) {
    // The boxes are read from the cell's object slots, so a swapped cell has to be loaded first;
    // if that fails, or the cell has no objects, the command ends with 0.
    if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
    if (!AllObjectsBox(*cell, &box)) return 0;
    BoxPosition(word, box, &target);
  } else if (word == "REFERENCEPOINT" || word == "RP") {
    target = view->GetReferencePoint();
    // The x coordinate alone marks an unset reference point, so y is not looked at.
    if (target.x == kNoReferencePoint) {
      platform::LogText(platform::kLogError,
                        "ERROR>  You should set the ReferencePoint before this command execution\r\n");
      return 1;
    }
    from_reference = true;
  } else {
    std::vector<Point> pts;
    if (!I::ParsePointList(c, &pts) || pts.size() != 1) {
      platform::LogText(platform::kLogError, kMoveOriginUsage);
      return 0;
    }
    target = pts[0];
  }
  // Moving the origin to where it already is changes nothing: it counts as done, and neither the
  // document nor the record is touched.
  if (target.x == 0 && target.y == 0) return 1;
  if (!doc->MoveOrigin(target.x, target.y, 0)) return 0;
  // What is recorded is the command's own arguments, not the point worked out from them.
  doc->RecordCommand(c.GetName(), c.Args());
  // That point is the origin now.
  if (from_reference) view->SetReferencePoint({0, 0});
  return 1;
}

// The selection is checked before the arguments are, so the tool is not installed either unless
// the selection holds paths and nothing else.
int BreakPath(I&, int, CCommand& c) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  CCellDoc* doc = view->GetDocument();
  CCell* cell = view->GetEditCell();
  if (!doc || !cell) return 0;
  const CSelection& selection = cell->Selection();
  if (selection.GetSize() == 0) {
    platform::LogText(platform::kLogError, "ERROR>  More than one path must be selected.\r\n");
    return 0;
  }
  // One null entry or one object of another kind refuses the whole command before anything is
  // changed.
  for (int i = 0; i < selection.GetSize(); ++i)
    if (const CObj* o = selection.GetAt(i); !o || o->GetKind() != kKindPath) {
      platform::LogText(platform::kLogError, "ERROR>  Selected Object is not paths.\r\n");
      return 0;
    }
  if (c.GetArgCount() == 0) return InstallTool(view, kModeBreakPath, "ERROR>  BreakPath Fail\r\n");
  std::vector<Point> pts;
  if (c.GetArgCount() != 1 || !I::ParsePointList(c, &pts) || pts.size() != 1) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  BreakPath {pt}\r\n");
    return 0;
  }
  if (pts[0].x == 0 && pts[0].y == 0) return 1;
  if (!doc->BreakPath(pts[0].x, pts[0].y)) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  // The break is already done and recorded here, so a missing host costs only the messages. The
  // selection count is read afresh because the break can change it, and through as_const because
  // this is only a read.
  if (CCommandHost* host = CommandHost()) {
    host->SetWindowText("Selected path breaked.");
    host->SetStatusText(std::to_string(std::as_const(*cell).Selection().GetSize()));
  }
  return 1;
}

const char kReferenceUsage[] =
    "ERROR>  Invalid Command\nUsage>  1. ReferencePoint {pt}\r\n2. ReferencePoint "
    "{LeftTop|Top|RightTop|Left|Center|Right|LeftBottom|Bottom|RightBottom}\r\n3. ReferencePoint "
    "{LT|T|RT|L|C|R|LB|B|RB}";

// The point form only sets the reference point, while the keyword form also echoes the computed
// point and zooms to the area around it.
int ReferencePoint(I&, int, CCommand& c) {
  if (c.GetArgCount() != 1 || c.GetArg(0).empty()) {
    platform::LogText(platform::kLogError, kReferenceUsage);
    return 0;
  }
  CCellView* view = ActiveView();
  if (!view || !view->GetDocument()) return 0;
  const std::string word = Upper(c.GetArg(0));
  Point at;
  Rect zoom{0, 0, 0, 0};
  // Text that looks like a point is parsed as one and nothing else; if parsing fails, it is not
  // tried as a keyword.
  const bool keyword = !I::IsPointText(word);
  if (!keyword) {
    // The current reference point is the base handed to ParsePoint. The unset marker is swapped
    // for the origin first, or it would be used as a real coordinate.
    Point base = view->GetReferencePoint();
    if (base.x == kNoReferencePoint) base = {0, 0};
    int32_t x = 0, y = 0;
    if (!I::ParsePoint(c.GetArg(0), &x, &y, base.x, base.y)) {
      platform::LogText(platform::kLogError, kReferenceUsage);
      return 0;
    }
    at = {x, y};
  } else {
    if (!IsBoxPositionWord(word)) {
      platform::LogText(platform::kLogError, kReferenceUsage);
      return 0;
    }
    CCell* cell = view->GetEditCell();
    if (!cell) return 0;
    if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
    // The cell's box is the fallback; with objects selected, SelectionBoundingBox supplies the box
    // instead.
    Rect box = cell->GetBox();
    if (std::as_const(*cell).Selection().GetSize() > 0) {
      CObjArray selected;
      std::as_const(*cell).Selection().CopyTo(&selected);
      CCellDoc::SelectionBoundingBox(selected, &box);
    }
    BoxPosition(word, box, &at);
    // Coordinates are scaled by 0.001 for the echo, so an x of 1500 is formatted as 1.5 microns.
    platform::LogMessage(platform::kLogNormal, "Command>  ReferencePoint %s\r\n",
                         (FormatMicrons(at.x * 0.001) + "," + FormatMicrons(at.y * 0.001)).c_str());
    // The zoom area has the size of the box but is centred on the chosen point: for a box from x =
    // 0 to 100 and "LT", it runs from -50 to 50. Widths are taken in 64 bits, since a box from
    // -2,000,000,000 to 2,000,000,000 is wider than 32 bits can hold, and the edges are then
    // clamped back.
    const int64_t hw = (int64_t(box.right) - box.left) / 2, hh = (int64_t(box.top) - box.bottom) / 2;
    const Rect around{SaturateToInt32(at.x - hw), SaturateToInt32(at.y - hh), SaturateToInt32(at.x + hw),
                      SaturateToInt32(at.y + hh)};
    // A transform that turns or mirrors can exchange the edges, so the rectangle is normalized
    // before it is scaled; the factor 1.1 leaves a margin of 5% of the size on each side.
    zoom = ScaleRectAboutCenter(NormalizedRect(view->EditTransform().MapRect(around)), 1.1);
  }
  view->SetReferencePoint(at);
  RecordCommand(c);
  // `zoom` is filled in only on the keyword branch; after a typed point the view stays where it
  // is.
  if (keyword) view->ZoomToArea(zoom);
  return 1;
}

}  // namespace

// The comparison is exact, so callers upper-case the word first. This list must hold the same
// words as BoxPosition, because the commands above ignore BoxPosition's result once a word has
// passed here.
bool IsBoxPositionWord(const std::string& word) {
  static const char* const kWords[] = {"LEFTTOP", "LT", "TOP",    "T",  "RIGHTTOP",  "RT", "LEFT",        "L",  "CENTER",
                                       "C",       "RIGHT", "R", "LEFTBOTTOM", "LB", "BOTTOM", "B", "RIGHTBOTTOM", "RB"};
  for (const char* w : kWords)
    if (word == w) return true;
  return false;
}

// An unknown word gives false and leaves *out untouched. The sums for the middles are made in 64
// bits: edges at 2,000,000,000 and 2,100,000,000 add up to more than 32 bits hold, yet their
// middle, 2,050,000,000, fits. Edges at -3 and 0 give -1.
bool BoxPosition(const std::string& word, const Rect& box, Point* out) {
  // Middles truncate toward zero.
  const int32_t mx = int32_t((int64_t(box.left) + box.right) / 2), my = int32_t((int64_t(box.bottom) + box.top) / 2);
  const auto is = [&](const char* a, const char* b) { return word == a || word == b; };
  if (is("LEFTTOP", "LT")) *out = {box.left, box.top};
  else if (is("TOP", "T")) *out = {mx, box.top};
  else if (is("RIGHTTOP", "RT")) *out = {box.right, box.top};
  else if (is("LEFT", "L")) *out = {box.left, my};
  else if (is("CENTER", "C")) *out = {mx, my};
  else if (is("RIGHT", "R")) *out = {box.right, my};
  else if (is("LEFTBOTTOM", "LB")) *out = {box.left, box.bottom};
  else if (is("BOTTOM", "B")) *out = {mx, box.bottom};
  else if (is("RIGHTBOTTOM", "RB")) *out = {box.right, box.bottom};
  else return false;
  return true;
}

// Words the interpreter does not know resolve to a negative code and are skipped.
void InstallPointCommands(CCommandInterpreter& interpreter) {
  const auto set = [&](const char* word, I::Handler h) {
    const int code = interpreter.Resolve(word);
    if (code >= 0) interpreter.SetHandler(code, std::move(h));
  };
  set("moveorigin", MoveOrigin);
  set("breakpath", BreakPath);
  const int code = interpreter.Resolve("referencepoint");
  // An existing handler for this word is kept, whereas the two commands above replace theirs, so
  // the order of installation matters here.
  if (code >= 0 && !interpreter.HasHandler(code)) interpreter.SetHandler(code, ReferencePoint);
}
