// The layer group: the technology load, the current layer and the layers' flags, the temporary colour
// changes of the technology, CopyTo, the small-instance drawing and instance-name colour, and Help.
// Messages of the layer words go out at level 1, the others at level 2; the colour commands answer in
// message boxes. The layer words and CopyTo are journaled as given.

#include <cctype>
#include <cstdlib>
#include <string>

#include "editor/commands/box_position.h"
#include "editor/commands/command.h"
#include "editor/commands/command_groups.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/command_reference.h"
#include "editor/database/cell.h"
#include "editor/database/cell_journal.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/technology/tech_file.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

// Logs the text and gives 0, the handlers' failure result, so a check can refuse in one statement.
int Fail(int level, const char* text) {
  platform::LogText(level, text);
  return 0;
}

// Opens the current user's editor profile anew on each call, so the handlers share their flags
// through the stored values and not through an object.
platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// Set by TempTechChange and asked by the colour commands; a missing entry counts as off.
bool TempChangeFlag() { return EditorProfile().GetInt("TempTechChange", "ChangeEnable", 0) != 0; }

// The pane is handed out even when it has no technology, which is why the layer words call this
// just for the pane and ignore the result.
CTechFile* PaneTech(CCommandLayerPane** pane_out = nullptr) {
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  if (pane_out) *pane_out = pane;
  return pane ? pane->GetTechnology() : nullptr;
}

// The layer words are recorded as given when the active window's cell keeps a journal.
void JournalAsGiven(const CCommand& c) {
  CCell* cell = ActiveEditCellQuiet();
  // Without an active cell or a journal the word still takes effect and is simply not recorded.
  if (CCellJournal* journal = cell ? cell->GetJournal() : nullptr) journal->RecordCommand(c.GetName(), c.Args());
}

// Fewer than two arguments fail without a message here, and further ones are ignored.
int LoadTech(CCommand& c) {
  CCommandHost* host = CommandHost();
  if (!host || c.GetArgCount() < 2) return 0;
  return host->LoadTechnology(c.GetArg(0), c.GetArg(1));
}

int LayerWord(CCommand& c) {
  CCommandLayerPane* pane = nullptr;
  PaneTech(&pane);
  // The missing name is reported before the pane is looked at, so the message appears even without
  // a pane.
  if (c.GetArgCount() == 0) return Fail(platform::kLogWarning, "ERROR>  Missing layer name\r\n");
  if (!pane) return 0;
  pane->SelectLayer(c.GetArg(0));
  JournalAsGiven(c);
  return 1;
}

// kind picks the usage text and is passed on to the pane: 0 for vlayer, 1 for slayer, 2 for
// flayer, in the order of the handler codes from 0xA02.
int LayerFlagWord(CCommand& c, int kind) {
  static const char* const usages[] = {"Usage>  vlayer  {on|off}  {all|{name:layer}*}\r\n",
                                       "Usage>  slayer  {on|off}  {all|{name:layer}*}\r\n",
                                       "Usage>  flayer  {on|off}  {all|{name:layer}*}\r\n"};
  const char* usage = usages[kind];
  int state = 0;
  const bool on_off = CI::GetOnOffArg(c, 0, &state) != 0;
  if (c.GetArgCount() < 2 || !on_off) {
    // Separates two mistakes: "vlayer on" has a good keyword but no layer and is an invalid
    // command, while "vlayer maybe M1" names 'maybe' as the unknown keyword. The usage line
    // follows in both cases.
    if (c.GetArgCount() == 0 || on_off)
      platform::LogText(platform::kLogWarning, "ERROR>  Invalid command\r\n");
    else
      platform::LogMessage(platform::kLogWarning, "ERROR>  Unknown keyword  '%s'\r\n", c.GetArg(0).c_str());
    return Fail(platform::kLogWarning, usage);
  }
  CCommandLayerPane* pane = nullptr;
  PaneTech(&pane);
  if (!pane) return 0;
  // The word counts as "all" only in first place; in "vlayer on M1 all" it is taken as a layer
  // name.
  if (platform::EqualsNoCase(c.GetArg(1), "all")) {
    pane->SetLayerFlagByName(kind, "", state != 0);
  } else {
    for (int i = 1; i < c.GetArgCount(); ++i) pane->SetLayerFlagByName(kind, c.GetArg(i), state != 0);
  }
  // Recorded once for the whole command, however many layers it names.
  JournalAsGiven(c);
  return 1;
}

int CopyTo(CCommand& c) {
  const char* usage = "ERROR>  Invalid Command\nUsage>  CopyTo {pt}\r\n";
  if (c.GetArgCount() != 1) return Fail(platform::kLogError, usage);
  CCellDoc* doc = GetActiveDocument();
  if (!doc) return 0;
  Point base;
  // The base comes first because a point text may be given relative to it; without one the command
  // ends here.
  if (!CI::GetReferenceBase(&base)) return 0;
  int32_t dx = 0, dy = 0;
  // A text that is not a point at all brings the usage message, while a point that then fails to
  // parse ends the command without one.
  if (!CI::IsPointText(c.GetArg(0))) return Fail(platform::kLogError, usage);
  if (!CI::ParsePoint(c.GetArg(0), &dx, &dy, base.x, base.y)) return 0;
  // A copy that fails is neither journaled nor marks the document as modified.
  if (!doc->Copy(dx, dy)) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  doc->SetModifiedMark(1);
  return 1;
}

// Unloads all cells of the open project and fails without one.
int RunExMode() {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) return 0;
  project->UnloadAllCells();
  return 1;
}

// Each link from host to view may be missing, for instance without a main window, and then nothing
// is drawn. It reaches one window only; changes that show in all of them use RedrawAllViews.
void RedrawActiveView() {
  CCommandHost* host = CommandHost();
  CCommandView* view = host && host->HasMainWindow() ? host->GetActiveView() : nullptr;
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  if (CDocView* v = doc ? doc->GetCellView() : nullptr) v->Redraw();
}

// Without an argument the stored flag is flipped, so 1 becomes 0; with On or Off it is set to that
// value.
int SmallInstanceDraw(CCommand& c) {
  const char* usage = "ERROR>  Invalid Command\nUsage>  SmallInstanceDraw {On|Off}\r\n";
  CCommandHost* host = CommandHost();
  // Without a window there is nothing to draw, so the command counts as done and the stored flag
  // stays as it is.
  if (!host || !host->HasMainWindow() || !host->GetActiveView()) return 1;
  platform::CProfile profile = EditorProfile();
  // A missing entry counts as on. The value is reduced to 0 or 1, as the flip below subtracts it
  // from 1.
  const int flag = profile.GetInt("SmallInstanceDraw", "EnableToLineOrDot", 1) != 0 ? 1 : 0;
  int next = 1 - flag;
  if (c.GetArgCount() == 1) {
    if (platform::EqualsNoCase(c.GetArg(0), "ON"))
      next = 1;
    else if (platform::EqualsNoCase(c.GetArg(0), "OFF"))
      next = 0;
    else
      return Fail(platform::kLogError, usage);
    // Asking for the present state needs neither a write nor a redraw.
    if (next == flag) return 1;
  } else if (c.GetArgCount() > 1) {
    return Fail(platform::kLogError, usage);
  }
  profile.WriteInt("SmallInstanceDraw", "EnableToLineOrDot", next);
  RedrawActiveView();
  return 1;
}

int TempTechChange(CCommand& c) {
  const char* usage = "ERROR>  Invalid Command\nUsage>  TempTechChange {On|Off}\r\n";
  if (c.GetArgCount() != 1) return Fail(platform::kLogError, usage);
  const bool set = TempChangeFlag();
  const bool on = platform::EqualsNoCase(c.GetArg(0), "ON");
  // A second ON must stop here: saving again would replace the kept colours with the temporarily
  // changed ones, and OFF could no longer bring the originals back.
  if (on == set) return 1;
  CCommandLayerPane* pane = nullptr;
  CTechFile* tech = PaneTech(&pane);
  // The stored flag stays unchanged when there is no technology to save or restore.
  if (!tech) {
    platform::ShowMessageBox("Temporary technology change enable failed", "", platform::MessageIcon::kStop);
    return 0;
  }
  if (on) {
    // Keeps the colours as they are before the first change, for the OFF branch to put back.
    tech->SaveLayerColors();
  } else {
    tech->RestoreLayerColors();
    // The restored colours must be applied to the pane before the views are redrawn with them.
    pane->ApplySystemColors();
    if (CCommandHost* host = CommandHost()) host->RedrawAllViews();
  }
  // Written last, so the flag says ON only once the original colours have been kept.
  EditorProfile().WriteInt("TempTechChange", "ChangeEnable", on ? 1 : 0);
  return 1;
}

// The leading decimal digits of a text, as the C library reads them (none: 0).
int LeadingNumber(const std::string& text) { return std::atoi(text.c_str()); }

// first is the index of the red value: 1 after a layer name, 0 for the instance-name colour. The
// caller must have checked the argument count, as three arguments are read from there.
bool ColourValues(const CCommand& c, int first, int rgb[3]) {
  static const char* const texts[] = {"Red value must be 0 - 255.", "Green value must be 0 - 255.",
                                      "Blue value must be 0 - 255."};
  for (int i = 0; i < 3; ++i) {
    // Text after the digits is ignored and a text without digits reads as 0, so "12abc" gives 12
    // and "red" gives 0. Both pass the range check.
    rgb[i] = LeadingNumber(c.GetArg(first + i));
    if (rgb[i] < 0 || rgb[i] > 255) {
      // The first value out of range ends the check, so the user sees one message box at a time.
      platform::ShowMessageBox(texts[i], "", platform::MessageIcon::kStop);
      return false;
    }
  }
  return true;
}

int LayerColour(CCommand& c, int code) {
  static const char* const names[] = {"SetNormalLayerLineColor", "SetNormalLayerFillColor", "SetSelectedLayerColor"};
  static const char* const refusals[] = {
      "Temporary technology change is not enabled. So can't change line color.",
      "Temporary technology change is not enabled. So can't change fill color.",
      "Temporary technology change is not enabled. So can't change selection color."};
  // Turns the handler code into an index for names and refusals: 0xA12 gives 1, the fill colour.
  // Both tables must keep the order of the codes.
  const int k = code - 0xA11;
  if (c.GetArgCount() != 4) {
    platform::LogMessage(platform::kLogError,
                         "ERROR>  Invalid Command\nUsage>  %s {name:layer} {pnumber:redcolor pnumber:greencolor "
                         "pnumber:bluecolor}\r\n",
                         names[k]);
    return 0;
  }
  // Colours may change only after TempTechChange ON, because that is when the originals are kept
  // for the way back.
  if (!TempChangeFlag()) {
    platform::ShowMessageBox(refusals[k], "", platform::MessageIcon::kStop);
    return 0;
  }
  int rgb[3];
  if (!ColourValues(c, 1, rgb)) return 0;
  CCommandLayerPane* pane = nullptr;
  CTechFile* tech = PaneTech(&pane);
  if (!tech) {
    platform::ShowMessageBox("Temporary technology change enable failed", "", platform::MessageIcon::kStop);
    return 0;
  }
  const std::string& layer = c.GetArg(0);
  int done = 0;
  if (k == 0)
    done = tech->SetLayerLineColorByName(layer, rgb[0], rgb[1], rgb[2]);
  else if (k == 1)
    done = tech->SetLayerColorByName(layer, rgb[0], rgb[1], rgb[2]);
  else
    done = tech->SetLayerLineColorSelByName(layer, rgb[0], rgb[1], rgb[2]);
  // Applying and redrawing is needed only when the technology took the new colour; the command
  // counts as done either way.
  if (done) {
    pane->ApplySystemColors();
    if (CCommandHost* host = CommandHost()) host->RedrawAllViews();
  }
  return 1;
}

// Three arguments set the colour and switch it on, and the single word OFF switches it off.
int InstanceNameColour(CCommand& c) {
  platform::CProfile profile = EditorProfile();
  if (c.GetArgCount() == 3) {
    int rgb[3];
    // All three values are checked before the first is written, so a bad one cannot leave a
    // half-changed colour in the profile.
    if (!ColourValues(c, 0, rgb)) return 0;
    profile.WriteInt("SetInstanceNameColor", "InstanceNameRedValue", rgb[0]);
    profile.WriteInt("SetInstanceNameColor", "InstanceNameGreenValue", rgb[1]);
    profile.WriteInt("SetInstanceNameColor", "InstanceNameBlueValue", rgb[2]);
    profile.WriteInt("SetInstanceNameColor", "ChangeEnable", 1);
  } else if (c.GetArgCount() == 1) {
    if (!platform::EqualsNoCase(c.GetArg(0), "OFF"))
      return Fail(platform::kLogError, "ERROR>  Invalid Command\nUsage>  SetInstanceNameColor off\r\n");
    // Only the switch changes; the three colour values stay in the profile.
    profile.WriteInt("SetInstanceNameColor", "ChangeEnable", 0);
  } else {
    return Fail(platform::kLogError,
                "ERROR>  Invalid Command\nUsage>  SetInstanceNameColor {pnumber:redcolor pnumber:greencolor "
                "pnumber:bluecolor}\r\n");
  }
  // Comes after the profile is written and before the redraw, so the window is drawn with the new
  // setting.
  RefreshInstanceNameColor();
  RedrawActiveView();
  return 1;
}

const char kReferenceUsage[] =
    "ERROR>  Invalid Command\nUsage>  1. ReferencePoint {pt}\r\n2. ReferencePoint "
    "{LeftTop|Top|RightTop|Left|Center|Right|LeftBottom|Bottom|RightBottom}\r\n3. ReferencePoint "
    "{LT|T|RT|L|C|R|LB|B|RB}";

// Coordinates are whole nanometres, so 1500 becomes 1.5 micrometres before it is formatted.
std::string PointText(Point p) { return FormatMicrons(p.x * 0.001) + "," + FormatMicrons(p.y * 0.001); }

// ReferencePoint: a point (a side with "@" relative to the present point), or a named position of the
// selection's box (the cell's without a selection), which the view then shows at 1.1 times the box.
int ReferencePoint(CCommand& c) {
  if (c.GetArgCount() != 1 || c.GetArg(0).empty()) return Fail(platform::kLogError, kReferenceUsage);
  CCommandView* view = GetActiveCellView();
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return 0;
  std::string word = c.GetArg(0);
  // The upper-case copy serves the position words and the point test; ParsePoint gets the argument
  // as typed.
  for (char& ch : word) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (CI::IsPointText(word)) {
    Point base = view->GetReferencePoint();
    // With no point set, a relative text counts from the origin instead of from the marker value.
    if (base.x == kNoReferencePoint) base = {0, 0};
    Point at{0, 0};
    if (!CI::ParsePoint(c.GetArg(0), &at.x, &at.y, base.x, base.y)) return Fail(platform::kLogError, kReferenceUsage);
    view->SetReferencePoint(at);
    RecordCommand(c);
    return 1;
  }
  if (!IsBoxPositionWord(word)) return Fail(platform::kLogError, kReferenceUsage);
  CCell* cell = doc->GetEditCell();
  if (!cell) return 0;
  // A swapped-out cell has to be loaded before its box and selection are read.
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  Rect box = cell->GetBox();
  // The cell's box is only the fallback; a selection replaces it with the box around the selected
  // objects.
  if (std::as_const(*cell).Selection().GetSize() > 0) {
    CObjArray selected;
    std::as_const(*cell).Selection().CopyTo(&selected);
    CCellDoc::SelectionBoundingBox(selected, &box);
  }
  Point at{0, 0};
  BoxPosition(word, box, &at);
  platform::LogMessage(platform::kLogNormal, "Command>  ReferencePoint %s\r\n", PointText(at).c_str());
  // A box of the reference box's size about the point, in the top cell's frame, enlarged 1.1 times.
  const int64_t hw = (int64_t(box.right) - box.left) / 2, hh = (int64_t(box.top) - box.bottom) / 2;
  // The area is centred on the chosen point, not on the box. A box from 0,0 to 1000,400 with the
  // point at 0,400 gives -500,200 to 500,600. The placement may turn or mirror it, so the mapped
  // corners are put in order again, and sums outside the 32-bit range are held at its limits.
  const Rect around = NormalizedRect(view->EditPlacement().MapRect(
      {SaturateToInt32(at.x - hw), SaturateToInt32(at.y - hh), SaturateToInt32(at.x + hw), SaturateToInt32(at.y + hh)}));
  const int64_t cx = (int64_t(around.left) + around.right) / 2, cy = (int64_t(around.bottom) + around.top) / 2;
  // Half the width enlarged: in an unturned frame the 1000 wide area gives 550 and the 400 high
  // one 220, so the window shows -550,180 to 550,620.
  const int64_t zw = RoundToInt(double(int64_t(around.right) - around.left) * 1.1 * 0.5);
  const int64_t zh = RoundToInt(double(int64_t(around.top) - around.bottom) * 1.1 * 0.5);
  const Rect zoom = NormalizedRect({SaturateToInt32(cx - zw), SaturateToInt32(cy - zh), SaturateToInt32(cx + zw),
                                    SaturateToInt32(cy + zh)});
  view->SetReferencePoint(at);
  // Recorded before the window is looked up, so the command is journaled even when the document
  // has no cell view to zoom.
  RecordCommand(c);
  if (CDocView* window = doc->GetCellView()) window->ZoomToArea(zoom);
  return 1;
}

// No argument lists the groups; one argument is looked up as a group first, so a group name wins
// over a command of the same name.
int Help(CCommand& c) {
  if (c.GetArgCount() > 1) return Fail(platform::kLogError, "ERROR>  Invalid Command\nUsage>  Help {name:cmd}\r\n");
  CCommandReference reference;
  if (c.GetArgCount() == 0) {
    reference.ListGroups();
    return 1;
  }
  reference.SetName(c.GetArg(0));
  return CCommandReference::IsGroupName(c.GetArg(0)) ? reference.ShowGroup() : reference.ShowCommand();
}

}  // namespace

// Ties the functions above to the interpreter's command codes. The colour and flag handlers derive
// their index from the code, so those codes must stay consecutive.
void InstallLayerCommands(CCommandInterpreter& interpreter) {
  const auto set = [&](int code, CI::Handler h) { interpreter.SetHandler(code, std::move(h)); };
  set(0xA00, [](CI&, int, CCommand& c) { return LoadTech(c); });
  // The layer words need a project; without one they count as done.
  const auto with_project = [](auto row) {
    // row is captured by value because the handler is called long after this function has
    // returned.
    return [row](CI&, int, CCommand& c) {
      CCommandHost* host = CommandHost();
      if (!host || !host->GetProject()) {
        platform::LogText(platform::kLogWarning, "ERROR>  Couldn't find working project. Open your project first\r\n");
        return 1;
      }
      return row(c);
    };
  };
  set(0xA01, with_project([](CCommand& c) { return LayerWord(c); }));
  // Registers 0xA02 to 0xA04 for vlayer, slayer and flayer; kind is copied into each handler,
  // since the loop variable is gone when the handler runs.
  for (int kind = 0; kind < 3; ++kind)
    set(0xA02 + kind, with_project([kind](CCommand& c) { return LayerFlagWord(c, kind); }));
  set(0xA08, [](CI&, int, CCommand& c) { return CopyTo(c); });
  set(0xA09, [](CI&, int, CCommand&) { return RunExMode(); });
  set(0xA0F, [](CI&, int, CCommand& c) { return SmallInstanceDraw(c); });
  set(0xA10, [](CI&, int, CCommand& c) { return TempTechChange(c); });
  // The three colour words share one function and are told apart by the code copied into the
  // handler.
  for (int code : {0xA11, 0xA12, 0xA13}) set(code, [code](CI&, int, CCommand& c) { return LayerColour(c, code); });
  set(0xA06, [](CI&, int, CCommand& c) { return ReferencePoint(c); });
  set(0xA14, [](CI&, int, CCommand& c) { return Help(c); });
  set(0xA20, [](CI&, int, CCommand& c) { return InstanceNameColour(c); });
  set(0xA30, [](CI&, int, CCommand&) { return 0; });
}
