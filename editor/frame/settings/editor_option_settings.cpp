/*
 * Lets commands read and change the editor's settings by key. Get and Set look the key up in a
 * static table that ties it to a field and a setter of CEditorSettings; the two grid scales are
 * doubles and are handled apart from it. Set goes through the setters, so a change may raise
 * pending flags, and the redraw itself waits for ApplyChanges. Kinds and datatypes pass as whole
 * sets, one for visible and one for selectable. TakeCommandSettings goes round the setters and
 * stores straight into the fields.
 */
#include "editor/frame/settings/editor_option_settings.h"

#include <cmath>

#include "editor/commands/command_host.h"
#include "platform/base/text.h"

namespace {

// One value: its key, the field and its setter (the setter marks the follow-ups).
struct IntValue {
  // Compared whole with case ignored: "slevel" finds SLevel, "SLev" finds nothing, unlike in the
  // option files.
  const char* key;
  int32_t CEditorSettings::*field;
  // Null where the settings have no setter; Set then stores through SetGravity.
  void (CEditorSettings::*setter)(int32_t);
};

// Set calls this for every row with a null setter, so a second such row would write
// GravityCoordMode instead of its own field. No pending flag is raised.
void SetGravity(CEditorSettings* s, int32_t v) { s->GravityCoordMode = v; }

// Project options first, then the preferences, each in its file's order.
const IntValue kIntValues[] = {
    {"SGridMinor", &CEditorSettings::GridMinor, &CEditorSettings::SetGridMinor},
    {"SGridMajor", &CEditorSettings::GridMajor, &CEditorSettings::SetGridMajor},
    {"SSnapEnable", &CEditorSettings::SnapEnable, &CEditorSettings::SetSnapEnable},
    {"SSnapDistance", &CEditorSettings::SnapDistance, &CEditorSettings::SetSnapDistance},
    {"SSnapIncludeRuler", &CEditorSettings::SnapIncludeRuler, &CEditorSettings::SetSnapIncludeRuler},
    {"SGravityMode", &CEditorSettings::GravityCoordMode, nullptr},
    {"SCirclesize", &CEditorSettings::Circlesize, &CEditorSettings::SetCirclesize},
    {"SCreateCEADtoPolygon", &CEditorSettings::CreateCEADtoPolygon, &CEditorSettings::SetCreateCEADtoPolygon},
    {"SCursor", &CEditorSettings::Cursor, &CEditorSettings::SetCursor},
    {"SLevel", &CEditorSettings::Level, &CEditorSettings::SetLevel},
    {"SAutogroup", &CEditorSettings::Autogroup, &CEditorSettings::SetAutogroup},
    {"SKeep", &CEditorSettings::Keep, &CEditorSettings::SetKeep},
    {"SAutoSave", &CEditorSettings::AutoSave, &CEditorSettings::SetAutoSave},
    {"SAutoSaveTime", &CEditorSettings::AutoSaveTime, &CEditorSettings::SetAutoSaveTime},
    {"SSmartSelection", &CEditorSettings::SmartSelection, &CEditorSettings::SetSmartSelection},
    {"SDisableInvalidPolygonCheck10000Points", &CEditorSettings::DisableInvalidPolygonCheck10000Points,
     &CEditorSettings::SetDisableInvalidPolygonCheck10000Points},
    {"SDisableRemoveRedundantPointsCheck", &CEditorSettings::DisableRemoveRedundantPointsCheck,
     &CEditorSettings::SetDisableRemoveRedundantPointsCheck},
    {"SDisableJournaling", &CEditorSettings::DisableJournaling, &CEditorSettings::SetDisableJournaling},
    {"SMovingVertexEdgeRuler", &CEditorSettings::MovingVertexEdgeRuler, &CEditorSettings::SetMovingVertexEdgeRuler},
    {"SAutoDeselect", &CEditorSettings::AutoDeselect, &CEditorSettings::SetAutoDeselect},
    {"SAllowInvalidPolygon", &CEditorSettings::AllowInvalidPolygon, &CEditorSettings::SetAllowInvalidPolygon},
    {"SAutoPan", &CEditorSettings::AutoPan, &CEditorSettings::SetAutoPan},
    {"SAutoPanStep", &CEditorSettings::AutoPanStep, &CEditorSettings::SetAutoPanStep},
    {"SUndoHistory", &CEditorSettings::UndoHistory, &CEditorSettings::SetUndoHistory},
    {"SUndoSelection", &CEditorSettings::UndoSelection, &CEditorSettings::SetUndoSelection},
    {"SSlimSize", &CEditorSettings::SlimSize, &CEditorSettings::SetSlimSize},
    {"SHideSlim", &CEditorSettings::HideSlim, &CEditorSettings::SetHideSlim},
    {"SInstanceImageCache", &CEditorSettings::InstanceImageCache, &CEditorSettings::SetInstanceImageCache},
    {"SInstanceSlimSize", &CEditorSettings::InstanceSlimSize, &CEditorSettings::SetInstanceSlimSize},
    {"SDisplayUseHatch", &CEditorSettings::DisplayUseHatch, &CEditorSettings::SetDisplayUseHatch},
    {"SArefOption", &CEditorSettings::ArefOption, &CEditorSettings::SetArefOption},
    {"SIncludeAll", &CEditorSettings::IncludeAll, &CEditorSettings::SetIncludeAll},
    {"SIgnoreLayer", &CEditorSettings::IgnoreLayer, &CEditorSettings::SetIgnoreLayer},
    {"SShowErrorMessage", &CEditorSettings::ShowErrorMessage, &CEditorSettings::SetShowErrorMessage},
    {"SDetailInstance", &CEditorSettings::DetailInstance, &CEditorSettings::SetDetailInstance},
    {"SDragZoom", &CEditorSettings::DragZoom, &CEditorSettings::SetDragZoom},
    {"SAllowHole", &CEditorSettings::AllowHole, &CEditorSettings::SetAllowHole},
    {"SZoomAtMousePoint", &CEditorSettings::ZoomAtMousePoint, &CEditorSettings::SetZoomAtMousePoint},
    {"SLayerNumber", &CEditorSettings::LayerNumber, &CEditorSettings::SetLayerNumber}};

// A linear search from the top; the result points into the static table and stays valid. Null
// means the key is unknown or one of the two grid scales.
const IntValue* FindInt(std::string_view key) {
  for (const IntValue& v : kIntValues)
    if (platform::EqualsNoCase(key, v.key)) return &v;
  return nullptr;
}

// Drops the fraction towards zero and saturates: 2.9 gives 2, -2.9 gives -2 and 3e9 gives
// 2147483647.
int32_t ToInt(double v) {
  // NaN is caught first: it fails both range comparisons below and would reach the cast, which is
  // undefined for it.
  if (!(v == v)) return 0;
  const double t = std::trunc(v);
  return t > 2147483647.0 ? 2147483647 : t < -2147483648.0 ? INT32_MIN : int32_t(t);
}

}  // namespace

CEditorOptionSettings::CEditorOptionSettings(CEditorSettings* settings) : settings_(settings) {}

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// grid scales are put in by hand because they have no row in kIntValues.
const std::vector<std::string>& CEditorOptionSettings::Keys() const {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k = {"SGscaleX", "SGscaleY"};
    for (const IntValue& v : kIntValues) k.emplace_back(v.key);
    return k;
  }();
  return keys;
}

// Writes *value only when it returns true. An int32 fits a double exactly, so nothing is lost on
// the way out.
bool CEditorOptionSettings::Get(std::string_view key, double* value) const {
  if (platform::EqualsNoCase(key, "SGscaleX")) {
    *value = settings_->GscaleX;
    return true;
  }
  if (platform::EqualsNoCase(key, "SGscaleY")) {
    *value = settings_->GscaleY;
    return true;
  }
  const IntValue* v = FindInt(key);
  if (!v) return false;
  *value = settings_->*v->field;
  return true;
}

// An unknown key returns false and changes nothing. A known one returns true even if ToInt had to
// cut the value.
bool CEditorOptionSettings::Set(std::string_view key, double value) {
  if (platform::EqualsNoCase(key, "SGscaleX")) {
    settings_->SetGscaleX(value);
    return true;
  }
  if (platform::EqualsNoCase(key, "SGscaleY")) {
    settings_->SetGscaleY(value);
    return true;
  }
  const IntValue* v = FindInt(key);
  if (!v) return false;
  if (v->setter)
    (settings_->*v->setter)(ToInt(value));
  else
    SetGravity(settings_, ToInt(value));
  return true;
}

OptionKindSet CEditorOptionSettings::Kinds(bool selectable) const {
  const KindFlags& k = selectable ? settings_->SKind : settings_->VKind;
  OptionKindSet out{};
  for (int i = 0; i < kKindSlots; ++i) out[size_t(i)] = k[size_t(i)] ? 1 : 0;
  return out;
}

void CEditorOptionSettings::SetKinds(bool selectable, const OptionKindSet& kinds) {
  KindFlags k{};
  // Flags are brought down to 0 and 1 before the setter compares them with the stored set; a
  // caller's 2 in place of 1 would otherwise count as a change and ask for a redraw.
  for (int i = 0; i < kKindSlots; ++i) k[size_t(i)] = kinds[size_t(i)] ? 1 : 0;
  if (selectable)
    settings_->SetSelectableKinds(k);
  else
    settings_->SetVisibleKinds(k);
}

OptionDatatypeSet CEditorOptionSettings::Datatypes(bool selectable) const {
  return selectable ? settings_->SDtype : settings_->VDtype;
}

void CEditorOptionSettings::SetDatatypes(bool selectable, const OptionDatatypeSet& set) {
  if (selectable)
    settings_->SetSelectableDatatypes(set);
  else
    settings_->SetVisibleDatatypes(set);
}

// The counterpart of FillCommandSettings; a field added to one belongs in the other. These stores
// raise no pending flag.
void CEditorOptionSettings::TakeCommandSettings(const CCommandSettings& in) {
  CEditorSettings& s = *settings_;
  s.DisableJournaling = in.disable_journaling;
  s.ShowErrorMessage = in.show_error_message;
  s.Circlesize = in.circle_size;
  s.GscaleX = in.grid_scale_x;
  s.GscaleY = in.grid_scale_y;
  s.GridMinor = in.grid_minor;
  s.GridMajor = in.grid_major;
  s.Autogroup = in.auto_group;
  s.AutoDeselect = in.auto_deselect;
  s.IncludeAll = in.include_all;
  s.SmartSelection = in.smart_selection;
  s.AllowInvalidPolygon = in.allow_invalid_polygon;
  s.AllowHole = in.allow_hole;
  s.DisableInvalidPolygonCheck10000Points = in.skip_large_check;
  s.Keep = in.keep;
  s.IgnoreLayer = in.ignore_layer;
  s.UndoHistory = in.undo_history;
  s.UndoSelection = in.undo_selection;
  for (int i = 0; i < kKindSlots; ++i) {
    s.VKind[size_t(i)] = in.visible_kinds[size_t(i)];
    s.SKind[size_t(i)] = in.selectable_kinds[size_t(i)];
  }
}

// Clears the flag first, so a later ApplyChanges does not update the pane again for the same
// change. Unlike ApplyChanges this needs no open project, only a host.
void CEditorOptionSettings::ApplyLayerNumber() {
  settings_->LayerPanePending = 0;
  if (CSettingsHost* host = SettingsHost()) host->UpdateLayerPane();
}
