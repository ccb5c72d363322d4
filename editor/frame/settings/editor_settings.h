#pragma once
// Every user preference and every project option of the layout editor in one plain object. Each field is
// named after its option key; readers use the fields directly. Setters raise the pending flags that
// ApplyChanges acts on; the option-file readers store straight into the fields and raise none. The object
// checks no range: the dialogs and option commands do, and the consumers that would misbehave on a bad
// value (auto-save period, undo limit, arc steps) guard themselves.

#include <array>
#include <cstdint>
#include <string>

#include "editor/database/db_services.h"

class CProject;
struct CCommandSettings;
struct CDocSettings;

// The editor around the settings: what ApplyChanges and the readers call. The main frame implements it;
// tests install a recording one. Every member may answer "absent".
class CSettingsHost {
 public:
  virtual ~CSettingsHost() = default;
  // The open project, or null.
  virtual CProject* GetProject() const = 0;
  // False while the application object does not exist (start-up, shut-down): auto-save is left alone.
  virtual bool HasApplication() const { return true; }
  virtual void RedrawAllViews() {}
  // The auto-save timer (the period comes from the settings' AutoSaveTime).
  virtual int StartAutoSave() { return 1; }
  virtual void StopAutoSave() {}
  // The layer pane takes the layer count and hatch flag again; nothing without a pane.
  virtual void UpdateLayerPane() {}
};

// The host in force (not owned), or null; the setter returns the previous one.
CSettingsHost* SettingsHost();
CSettingsHost* SetSettingsHost(CSettingsHost* host);

// The object-kind slots of VKind/SKind; group rows have a slot but no code and stay 1.
inline constexpr int kKindSlotCount = 17;
// The switchable parts, in the order every writer walks them.
struct KindCode {
  const char* code;
  int slot;
};
inline constexpr std::array<KindCode, 10> kKindCodes = {{{"BD", kKindFlagBD},
                                                         {"CB", kKindFlagCB},
                                                         {"EB", kKindFlagEB},
                                                         {"PB", kKindFlagPB},
                                                         {"PC", kKindFlagPC},
                                                         {"TX", kKindFlagTX},
                                                         {"TO", kKindFlagTO},
                                                         {"SE", kKindFlagSE},
                                                         {"SO", kKindFlagSO},
                                                         {"PR", kKindFlagPR}}};

using KindFlags = std::array<int32_t, kKindSlotCount>;
// Datatype d is bit d % 8 of byte d / 8; a set bit: visible (selectable).
using DatatypeSet = std::array<uint8_t, 32>;

// The option files' names.
inline constexpr char kPreferenceFileName[] = "preference.opt";
inline constexpr char kDefaultOptionsFileName[] = "default.opt";

class CEditorSettings {
 public:
  CEditorSettings();
  // The view of the objects points at this object: no copies.
  CEditorSettings(const CEditorSettings&) = delete;
  CEditorSettings& operator=(const CEditorSettings&) = delete;

  // Preferences ("preference.opt").
  int32_t AllowInvalidPolygon = 0;
  int32_t Autogroup = 0;
  int32_t Keep = 0;
  int32_t AllowHole = 1;
  int32_t IgnoreLayer = 1;
  int32_t SmartSelection = 1;
  int32_t DisableInvalidPolygonCheck10000Points = 1;
  int32_t DisableRemoveRedundantPointsCheck = 1;
  int32_t DisableJournaling = 1;
  int32_t IncludeAll = 1;
  int32_t AutoDeselect = 1;
  int32_t UndoSelection = 1;
  int32_t UndoHistory = 50;
  int32_t HideSlim = 0;
  int32_t SlimSize = 1;
  int32_t LayerNumber = 25;
  int32_t InstanceImageCache = 1;
  int32_t InstanceSlimSize = 500;
  int32_t ShowErrorMessage = 1;
  int32_t ArefOption = 0;
  int32_t DisplayUseHatch = 0;
  int32_t DetailInstance = 1;
  int32_t Level = 0;
  int32_t Cursor = 0;
  int32_t DragZoom = 1;
  int32_t AutoPan = 1;
  int32_t AutoPanStep = 30;
  int32_t ZoomAtMousePoint = 0;
  int32_t AutoSave = 0;
  int32_t AutoSaveTime = 5;  // minutes
  // Project options (the project's ".ini").
  double GscaleX = 0.1;  // micrometres
  double GscaleY = 0.1;
  int32_t GridMinor = 1;
  int32_t GridMajor = 5;
  int32_t SnapEnable = 1;
  int32_t SnapDistance = 0;  // database units (GravityCoordMode 0) or pixels (1)
  int32_t SnapIncludeRuler = 0;
  int32_t Circlesize = 50;
  KindFlags VKind{};
  KindFlags SKind{};
  DatatypeSet VDtype{};
  DatatypeSet SDtype{};
  int32_t CreateCEADtoPolygon = 0;
  // Pending follow-ups, never stored.
  int32_t RedrawPending = 0;
  int32_t LayerPanePending = 0;
  int32_t UndoLimitPending = 0;
  int32_t AutoSavePending = 0;
  int32_t PreferencesLoaded = 0;
  // Unit of SnapDistance: 0 world ("WC"), 1 device ("DC"). Written directly, no setter.
  int32_t GravityCoordMode = 0;
  // A preference no constructor of the old program set; off until a preference file says otherwise.
  int32_t MovingVertexEdgeRuler = 0;

  // Setters. Plain ones store; the others store and raise their flags only when the value changes
  // (Cursor always redraws).
  void SetAllowInvalidPolygon(int32_t v) { AllowInvalidPolygon = v; }
  void SetAutogroup(int32_t v) { Autogroup = v; }
  void SetKeep(int32_t v) { Keep = v; }
  void SetAllowHole(int32_t v) { AllowHole = v; }
  void SetIgnoreLayer(int32_t v) { IgnoreLayer = v; }
  void SetSmartSelection(int32_t v) { SmartSelection = v; }
  void SetDisableInvalidPolygonCheck10000Points(int32_t v) { DisableInvalidPolygonCheck10000Points = v; }
  void SetDisableRemoveRedundantPointsCheck(int32_t v) { DisableRemoveRedundantPointsCheck = v; }
  void SetDisableJournaling(int32_t v) { DisableJournaling = v; }
  void SetIncludeAll(int32_t v) { IncludeAll = v; }
  void SetAutoDeselect(int32_t v) { AutoDeselect = v; }
  void SetUndoSelection(int32_t v) { UndoSelection = v; }
  void SetUndoHistory(int32_t v);
  void SetHideSlim(int32_t v) { Change(&HideSlim, v, &RedrawPending); }
  void SetSlimSize(int32_t v) { Change(&SlimSize, v, &RedrawPending); }
  void SetLayerNumber(int32_t v) { Change(&LayerNumber, v, &LayerPanePending); }
  void SetInstanceImageCache(int32_t v) { Change(&InstanceImageCache, v, &RedrawPending); }
  void SetInstanceSlimSize(int32_t v) { Change(&InstanceSlimSize, v, &RedrawPending); }
  void SetShowErrorMessage(int32_t v) { ShowErrorMessage = v; }
  void SetArefOption(int32_t v) { Change(&ArefOption, v, &RedrawPending); }
  void SetDisplayUseHatch(int32_t v);
  void SetDetailInstance(int32_t v) { DetailInstance = v; }
  void SetLevel(int32_t v) { Level = v; }
  void SetCursor(int32_t v) {
    Cursor = v;
    RedrawPending = 1;
  }
  void SetDragZoom(int32_t v) { DragZoom = v; }
  void SetAutoPan(int32_t v) { AutoPan = v; }
  void SetAutoPanStep(int32_t v) { AutoPanStep = v; }
  void SetZoomAtMousePoint(int32_t v) { ZoomAtMousePoint = v; }
  void SetAutoSave(int32_t v) { Change(&AutoSave, v, &AutoSavePending); }
  void SetAutoSaveTime(int32_t v) { Change(&AutoSaveTime, v, &AutoSavePending); }
  void SetGscaleX(double v);
  void SetGscaleY(double v);
  void SetGridMinor(int32_t v) { Change(&GridMinor, v, &RedrawPending); }
  void SetGridMajor(int32_t v) { Change(&GridMajor, v, &RedrawPending); }
  void SetSnapEnable(int32_t v) { SnapEnable = v; }
  void SetSnapDistance(int32_t v) { SnapDistance = v; }
  void SetSnapIncludeRuler(int32_t v) { SnapIncludeRuler = v; }
  void SetCirclesize(int32_t v);
  void SetCreateCEADtoPolygon(int32_t v) { CreateCEADtoPolygon = v; }
  void SetMovingVertexEdgeRuler(int32_t v) { MovingVertexEdgeRuler = v; }
  void SetVisibleKinds(const KindFlags& kinds);
  void SetSelectableKinds(const KindFlags& kinds);
  void SetVisibleDatatypes(const DatatypeSet& set);
  void SetSelectableDatatypes(const DatatypeSet& set);

  // 1 when the datatype's bit is set; only the low 8 bits of the datatype count.
  int IsDatatypeVisible(int datatype) const { return Bit(VDtype, datatype); }
  int IsDatatypeSelectable(int datatype) const { return Bit(SDtype, datatype); }

  // The follow-ups of the pending flags, through the host: nothing at all (flags kept) without host or
  // open project; journals of every cell appended; redraw, layer pane, undo limits of the project's own
  // cells. The auto-save flag stays raised, so each later call starts or stops the timer again.
  void ApplyChanges();

  // The option files (option_files.cpp). An empty path means the default place: the user's
  // "preference.opt" (the data folder's when the user has none) for reading, the user's for writing;
  // the project's ".ini" (then the data folder's "default.opt") for the project options. Readers skip
  // bad lines one by one and change nothing for a file they cannot open; they return 1 when a file was
  // read. Project options need an open project (host). Writers go through the atomic writer and return 1
  // when the file was replaced; a failed write leaves the old file.
  int ReadPreferences(const std::string& path);
  int WritePreferences(const std::string& path) const;
  int ReadProjectOptions(const std::string& path);
  int WriteProjectOptions(const std::string& path) const;
  // Opening a project: the project options go back to their defaults first, so a project whose ".ini"
  // and "default.opt" both fail does not inherit the previous project's options.
  int ReadProjectOptionsForOpenedProject();
  // The bodies the writers produce (tests and the bundled defaults compare against them).
  std::string PreferencesText() const;
  std::string ProjectOptionsText() const;
  // Parses a file's text (the readers' one path).
  void ParsePreferences(std::string_view text);
  void ParseProjectOptions(std::string_view text);
  void ResetProjectOptions();

  // The auto-save period in milliseconds, at least one minute and at most a day: a stored value of 0,
  // a negative one or a huge one cannot make a timer that fires at once or never.
  int64_t AutoSavePeriodMs() const;
  // The undo limit the chains get: a negative stored value reaches them as 0.
  int32_t UndoLimit() const { return UndoHistory < 0 ? 0 : UndoHistory; }
  // Passes Circlesize and the undo limit to the database's process-wide defaults.
  void PushDatabaseDefaults() const;

  // The mirrors the command core and the document read.
  void FillCommandSettings(CCommandSettings* out) const;
  void FillDocSettings(CDocSettings* out) const;

  // The objects' view of these settings (CDbSettings): its answers read the fields above. A member
  // object, since the fields carry the option keys' names that CDbSettings also uses for its questions.
  const CDbSettings* Db() const { return &db_; }

 private:
  static void Change(int32_t* field, int32_t v, int32_t* flag) {
    if (*field != v) *flag = 1;
    *field = v;
  }
  static int Bit(const DatatypeSet& set, int datatype) {
    const int d = datatype & 0xFF;
    return (set[d >> 3] >> (d & 7)) & 1;
  }
  static bool KindAt(const KindFlags& kinds, int slot) {
    return slot >= 0 && slot < kKindSlotCount && kinds[slot] != 0;
  }

  class DbView : public CDbSettings {
   public:
    explicit DbView(const CEditorSettings* s) : s_(s) {}
    bool IsDatatypeVisible(int datatype) const override { return Bit(s_->VDtype, datatype) != 0; }
    bool IsDatatypeSelectable(int datatype) const override { return Bit(s_->SDtype, datatype) != 0; }
    bool IsKindVisible(int flag) const override { return KindAt(s_->VKind, flag); }
    bool IsKindSelectable(int flag) const override { return KindAt(s_->SKind, flag); }
    bool IncludeAll() const override { return s_->IncludeAll != 0; }
    bool HideSlim() const override { return s_->HideSlim != 0; }
    int SlimSize() const override { return s_->SlimSize; }
    bool DisableRemoveRedundantPointsCheck() const override { return s_->DisableRemoveRedundantPointsCheck != 0; }
    bool InstanceImageCache() const override { return s_->InstanceImageCache != 0; }
    int InstanceSlimSize() const override { return s_->InstanceSlimSize; }

   private:
    const CEditorSettings* s_;
  };
  DbView db_{this};
};

// The default places of the option files: the user's own "preference.opt" (in the profile store's
// current-user folder), the data folder's copies, and a project's ".ini" (the project file's folder and
// base name: "top.prj" in "/w" gives "/w/top.ini", whatever the extension's length or case).
std::string UserPreferencePath();
std::string DataOptionPath(const char* name);
std::string ProjectOptionsPath(const std::string& folder, const std::string& base_name);
std::string ProjectOptionsPathOf(const std::string& project_file);
