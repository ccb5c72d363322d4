/*
 * Turns command words into tool changes and window changes on the active cell view.
 * InstallToolCommands binds the handlers to the interpreter's command codes; a handler gets its
 * view from ActiveView() or is handed one, and returns 1 when handled and 0 when refused. Zoom and
 * Pan work in two ways: without arguments they start a mouse tool made by NewMouseTool, with
 * points they move the window at once. Zoom and Cancel share the view's suspended tool: Zoom may
 * set the running tool aside, and Cancel tries to bring it back before it ends anything.
 */
#include "editor/tools/tool_commands.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/active_view.h"
#include "editor/tools/cross_hair_tools.h"
#include "editor/tools/draw_tools.h"
#include "editor/tools/pan_tool.h"
#include "editor/tools/point_tools.h"
#include "editor/tools/ruler_commands.h"
#include "editor/tools/tool_factory.h"
#include "editor/tools/zoom_tool.h"
#include "platform/base/log.h"

namespace {

using I = CCommandInterpreter;

// Installs a new tool of the mode, or writes `failure`.
int Install(CCellView* view, int mode, const char* failure) {
  // Null here means that no maker is registered for the mode, or that the maker gave nothing; the
  // view then keeps its current tool.
  std::unique_ptr<CMouseTool> tool = NewMouseTool(view, mode);
  if (!tool) {
    platform::LogText(platform::kLogError, failure);
    return 0;
  }
  return view->SetMouseTool(std::move(tool));
}

// Without arguments this starts the interactive zoom tool, with exactly two points it zooms to
// their box. The points are in the edited cell's coordinates, while ZoomToArea takes the view's.
int Zoom(I&, int, CCommand& c) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  if (c.GetArgCount() == 0) {
    CViewTool* current = view->Tool();
    // There is one place for a tool set aside, so a second Zoom is refused while it is taken. A
    // held left button also refuses, because the current tool is then in the middle of a press.
    if (view->HasSuspendedTool() || !current || current->IsLeftButtonDown()) return 0;
    std::unique_ptr<CMouseTool> zoom = NewMouseTool(view, kModeZoom);
    if (!zoom) {
      platform::LogText(platform::kLogError, "ERROR>  Zoom Fail\r\n");
      return 0;
    }
    // Any tool but select or zoom is set aside with its state, so that Cancel can resume it.
    // Select and zoom hold nothing worth resuming and are simply replaced.
    if (current->Mode() != kModeSelect && current->Mode() != kModeZoom) return view->SuspendToolFor(std::move(zoom), true) ? 1 : 0;
    return view->SetMouseTool(std::move(zoom));
  }
  std::vector<Point> pts;
  if (c.GetArgCount() != 2 || !I::ParsePointList(c, &pts) || pts.size() != 2) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  Zoom {pt pt}\r\n");
    return 0;
  }
  const CEditorSettings* s = view->EditorSettings();
  // Up and to the left is a direction on the screen: judged in the view's frame, also under a turned
  // edit-in-place level.
  const Point p1 = view->EditTransform().Map(pts[0]), p2 = view->EditTransform().Map(pts[1]);
  // For example, p1 = (100, 0) and p2 = (0, 50) run up and to the left and count as reversed; p1 =
  // (0, 0) and p2 = (100, 50) do not and take the plain zoom below.
  if (s && s->DragZoom && p2.x < p1.x && p1.y < p2.y) {
    // Pressed at the lower right and released at the upper left: the window shrinks into the box.
    const platform::PixPoint a = view->WorldToClient(p1), b = view->WorldToClient(p2);
    view->ZoomToArea(ReversedZoomWindow(*view, std::min(a.x, b.x), b.y, std::max(a.x, b.x), a.y));
    return 1;
  }
  // Normalized twice: first because the two points may be any opposite corners, then again because
  // a turned or mirrored transform can swap the edges of the mapped box.
  view->ZoomToArea(NormalizedRect(view->EditTransform().MapRect(NormalizedRect({pts[0].x, pts[0].y, pts[1].x, pts[1].y}))));
  return 1;
}

// One point centres the window on it; two points shift the window by the way from the second to
// the first. The scale is kept in both cases, apart from rounding.
int Pan(I&, int, CCommand& c) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  if (c.GetArgCount() == 0) return Install(view, kModePan, "ERROR>  Pan Fail\r\n");
  std::vector<Point> pts;
  if (c.GetArgCount() > 2 || !I::ParsePointList(c, &pts) || pts.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  Pan {pt {pt}}\r\n");
    return 0;
  }
  const Rect a = view->ViewArea();
  Rect area;
  if (pts.size() == 1) {
    // Half sizes are taken in 64 bits, since right - left can overflow 32. A window of 0..100 by
    // 0..60 centred on (200, 100) gives w = 50, h = 30 and the area 150..250 by 70..130. An odd
    // width loses one unit to the integer division.
    const int64_t w = (int64_t(a.right) - a.left) / 2, h = (int64_t(a.top) - a.bottom) / 2;
    area = {SaturateToInt32(pts[0].x - w), SaturateToInt32(pts[0].y - h), SaturateToInt32(pts[0].x + w),
            SaturateToInt32(pts[0].y + h)};
  } else {
    // What lay under the first point ends up under the second. With points (10, 0) and (30, 0), dx
    // is -20 and a window of 0..100 becomes -20..80, so x = 10 now sits 30 units from the left
    // edge.
    const int64_t dx = int64_t(pts[0].x) - pts[1].x, dy = int64_t(pts[0].y) - pts[1].y;
    area = {SaturateToInt32(a.left + dx), SaturateToInt32(a.bottom + dy), SaturateToInt32(a.right + dx),
            SaturateToInt32(a.top + dy)};
  }
  view->ZoomToArea(area);
  return 1;
}

// Ends as little as possible: first a suspended tool comes back, then a drag in progress is
// dropped with its tool kept, and what is left loses its tool. A return of 1 therefore doesn't
// mean that the tool has changed.
int Cancel(I&, int, CCommand&) {
  CCellView* view = ActiveView();
  if (!view || !view->Tool()) return 0;
  // A tool set aside (by "Zoom" or Shift+Ctrl) comes back unchanged.
  if (view->RestoreSuspendedTool()) return 1;
  CViewTool* tool = view->Tool();
  const int mode = tool->Mode();
  switch (mode) {
    // These modes are left as they are, and the command still counts as handled.
    case 10: case 33: case 34: case 36: case 37: case 48: return 1;
    // A Shift-constrained reshape ends like the others.
    case 31: case 32:
      if (tool->IsDragging()) tool->CancelDrag();
      return 1;
    case 12: case 27: case 29: case 30: tool->CancelDrag(); return 1;
    case kModeMove:
      // A busy move loses just its drag and stays installed; a second Cancel finds it idle and
      // goes on to remove the tool.
      if (!tool->IsIdle()) {
        tool->CancelDrag();
        return 1;
      }
      break;
    default:
      // Modes above 51 keep their tool here; a new mode number therefore decides how Cancel treats
      // its tool.
      if (mode > 51) return 1;
      break;
  }
  view->DeleteSuspendedTool();
  view->SetMouseTool(nullptr);
  return 1;
}

int Coordinate(I&, int, CCommand&) {
  CCellView* view = ActiveView();
  return view ? Install(view, kModeCoordinate, "ERROR>  Coordinate Fail\r\n") : 0;
}

// ViewEdit: "on" (any case) or another word, or without a word the other mode.
int ViewEdit(I&, int, CCommand& c) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  if (c.GetArgCount() > 0) {
    std::string word = c.GetArg(0);
    // The cast matters: toupper is undefined for a negative char, which a non-ASCII letter can be.
    for (char& ch : word) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // Any word other than "on" switches the mode off, a misspelt one included.
    view->SetViewEditMode(word == "ON");
  } else {
    view->SetViewEditMode(view->ViewEditMode() == 1);
  }
  return 1;
}

int Redraw(I&, int, CCommand&) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  view->Redraw(true);
  return 1;
}

// ZoomIn2 and ZoomOut2: about the mouse point with "SZoomAtMousePoint", else about the centre.
int ZoomTwice(CCellView* view, bool in) {
  const CEditorSettings* s = view->EditorSettings();
  if (s && s->ZoomAtMousePoint) {
    int x = 0, y = 0;
    view->MousePosition(&x, &y);
    const Point p = view->ScreenToWorld(x, y);
    const Rect& a = view->ViewArea();
    // The edges count as inside. With the pointer outside the window, the zoom falls through to
    // the one about the centre.
    const bool inside = p.x >= a.left && p.x <= a.right && p.y >= a.bottom && p.y <= a.top;
    const bool limited = in || (std::abs(int64_t(p.x)) <= kWorldLimit && std::abs(int64_t(p.y)) <= kWorldLimit);
    if (inside && limited) {
      // Just the size of this rectangle is used; it is then laid around the mouse point, which
      // becomes the new centre. With a window of 0..400 by 0..200 and the mouse at (100, 50),
      // zooming in gives w = 100, h = 50 and the area 0..200 by 0..100.
      const Rect r = ScaleRectAboutCenter(a, in ? 0.5 : 2.0);
      const int64_t w = (int64_t(r.right) - r.left) / 2, h = (int64_t(r.top) - r.bottom) / 2;
      // Zooming out to a half size beyond the world limit isn't done here; ZoomByFactor below gets
      // the request instead.
      if (in || (w <= kWorldLimit && h <= kWorldLimit)) {
        // A coordinate past the limit is set one unit inside it, while one exactly on the limit
        // stays. The comparison is made in 64 bits, before the narrowing.
        const auto cut = [](int64_t v) -> int32_t {
          if (v < -kWorldLimit) return int32_t(-kWorldLimit + 1);
          if (v > kWorldLimit) return int32_t(kWorldLimit - 1);
          return int32_t(v);
        };
        Rect area{cut(p.x - w), cut(p.y - h), cut(p.x + w), cut(p.y + h)};
        // The history entry has to come before SetViewArea, while the old window is still the
        // current one.
        view->PushViewHistory();
        view->SetViewArea(area);
        view->Redraw(false);
        platform::LogText(platform::kLogNormal, in ? "Command>  ZoomIn2\r\n" : "Command>  ZoomOut2\r\n");
        return 1;
      }
    }
  }
  // The factor is a magnification, the inverse of the 0.5 and 2.0 used for the window's size
  // above.
  view->ZoomByFactor(in ? 2.0 : 0.5);
  return 1;
}

int ZoomSelected(I&, int, CCommand&) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  CCell* cell = view->GetEditCell();
  if (!cell || std::as_const(*cell).Selection().GetSize() == 0) return 0;
  // Starts inside out, so that the first object's box replaces it through min and max. If the
  // selection holds nothing but null entries, left stays greater than right and the command is
  // refused below.
  Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < std::as_const(*cell).Selection().GetSize(); ++i)
    if (const CObj* o = std::as_const(*cell).Selection().GetAt(i)) {
      const Rect& b = o->GetBox();
      box = {std::min(box.left, b.left), std::min(box.bottom, b.bottom), std::max(box.right, b.right),
             std::max(box.top, b.top)};
    }
  if (box.left > box.right) return 0;
  // Leaves 500 units of margin on each side, clamped to the 32-bit range: a box of 0..1000 by
  // 0..200 becomes -500..1500 by -500..700.
  box = {SaturateToInt32(int64_t(box.left) - 500), SaturateToInt32(int64_t(box.bottom) - 500),
         SaturateToInt32(int64_t(box.right) + 500), SaturateToInt32(int64_t(box.top) + 500)};
  view->ZoomToArea(NormalizedRect(view->EditTransform().MapRect(box)));
  return 1;
}

}  // namespace

// Words that the interpreter can't resolve are skipped without a message, so a missing command
// word doesn't stop the rest from being installed.
void InstallToolCommands(CCommandInterpreter& interpreter) {
  // Replaces a handler that the code already has.
  const auto set = [&](const char* word, I::Handler h) {
    const int code = interpreter.Resolve(word);
    if (code >= 0) interpreter.SetHandler(code, std::move(h));
  };
  // Keeps a handler that was installed earlier, so for these words the order of the installers
  // matters.
  const auto set_if_missing = [&](const char* word, I::Handler h) {
    const int code = interpreter.Resolve(word);
    if (code >= 0 && !interpreter.HasHandler(code)) interpreter.SetHandler(code, std::move(h));
  };
  set("zoom", Zoom);
  set("pan", Pan);
  set("cancel", Cancel);
  set("coordinate", Coordinate);
  set("viewedit", ViewEdit);
  InstallRulerCommands(interpreter);
  set("redraw", Redraw);
  set("zoomin2", OnView([](CCellView* v) { return ZoomTwice(v, true); }));
  set("zoomout2", OnView([](CCellView* v) { return ZoomTwice(v, false); }));
  set("zoomselected", ZoomSelected);
  set_if_missing("zoomfit", OnView([](CCellView* v) { v->ZoomFit(); return 1; }));
  set_if_missing("viewprevious", OnView([](CCellView* v) { v->ViewPrevious(); return 1; }));
  set_if_missing("viewnext", OnView([](CCellView* v) { v->ViewNext(); return 1; }));
  set_if_missing("cellscopemarkerset", OnView([](CCellView* v) { v->SetScopeMarker(); return 1; }));
  set_if_missing("cellscopemarkerdelete", OnView([](CCellView* v) { v->DeleteScopeMarker(); return 1; }));
  set_if_missing("cellscopemarkernext", OnView([](CCellView* v) { v->NextScopeMarker(); return 1; }));
  set_if_missing("cellscopemarkerprevious", OnView([](CCellView* v) { v->PreviousScopeMarker(); return 1; }));
  InstallDrawingToolCommands(interpreter);
}
