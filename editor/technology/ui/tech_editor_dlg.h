#pragma once
// The technology editor's window, shared by the technology editor program and the layout editor's
// built-in Technology Editor: a technology's layers in an owner-drawn list (file or priority order,
// normal or selected look, normal or detail view), the current layer's properties edited in place, the
// layer operations (Insert, Generate, Delete, Up, Down, Rename), the look dialogs, system colours,
// rule files, Save, Save As and Close, and the records a layout editor and a stipple editor exchange
// with it. A CTechEditorHost carries what differs between the two forms.
//
// Faults of the old design mended here: Close leaves only once a wanted save went through; Browse asks
// before it replaces modified work and changes the path only after a successful read; a stipple-list
// notice reloads only after a successful save; Delete goes on only on the layout editor's explicit
// "not in use"; a rename is saved only on its explicit "done" (else it is undone); Rename takes the
// current row alone; names that do not fit the records are refused; pasted text that is no plain
// number is refused.

#include <QMenu>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/technology/tech_editor_state.h"
#include "editor/technology/ui/tech_layer_rows.h"
#include "formats/program_records.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CTechEditorDlg;
class CInPlaceComboOwner;

// Control ids of the main window.
enum TechEditorControl : int {
  kTecPathEdit = 1000,
  kTecBrowse = 1001,
  kTecNormalView = 1004,
  kTecDetailView = 1005,
  kTecPropertyList = 1006,
  kTecUp = 1010,
  kTecDown = 1011,
  kTecInsert = 1012,
  kTecDelete = 1013,
  kTecTabs = 1014,
  kTecLayerList = 1015,
  kTecOrder = 1016,
  kTecGenerate = 1017,
  kTecEdit = 1018,
  kTecRename = 1019,
  kTecSaveAs = 1039,
  kTecSystemColors = 1040,
  kTecRuleFiles = 1041,
  kTecStippleEditor = 1046,
  kTecHeader = 1047,
};

// Ids that differ between the two forms.
struct TechEditorIds {
  int system_color_list = 1006;
  int thickness = 1032;
  int rename_wait_ok = 3;
};

class CTechEditorHost {
 public:
  virtual ~CTechEditorHost() = default;
  virtual std::string Caption() const = 0;
  virtual TechEditorIds Ids() const { return {}; }
  virtual TecOptions Options() const = 0;
  // Whether a layout editor takes part: Delete asks it, Rename tells it.
  virtual bool Linked() const = 0;
  // The window's handle in records (0 when it has none).
  virtual uint32_t Handle() const { return 0; }
  // Sends a record to the layout editor; an answer it gives while handling reaches the window's
  // OnCopyData before this returns. False when it could not be delivered.
  virtual bool SendToLayoutEditor(const formats::records::Bytes& record) = 0;
  // After each successful save of `path`; `renaming` for the save that ends a rename.
  virtual void Saved(CTechEditorDlg& dlg, const std::string& path, bool renaming) = 0;
  // "&Plendra".
  virtual void StartStippleEditor(CTechEditorDlg& dlg) = 0;
  // The profile key under which Generate keeps its next palette entry.
  virtual std::string SeedProfileKey() const = 0;
  // The refusal of a Delete of layers the layout editor reports in use.
  virtual std::string InUseText() const = 0;
  // The question of Close with unsaved changes, for the file's name.
  virtual std::string CloseQuestion(const std::string& file_name) const { return "Save changes to " + file_name; }
  // Last word on a Delete the layout editor allowed (the built-in form's cell question); true goes on.
  virtual bool ConfirmDelete(CTechEditorDlg& /*dlg*/, const std::vector<std::string>& /*names*/) { return true; }
};

// The layer list: rows of LayDrawInfo drawn by DrawTechLayerRow, its own selection rules.
class CLayerListBox : public platform::ui::CListBox {
 public:
  explicit CLayerListBox(CTechEditorDlg* owner);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int RowAt(QMouseEvent* event) const;
  CTechEditorDlg* owner_;
  bool left_pressed_ = false;
  bool right_pressed_ = false;
};

// The property list: ten rows, values edited in place (an edit, or the path type's drop-down).
class CLayerPropertyList : public platform::ui::CReportList {
 public:
  explicit CLayerPropertyList(CTechEditorDlg* owner);
  // Opens the editor of `row` when the rules allow; the edit, or null (the combo is ActiveCombo()).
  platform::ui::CListItemEdit* EditSubLabel(int row);
  platform::ui::CInPlaceCombo* ActiveCombo() const { return combo_; }
  // Ends a running edit, taking its value.
  void EndEdits();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Clicked(int row, int column);
  CTechEditorDlg* owner_;
  platform::ui::CInPlaceCombo* combo_ = nullptr;
};

class CTechEditorDlg : public platform::ui::CDialog {
 public:
  explicit CTechEditorDlg(CTechEditorHost& host, QWidget* parent = nullptr);
  ~CTechEditorDlg() override;

  // The file the window opens with (and the layer to select in it), set before it is shown.
  void SetStartFile(const std::string& path, const std::string& layer);
  // The built-in form's start: a copy of `source` belonging to `path`.
  void SetStartCopy(const CTechFile* source, const std::string& path, const std::string& layer);

  // Commands, as their buttons run them.
  void OnBrowse();
  void OnOrderChange(int order);  // 0 file order, 1 priority order
  void OnTabChange(int tab);      // 0 normal look, 1 selected look
  void OnViewMode(int mode);      // 0 Normal View, 1 Detail View
  void OnEditLayers();
  void OnInsertLayer();
  void OnGenerateLayers();
  void OnDeleteLayers();
  void OnRenameLayer();
  void OnMoveUp();
  void OnMoveDown();
  void OnSystemColors();
  void OnRuleFilesPath();
  void OnStartStippleEditor();
  void OnSave();
  // 1 when a file was written.
  int OnSaveAs();
  // Close with its question; the window stays while work would be lost.
  void OnClose();
  void ShowAboutBox();

  // A record from another program: 10050 (a stipple list saved) and the 8-byte answer. False for sizes
  // it does not take. A 10050 that arrives while one of the window's own dialogs is open waits until
  // that dialog has closed.
  bool OnCopyData(uint32_t sender, const formats::records::Bytes& record);

  // Reads `path` in place of the held technology (a failed read keeps it); fills the list.
  bool LoadTechnology(const std::string& path);
  void ShowLayerProperties(const std::string& name);
  // Applies an edit of property `row` to every selected layer (the property list's edits, Rename).
  void ApplyLayerProperty(int row, const std::string& text);
  void RefillLayerList();

  // What the window shows (for tests, tools and the hosts).
  CTechEditorState& State() { return state_; }
  CTechEditorHost& Host() { return host_; }
  CTechLayerSelection& Selection() { return selection_; }
  CLayerListBox* LayerList() const { return list_; }
  CLayerPropertyList* PropertyList() const { return properties_; }
  int RowCount() const;
  // The layer shown at `row` of the order shown; -1 outside.
  int RowLayer(int row) const;
  std::string RowName(int row) const;
  bool PriorityOrderShown() const { return priority_shown_; }
  bool SelectedLook() const { return selected_look_; }
  int ViewMode() const { return view_mode_; }
  bool ReplyReceived() const { return reply_received_; }
  int ReplyValue() const { return reply_value_; }
  // The row's picture as the list draws it (tests, benchmarks).
  void DrawRow(platform::Painter& dc, const platform::PixRect& rect, int row, int list_top) const;
  // The list's clicks, as the mouse gives them.
  void ClickRow(int row, bool ctrl, bool shift);
  void RightClickRow(int row);
  void DoubleClickRow(int row, bool ctrl, bool shift);
  // Whether one of the window's own dialogs is open.
  bool InSubDialog() const { return sub_dialogs_ > 0; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnCancel() override;
  void OnOK() override { OnSave(); }
  void DoDataExchange(bool save) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class CLayerListBox;
  friend class CLayerPropertyList;
  struct SubDialog;  // counts the window's own dialogs; handles what waited for them

  void FillFromState();
  void ClearList();
  void RebuildRecord(int layer);
  void AfterClick();
  void ShowRow(int row);
  void ScrollToTop(int row);
  int TopRow() const;
  void SetTopRow(int row);
  bool NeedLayers();
  std::vector<std::string> SelectedNames() const;
  std::vector<int> SelectedLayers() const;
  std::string NextLayerName(int first) const;
  bool WriteCurrent(bool old_form, bool save_as, const std::string& path);
  void AfterSaved(bool renaming);
  bool AskToKeepWork();
  bool SendAndWait(const formats::records::Bytes& record, bool rename);
  void HandleStippleSaved(const std::string& path);
  void HandlePending();
  bool ApplyToLayer(int row, const std::string& text, LayerDef& def);
  std::array<platform::Color, kSysColorCount> SystemColors() const;
  TechListColors ListColors() const;

  CTechEditorHost& host_;
  CTechEditorState state_;
  std::vector<LayDrawInfo> records_;  // by layer index
  CTechLayerSelection selection_;
  CLayerListBox* list_ = nullptr;
  CLayerPropertyList* properties_ = nullptr;
  std::string path_text_;
  std::string start_path_, start_layer_;
  const CTechFile* start_copy_ = nullptr;
  bool start_with_copy_ = false;
  int view_mode_ = 0;
  bool priority_shown_ = false;
  bool selected_look_ = false;
  bool reply_received_ = false;
  int reply_value_ = 0;
  bool renaming_ = false;
  int sub_dialogs_ = 0;
  std::optional<std::string> pending_stipple_path_;
};
