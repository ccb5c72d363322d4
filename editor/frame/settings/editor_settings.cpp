/*
 * Holds the behaviour behind the settings fields: defaults, the setters with side effects, and the
 * work that follows a change. A setter whose change needs later work raises a pending flag, and
 * ApplyChanges turns the flags into calls on the installed host and on the open project's cells.
 * Circle size and undo limit also go to process-wide database defaults through
 * PushDatabaseDefaults. The Fill methods copy fields into the structures that the command core and
 * the document read, and the free functions at the end build the option files' paths.
 */
#include "editor/frame/settings/editor_settings.h"

#include <algorithm>
#include <utility>

#include "editor/commands/command_host.h"
#include "editor/commands/journal.h"
#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/database/undo_chain.h"
#include "editor/document/doc_services.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace {
// A bare pointer, so a host has to be replaced, or null set, before it is destroyed.
CSettingsHost* g_host = nullptr;

// Instance origins and property contents start hidden and unselectable; every other slot is on.
KindFlags DefaultKinds() {
  KindFlags kinds;
  kinds.fill(1);
  kinds[kKindFlagSO] = 0;
  kinds[kKindFlagPR] = 0;
  return kinds;
}

template <class Array>
void CopyFlagging(Array* field, const Array& from, int32_t* flag) {
  // The flag is only raised here and not cleared, so a change still pending from an earlier call
  // is kept.
  if (*field != from) *flag = 1;
  *field = from;
}

void AppendJournals(const CProject& project) {
  const auto& cells = project.Cells();
  for (int i = 0; i < cells.GetSize(); ++i) {
    CCell* cell = cells[i];
    // Null cells, cells without a journal and journals of another type are passed over;
    // dynamic_cast of a null pointer gives null.
    if (auto* journal = cell ? dynamic_cast<CJournal*>(cell->GetJournal()) : nullptr) journal->Append();
  }
}
}  // namespace

CSettingsHost* SettingsHost() { return g_host; }
CSettingsHost* SetSettingsHost(CSettingsHost* host) { return std::exchange(g_host, host); }

// The header's initializers leave these sets all zero, which would hide every kind and datatype.
CEditorSettings::CEditorSettings() {
  VKind = SKind = DefaultKinds();
  VDtype.fill(0xFF);
  SDtype.fill(0xFF);
}

// Repeats the header's initial values for the project options, so a default changed there must be
// changed here too. No pending flag is raised.
void CEditorSettings::ResetProjectOptions() {
  GscaleX = GscaleY = 0.1;
  GridMinor = 1;
  GridMajor = 5;
  SnapEnable = 1;
  SnapDistance = 0;
  SnapIncludeRuler = 0;
  Circlesize = 50;
  VKind = SKind = DefaultKinds();
  VDtype.fill(0xFF);
  SDtype.fill(0xFF);
  CreateCEADtoPolygon = 0;
  GravityCoordMode = 0;
}

// The default limit is passed on at once; the cells' existing undo chains get it only when
// ApplyChanges sees the flag.
void CEditorSettings::SetUndoHistory(int32_t v) {
  Change(&UndoHistory, v, &UndoLimitPending);
  PushDatabaseDefaults();
}

void CEditorSettings::SetDisplayUseHatch(int32_t v) {
  if (DisplayUseHatch != v) RedrawPending = LayerPanePending = 1;
  DisplayUseHatch = v;
}

void CEditorSettings::SetGscaleX(double v) {
  if (GscaleX != v) RedrawPending = 1;
  GscaleX = v;
}

void CEditorSettings::SetGscaleY(double v) {
  if (GscaleY != v) RedrawPending = 1;
  GscaleY = v;
}

void CEditorSettings::SetCirclesize(int32_t v) {
  Circlesize = v;
  PushDatabaseDefaults();
}

void CEditorSettings::SetVisibleKinds(const KindFlags& kinds) { CopyFlagging(&VKind, kinds, &RedrawPending); }
void CEditorSettings::SetSelectableKinds(const KindFlags& kinds) { CopyFlagging(&SKind, kinds, &RedrawPending); }
void CEditorSettings::SetVisibleDatatypes(const DatatypeSet& set) { CopyFlagging(&VDtype, set, &RedrawPending); }
void CEditorSettings::SetSelectableDatatypes(const DatatypeSet& set) {
  CopyFlagging(&SDtype, set, &RedrawPending);
}

void CEditorSettings::ApplyChanges() {
  CSettingsHost* host = SettingsHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) return;
  // Runs on every call with an open project, before any flag is looked at, so journals are
  // appended even when nothing is pending.
  AppendJournals(*project);
  const auto& libraries = project->Libraries();
  for (int i = 0; i < libraries.GetSize(); ++i)
    if (libraries[i]) AppendJournals(*libraries[i]);
  if (RedrawPending) {
    host->RedrawAllViews();
    RedrawPending = 0;
  }
  if (AutoSavePending) {
    if (!host->HasApplication()) return;
    if (AutoSave == 1)
      host->StartAutoSave();
    else
      host->StopAutoSave();
  }
  if (LayerPanePending) {
    host->UpdateLayerPane();
    LayerPanePending = 0;
  }
  if (UndoLimitPending) {
    PushDatabaseDefaults();
    const auto& cells = project->Cells();
    for (int i = 0; i < cells.GetSize(); ++i)
      if (CCell* cell = cells[i]; cell && cell->GetUndoChain()) cell->GetUndoChain()->SetLimit(UndoLimit());
    UndoLimitPending = 0;
  }
}

// Widened to 64 bits before the multiplication, which a large int32 would overflow. 5 minutes give
// 300000 ms, 0 is raised to 60000 and 2000 minutes are cut to 86400000.
int64_t CEditorSettings::AutoSavePeriodMs() const {
  constexpr int64_t kMinute = 60000, kDay = 24 * 60 * kMinute;
  return std::clamp<int64_t>(int64_t(AutoSaveTime) * kMinute, kMinute, kDay);
}

void CEditorSettings::PushDatabaseDefaults() const {
  SetPathArcSteps(Circlesize);
  CUndoChain::SetDefaultLimit(UndoLimit());
}

void CEditorSettings::FillCommandSettings(CCommandSettings* out) const {
  out->disable_journaling = DisableJournaling;
  out->show_error_message = ShowErrorMessage;
  out->circle_size = Circlesize;
  out->grid_scale_x = GscaleX;
  out->grid_scale_y = GscaleY;
  out->grid_minor = GridMinor;
  out->grid_major = GridMajor;
  out->auto_group = Autogroup;
  out->auto_deselect = AutoDeselect;
  out->include_all = IncludeAll;
  out->smart_selection = SmartSelection;
  out->allow_invalid_polygon = AllowInvalidPolygon;
  out->allow_hole = AllowHole;
  out->skip_large_check = DisableInvalidPolygonCheck10000Points;
  out->keep = Keep;
  out->ignore_layer = IgnoreLayer;
  out->undo_history = UndoHistory;
  out->undo_selection = UndoSelection;
  for (int i = 0; i < kKindSlotCount; ++i) {
    out->visible_kinds[i] = VKind[i] ? 1 : 0;
    out->selectable_kinds[i] = SKind[i] ? 1 : 0;
  }
}

// out->db points into this object, so the settings must outlive whatever uses the filled
// structure.
void CEditorSettings::FillDocSettings(CDocSettings* out) const {
  out->db = Db();
  out->allow_invalid_polygon = AllowInvalidPolygon;
  out->allow_hole = AllowHole;
  out->circle_size = Circlesize;
  out->create_cead_to_polygon = CreateCEADtoPolygon;
  out->undo_selection = UndoSelection;
  out->auto_deselect = AutoDeselect;
  out->include_all = IncludeAll;
  out->smart_selection = SmartSelection;
  out->skip_large_check = DisableInvalidPolygonCheck10000Points;
  out->auto_group = Autogroup;
  out->keep_source = Keep;
  out->ignore_layer = IgnoreLayer;
  out->undo_history = UndoHistory;
  out->grid_x = GscaleX;
  out->grid_y = GscaleY;
}

std::string UserPreferencePath() {
  return platform::GetProfileRootFolder(platform::ProfileRoot::kCurrentUser) + "/" + kPreferenceFileName;
}

std::string DataOptionPath(const char* name) {
  return platform::GetDataFilePath(platform::GetHomeDirectory(platform::kSuiteHomeKey), name);
}

// Adds a slash only if the folder lacks one: "/w" and "/w/" both give "/w/top.ini". An empty
// folder gives the relative "top.ini".
std::string ProjectOptionsPath(const std::string& folder, const std::string& base_name) {
  if (folder.empty()) return base_name + ".ini";
  return folder + (folder.back() == '/' ? "" : "/") + base_name + ".ini";
}

std::string ProjectOptionsPathOf(const std::string& project_file) {
  const size_t slash = project_file.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : project_file.substr(0, slash);
  std::string name = slash == std::string::npos ? project_file : project_file.substr(slash + 1);
  // Only the last extension goes: "a.b.prj" becomes "a.b". A dot in first place is part of the
  // name, so ".prj" stays whole.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return ProjectOptionsPath(folder, name);
}
