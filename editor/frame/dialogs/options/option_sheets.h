#pragma once
// The two option sheets over CEditorSettings: Preferences (dialog 413; pages Display 300 and Edit 299),
// stored in "preference.opt", and Project Options (dialog 417; pages Grid 298 and Object 301), stored in
// the project's ".ini". Each page copies the settings' fields into members when it is made and writes
// them back only when the sheet applies, so Cancel discards what was not applied.
//
// Apply checks every page first and stores only when all of them pass: a failed check shows its stop
// box, keeps the sheet open and leaves the settings as they were. Then ApplyChanges and the option file.
// A failed import or export says so in a stop box and changes nothing. Each sheet's switch button
// ("Project Options..." / "Preferences...") ends it as Cancel does with SwitchRequested set; the
// command that opened it then opens the other sheet.

#include <QListWidget>
#include <array>
#include <memory>
#include <string>

#include "editor/frame/dialogs/options/option_drawing.h"
#include "editor/frame/settings/editor_settings.h"
#include "platform/ui/dialog.h"

class QTabWidget;
namespace platform::ui {
class CDrawnControl;
class CSpinControl;
}

// A page of a sheet: a child dialog over the settings.
class COptionPage : public platform::ui::CDialog {
 public:
  explicit COptionPage(CEditorSettings* settings) : settings_(settings) {}
  // Exchanges the controls into the members and checks them (the stop box of the first fault); false
  // when a value does not pass. Nothing reaches the settings.
  virtual bool CheckValues() = 0;
  // Writes the checked members through the settings' setters, in the settings' order.
  virtual void StoreValues() = 0;
  bool SaveToSettings() {
    if (!CheckValues()) return false;
    StoreValues();
    return true;
  }
  // Copies the fields again and shows them.
  virtual void LoadFromSettings() = 0;
  // The control that takes the focus when the page shows (null: none).
  virtual QWidget* FirstFocus() const { return nullptr; }

  // What the sheet hands its pages: a change (SetModified 1), Enter (the sheet's OK) and Esc (Cancel).
  std::function<void()> on_modified, on_ok, on_cancel;

 protected:
  void OnOK() override {
    if (on_ok) on_ok();
  }
  void OnCancel() override {
    if (on_cancel) on_cancel();
  }
  void Modified() {
    if (on_modified) on_modified();
  }
  // An edit with the spin beside it, stepping by whole numbers within [min, max].
  platform::ui::CSpinControl* AddIntSpin(int spin_id, int edit_id, const platform::ui::DlgRect& r, int min, int max);
  // A check box whose click calls `rule` (an enabling rule) and then Modified.
  void AddModifyingCheck(int id, const std::string& text, const platform::ui::DlgRect& r,
                         std::function<void()> rule = {}, bool three_state = false);
  // An edit whose typed changes call Modified.
  void AddModifyingEdit(int id, const platform::ui::DlgRect& r);
  bool Checked(int id) const;
  void Stop(const char* text);

  CEditorSettings* settings_;
};

class CPreferencesDisplayPage : public COptionPage {
 public:
  explicit CPreferencesDisplayPage(CEditorSettings* settings);
  bool CheckValues() override;
  void StoreValues() override;
  void LoadFromSettings() override;

  int HideSlim, SlimSize, InstanceImageCache, InstanceSlimSize, ArefOption, ShowErrorMessage, DisplayUseHatch,
      DetailInstance, Level, ZoomAtMousePoint, Cursor, LayerNumber, DragZoom, AutoPan, AutoPanStep;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;

 private:
  void Copy();
  void ApplyRules();
};

class CPreferencesEditPage : public COptionPage {
 public:
  explicit CPreferencesEditPage(CEditorSettings* settings);
  bool CheckValues() override;
  void StoreValues() override;
  void LoadFromSettings() override;

  int AllowInvalidPolygon, DisableInvalidPolygonCheck10000Points, DisableRemoveRedundantPointsCheck, Autogroup,
      Keep, AllowHole, IgnoreLayer, SmartSelection, IncludeAll, AutoDeselect, UndoSelection, UndoHistory,
      DisableJournaling, MovingVertexEdgeRuler, AutoSave, AutoSaveTime;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;

 private:
  void Copy();
  void ApplyRules();
};

// The Grid page's preview: a 200 by 200 drawn control showing DrawGridPreview.
class CGridPreview {
 public:
  explicit CGridPreview(platform::ui::CDrawnControl* control);
  void SetValues(double scale_x, double scale_y, int minor, int major);
  const GridPreviewValues& Values() const { return values_; }
  platform::ui::CDrawnControl* Control() const { return control_; }

 private:
  platform::ui::CDrawnControl* control_;
  GridPreviewValues values_;
};

class CProjectOptionsGridPage : public COptionPage {
 public:
  explicit CProjectOptionsGridPage(CEditorSettings* settings);
  ~CProjectOptionsGridPage() override;
  bool CheckValues() override;
  void StoreValues() override;
  void LoadFromSettings() override;
  QWidget* FirstFocus() const override;
  CGridPreview* Preview() const { return preview_.get(); }

  double GscaleX = 0, GscaleY = 0, SnapDistance = 0;
  int GridMinor = 0, GridMajor = 0, SnapEnable = 0, SnapIncludeRuler = 0, GravityCoordMode = 0;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;

 private:
  void Copy();
  void SpinReal(int edit_id, int delta, bool preview);
  void GridChanged();
  void SnapRule();
  std::unique_ptr<CGridPreview> preview_;
  int exchange_done_ = 0;
};

// The Object page's table of object kinds.
class CObjectKindPanel {
 public:
  CObjectKindPanel(platform::ui::CDrawnControl* control, std::function<void()> modified);
  // Labels and kinds, and the flags of the kind slots.
  void LoadFromPage(const KindFlags& visible, const KindFlags& selectable);
  void SaveToPage(KindFlags* visible, KindFlags* selectable) const;
  const ObjectKindRows& Rows() const { return rows_; }
  platform::ui::CDrawnControl* Control() const { return control_; }
  // A left click at a client point.
  void Click(int x, int y);

 private:
  platform::ui::CDrawnControl* control_;
  std::function<void()> modified_;
  ObjectKindRows rows_ = ObjectKindTemplate();
};

class CProjectOptionsObjectPage : public COptionPage {
 public:
  explicit CProjectOptionsObjectPage(CEditorSettings* settings);
  ~CProjectOptionsObjectPage() override;
  bool CheckValues() override;
  void StoreValues() override;
  void LoadFromSettings() override;
  CObjectKindPanel* Panel() const { return panel_.get(); }
  // The Visible and Selectable boxes again from the list selection.
  void UpdateDatatypeChecks();

  KindFlags VKind{}, SKind{};
  DatatypeSet VDtype{}, SDtype{};
  int Circlesize = 0, CreateCEADtoPolygon = 0;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  // Enter does not close the sheet from this page.
  void OnOK() override {}

 private:
  void Copy();
  void DatatypeBoxClicked(int id, DatatypeSet* set);
  std::unique_ptr<CObjectKindPanel> panel_;
};

// What the two sheets share: the tabs and pages, Modified, the switch, the latest page, Apply, OK,
// Cancel, import and export.
class COptionSheet : public platform::ui::CDialog {
 public:
  struct Form {
    const char* caption;
    int tabs_id;
    const char* profile_section;  // where "LatestPage" lives
    const char* tab_titles[2];
    int import_id, export_id, switch_id;
    const char* import_text;
    const char* export_text;
    const char* switch_text;
    const char* modified_question;
    bool stay_when_switch_apply_fails;
    const char* import_filter;
    const char* export_extension;
    const char* export_filter;
    bool project;  // the project's ".ini", else "preference.opt"
  };
  COptionSheet(QWidget* parent, CEditorSettings* settings, const Form& form);
  ~COptionSheet() override;

  // The page to open on: 0 or 1, or -1 for the one used last.
  void SetInitialPage(int page) { initial_page_ = page; }
  int SetModified(int modified);
  int Modified() const { return modified_; }
  int SwitchRequested() const { return switch_requested_; }
  int LatestPage() const { return latest_page_; }
  int Apply();
  COptionPage* Page(int index) const { return index == 0 || index == 1 ? pages_[size_t(index)].get() : nullptr; }
  int CurrentPage() const;
  void SelectPage(int index);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;
  void OnTimer(int id) override;
  virtual std::unique_ptr<COptionPage> MakePage(int index) = 0;
  CEditorSettings* settings() const { return settings_; }

 private:
  void StoreLatestPage();
  void Switch();
  void Import();
  void Export();
  int ReadFile(const std::string& path);
  int WriteFile(const std::string& path) const;
  void ShowPage(int index);

  CEditorSettings* settings_;
  Form form_;
  std::array<std::unique_ptr<COptionPage>, 2> pages_;
  QTabWidget* tabs_ = nullptr;
  int modified_ = 0;
  int switch_requested_ = 0;
  int latest_page_ = 0;
  int initial_page_ = -1;
};

class CPreferencesSheet : public COptionSheet {
 public:
  CPreferencesSheet(QWidget* parent, CEditorSettings* settings);

 protected:
  std::unique_ptr<COptionPage> MakePage(int index) override;
};

class CProjectOptionsSheet : public COptionSheet {
 public:
  CProjectOptionsSheet(QWidget* parent, CEditorSettings* settings);

 protected:
  std::unique_ptr<COptionPage> MakePage(int index) override;
};

// Control ids.
enum OptionSheetIds : int {
  kPrefTabs = 1234, kPrefSwitch = 1290, kPrefImport = 1291, kPrefExport = 1292,
  kProjTabs = 1247, kProjSwitch = 1291, kProjImport = 1292, kProjExport = 1293,
  // Grid page
  kGridScaleX = 1056, kGridScaleY = 1057, kGridMinor = 1058, kGridMajor = 1059, kGridSnapDistance = 1067,
  kGridSpinX = 1123, kGridSpinY = 1124, kGridSpinMinor = 1125, kGridSpinMajor = 1126, kGridSpinSnap = 1127,
  kGridSnapEnable = 1380, kGridUnit = 1083, kGridIncludeRuler = 1479, kGridPreview = 1500,
  // Object page
  kObjVisible = 1102, kObjSelectable = 1103, kObjDatatypes = 1109, kObjCircle = 1066, kObjCircleSpin = 1124,
  kObjToPolygon = 1404, kObjPanel = 1501,
};
