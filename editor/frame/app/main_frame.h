#pragma once
// The editor's main window: the shared objects (interpreter, open project, technology, settings, recent
// projects), the panes "Project", "Layer" and "Command", the status bar, the menus bound to a command
// table, and the cell windows in a tabbed MDI area. It implements the seams the database, the document,
// the commands and the settings declared, and installs them while it lives. Every menu and pane action
// runs a command word through the interpreter.

#include <QMainWindow>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/command_window.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/commands/journal.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/db_services.h"
#include "editor/document/doc_services.h"
#include "editor/frame/settings/editor_option_settings.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/settings/recent_project_list.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/tech_holder.h"
#include "editor/frame/dialogs/rt_drc_dlg.h"
#include "editor/database/old_cells.h"
#include "editor/database/project_seams.h"
#include "editor/technology/vector_font.h"
#include "platform/ipc/record_endpoint.h"
#include "platform/ui/command_table.h"

class QDockWidget;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QToolBar;
class CSwapWaitDlg;
class CDrcRuleEditorDlg;
class CRtDrcDlg;
class CRtDrcRunner;
class CConvertWindow;
class QMdiArea;
class QMenu;
class QProgressBar;
class CCellFrame;
class CLayerPaneWidget;
class CProjectPaneDlg;
class CTechFile;
class CTechLayerNames;
class CShortcutManager;
class CViewMenus;
namespace platform::ui {
class CCommandPane;
class CToolbarSet;
class CPaintAbortWatcher;
}

// Command ids of the frame's menus, toolbars and toggles.
enum FrameCommand : int {
  kCmdOpenProject = 32825,
  kCmdCloseProject = 32827,
  kCmdExit = 57665,
  kCmdNewCell = 32829,
  kCmdOpenCell = 32830,
  kCmdToggleProjectPane = 32851,
  kCmdToggleLayerPane = 32964,
  kCmdToggleCommandPane = 1050,
  kCmdToggleStatusBar = 59393,
  kCmdToggleWorkbook = 32963,
  kCmdMainToolbar = 1051,
  kCmdVerificationToolbar = 1052,
  kCmdOptionToolbar = 1053,
  kCmdFirstUserToolbar = 32793,
  kCmdLastUserToolbar = 32802,
  kCmdCustomize = 32770,
  kCmdWindowList = 32823,
  kCmdRuleFileLoad = 32933,
  kCmdZoomFit = 32875,
  kCmdZoomIn2 = 32876,
  kCmdZoomOut2 = 32877,
  kCmdZoomScale = 32878,
  kCmdViewPrevious = 32881,
  kCmdViewNext = 32882,
};

// Key bindings and key macros as the frame uses them; the shortcut manager implements it. Modifiers:
// 1 Shift, 2 Ctrl, 4 Alt.
class CFrameShortcuts {
 public:
  virtual ~CFrameShortcuts() = default;
  // Nonzero when the key was bound and its command ran.
  virtual int HandleKey(int key, int modifiers) = 0;
  // The key text of a command ("Ctrl+Shift+F"), empty when it has no key.
  virtual std::string GetCommandName(int command_id) const = 0;
};

class CMainFrame : public QMainWindow,
                   public CCommandHost,
                   public CCellEvents,
                   public CDbFrame,
                   public CSettingsHost,
                   public CDbShell,
                   public CDbProgress {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // --- shared objects ---
  CEditorSettings& EditorSettings() { return settings_; }
  RecentProjectList& RecentProjects() { return *recent_; }
  platform::ui::CCommandTable& Commands() { return commands_; }
  // The cell windows' commands in the menus, their rules' state and the context menus.
  CViewMenus& ViewMenus() { return *view_menus_; }
  CCommandWindow& CommandWindow() { return *command_window_; }
  platform::ui::CCommandPane* CommandPane() const { return command_pane_; }
  QMdiArea* MdiArea() const { return mdi_; }
  CTechFile* Tech() const { return tech_holder_.Tech(); }
  CTechHolder& TechHolder() { return tech_holder_; }
  QToolBar* Toolbar(int command_id) const;
  // The standard and user toolbars as the customisation changes them.
  platform::ui::CToolbarSet& Toolbars() { return *toolbar_set_; }
  // Menu 131's popup: the toolbar toggles, the user toolbars that exist, Customize. It is the toolbar
  // context menu and Option > Toolbars.
  void FillToolbarMenu(QMenu* menu);
  QMenu* createPopupMenu() override;
  // Key bindings: the frame's own shortcut manager unless another object is set (not owned; null: none).
  void SetShortcuts(CFrameShortcuts* shortcuts) { shortcuts_ = shortcuts; }
  CShortcutManager* ShortcutManager() const { return shortcut_manager_.get(); }
  // Puts the frame's own dialogs (Customize Keyboard, the built-in Stipple Editor) on `dialogs`: the
  // frame's set at first, and again on any set that replaces it (the window's dialog set).
  void InstallFrameDialogs(CCommandDialogs& dialogs);
  // A key press the focused window did not take: offered to the key bindings unless a text field has the
  // focus or a modal window is open. True when a binding used it.
  bool OfferKey(int qt_key, Qt::KeyboardModifiers modifiers);
  // A key press with a shortcuts object: its answer (nonzero: consumed); 0 otherwise.
  int TranslateShortcut(int key, int modifiers);
  // The menu texts of a popup with the key text of each command after a tab; separators, submenus,
  // the recent projects and the user tools keep theirs.
  void ApplyShortcutTexts(QMenu* popup);
  // The Project pane's selected cell name for "Open Cell" (empty: none).
  void SetSelectedCellSource(std::function<std::string()> source) { selected_cell_ = std::move(source); }
  // Cell > Open Cell names the selected cell in double quotes (done as the Cell menu shows).
  void UpdateOpenCellText();
  QAction* OpenCellAction() const { return open_cell_action_; }
  CLayerPane& LayerPane() { return layer_pane_; }

  // --- cell windows ---
  std::vector<CCellFrame*> CellFrames() const;
  CCellFrame* ActiveCellFrame() const;
  CCellView* ActiveCellView() const;
  // Opens a window on the cell; null when it cannot be opened.
  CCellDoc* OpenCellWindow(CCell* cell);
  // Closes every cell window with its prompt; false when one was cancelled (the rest stay open).
  bool CloseAllCellWindows();
  // " *" in the tab of every window on the cell while it has unsaved changes.
  void SetCellModifiedMark(CCell* cell, bool modified);
  void RedrawAllViews() override;
  bool ToggleFramePart(int part) override;
  int LoadTechnology(const std::string& path, const std::string& folder) override { return LoadTech(path, folder); }

  // --- project ---
  // "OpenProject" and "CloseProject" run without an echo; 0 when the project did not open, or when a
  // save prompt of the close was cancelled.
  int OpenProject(const std::string& path);
  int CloseProject();

  // --- panes and modes ---
  bool IsPaneShown(int id) const;
  void TogglePane(int id);
  bool WorkbookMode() const { return workbook_; }
  bool IsStatusBarShown() const;
  void ToggleStatusBar();
  void SetWorkbookMode(bool on);
  // Status panes 0 (message) to 3.
  void SetStatusPane(int pane, const std::string& text);
  std::string StatusPane(int pane) const;
  // Echoes "Command>  <word>" and runs the word; 0 without an interpreter.
  int RunWord(const std::string& word, const std::vector<std::string>& args = {}, bool echo = true);
  // Swap mode: on after the open cells were written to their swap images, off after a project opened.
  bool SwapMode() const { return swap_mode_; }
  int GravityMode() const { return gravity_mode_; }
  bool PrintInProgress() const { return print_in_progress_; }
  void SetPrintInProgress(bool on) { print_in_progress_ = on; }
  const RtDrcOptions& RtDrc() const { return rt_drc_; }
  // Verification > RealTime DRC > Rule File Load...: makes the runner when there is none, then opens
  // the rule editor or gives it the focus.
  void OnRuleFileLoad();
  // Opens the Real Time DRC dialog or gives it the focus (the rule editor's Start).
  void ShowRtDrcDialog();
  CDrcRuleEditorDlg* RuleEditor() const { return rule_editor_; }
  CRtDrcDlg* RtDrcDialog() const { return rt_drc_dialog_; }
  CRtDrcRunner* RtDrcRunner() const { return rt_drc_runner_.get(); }
  // The prepare-temp-files window while cells are swapped out (null when hidden).
  CSwapWaitDlg* SwapWaitWindow() const { return swap_wait_.get(); }
  // The newest lines the sink received (level, text), oldest first.
  std::vector<std::pair<int, std::string>> LastMessages() const {
    std::lock_guard<std::mutex> lock(sink_mutex_);
    return {last_messages_.begin(), last_messages_.end()};
  }
  // Appends the queued sink lines now (the event loop does it once per turn).
  void FlushMessages();
  // The recent-project menu, rebuilt as it shows.
  QMenu* RecentMenu() const { return recent_menu_; }
  void RebuildRecentMenu();

  // --- CCommandHost ---
  CProject* GetProject() const override { return project_; }
  CCommandView* GetActiveView() const override;
  CCommandInterpreter* GetInterpreter() const override { return &interpreter_; }
  CCommandLayerPane* GetLayerPane() const override { return &layer_pane_; }
  int32_t GetSelectedLibrary() const override;
  bool ShowFindCellWindow() override;
  bool IsTechnologyModified() const override;
  bool SaveTechnology() override;
  CCommandSettings* GetSettings() const override;
  int GetSnapMode() const override { return snap_mode_; }
  void SetSnapMode(int mode) override { snap_mode_ = mode; }
  void SetWindowText(std::string_view text) override { SetStatusPane(0, std::string(text)); }
  void SetStatusText(std::string_view text) override { SetStatusPane(1, std::string(text)); }
  bool OpenProjectFile(const std::string& path) override;
  void ReleaseProject() override;
  std::string GetSelectedCellName() const override { return selected_cell_ ? selected_cell_() : std::string(); }
  bool IsProjectPaneVisible() const override { return IsPaneShown(kCmdToggleProjectPane); }
  // Prints "Converter>  tolvanepro ..." with the argument vector, then hands it to the starter when one
  // is set (tests record it and start nothing), else starts the converter next to this program.
  bool StartConverter(const std::vector<std::string>& args, const std::string& import_project) override;
  using ConverterStarter = std::function<bool(const std::vector<std::string>& args, const std::string& project)>;
  void SetConverterStarter(ConverterStarter starter) { converter_starter_ = std::move(starter); }

  // --- records, converter ends and dropped files (frame_links.cpp) ---
  // A record of another program (or of a window of this one, called in process): told apart by its
  // size and checked whole before any byte is used. 10000 technology saved and 10050 stipple list saved
  // reload the technology (1); 10200 answers through `reply` whether any cell uses one of the layers;
  // 10300 renames a layer in the technology and every cell file and replies 1 only when all of it
  // succeeded. Without a project nothing is done and nothing replied (0); another size is not a record
  // (0). `reply` goes back on the request's connection only, never to a handle read from the record.
  int OnCopyData(uint32_t sender, const platform::ipc::Bytes& bytes, const platform::ipc::Reply& reply);
  // The window's handle in records: its endpoint's.
  uint32_t WindowHandle() const;
  // An import's converter ended: exit status 0 closes the project (discarding what the windows hold
  // of it and its hierarchy cache) and opens it again with the echo; another status says so and
  // reopens nothing.
  void OnImportDone(const std::string& project_path, int status);
  // The first of the dropped files opens as a project with the echo; a folder is refused.
  void OnDropFiles(const std::vector<std::string>& paths);
  // The import's converter program (tests set a stand-in; "" the one beside this program).
  void SetConverterProgram(const std::string& program);
  // Converters whose end has not been handled yet.
  int PendingConverters() const;

  // --- CDbFrame ---
  const CDbView* ActiveView() const override { return ActiveCellView(); }
  const CDbSettings* Settings() const override { return settings_.Db(); }
  bool MeasureStrokeText(std::string_view text, double* width, double* height) const override;

  // --- auto-save ---
  // Starts the timer when "SAutoSave" is on and a cell window is open; 0 (with the error) for a time of
  // 0 or less.
  int StartAutoSave() override;
  // Stops it when the option is off, or when `closing` is the last cell window.
  void StopAutoSave() override { StopAutoSaveFor(nullptr); }
  void StopAutoSaveFor(const CCellFrame* closing);
  bool AutoSaveRunning() const { return auto_save_timer_ != 0; }
  // 0 (timer stopped, option off, the reason reported) when the project or an open cell is read-only.
  int CanAutoSave();
  void UpdateLayerPane() override { layer_pane_.UpdateFromSettings(); }

  // --- CCellEvents ---
  void CellModifiedChanged(CCell* cell) override;
  void CellFlagsChanged(CCell* cell) override;
  CProjectPaneDlg* ProjectPane() const { return project_pane_; }
  CLayerPaneWidget* LayerPaneWidget() const { return layer_pane_widget_; }

  const CVectorFont& StrokeFont() const { return font_; }

  // --- CDbShell / CDbProgress ---
  void PumpMessages() override;
  // The windows showing `shown` drop their pictures of `cell` (and of the cells placing it) and redraw.
  void DropCellPictures(CCell* shown, CCell* cell) override;
  void Begin(int steps) override;
  void Step() override;
  void End() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  class DocFrame;
  class MemoryFrame;
  class PaneHooks;
  class KeyShortcuts;
  class RtDrcHost;
  class Links;
  void StartLinks();
  void StopLinks();
  int OnTechnologySaved(const std::string& path);
  int OnStippleSaved(const std::string& path);
  int OnLayerRenamed(const std::string& old_name, const std::string& new_name);
  bool StartImportConverter(const std::vector<std::string>& args, const std::string& import_project);
  void BuildMenus();
  void BuildToolbars();
  void ShowWindowList();
  int ButtonEnabledFor(const char* word, int needs) const;
  void BuildPanes();
  // Shows the panes' models again after they changed.
  void RefreshPanes();
  void BuildStatusBar();
  platform::LogReceiver SinkReceiver();
  void QueueMessage(int level, std::string_view text);
  void DeliverMessage(int level, std::string_view text);
  void ShowSelectionReport(std::string_view text);
  void InstallCommandHandlers();
  void SetHandlerIfMissing(const char* word, CCommandInterpreter::Handler handler);
  int LoadTech(const std::string& path, const std::string& folder);
  void SaveBarState();
  void RestoreBarState();
  // The panes' first sizes, for a profile that keeps no layout yet.
  void GiveThePanesTheirFirstSizes();

  CEditorSettings settings_;
  mutable CCommandSettings command_settings_;
  CEditorOptionSettings option_settings_{&settings_};
  COptionSettings* previous_options_ = nullptr;
  mutable CDocSettings doc_settings_;
  std::unique_ptr<RecentProjectList> recent_;
  mutable CCommandInterpreter interpreter_;
  mutable CLayerPane layer_pane_;
  CJournalFactory journal_factory_;
  CTechHolder tech_holder_;
  std::unique_ptr<CTechLayerNames> layer_names_;
  CProject* project_ = nullptr;
  int snap_mode_ = 0;
  bool workbook_ = true;
  int progress_steps_ = 0;
  bool pumping_ = false;
  std::unique_ptr<DocFrame> doc_frame_;
  std::unique_ptr<MemoryFrame> memory_frame_;
  std::unique_ptr<PaneHooks> pane_hooks_;
  std::unique_ptr<CSwapWaitDlg> swap_wait_;
  std::unique_ptr<CConvertWindow> convert_window_;
  bool swap_mode_ = false;
  int gravity_mode_ = 0;
  bool print_in_progress_ = false;
  RtDrcOptions rt_drc_;
  // The real-time check's rule editor and dialog (each at most one, deleting itself when closed), the
  // runner they share, and the view that receives the results.
  std::unique_ptr<RtDrcHost> rt_drc_host_;
  CDrcRuleEditorDlg* rule_editor_ = nullptr;
  CRtDrcDlg* rt_drc_dialog_ = nullptr;
  std::unique_ptr<CRtDrcRunner> rt_drc_runner_;
  CCellView* rt_drc_view_ = nullptr;
  std::unique_ptr<KeyShortcuts> key_shortcuts_;
  std::unique_ptr<CShortcutManager> shortcut_manager_;
  CFrameShortcuts* shortcuts_ = nullptr;
  std::function<std::string()> selected_cell_;
  ConverterStarter converter_starter_;
  CVectorFont font_;
  int auto_save_timer_ = 0;
  struct LinksDeleter {
    void operator()(Links* links) const;
  };
  std::unique_ptr<Links, LinksDeleter> links_;

  platform::ui::CCommandTable commands_;
  std::unique_ptr<CViewMenus> view_menus_;
  QMdiArea* mdi_ = nullptr;
  bool first_pane_sizes_pending_ = false;
  platform::ui::CCommandPane* command_pane_ = nullptr;
  std::unique_ptr<CCommandWindow> command_window_;
  std::unique_ptr<CHistoryStore> history_store_;
  QDockWidget* panes_[3] = {nullptr, nullptr, nullptr};
  CProjectPaneDlg* project_pane_ = nullptr;
  std::unique_ptr<platform::ui::CPaintAbortWatcher> abort_watcher_;
  CLayerPaneWidget* layer_pane_widget_ = nullptr;
  QLabel* status_[4] = {nullptr, nullptr, nullptr, nullptr};
  QProgressBar* progress_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QAction* open_cell_action_ = nullptr;
  QToolBar* toolbars_[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<platform::ui::CToolbarSet> toolbar_set_;
  mutable std::mutex sink_mutex_;
  std::deque<std::pair<int, std::string>> last_messages_;
  std::vector<std::pair<int, std::string>> sink_queue_;
  bool flush_scheduled_ = false;
  int sink_depth_ = 0;
  platform::LogReceiver inner_receiver_;

  // The seams in force before this frame, restored when it goes.
  CCommandHost* previous_host_ = nullptr;
  CDbFrame* previous_db_frame_ = nullptr;
  CDocFrame* previous_doc_frame_ = nullptr;
  CSettingsHost* previous_settings_host_ = nullptr;
  CDbShell* previous_shell_ = nullptr;
  CDbProgress* previous_progress_ = nullptr;
  CProjectCommands* previous_commands_ = nullptr;
  CDbMemoryFrame* previous_memory_frame_ = nullptr;
  CDbTechnology* previous_technology_ = nullptr;
  COldCellProgress* previous_old_cell_progress_ = nullptr;
  CCellJournalFactory* previous_factory_ = nullptr;
  CCellEvents* previous_cell_events_ = nullptr;
  CDbProjectPane* previous_project_pane_ = nullptr;
  CDbLayerPane* previous_layer_pane_ = nullptr;
  const CLabelFont* previous_font_ = nullptr;
  platform::LogReceiver previous_receiver_;
};

// The main frame in force, or null.
CMainFrame* GetMainFrame();
