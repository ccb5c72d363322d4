#pragma once
// The editor's main window: the shared objects (interpreter, open project, technology, settings, recent
// projects), the panes "Project", "Layer" and "Command", the status bar, the menus bound to a command
// table, and the cell windows in a tabbed MDI area. It implements the seams the database, the document,
// the commands and the settings declared, and installs them while it lives. Every menu and pane action
// runs a command word through the interpreter.

#include <QMainWindow>
#include <deque>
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
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/settings/recent_project_list.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/vector_font.h"
#include "platform/ui/command_table.h"

class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class CCellFrame;
class CTechFile;
class CTechLayerNames;
namespace platform::ui {
class CCommandPane;
}

// Menu and toggle command ids of the frame.
enum FrameCommand : int {
  kCmdOpenProject = 57601,
  kCmdCloseProject = 57602,
  kCmdExit = 57665,
  kCmdToggleProjectPane = 32900,
  kCmdToggleLayerPane = 32901,
  kCmdToggleCommandPane = 32902,
  kCmdToggleWorkbook = 32903,
  kCmdWindowList = 32823,
  kCmdZoomIn2 = 32910,
  kCmdZoomOut2 = 32911,
  kCmdZoomFit = 32912,
  kCmdViewPrevious = 32913,
  kCmdViewNext = 32914,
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
  CCommandWindow& CommandWindow() { return *command_window_; }
  platform::ui::CCommandPane* CommandPane() const { return command_pane_; }
  QMdiArea* MdiArea() const { return mdi_; }
  CTechFile* Tech() const { return tech_.get(); }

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

  // --- project ---
  int OpenProject(const std::string& path);
  // 0 when a save prompt was cancelled.
  int CloseProject();

  // --- panes and modes ---
  bool IsPaneShown(int id) const;
  void TogglePane(int id);
  bool WorkbookMode() const { return workbook_; }
  void SetWorkbookMode(bool on);
  // Status panes 0 (message) to 3.
  void SetStatusPane(int pane, const std::string& text);
  std::string StatusPane(int pane) const;
  // Echoes "Command>  <word>" and runs the word; 0 without an interpreter.
  int RunWord(const std::string& word, const std::vector<std::string>& args = {}, bool echo = true);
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
  CCommandSettings* GetSettings() const override;
  int GetSnapMode() const override { return snap_mode_; }
  void SetSnapMode(int mode) override { snap_mode_ = mode; }
  void SetWindowText(std::string_view text) override { SetStatusPane(0, std::string(text)); }
  void SetStatusText(std::string_view text) override { SetStatusPane(1, std::string(text)); }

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
  void UpdateLayerPane() override {}

  // --- CCellEvents ---
  void CellModifiedChanged(CCell* cell) override;

  const CVectorFont& StrokeFont() const { return font_; }

  // --- CDbShell / CDbProgress ---
  void PumpMessages() override;
  void Begin(int steps) override;
  void Step() override;
  void End() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  class DocFrame;
  void BuildMenus();
  void BuildPanes();
  void BuildStatusBar();
  platform::LogReceiver SinkReceiver();
  void QueueMessage(int level, std::string_view text);
  void DeliverMessage(int level, std::string_view text);
  void InstallCommandHandlers();
  void SetHandlerIfMissing(const char* word, CCommandInterpreter::Handler handler);
  int LoadTech(const std::string& path, const std::string& folder);
  ViewPalette PaletteFromTech() const;
  void SaveBarState();
  void RestoreBarState();

  CEditorSettings settings_;
  mutable CCommandSettings command_settings_;
  mutable CDocSettings doc_settings_;
  std::unique_ptr<RecentProjectList> recent_;
  mutable CCommandInterpreter interpreter_;
  mutable CHeadlessLayerPane layer_pane_;
  CJournalFactory journal_factory_;
  std::unique_ptr<CTechFile> tech_;
  std::unique_ptr<CTechLayerNames> layer_names_;
  CProject* project_ = nullptr;
  int snap_mode_ = 0;
  bool workbook_ = true;
  int progress_steps_ = 0;
  bool pumping_ = false;
  std::unique_ptr<DocFrame> doc_frame_;
  CVectorFont font_;
  int auto_save_timer_ = 0;

  platform::ui::CCommandTable commands_;
  QMdiArea* mdi_ = nullptr;
  platform::ui::CCommandPane* command_pane_ = nullptr;
  std::unique_ptr<CCommandWindow> command_window_;
  std::unique_ptr<CHistoryStore> history_store_;
  QDockWidget* panes_[3] = {nullptr, nullptr, nullptr};
  QLabel* status_[4] = {nullptr, nullptr, nullptr, nullptr};
  QProgressBar* progress_ = nullptr;
  QMenu* recent_menu_ = nullptr;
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
  CCellJournalFactory* previous_factory_ = nullptr;
  CCellEvents* previous_cell_events_ = nullptr;
  const CLabelFont* previous_font_ = nullptr;
  platform::LogReceiver previous_receiver_;
};

// The main frame in force, or null.
CMainFrame* GetMainFrame();
