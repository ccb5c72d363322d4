// The four pages of the option sheets.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <climits>
#include <cmath>

#include "editor/frame/dialogs/options/option_sheets.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/raster_painter.h"

using platform::ui::CCheckBox;
using platform::ui::CDrawnControl;
using platform::ui::CSpinControl;
using platform::ui::DlgRect;

namespace {

// Edits whose only rule comes after the exchange take any integer there.
constexpr int kAnyInt = INT_MAX;

// A set PreferencesLoaded skips the read, so building a further page does not replace values the
// settings object already holds. The page constructors call this before Copy, which would
// otherwise take unread values.
void LoadPreferencesOnce(CEditorSettings* s) {
  if (s && !s->PreferencesLoaded) s->ReadPreferences("");
}

}  // namespace

// ---- the page base ----

CSpinControl* COptionPage::AddIntSpin(int spin_id, int edit_id, const DlgRect& r, int min, int max) {
  // The number lives in the edit, and the spin glued to its right edge only supplies steps.
  // DoDataExchange therefore exchanges the edit's id, not the spin's.
  AddModifyingEdit(edit_id, r);
  auto* spin = new CSpinControl(ControlParent());
  AddWidget(spin_id, spin, {r.x + r.width, r.y, 10, r.height});
  spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  spin->SetRangeAndStep(min, max, 1);
  spin->SetOnStep([this, edit_id, min, max](int current, int delta) {
    const std::optional<int32_t> v = platform::ParseInt32(ItemText(edit_id));
    // The sum is made in 64 bits so that a number near the int limits cannot overflow before the
    // clamp. Unreadable text counts as min: with min 1, a step up from such text gives 2 and a
    // step down gives 1.
    const int64_t next = std::clamp<int64_t>(int64_t(v.value_or(min)) + delta, min, max);
    SetItemText(edit_id, platform::StrFormat("%d", int(next)));
    // Called by hand because textEdited, which AddModifyingEdit listens to, reports typing and
    // stays silent when a program sets the text.
    Modified();
    return current;
  });
  return spin;
}

// Ties a box to the page's modified state through clicked, which Qt does not emit for setChecked,
// so filling the page from its members does not count as an edit. The optional rule runs first and
// Modified follows.
void COptionPage::AddModifyingCheck(int id, const std::string& text, const DlgRect& r, std::function<void()> rule,
                                    bool three_state) {
  CCheckBox* box = AddCheckBox(id, text, r, three_state);
  QObject::connect(box, &QAbstractButton::clicked, this, [this, rule = std::move(rule)] {
    if (rule) rule();
    Modified();
  });
}

// Uses textEdited so that typing marks the page as modified but a text set by the program does
// not. The Grid page's scale and spacing edits need the opposite and connect textChanged
// themselves.
void COptionPage::AddModifyingEdit(int id, const DlgRect& r) {
  QLineEdit* e = AddEdit(id, r);
  QObject::connect(e, &QLineEdit::textEdited, this, [this] { Modified(); });
}

// An id without a button reads as unchecked, so the enabling rules can call this without testing
// for the control.
bool COptionPage::Checked(int id) const {
  auto* b = ItemAs<QAbstractButton>(id);
  return b && b->isChecked();
}

void COptionPage::Stop(const char* text) {
  platform::ShowMessageBox(text, "", platform::MessageIcon::kStop);
}

// ---- Display ----

CPreferencesDisplayPage::CPreferencesDisplayPage(CEditorSettings* settings) : COptionPage(settings) {
  LoadPreferencesOnce(settings);
  Copy();
}

// The members are a working copy: controls exchange with them, and the settings object is not
// written until StoreValues. A new setting has to be added here, in DoDataExchange and in
// StoreValues, or it is lost on one leg of the trip.
void CPreferencesDisplayPage::Copy() {
  const CEditorSettings& s = *settings_;
  HideSlim = s.HideSlim, SlimSize = s.SlimSize, InstanceImageCache = s.InstanceImageCache;
  InstanceSlimSize = s.InstanceSlimSize, ArefOption = s.ArefOption, ShowErrorMessage = s.ShowErrorMessage;
  DisplayUseHatch = s.DisplayUseHatch, DetailInstance = s.DetailInstance, Level = s.Level;
  ZoomAtMousePoint = s.ZoomAtMousePoint, Cursor = s.Cursor, LayerNumber = s.LayerNumber, DragZoom = s.DragZoom;
  AutoPan = s.AutoPan, AutoPanStep = s.AutoPanStep;
}

// The ids given here are what ApplyRules and DoDataExchange look up, so they must change together.
// They are meaningful within one page only: 1076 is drag zoom here and a polygon check on the Edit
// page. Controls given -1 are not addressed again.
bool CPreferencesDisplayPage::Build() {
  SetDialogSize(272, 162);
  const auto rule = [this] { ApplyRules(); };
  AddGroupBox(-1, " Optimization ", {4, 2, 264, 44});
  AddModifyingCheck(1067, "&Hide Slim Objects", {10, 11, 80, 10}, rule);
  AddStatic(1110, "Slim Size", {100, 12, 40, 8});
  AddIntSpin(1117, 1070, {142, 10, 30, 12}, 1, 32767);
  AddModifyingCheck(1068, "&Cache Instance Images", {10, 23, 90, 10}, rule);
  // These texts carry ids of their own because ApplyRules greys them together with the size edit.
  AddStatic(1111, "less than", {100, 24, 36, 8});
  AddIntSpin(1118, 1071, {142, 22, 30, 12}, 1, 32767);
  AddStatic(1112, "pixels", {186, 24, 24, 8});
  AddStatic(1113, "in width and height.", {100, 34, 90, 8});
  AddModifyingCheck(1069, "&Show Magnitude and Angle", {10, 35, 88, 10});
  AddGroupBox(-1, " View ", {4, 48, 264, 62});
  AddModifyingCheck(1074, "Show &Error Message", {10, 57, 90, 10});
  AddModifyingCheck(1073, "&Use Hatch Pattern", {140, 57, 90, 10});
  AddModifyingCheck(1075, "&Detail Instance Initially", {10, 69, 100, 10}, rule);
  AddStatic(1114, "&Initial Detail Level", {120, 70, 70, 8});
  AddIntSpin(1119, 1078, {194, 68, 30, 12}, 0, 32767);
  AddModifyingCheck(1273, "Zoom at Mouse &Point", {10, 81, 90, 10});
  AddStatic(-1, "&Mouse Cursor", {120, 82, 50, 8});
  QComboBox* cursor = AddComboBox(1060, {174, 80, 70, 60}, false);
  // The order is the stored value: ExchangeIndex moves the index to and from Cursor, so None is 0
  // and Screen Cross is 3, and inserting an entry would change the meaning of saved numbers.
  cursor->addItems({"None", "Small Cross", "Big Cross", "Screen Cross"});
  // activated reports a choice by the user and not an index set by the program, so filling the box
  // leaves the page unmodified.
  QObject::connect(cursor, &QComboBox::activated, this, [this] { Modified(); });
  AddStatic(-1, "The Number of Layers in Layer Manager", {10, 96, 140, 8});
  AddIntSpin(1120, 1081, {154, 94, 30, 12}, 1, 32767);
  AddGroupBox(-1, " Tool ", {4, 112, 264, 32});
  AddModifyingCheck(1076, "Enable Drag-&Zoomout", {10, 121, 90, 10});
  AddModifyingCheck(1077, "Scroll &Automatically", {10, 132, 90, 10}, rule);
  AddStatic(1115, "Scroll S&tep", {120, 133, 50, 8});
  AddIntSpin(1121, 1079, {174, 131, 30, 12}, 1, 32767);
  return true;
}

bool CPreferencesDisplayPage::OnInitDialog() {
  if (!COptionPage::OnInitDialog()) return false;
  // Enabling is derived from the checks as they stand, so this comes after the base has done its
  // own initialisation.
  ApplyRules();
  return true;
}

// Sets each dependent control outright from its check instead of toggling it, so the function can
// run any number of times and in any state. Clearing 1068, for example, greys the size edit 1071
// and the three texts around it.
void CPreferencesDisplayPage::ApplyRules() {
  for (int id : {1110, 1070}) EnableItem(id, Checked(1067));
  for (int id : {1111, 1112, 1113, 1071}) EnableItem(id, Checked(1068));
  for (int id : {1114, 1078}) EnableItem(id, Checked(1075));
  for (int id : {1115, 1079}) EnableItem(id, Checked(1077));
}

// One list serves both directions, from controls to members when save is true and back when it is
// false. InstanceSlimSize and AutoPanStep pass with wide limits because CheckValues judges them
// afterwards with its own messages, while Level and LayerNumber give their limits right here.
void CPreferencesDisplayPage::DoDataExchange(bool save) {
  ExchangeCheck(1067, HideSlim, save);
  ExchangeInt(1070, SlimSize, save, -kAnyInt, kAnyInt);
  ExchangeCheck(1068, InstanceImageCache, save);
  ExchangeInt(1071, InstanceSlimSize, save, -kAnyInt, kAnyInt);
  ExchangeCheck(1069, ArefOption, save);
  ExchangeCheck(1074, ShowErrorMessage, save);
  ExchangeCheck(1073, DisplayUseHatch, save);
  ExchangeCheck(1075, DetailInstance, save);
  ExchangeInt(1078, Level, save, 0, 32767);
  ExchangeCheck(1273, ZoomAtMousePoint, save);
  ExchangeIndex(1060, Cursor, save);
  ExchangeInt(1081, LayerNumber, save, 10, 50);
  ExchangeCheck(1076, DragZoom, save);
  ExchangeCheck(1077, AutoPan, save);
  ExchangeInt(1079, AutoPanStep, save, -kAnyInt, kAnyInt);
}

// The exchange comes first because the tests look at the members, not at the controls. The cache
// size matters only while caching is on: 5000 is refused with the box ticked and accepted with it
// clear.
bool CPreferencesDisplayPage::CheckValues() {
  if (!UpdateData(true)) return false;
  if (InstanceImageCache && (InstanceSlimSize < 1 || InstanceSlimSize > 3000)) {
    Stop("Cache Instance Images pixel must be 1-3000");
    return false;
  }
  if (AutoPanStep < 1) {
    Stop("Scroll Step must be positive integer number");
    return false;
  }
  return true;
}

// Writes the members as the last exchange left them and does not look at the controls, so
// CheckValues has to succeed first or recent typing is missed.
void CPreferencesDisplayPage::StoreValues() {
  CEditorSettings& s = *settings_;
  s.SetInstanceImageCache(InstanceImageCache);
  s.SetDetailInstance(DetailInstance);
  s.SetDragZoom(DragZoom);
  s.SetHideSlim(HideSlim);
  s.SetAutoPan(AutoPan);
  s.SetShowErrorMessage(ShowErrorMessage);
  s.SetArefOption(ArefOption);
  s.SetDisplayUseHatch(DisplayUseHatch);
  s.SetCursor(Cursor);
  s.SetInstanceSlimSize(InstanceSlimSize);
  s.SetLevel(Level);
  s.SetAutoPanStep(AutoPanStep);
  s.SetSlimSize(SlimSize);
  s.SetLayerNumber(LayerNumber);
  s.SetZoomAtMousePoint(ZoomAtMousePoint);
}

void CPreferencesDisplayPage::LoadFromSettings() {
  // Copy has to precede the exchange, or the controls would be filled from the old members.
  Copy();
  UpdateData(false);
}

// ---- Edit ----

CPreferencesEditPage::CPreferencesEditPage(CEditorSettings* settings) : COptionPage(settings) {
  LoadPreferencesOnce(settings);
  Copy();
}

// Takes the page's working copy, which the controls then change in place of the settings. Both the
// constructor and LoadFromSettings use it, so a reload covers the same fields as the first load.
void CPreferencesEditPage::Copy() {
  const CEditorSettings& s = *settings_;
  AllowInvalidPolygon = s.AllowInvalidPolygon;
  DisableInvalidPolygonCheck10000Points = s.DisableInvalidPolygonCheck10000Points;
  DisableRemoveRedundantPointsCheck = s.DisableRemoveRedundantPointsCheck;
  Autogroup = s.Autogroup, Keep = s.Keep, AllowHole = s.AllowHole, IgnoreLayer = s.IgnoreLayer;
  SmartSelection = s.SmartSelection, IncludeAll = s.IncludeAll, AutoDeselect = s.AutoDeselect;
  UndoSelection = s.UndoSelection, UndoHistory = s.UndoHistory, DisableJournaling = s.DisableJournaling;
  MovingVertexEdgeRuler = s.MovingVertexEdgeRuler, AutoSave = s.AutoSave, AutoSaveTime = s.AutoSaveTime;
}

bool CPreferencesEditPage::Build() {
  SetDialogSize(272, 162);
  const auto rule = [this] { ApplyRules(); };
  AddGroupBox(-1, " Editing ", {4, 2, 264, 46});
  AddModifyingCheck(1062, "&Allow Invalid Polygon", {10, 11, 100, 10}, rule);
  AddModifyingCheck(1076, "Disable Invalid polygon check", {10, 22, 120, 10});
  // This text has an id because it is greyed with check 1076. The same words beside check 1077 get
  // -1, since no rule touches that pair.
  AddStatic(1406, "if polygon has more than 10,000 vertices", {132, 23, 134, 8});
  AddModifyingCheck(1077, "Disable Remove Redundant points", {10, 33, 120, 10});
  AddStatic(-1, "if polygon has more than 10,000 vertices", {132, 34, 134, 8});
  AddModifyingCheck(1063, "&Reflect/Rotate as Group", {150, 11, 110, 10});
  AddGroupBox(-1, " Boolean Operation ", {4, 50, 130, 44});
  AddModifyingCheck(1064, "&Keep Source Polygons", {10, 59, 110, 10});
  AddModifyingCheck(1065, "Allow &Hole", {10, 70, 110, 10});
  AddModifyingCheck(1066, "Ignore &Layer", {10, 81, 110, 10});
  AddGroupBox(-1, " Selection ", {138, 50, 130, 44});
  AddModifyingCheck(1073, "&Smart Region Selection", {144, 59, 120, 10}, rule);
  AddModifyingCheck(1068, "&Include All Vertices/Edges", {144, 70, 120, 10});
  AddModifyingCheck(1069, "&Deselect Automatically", {144, 81, 120, 10});
  AddGroupBox(-1, " Undo / Journaling", {4, 96, 130, 46});
  AddModifyingCheck(1070, "&Include Selection", {10, 105, 110, 10});
  AddStatic(-1, "&Max Undo Step", {10, 118, 56, 8});
  AddIntSpin(1122, 1071, {68, 116, 34, 12}, 0, 32767);
  AddModifyingCheck(1075, "Disable &Journaling", {10, 129, 110, 10});
  AddGroupBox(1388, "Ruler", {138, 96, 130, 20});
  AddModifyingCheck(1074, "Moving &Vertex/Edge", {144, 104, 110, 10});
  AddGroupBox(1387, "Auto Save", {138, 118, 130, 24});
  AddModifyingCheck(1067, "A&uto Save Cell", {144, 127, 64, 10}, rule);
  // A plain edit without a spin, so the minutes are typed and their lower bound is left to
  // CheckValues.
  AddModifyingEdit(1072, {210, 126, 30, 12});
  AddStatic(1389, "Min", {244, 128, 20, 8});
  return true;
}

bool CPreferencesEditPage::OnInitDialog() {
  if (!COptionPage::OnInitDialog()) return false;
  ApplyRules();
  return true;
}

// Two of the rules are inverted: allowing invalid polygons greys the option that limits their
// check, and smart selection greys the choice to include all vertices. Check 1067 is left out of
// its own list, so auto save can be switched on again after it has been switched off.
void CPreferencesEditPage::ApplyRules() {
  for (int id : {1076, 1406}) EnableItem(id, !Checked(1062));
  EnableItem(1068, !Checked(1073));
  for (int id : {1387, 1072, 1389}) EnableItem(id, Checked(1067));
}

void CPreferencesEditPage::DoDataExchange(bool save) {
  ExchangeCheck(1062, AllowInvalidPolygon, save);
  ExchangeCheck(1076, DisableInvalidPolygonCheck10000Points, save);
  ExchangeCheck(1077, DisableRemoveRedundantPointsCheck, save);
  ExchangeCheck(1063, Autogroup, save);
  ExchangeCheck(1064, Keep, save);
  ExchangeCheck(1065, AllowHole, save);
  ExchangeCheck(1066, IgnoreLayer, save);
  ExchangeCheck(1073, SmartSelection, save);
  ExchangeCheck(1068, IncludeAll, save);
  ExchangeCheck(1069, AutoDeselect, save);
  ExchangeCheck(1070, UndoSelection, save);
  // The wide limits let a negative number through to CheckValues, which answers it with a message
  // of its own.
  ExchangeInt(1071, UndoHistory, save, -kAnyInt, kAnyInt);
  ExchangeCheck(1075, DisableJournaling, save);
  ExchangeCheck(1074, MovingVertexEdgeRuler, save);
  ExchangeCheck(1067, AutoSave, save);
  ExchangeInt(1072, AutoSaveTime, save, -kAnyInt, kAnyInt);
}

// An undo count of 0 passes and -1 stops. The auto save time is tested only while auto save is on,
// so a 0 left in the greyed edit does not block the page.
bool CPreferencesEditPage::CheckValues() {
  if (!UpdateData(true)) return false;
  if (UndoHistory < 0) {
    Stop("Max Undo Step must be 0 or positive integer number");
    return false;
  }
  if (AutoSave && AutoSaveTime < 1) {
    Stop("Auto Save Time must be 1 or positive integer number");
    return false;
  }
  return true;
}

// Expects a successful CheckValues before it, since it passes on the members without another
// exchange.
void CPreferencesEditPage::StoreValues() {
  CEditorSettings& s = *settings_;
  s.SetAllowHole(AllowHole);
  s.SetAutogroup(Autogroup);
  s.SetSmartSelection(SmartSelection);
  s.SetDisableInvalidPolygonCheck10000Points(DisableInvalidPolygonCheck10000Points);
  s.SetDisableRemoveRedundantPointsCheck(DisableRemoveRedundantPointsCheck);
  s.SetDisableJournaling(DisableJournaling);
  s.SetAutoDeselect(AutoDeselect);
  s.SetIncludeAll(IncludeAll);
  s.SetUndoSelection(UndoSelection);
  s.SetAllowInvalidPolygon(AllowInvalidPolygon);
  s.SetKeep(Keep);
  s.SetIgnoreLayer(IgnoreLayer);
  s.SetUndoHistory(UndoHistory);
  s.SetAutoSave(AutoSave);
  s.SetAutoSaveTime(AutoSaveTime);
  s.SetMovingVertexEdgeRuler(MovingVertexEdgeRuler);
}

void CPreferencesEditPage::LoadFromSettings() {
  Copy();
  UpdateData(false);
}

// ---- Grid ----

CGridPreview::CGridPreview(CDrawnControl* control) : control_(control) {
  // The callback keeps a pointer to this object and reads values_ at paint time, so the object
  // must stay at one address while the control can paint. The page holds it through a unique_ptr.
  control_->SetOnPaint([this](platform::Painter& p) { DrawGridPreview(p, values_); });
}

void CGridPreview::SetValues(double scale_x, double scale_y, int minor, int major) {
  values_ = {scale_x, scale_y, minor, major};
  // update() only schedules a repaint, so several calls in a row can end in one painting with the
  // last values.
  control_->update();
}

CProjectOptionsGridPage::CProjectOptionsGridPage(CEditorSettings* settings) : COptionPage(settings) {
  LoadPreferencesOnce(settings);
  Copy();
}

CProjectOptionsGridPage::~CProjectOptionsGridPage() = default;

void CProjectOptionsGridPage::Copy() {
  const CEditorSettings& s = *settings_;
  GridMajor = s.GridMajor, GridMinor = s.GridMinor, SnapEnable = s.SnapEnable;
  // In mode 0 the settings hold thousandths of a micrometre and the page shows micrometres, so 250
  // appears as 0.25; in the other mode the number is pixels and is taken as it is. StoreValues
  // makes the reverse conversion, and the two must stay in step.
  SnapDistance = s.GravityCoordMode == 0 ? s.SnapDistance * 0.001 : s.SnapDistance;
  SnapIncludeRuler = s.SnapIncludeRuler, GscaleX = s.GscaleX, GscaleY = s.GscaleY;
  GravityCoordMode = s.GravityCoordMode;
}

bool CProjectOptionsGridPage::Build() {
  SetDialogSize(284, 162);
  const auto grid_edit = [this](int id, const DlgRect& r) {
    QLineEdit* e = AddEdit(id, r);
    // Connected to textChanged, which also fires when the program sets the text, so a spin step
    // reaches GridChanged like typing does. The price is that filling the fields fires it too,
    // which exchange_done_ has to hold off.
    QObject::connect(e, &QLineEdit::textChanged, this, [this] { GridChanged(); });
  };
  AddStatic(-1, "&X Scale", {8, 10, 50, 8});
  grid_edit(kGridScaleX, {62, 8, 50, 12});
  AddStatic(-1, "&Y Scale", {8, 26, 50, 8});
  grid_edit(kGridScaleY, {62, 24, 50, 12});
  AddStatic(-1, "Mi&nor Spacing", {8, 42, 50, 8});
  grid_edit(kGridMinor, {62, 40, 50, 12});
  AddStatic(-1, "&Major Spacing", {8, 58, 50, 8});
  grid_edit(kGridMajor, {62, 56, 50, 12});
  // The spins keep no value of their own: each step function rewrites the neighbouring edit and
  // hands back the position it was given.
  const auto spin = [this](int id, const DlgRect& r, std::function<int(int, int)> step) {
    auto* s = new CSpinControl(ControlParent());
    AddWidget(id, s, r);
    s->SetRangeAndStep(0, 32767, 1);
    s->SetOnStep(std::move(step));
  };
  spin(kGridSpinX, {112, 8, 10, 12}, [this](int cur, int d) { SpinReal(kGridScaleX, d, true); return cur; });
  spin(kGridSpinY, {112, 24, 10, 12}, [this](int cur, int d) { SpinReal(kGridScaleY, d, true); return cur; });
  // Builds the step function for a whole-number edit. Unreadable text counts as 0, and the 64-bit
  // sum is clamped to 0 - 32767. There is no call to Modified, because the changed text triggers
  // GridChanged, which makes it.
  const auto whole = [this](int edit) {
    return [this, edit](int cur, int d) {
      const int64_t v = std::clamp<int64_t>(int64_t(platform::ParseInt32(ItemText(edit)).value_or(0)) + d, 0, 32767);
      SetItemText(edit, platform::StrFormat("%d", int(v)));
      return cur;
    };
  };
  spin(kGridSpinMinor, {112, 40, 10, 12}, whole(kGridMinor));
  spin(kGridSpinMajor, {112, 56, 10, 12}, whole(kGridMajor));
  AddGroupBox(-1, " Gravity ", {4, 74, 126, 64});
  AddModifyingCheck(kGridSnapEnable, "Snap Enable ", {10, 84, 80, 10}, [this] {
    // Brings the members up to date with the fields at the moment of the click; SnapRule itself
    // reads the box and not the member.
    UpdateData(true);
    SnapRule();
  });
  AddStatic(-1, "&Snap Distance", {10, 100, 48, 8});
  AddModifyingEdit(kGridSnapDistance, {60, 98, 40, 12});
  spin(kGridSpinSnap, {100, 98, 10, 12}, [this](int cur, int d) { SpinReal(kGridSnapDistance, d, false); return cur; });
  QComboBox* unit = AddComboBox(kGridUnit, {60, 112, 50, 40}, false);
  // The index is GravityCoordMode itself, 0 for Microns and 1 for Pixels, and both Copy and
  // StoreValues choose their conversion by it.
  unit->addItems({"Microns", "Pixels"});
  AddModifyingCheck(kGridIncludeRuler, "Include Ruler", {10, 126, 80, 10}, [this] { UpdateData(true); });
  auto* control = new CDrawnControl(ControlParent());
  AddWidget(kGridPreview, control, {0, 0, 10, 10});
  // Replaces the rectangle given to AddWidget with fixed pixels, because DrawGridPreview paints a
  // square of exactly 200 by 200 whatever the dialog's font.
  control->setGeometry(270, 25, 200, 200);
  preview_ = std::make_unique<CGridPreview>(control);
  return true;
}

bool CProjectOptionsGridPage::OnInitDialog() {
  // Holds GridChanged off while the base initialises the page, so filling the edits neither marks
  // the page as modified nor redraws the preview with half of the fields set.
  exchange_done_ = 0;
  if (!COptionPage::OnInitDialog()) return false;
  exchange_done_ = 1;
  // The text changes made so far were ignored, so the preview gets its first values here.
  preview_->SetValues(GscaleX, GscaleY, GridMinor, GridMajor);
  if (QWidget* x = Item(kGridScaleX)) x->setFocus();
  // Needed only to grey the three controls, which start out enabled.
  if (!SnapEnable) SnapRule();
  return true;
}

QWidget* CProjectOptionsGridPage::FirstFocus() const { return Item(kGridScaleX); }

void CProjectOptionsGridPage::SnapRule() {
  for (int id : {kGridSnapDistance, kGridUnit, kGridIncludeRuler}) EnableItem(id, Checked(kGridSnapEnable));
}

// Runs on each change of the four grid fields, typed or stepped. The members are updated before
// the preview is, and the others keep their values when one field does not parse, so the preview
// always gets a complete set.
void CProjectOptionsGridPage::GridChanged() {
  if (!exchange_done_) return;
  // The preview follows what reads as numbers; a field being typed keeps its last value.
  const auto real = [this](int id, double fallback) { return platform::ParseDouble(ItemText(id)).value_or(fallback); };
  const auto whole = [this](int id, int fallback) { return platform::ParseInt32(ItemText(id)).value_or(fallback); };
  GscaleX = real(kGridScaleX, GscaleX);
  GscaleY = real(kGridScaleY, GscaleY);
  GridMinor = whole(kGridMinor, GridMinor);
  GridMajor = whole(kGridMajor, GridMajor);
  preview_->SetValues(GscaleX, GscaleY, GridMinor, GridMajor);
  Modified();
}

void CProjectOptionsGridPage::SpinReal(int edit_id, int delta, bool preview) {
  double v = platform::ParseDouble(ItemText(edit_id)).value_or(0.0);
  // Only the sign of delta counts, so a step is a tenth however large the delta is.
  v += delta > 0 ? 0.1 : -0.1;
  // Steps of a tenth land on tenths, not on the sums' rounding residue.
  v = std::round(v * 1000) / 1000;
  // Clamped after rounding, so a step down from 0.05 ends at 0 and not at -0.05. Digits past the
  // third decimal are gone by now: 0.2504 stepped up becomes 0.350.
  v = std::clamp(v, 0.0, 32767.0);
  // For a scale edit this fires textChanged, so GridChanged has already stored the new number when
  // the preview call below reads the members. The snap edit has no such connection, which is why
  // Modified is called explicitly.
  SetItemText(edit_id, platform::StrFormat("%.3f", v));
  if (preview) preview_->SetValues(GscaleX, GscaleY, GridMinor, GridMajor);
  Modified();
}

void CProjectOptionsGridPage::DoDataExchange(bool save) {
  // The bounds of 1e300 leave the range open at this point; CheckValues applies the narrow limits
  // with a message for each field.
  ExchangeDouble(kGridScaleX, GscaleX, save, -1e300, 1e300);
  ExchangeDouble(kGridScaleY, GscaleY, save, -1e300, 1e300);
  ExchangeInt(kGridMinor, GridMinor, save, -kAnyInt, kAnyInt);
  ExchangeInt(kGridMajor, GridMajor, save, -kAnyInt, kAnyInt);
  ExchangeCheck(kGridSnapEnable, SnapEnable, save);
  ExchangeDouble(kGridSnapDistance, SnapDistance, save, -1e300, 1e300);
  ExchangeIndex(kGridUnit, GravityCoordMode, save);
  ExchangeCheck(kGridIncludeRuler, SnapIncludeRuler, save);
}

// The table is filled after the exchange, so it holds the values just read. The checks run in
// field order and stop at the first failure, giving one message at a time. The negated range test
// refuses NaN too, and the snap limit of 1,000 applies to the number as shown, whether it means
// micrometres or pixels.
bool CProjectOptionsGridPage::CheckValues() {
  if (!UpdateData(true)) return false;
  const struct {
    double value;
    double max;
    const char* text;
  } checks[] = {{GscaleX, 30000, "X Scale must be 0 - 30,000 value"},
                {GscaleY, 30000, "Y Scale must be 0 - 30,000 value"},
                {double(GridMinor), 10000, "Minor Spacing must be 0 - 10,000 value"},
                {double(GridMajor), 10000, "Major Spacing must be 0 - 10,000 value"},
                {SnapDistance, 1000, "Snap Distance must be 0 - 1,000 value"}};
  for (const auto& c : checks)
    if (!(c.value >= 0 && c.value <= c.max)) {
      Stop(c.text);
      return false;
    }
  return true;
}

// The small 1e-9 guards the cut: 1.005 * 1000 comes out just under 1005 in double and would be
// stored as 1004 without it. After CheckValues the product is at most 1,000,000, which fits an
// int32_t.
void CProjectOptionsGridPage::StoreValues() {
  CEditorSettings& s = *settings_;
  s.SetGridMajor(GridMajor);
  s.SetGridMinor(GridMinor);
  s.SetSnapEnable(SnapEnable);
  // Pixels as typed, micrometres as database units; both cut toward zero.
  s.SetSnapDistance(GravityCoordMode == 1 ? int32_t(std::trunc(SnapDistance))
                                          : int32_t(std::trunc(SnapDistance * 1000 + 1e-9)));
  s.SetSnapIncludeRuler(SnapIncludeRuler);
  s.SetGscaleX(GscaleX);
  s.SetGscaleY(GscaleY);
  s.GravityCoordMode = GravityCoordMode;
}

void CProjectOptionsGridPage::LoadFromSettings() {
  Copy();
  // Without this, filling the X field would fire GridChanged, which would read the old text of the
  // fields not yet filled back over the members Copy has just loaded.
  exchange_done_ = 0;
  UpdateData(false);
  exchange_done_ = 1;
  preview_->SetValues(GscaleX, GscaleY, GridMinor, GridMajor);
}

// ---- Object ----

CObjectKindPanel::CObjectKindPanel(CDrawnControl* control, std::function<void()> modified)
    : control_(control), modified_(std::move(modified)) {
  // The colours are fetched at each painting, so a change of the system palette shows at the next
  // repaint. The shadow and light colours keep the defaults of ObjectKindColors.
  control_->SetOnPaint([this](platform::Painter& p) {
    ObjectKindColors c;
    c.face = platform::ui::SystemColor(platform::ui::SysColor::kButtonFace);
    c.window = platform::ui::SystemColor(platform::ui::SysColor::kWindow);
    c.text = platform::ui::SystemColor(platform::ui::SysColor::kWindowText);
    DrawObjectKindPanel(p, control_->width(), control_->height(), rows_, c);
  });
  // Acts on the press alone, so a drag or a release does not toggle a flag a second time.
  control_->SetOnMouse([this](int kind, platform::PixPoint at, Qt::MouseButtons buttons) {
    if (kind == CDrawnControl::kPress && (buttons & Qt::LeftButton)) Click(at.x, at.y);
  });
}

// Rebuilds the rows from the template and lays the flags over them by slot. Group titles receive
// their flags as well, though no check is drawn for them; Click cannot reach them, so SaveToPage
// returns them with the same on or off state.
void CObjectKindPanel::LoadFromPage(const KindFlags& visible, const KindFlags& selectable) {
  rows_ = ObjectKindTemplate();
  for (int s = 0; s < kObjectKindRows; ++s) {
    rows_[size_t(s)].visible = visible[size_t(s)] ? 1 : 0;
    rows_[size_t(s)].selectable = selectable[size_t(s)] ? 1 : 0;
  }
  control_->update();
}

// Writes 0 or 1 for each slot of both arrays; neither pointer may be null. The page's own arrays
// lag behind the clicks until this is called.
void CObjectKindPanel::SaveToPage(KindFlags* visible, KindFlags* selectable) const {
  for (int s = 0; s < kObjectKindRows; ++s) {
    (*visible)[size_t(s)] = rows_[size_t(s)].visible ? 1 : 0;
    (*selectable)[size_t(s)] = rows_[size_t(s)].selectable ? 1 : 0;
  }
}

// Passes the control's current width, so the selectable column ends where the painted panel does.
// A click that hits no check returns before the repaint and the modified callback, and so leaves
// the page unmodified.
void CObjectKindPanel::Click(int x, int y) {
  const std::optional<ObjectKindHit> hit = HitObjectKindPanel(rows_, x, y, control_->width());
  if (!hit) return;
  ObjectKindRow& r = rows_[size_t(hit->slot)];
  int& flag = hit->flag == 0 ? r.visible : r.selectable;
  flag = flag ? 0 : 1;
  control_->update();
  if (modified_) modified_();
}

CProjectOptionsObjectPage::CProjectOptionsObjectPage(CEditorSettings* settings) : COptionPage(settings) {
  LoadPreferencesOnce(settings);
  Copy();
}

CProjectOptionsObjectPage::~CProjectOptionsObjectPage() = default;

// Takes copies of the kind and datatype flags, so clicks on the page change these copies and not
// the settings. The panel holds yet another copy of the kinds, which LoadFromPage has to refresh
// after this.
void CProjectOptionsObjectPage::Copy() {
  const CEditorSettings& s = *settings_;
  VKind = s.VKind, SKind = s.SKind, VDtype = s.VDtype, SDtype = s.SDtype;
  Circlesize = s.Circlesize, CreateCEADtoPolygon = s.CreateCEADtoPolygon;
}

bool CProjectOptionsObjectPage::Build() {
  SetDialogSize(284, 262);
  AddGroupBox(-1, " Object ", {4, 4, 150, 250});
  auto* control = new CDrawnControl(ControlParent());
  AddWidget(kObjPanel, control, {0, 0, 10, 10});
  // Set in pixels because the panel is painted in pixels: the header and 17 rows of 20 need 21 +
  // 340 = 361, and the height here is 368.
  control->setGeometry(8, 28, 283 - 8, 396 - 28);
  panel_ = std::make_unique<CObjectKindPanel>(control, [this] { Modified(); });
  AddGroupBox(-1, " Datatype ", {160, 4, 120, 180});
  // Three states, because the selected datatypes can disagree. These boxes skip AddModifyingCheck,
  // since their click has to write into a datatype set before the page is marked.
  AddCheckBox(kObjVisible, "Visible", {166, 14, 50, 10}, true);
  AddCheckBox(kObjSelectable, "Selectable", {220, 14, 56, 10}, true);
  QObject::connect(ItemAs<QAbstractButton>(kObjVisible), &QAbstractButton::clicked, this,
                   [this] { DatatypeBoxClicked(kObjVisible, &VDtype); });
  QObject::connect(ItemAs<QAbstractButton>(kObjSelectable), &QAbstractButton::clicked, this,
                   [this] { DatatypeBoxClicked(kObjSelectable, &SDtype); });
  auto* list = new QListWidget(ControlParent());
  AddWidget(kObjDatatypes, list, {166, 28, 108, 150});
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setFlow(QListView::TopToBottom);
  // With the top-to-bottom flow, wrapping makes the numbers run down one column and continue in
  // the next.
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setGridSize(QSize(40, list->fontMetrics().height() + 2));
  // The two boxes describe the current selection, so they have to be worked out anew each time it
  // changes.
  QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateDatatypeChecks(); });
  AddStatic(-1, "&Circle Vertices", {160, 192, 60, 8});
  AddIntSpin(kObjCircleSpin, kObjCircle, {222, 190, 40, 12}, 3, 32767);
  AddModifyingCheck(kObjToPolygon, "Create Circle/Ellipse/Arc/Donut", {160, 208, 120, 10});
  AddStatic(-1, "to Polygon", {172, 219, 60, 8});
  return true;
}

bool CProjectOptionsObjectPage::OnInitDialog() {
  panel_->LoadFromPage(VKind, SKind);
  auto* list = ItemAs<QListWidget>(kObjDatatypes);
  // Adds one entry for each value a byte can take. Giving the list as parent appends the item and
  // hands over its ownership; the entries are appended with no clearing first, so this is meant to
  // run once per page.
  for (int d = 0; d < 256; ++d) {
    auto* item = new QListWidgetItem(QString::fromStdString(platform::StrFormat("%5d", d)), list);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (!COptionPage::OnInitDialog()) return false;
  // Nothing is selected at first, so this greys both boxes until a datatype is picked.
  UpdateDatatypeChecks();
  return true;
}

void CProjectOptionsObjectPage::UpdateDatatypeChecks() {
  auto* list = ItemAs<QListWidget>(kObjDatatypes);
  auto* visible = ItemAs<CCheckBox>(kObjVisible);
  auto* selectable = ItemAs<CCheckBox>(kObjSelectable);
  if (!list || !visible || !selectable) return;
  std::vector<int> chosen;
  // The number is read back from the item's text, which was padded to five places, so the text
  // format in OnInitDialog and this parsing belong together.
  for (QListWidgetItem* item : list->selectedItems()) chosen.push_back(item->text().trimmed().toInt());
  const bool any = !chosen.empty();
  visible->setEnabled(any);
  selectable->setEnabled(any);
  if (!any) return;
  // Each set is a bit map, eight datatypes to a byte. With 3 and 10 selected, the bits looked at
  // are bit 3 of byte 0 and bit 2 of byte 1; if only the first is set, n is 1 of 2 and the state
  // is 2, undecided.
  const auto state = [&](const DatatypeSet& set) {
    size_t n = 0;
    for (int d : chosen) n += (set[size_t(d >> 3)] >> (d & 7)) & 1;
    return n == 0 ? 0 : n == chosen.size() ? 1 : 2;
  };
  visible->SetState(state(VDtype));
  selectable->SetState(state(SDtype));
}

// Applies the box's new state to all selected datatypes, in the set passed in. That set is a page
// member, so the change stays on the page until StoreValues, and no exchange is needed to collect
// it.
void CProjectOptionsObjectPage::DatatypeBoxClicked(int id, DatatypeSet* set) {
  auto* box = ItemAs<CCheckBox>(id);
  auto* list = ItemAs<QListWidget>(kObjDatatypes);
  if (!box || !list) return;
  // A click that would leave the box undecided clears it.
  if (box->State() == 2) box->SetState(0);
  const bool on = box->State() == 1;
  for (QListWidgetItem* item : list->selectedItems()) {
    const int d = item->text().trimmed().toInt();
    if (on)
      (*set)[size_t(d >> 3)] = uint8_t((*set)[size_t(d >> 3)] | (1u << (d & 7)));
    else
      (*set)[size_t(d >> 3)] = uint8_t((*set)[size_t(d >> 3)] & ~(1u << (d & 7)));
  }
  Modified();
}

// Only the two plain controls are exchanged. The kinds stay in the panel until StoreValues fetches
// them, and the datatype sets are updated at each click.
void CProjectOptionsObjectPage::DoDataExchange(bool save) {
  ExchangeInt(kObjCircle, Circlesize, save, -kAnyInt, kAnyInt);
  ExchangeCheck(kObjToPolygon, CreateCEADtoPolygon, save);
}

bool CProjectOptionsObjectPage::CheckValues() {
  if (!UpdateData(true)) return false;
  // Both ends are allowed, so 4 and 10000 pass while 3 and 10001 stop.
  if (Circlesize < 4 || Circlesize > 10000) {
    Stop("Circle vertices must be 4-10000");
    return false;
  }
  return true;
}

void CProjectOptionsObjectPage::StoreValues() {
  CEditorSettings& s = *settings_;
  s.SetCirclesize(Circlesize);
  s.SetCreateCEADtoPolygon(CreateCEADtoPolygon);
  // Must come before the kinds are stored, because the clicks so far exist only in the panel's
  // rows.
  panel_->SaveToPage(&VKind, &SKind);
  s.SetVisibleKinds(VKind);
  s.SetSelectableKinds(SKind);
  s.SetVisibleDatatypes(VDtype);
  s.SetSelectableDatatypes(SDtype);
}

// Copy comes first, as the three steps after it show what it loads. The list keeps its selection,
// so the two datatype boxes are recomputed for the same entries against the reloaded sets.
void CProjectOptionsObjectPage::LoadFromSettings() {
  Copy();
  UpdateData(false);
  panel_->LoadFromPage(VKind, SKind);
  UpdateDatatypeChecks();
}
