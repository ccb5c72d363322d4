/*
 * Binds the ruler words to handlers that act on the active view. Ruler and Angle without points
 * set the view's mode and install the ruler tool; with points they add the ruler directly, after
 * mapping the points into view coordinates. The other words remove rulers or switch their display.
 * InstallRulerCommands attaches the handlers to words the interpreter already knows.
 */
#include "editor/tools/ruler_commands.h"

#include <cctype>
#include <string>
#include <vector>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/active_view.h"
#include "editor/tools/tool_factory.h"
#include "platform/base/log.h"

namespace {

using I = CCommandInterpreter;

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

int InstallRulerTool(CCellView* view, const char* failure) {
  std::unique_ptr<CMouseTool> tool = NewMouseTool(view, kModeRuler);
  if (!tool) {
    Error(failure);
    return 0;
  }
  return view->SetMouseTool(std::move(tool));
}

// The points of the command in the view's coordinates; false when one does not parse.
bool ViewPoints(const CCellView& view, const CCommand& c, std::vector<Point>* out) {
  std::vector<Point> pts;
  // A count that differs from the argument count means that the arguments did not give one point
  // each. The output is written after this test, so a failure leaves it untouched.
  if (!I::ParsePointList(c, &pts) || int(pts.size()) != c.GetArgCount()) return false;
  out->clear();
  for (const Point& p : pts) out->push_back(view.EditTransform().Map(p));
  return true;
}

int Ruler(I&, int, CCommand& c) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  if (c.GetArgCount() == 0) {
    // Set before the tool is installed, because the ruler tool reads the mode to choose between
    // collecting points and measuring a vertex.
    view->SetRulerAngleMode(false);
    view->SetRulerStarted(true);
    return InstallRulerTool(view, "ERROR>  Ruler Fail\r\n");
  }
  std::vector<Point> pts;
  if (c.GetArgCount() < 2 || !ViewPoints(*view, c, &pts)) {
    Error("ERROR>  Invalid Command\nUsage>  Ruler {pt pt {pt}}\r\n");
    return 0;
  }
  view->AddRuler(pts);
  return 1;
}

int Angle(I&, int, CCommand& c) {
  CCellView* view = ActiveView();
  if (!view) return 0;
  view->SetRulerAngleMode(true);
  view->SetRulerStarted(true);
  // One round object or label in the selection refuses both forms of the command. The cell is read
  // through as_const, since non-const access to the selection would mark it changed.
  if (CCell* cell = view->GetEditCell())
    for (int i = 0; i < std::as_const(*cell).Selection().GetSize(); ++i)
      if (const CObj* o = std::as_const(*cell).Selection().GetAt(i); o && (o->GetKind() & (kKindText | kKindCircle | kKindEllipse))) {
        Error("ERROR>  Circle / Arc / Donut / Ellipse / Label object detected\r\n");
        return 0;
      }
  if (c.GetArgCount() == 0) {
    // The tool puts these back when it ends.
    view->SaveRulerFlags();
    return InstallRulerTool(view, "ERROR>  Angle Fail\r\n");
  }
  std::vector<Point> pts;
  if (c.GetArgCount() != 3 || !ViewPoints(*view, c, &pts)) {
    Error("ERROR>  Invalid Command\nUsage>  Angle {pt pt pt}\r\n");
    return 0;
  }
  view->AddRuler(pts);
  view->ShowAngleRulers(true);
  return 1;
}

// The leading digits of the text as a number (0 without any).
int LeadingInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // A sign is taken once, then digits up to the first other character: "3:17" gives 3 and "-7x"
  // gives -7.
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 1000000000; ++i) v = v * 10 + (text[i] - '0');
  return int(negative ? -v : v);
}

int ClearSelectRuler(I&, int, CCommand& c) {
  if (c.GetArgCount() != 1) {
    Error("ERROR>  Invalid Command\nUsage>  ClearSelectRuler value:id\r\n");
    return 0;
  }
  CCellView* view = ActiveView();
  if (!view) return 0;
  view->Rulers().RemoveAt(LeadingInt(c.GetArg(0)));
  return 1;
}

// ShowRulers and its three siblings: no word or "on" switches on, "off" off.
I::Handler ShowSwitch(void (CCellView::*set)(bool), const char* usage) {
  // Both captures are copies, as the handler outlives this call; usage must point to text that
  // lasts as long, as the string literals passed below do.
  return [set, usage](I&, int, CCommand& c) {
    CCellView* view = ActiveView();
    if (!view) return 0;
    bool on = true;
    if (c.GetArgCount() == 1) {
      std::string word = c.GetArg(0);
      // Lower-casing makes "OFF" and "Off" equal to "off"; a word other than on or off fails with
      // the usage text and leaves the switch alone.
      for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      if (word != "on" && word != "off") {
        Error(usage);
        return 0;
      }
      on = word == "on";
    } else if (c.GetArgCount() > 1) {
      Error(usage);
      return 0;
    }
    (view->*set)(on);
    return 1;
  };
}

}  // namespace

void InstallRulerCommands(CCommandInterpreter& interpreter) {
  const auto set = [&](const char* word, I::Handler h) {
    // A word the interpreter does not know resolves to a negative code and is skipped, so the rest
    // are still installed.
    const int code = interpreter.Resolve(word);
    if (code >= 0) interpreter.SetHandler(code, std::move(h));
  };
  set("ruler", Ruler);
  set("angle", Angle);
  set("clearruler", OnView([](CCellView* v) { v->Rulers().RemoveAll(); return 1; }));
  set("clearlastruler", OnView([](CCellView* v) { v->Rulers().RemoveLast(); return 1; }));
  set("clearselectruler", ClearSelectRuler);
  set("showrulers", ShowSwitch(&CCellView::ShowRulers, "ERROR>  Invalid Command\nUsage>  ShowRulers {on|off}\r\n"));
  set("showanglerulers",
      ShowSwitch(&CCellView::ShowAngleRulers, "ERROR>  Invalid Command\nUsage>  ShowAngleRulers {on|off}\r\n"));
  set("showdimensionrulers",
      ShowSwitch(&CCellView::ShowDimensionRulers, "ERROR>  Invalid Command\nUsage>  ShowDimensionRulers {on|off}\r\n"));
  set("shownumberrulers",
      ShowSwitch(&CCellView::ShowNumberRulers, "ERROR>  Invalid Command\nUsage>  ShowNumberRulers {on|off}\r\n"));
}
