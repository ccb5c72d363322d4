// The modifier commands (MLayer ... MJustification) and the parameter commands of circles, arcs, donuts
// and ellipses of the edit group. The handlers check the words, supply the current layer's values where
// the first five are given bare (so the journal line always carries them), call the document and
// journal the command after success.

#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/document_commands.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/technology/layer_def.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

// Gives 0, the failure result of a handler, so a check can log and return in one statement.
int Error(const char* text) {
  platform::LogText(platform::kLogError, text);
  return 0;
}

// Call it only after the document accepted the change. Defaults must already have been added to
// the command, since the journal gets the arguments as they stand now. The name kept here is what
// RepeatLatestCommand runs.
int Done(CCellDoc* doc, const CCommand& c) {
  doc->RecordCommand(c.GetName(), c.Args());
  doc->latest_command = c.GetName();
  return 1;
}

// The current layer's definition, or null.
const LayerDef* CurrentLayerDef() {
  // Two panes are involved: the command host's pane knows which layer is current, the document
  // frame's pane holds the definitions. Without either, or with a negative index, there are no
  // defaults to offer.
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  const CDocLayerPane* defs = DocFrame() ? DocFrame()->GetLayerPane() : nullptr;
  if (!pane || !defs) return nullptr;
  const int index = pane->GetCurrentLayerIndex();
  return index >= 0 ? defs->GetLayerDef(index) : nullptr;
}

// A real argument that is a whole real text.
bool RealArg(const CCommand& c, int i, double* v) { return CI::GetRealArg(c, i, v) == 1; }

// The pane must not be null; RunModifyCommandOn checks that before it comes here.
int MLayerCommand(CCellDoc* doc, CCommand& c, CCommandLayerPane* pane) {
  const int n = c.GetArgCount();
  if (n > 1 || (n == 1 && c.GetArg(0).empty())) return Error("ERROR>  Invalid Command\nUsage>  MLayer {name:layer}\r\n");
  int index = -1;
  if (n == 0) {
    index = pane->GetCurrentLayerIndex();
    if (index < 0) return Error("ERROR>  Unknown layer.\r\n");
    // The name is added to the command so the journal line names the layer that was used, even if
    // another one is current at replay.
    c.AddArg(pane->GetCurrentLayerName());
  } else {
    index = pane->GetOrCreateLayer(c.GetArg(0));
    // Layer indices are kept to 0 to 255, matching the byte that objects return as their layer.
    if (index < 0 || index > 255) return Error("ERROR>  Unknown layer.\r\n");
  }
  return doc->MLayer(index) ? Done(doc, c) : 0;
}

// Shared by MDatatype and MPathtype, which differ in texts, default, range test and document
// method. Bare, with a layer datatype of 7, the command gets the argument "7" and is applied and
// journaled as if it had been typed. Without a layer definition the bare form fails with no
// message.
int IntegerCommand(CCellDoc* doc, CCommand& c, const char* usage, const char* range, int fallback, bool has_fallback,
                   bool (*valid)(int), int (CCellDoc::*apply)(int)) {
  const int n = c.GetArgCount();
  int value = 0;
  if (n == 0) {
    if (!has_fallback) return 0;
    value = fallback;
    c.AddArg(platform::StrFormat("%d", value));
  } else if (n > 1 || !CI::IsIntegerText(c.GetArg(0)) || !CI::GetIntArg(c, 0, &value)) {
    return Error(usage);
  }
  // Tests the layer's default as well as a typed value.
  if (!valid(value)) return Error(range);
  return (doc->*apply)(value) ? Done(doc, c) : 0;
}

// Takes none, one or two lengths in micrometres. None means both extensions of the current layer,
// one is used for both ends.
int MExtensionCommand(CCellDoc* doc, CCommand& c) {
  const int n = c.GetArgCount();
  double begin = 0, end = 0;
  if (n == 0) {
    const LayerDef* def = CurrentLayerDef();
    if (!def) return 0;
    // The layer definition holds thousandths of a micrometre: 500 becomes 0.5.
    begin = def->path_ext1 * 0.001;
    end = def->path_ext2 * 0.001;
    c.AddArg(FormatMicrons(begin));
    c.AddArg(FormatMicrons(end));
  } else if (n > 2) {
    return Error("ERROR>  Invalid Command\nUsage>  MExtension {0+pnumber {0+pnumber}}\r\n");
  } else {
    if (!RealArg(c, 0, &begin) || (n == 2 && !RealArg(c, 1, &end)))
      return Error("ERROR>  Invalid Command\nUsage>  MExtension {0+number {0+number}}\r\n");
    // The journal keeps the single argument, which reads back to the same pair.
    if (n == 1) end = begin;
  }
  if (begin < 0 || end < 0) return Error("ERROR>  Invalid extension.\r\n");
  return doc->MExtension(begin, end) ? Done(doc, c) : 0;
}

// Follows MExtension: a bare command takes the layer's path width, 250 becoming 0.25, and writes
// it into the arguments. Zero is a valid width, a negative one is refused.
int MWidthCommand(CCellDoc* doc, CCommand& c) {
  const int n = c.GetArgCount();
  double width = 0;
  if (n == 0) {
    const LayerDef* def = CurrentLayerDef();
    if (!def) return 0;
    width = def->path_width * 0.001;
    c.AddArg(FormatMicrons(width));
  } else if (n > 1 || !RealArg(c, 0, &width)) {
    return Error("ERROR>  Invalid Command\nUsage>  MWidth {0+pfloating}\r\n");
  }
  if (width < 0) return Error("ERROR>  Invalid path width.\r\n");
  return doc->MWidth(width) ? Done(doc, c) : 0;
}

// MScale and MAngle: bare they succeed without change and without a journal line.
int RealCommand(CCellDoc* doc, CCommand& c, const char* usage, const char* range, bool positive,
                int (CCellDoc::*apply)(double)) {
  // The flag `positive` decides about zero: MScale sets it and refuses 0, MAngle clears it and
  // accepts 0. Negative values are refused for both.
  const int n = c.GetArgCount();
  if (n == 0) return 1;
  double v = 0;
  if (n > 1 || !RealArg(c, 0, &v)) return Error(usage);
  if (positive ? v <= 0 : v < 0) return Error(range);
  return (doc->*apply)(v) ? Done(doc, c) : 0;
}

// Bare it succeeds without a change or a journal line, as MLabel and MJustification do.
int MReflectionCommand(CCellDoc* doc, CCommand& c) {
  const int n = c.GetArgCount();
  if (n == 0) return 1;
  if (n > 1 || c.GetArg(0).empty()) return Error("ERROR>  Invalid Command\nUsage>  MReflection {x|y}\r\n");
  // The cast matters because std::tolower is undefined for negative char values, which bytes above
  // 127 can be.
  const char axis = char(std::tolower(static_cast<unsigned char>(c.GetArg(0)[0])));
  if (axis != 'x' && axis != 'y') return Error("ERROR>  Invalid reflection.\r\n");
  return doc->MReflection(axis) ? Done(doc, c) : 0;
}

// An empty text is refused, so this command can't blank a label.
int MLabelCommand(CCellDoc* doc, CCommand& c) {
  const int n = c.GetArgCount();
  if (n == 0) return 1;
  if (n > 1 || c.GetArg(0).empty()) return Error("ERROR>  Invalid Command\nUsage>  MLabel {name}\r\n");
  return doc->MLabel(c.GetArg(0)) ? Done(doc, c) : 0;
}

// The code is two letters, horizontal first and then vertical, in either case.
int MJustificationCommand(CCellDoc* doc, CCommand& c) {
  const int n = c.GetArgCount();
  if (n == 0) return 1;
  if (n > 1 || c.GetArg(0).size() != 2)
    return Error("ERROR>  Invalid Command\nUsage>  MJustification {l|c|r}{t|m|b}\r\n");
  const std::string code = platform::ToLowerAscii(c.GetArg(0));
  const std::string horizontal = "lcr", vertical = "bmt";
  // Positions in the two strings are the numbers themselves: l, c, r are 0, 1, 2 and b, m, t are
  // 0, 1, 2. Changing the order of the letters would change the stored codes.
  const size_t h = horizontal.find(code[0]), v = vertical.find(code[1]);
  if (h == std::string::npos || v == std::string::npos) return Error("ERROR>  Invalid justification.\r\n");
  // The vertical part sits above the two low bits: "cm" gives 1 + 4 * 1 = 5 and "rt" gives 2 + 4 *
  // 2 = 10.
  return doc->MJustification(int(h + 4 * v)) ? Done(doc, c) : 0;
}

// --- circle and ellipse parameters ---

struct KindTexts {
  // The kinds a command accepts, as a bit mask, so two kinds can be joined with "|". `empty` is
  // logged when the number of selected objects is wrong, `other` when an object of a different
  // kind is among them.
  int mask;
  const char* empty;
  const char* other;
};
const KindTexts kCircles{kKindCircle, "ERROR>  You should select one or more circle/arc/donut ojbects\r\n",
                         "ERROR>  Non circle/arc/donut object detected\r\n"};
const KindTexts kEllipses{kKindEllipse, "ERROR>  You should select one or more ellipse ojbects\r\n",
                          "ERROR>  Non ellipse object detected\r\n"};
const KindTexts kRound{kKindCircle | kKindEllipse,
                       "ERROR>  You should select one or more circle/ellipse/arc/donut ojbects\r\n",
                       "ERROR>  Non circle/ellipse/arc/donut object detected\r\n"};
// For the commands that replace a whole shape; used with `single`, so its first text also answers
// a selection of several objects.
const KindTexts kOneCircle{kKindCircle, "ERROR>  You should select one circle/arc/donut ojbect\r\n",
                           "ERROR>  Non circle/arc/donut object detected\r\n"};
const KindTexts kOneEllipse{kKindEllipse, "ERROR>  You should select one ellipse ojbect\r\n",
                            "ERROR>  Non ellipse object detected\r\n"};

// The selection holds objects of the mask only (exactly one with `single`).
bool SelectionFits(const CCell* cell, const KindTexts& texts, bool single) {
  // The size is tested first, so an empty selection gets its own message. After that, fewer
  // matches than selected objects means that something else is selected too. Error returns 0, and
  // the comparison turns that into false. The cell must not be null.
  const int total = std::as_const(*cell).Selection().GetSize();
  if (total == 0 || (single && total != 1)) return Error(texts.empty) != 0;
  if (CountSelectedOfKinds(cell, texts.mask) != total) return Error(texts.other) != 0;
  return true;
}

// Folds an angle into one turn: 450 gives 90, 360 gives 0. std::fmod keeps the sign of its first
// operand, so -90 stays -90 and needs the added turn to become 270.
double Degrees360(double a) {
  double r = std::fmod(a, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

// One point text converted with base (0, 0) to micrometres as the database holds them.
bool PointArg(const CCommand& c, int i, double* x, double* y) {
  // The text is parsed to whole database units first, so the result is a multiple of 0.001: 1500
  // units give 1.5. Base (0, 0) makes the point absolute. On failure x and y are left alone.
  int32_t px = 0, py = 0;
  if (!CI::IsPointText(c.GetArg(i)) || !CI::ParsePoint(c.GetArg(i), &px, &py, 0, 0)) return false;
  *x = px * 0.001;
  *y = py * 0.001;
  return true;
}

// Each case goes through the same order: selection, arguments, document call. A wrong selection is
// therefore reported even when the arguments are bad too. The document calls give 0 for failure,
// and nothing is journaled then.
int RoundCommand(CCellDoc* doc, CCell* cell, int code, CCommand& c) {
  static const char* const kCommandError = "ERROR>  Command Error\r\n";
  const int n = c.GetArgCount();
  double v = 0;
  int ok = 0;
  switch (code) {
    // Circles, arcs and donuts with one number. Angles are folded into one turn before they reach
    // the document; radii are passed on as typed.
    case 0x347:
    case 0x348:
    case 0x349:
    case 0x34A: {
      if (!SelectionFits(cell, kCircles, false)) return 0;
      if (n != 1 || !RealArg(c, 0, &v)) return Error(kCommandError);
      if (code == 0x347) ok = doc->SetInnerRadius(v);
      if (code == 0x348) ok = doc->SetOuterRadius(v);
      if (code == 0x349) ok = doc->SetStartingAngle(Degrees360(v));
      if (code == 0x34A) ok = doc->SetEndingAngle(Degrees360(v));
      break;
    }
    // The same pattern for ellipses. A half axis is a length, so its sign is dropped: -3 sets 3.
    case 0x34B:
    case 0x34C:
    case 0x34D: {
      if (!SelectionFits(cell, kEllipses, false)) return 0;
      if (n != 1 || !RealArg(c, 0, &v)) return Error(kCommandError);
      if (code == 0x34B) ok = doc->SetHalfXAxis(std::fabs(v));
      if (code == 0x34C) ok = doc->SetHalfYAxis(std::fabs(v));
      if (code == 0x34D) ok = doc->SetRotation(Degrees360(v));
      break;
    }
    // One point, for round objects of both kinds, mixed selections included.
    case 0x34E: {
      if (!SelectionFits(cell, kRound, false)) return 0;
      double x = 0, y = 0;
      if (n != 1 || !PointArg(c, 0, &x, &y)) return Error(kCommandError);
      ok = doc->SetCenterPoint(x, y);
      break;
    }
    // The number of edges must be a whole number; 4 and 10,000 themselves are allowed.
    case 0x34F: {
      if (!SelectionFits(cell, kRound, false)) return 0;
      int edges = 0;
      if (n != 1 || !CI::IsIntegerText(c.GetArg(0)) || !CI::GetIntArg(c, 0, &edges)) return Error(kCommandError);
      if (edges < 4 || edges > 10000) return Error("ERROR>  Circle/Ellipse/Arc/donut size should be 4-10,000\r\n");
      ok = doc->SetSize(edges);
      break;
    }
    // Replaces the shape of one circle object: centre point, two radii, two angles. All five are
    // required, so a partial command changes nothing.
    case 0x350: {
      if (!SelectionFits(cell, kOneCircle, true)) return 0;
      double x = 0, y = 0, r1 = 0, r2 = 0, a1 = 0, a2 = 0;
      if (n != 5 || !PointArg(c, 0, &x, &y) || !RealArg(c, 1, &r1) || !RealArg(c, 2, &r2) || !RealArg(c, 3, &a1) ||
          !RealArg(c, 4, &a2))
        return Error(kCommandError);
      ok = doc->CShapeChange(x, y, r1, r2, a1, a2);
      break;
    }
    // The ellipse form has four arguments: centre point, two half axes and a rotation.
    case 0x351: {
      if (!SelectionFits(cell, kOneEllipse, true)) return 0;
      double x = 0, y = 0, rx = 0, ry = 0, rot = 0;
      if (n != 4 || !PointArg(c, 0, &x, &y) || !RealArg(c, 1, &rx) || !RealArg(c, 2, &ry) || !RealArg(c, 3, &rot))
        return Error(kCommandError);
      ok = doc->EShapeChange(x, y, rx, ry, rot);
      break;
    }
    default: return 0;
  }
  if (!ok) return 0;
  // Journaled here and not through Done, so latest_command keeps its earlier value. Each command
  // in this function needs arguments, and a bare repeat of one would be refused.
  doc->RecordCommand(c.GetName(), c.Args());
  return 1;
}

// These two are passed to IntegerCommand as function pointers, so their signature has to match its
// `valid` parameter.
bool ValidDatatype(int v) { return v >= 0 && v <= 255; }
// 3 is not accepted, which is why this is a list and not a range.
bool ValidPathtype(int v) { return v == 0 || v == 1 || v == 2 || v == 4; }

}  // namespace

// The entry of every command installed below. The document comes from the view that is active when
// the command runs, so nothing is kept between calls; with no view or document the result is 0
// without a message.
int RunModifyCommandOn(int code, CCommand& c) {
  CCommandView* active = GetActiveCellView();
  if (!active) return 0;
  CCellDoc* doc = active->GetDocument();
  if (!doc) return 0;
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  // Must come before the switch, which has no cases for these codes. RoundCommand and
  // SelectionFits use the cell unchecked, so it is tested here.
  if (code >= 0x347) {
    CCell* cell = doc->GetEditCell();
    if (!doc->GetCellView() || !cell) return 0;
    return RoundCommand(doc, cell, code, c);
  }
  // The first five commands, 0x324 to 0x328, need the layer pane even when an argument is given;
  // the later ones work without it.
  if (code <= 0x328 && !pane) return 0;
  // Fetched only for the two integer commands, whose default is handed over as a plain number.
  // MExtension and MWidth look the definition up themselves when they are bare.
  const LayerDef* def = code == 0x325 || code == 0x326 ? CurrentLayerDef() : nullptr;
  switch (code) {
    case 0x324: return MLayerCommand(doc, c, pane);
    case 0x325:
      return IntegerCommand(doc, c, "ERROR>  Invalid Command\nUsage>  MDatatype {0+number}\r\n",
                            "ERROR>  Invalid datatype.\r\n", def ? def->datatype : 0, def != nullptr, ValidDatatype,
                            &CCellDoc::MDatatype);
    case 0x326:
      return IntegerCommand(doc, c, "ERROR>  Invalid Command\nUsage>  MPathtype {0|1|2|4}\r\n",
                            "ERROR>  Invalid pathtype.\r\n", def ? def->path_type : 0, def != nullptr, ValidPathtype,
                            &CCellDoc::MPathtype);
    case 0x327: return MExtensionCommand(doc, c);
    case 0x328: return MWidthCommand(doc, c);
    // Bare, this and MShape fail without a message, while MScale and the commands after it succeed
    // without a change.
    case 0x329: {
      if (c.GetArgCount() == 0) return 0;
      std::string cell;
      int columns = 0, rows = 0;
      double cd = 0, rd = 0, mag = 0, angle = 0;
      // The parser fills in the values and judges the number and form of the arguments. Only the
      // first is required by the usage text; the groups after it are optional.
      if (!CI::ParseMInstanceArgs(c, &cell, &columns, &cd, &rows, &rd, &mag, &angle))
        return Error(
            "ERROR>  Invalid Command\nUsage>  MInstance {name:cell {pnumber:col floating:disp pnumber:row floating:disp "
            "{pfloating:mag {number:angle}}}}\r\n");
      return doc->MInstance(cell, columns, cd, rows, rd, mag, angle) ? Done(doc, c) : 0;
    }
    case 0x32A: {
      if (c.GetArgCount() == 0) return 0;
      int columns = 0, rows = 0;
      double cd = 0, rd = 0;
      if (!CI::ParseMShapeArgs(c, &columns, &cd, &rows, &rd))
        return Error("ERROR>  Invalid Command\nUsage>  MShape {pnumber:col floating:disp pnumber:row floating:disp}\r\n");
      return doc->MShape(columns, cd, rows, rd) ? Done(doc, c) : 0;
    }
    // MScale and MAngle share RealCommand; the boolean before the method is the one that decides
    // whether zero is refused.
    case 0x32B:
      return RealCommand(doc, c, "ERROR>  Invalid Command\nUsage>  MScale {pfloating}\r\n",
                         "ERROR>  Invalid scale value.\r\n", true, &CCellDoc::MScale);
    case 0x32C:
      return RealCommand(doc, c, "ERROR>  Invalid Command\nUsage>  MAngle {0+pfloating}\r\n",
                         "ERROR>  Invalid angle value.\r\n", false, &CCellDoc::MAngle);
    case 0x32D: return MReflectionCommand(doc, c);
    case 0x32E: return MLabelCommand(doc, c);
    case 0x32F: return MJustificationCommand(doc, c);
    default: return 0;
  }
}

// Registers both code ranges, ends included: 12 codes from 0x324 and 11 from 0x347. A new command
// needs its code inside one of these loops and a case in the matching switch; a code with no case
// just returns 0. The lambdas capture nothing and pass the code through, so one function serves
// them all.
void InstallModifyCommands(CCommandInterpreter& interpreter) {
  for (int code = 0x324; code <= 0x32F; ++code)
    interpreter.SetHandler(code, [](CCommandInterpreter&, int k, CCommand& command) { return RunModifyCommandOn(k, command); });
  for (int code = 0x347; code <= 0x351; ++code)
    interpreter.SetHandler(code, [](CCommandInterpreter&, int k, CCommand& command) { return RunModifyCommandOn(k, command); });
}
