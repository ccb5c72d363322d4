#pragma once
// CTolvaneDlg: the converter's window. Mode radios 1000-1009 with one option page each (9 the message
// page), name-case radios 1062-1064, Cells 1011, Layers 1012, Translate 1014, Close/Abort 1015 and the
// busy mark 1053. Translate checks on this thread, then runs the conversion on a worker thread whose
// log lines are drained into the message page every 100 ms; Abort, Esc and the close box only ask for an
// abort, which the run turns into the "Really Quit?" question here. Only this thread touches widgets.

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "converter/app/abort_dlg.h"
#include "converter/app/message_page.h"
#include "converter/app/option_pages.h"
#include "converter/app/selection_dialogs.h"
#include "converter/run/batch.h"
#include "platform/base/files.h"
#include "platform/base/threads.h"
#include "platform/ui/dialog.h"

namespace converter {

class CDialogRunContext;

enum DialogId {
  kModeRadio = 1000, kCellsButton = 1011, kLayersButton = 1012, kPageFrame = 1013, kTranslateButton = 1014,
  kCloseButton = 1015, kBusyMark = 1053, kCaseSensitive = 1062, kCaseUpper = 1063, kCaseLower = 1064,
};

class CTolvaneDlg : public platform::ui::CDialog {
 public:
  // Relative paths typed into the pages resolve against `base_folder`, never the process's folder.
  explicit CTolvaneDlg(std::string base_folder);
  ~CTolvaneDlg() override;

  // What start-up hands over from the command line.
  void PresetPaths(const TolvaneCommandLine& cl);
  void SetNoTech(bool on) { no_tech_ = on; }
  void SetNameCase(int name_case) { name_case_ = name_case; }
  void SetRunFlags(bool ok, bool autorun) { ok_ = ok, autorun_ = autorun; }

  // The exit status: the last Translate's (0 succeeded, 1 failed or aborted, 2 refused), 2 when none ran.
  int RunStatus() const { return run_status_; }
  bool IsIdle() const { return idle_; }
  // How many Translates have ended (refused or run), and whether the dialog has ended.
  int TranslatesDone() const { return translates_done_; }
  bool Ended() const { return ended_; }
  int Mode() const { return mode_; }
  COptionPage& Page(int mode) { return *pages_[size_t(mode)]; }
  CMessagePage& MessagePage() { return *message_page_; }
  ConverterSettings& Settings() { return settings_; }
  const std::string& BaseFolder() const { return base_folder_; }
  std::string Resolve(const std::string& path) const;

  // Called by the pages.
  void UpdateButtons();
  void SetBrowseOpen(bool open) { browse_open_ = open; }
  void OnClose();
  void OnTranslate();

  // Drains the run's buffered lines into the message page (the 100 ms timer does it during a run).
  void DrainRunLog();

  // The cell and layer choosers (modeless, made at start, hidden until Cells or Layers shows them).
  CCellListDlg& CellList() { return *cell_list_; }
  CTechLayerListDlg& LayerList() { return *layer_list_; }
  // The project the cell list belongs to, its cells in byte order, and the technology layer table.
  const std::string& RunProject() const { return run_project_; }
  const std::vector<std::string>& ProjectCells() const { return cells_; }
  const std::vector<TechLayerRow>& TechnologyTable() const { return tech_table_; }
  // Takes the page's project (modes 0-2) or technology (the imports and the GDSII/CIF pairs): read
  // again when its path, modification time or size changed, or with `force`. `quiet` shows no box.
  void ChangeProject(bool force, bool quiet);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override {}
  void OnCancel() override { OnClose(); }
  void OnTimer(int id) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ShowModePage(int mode);
  void EnableRunControls(bool on);
  void OnModeRadio(int mode);
  void OnNameCase(int name_case);
  PageState PageStateOf(int mode);
  ConversionRequest Snapshot();
  bool ConfirmAbortOnUiThread();
  void OnRunFinished(bool ok, bool aborted);
  void LoadSettings();
  void SaveSettings();
  void OnCells();
  void OnLayers();
  void TakePageSettings();
  void LoadProject(const std::string& path, const platform::FileInfo& stamp);
  // The technology the current page names (resolved), or empty.
  std::string PageTechnology();
  // Reads the layer table of the page's technology when it is not loaded (or changed); true when read.
  bool ReadTechnologyLayerTable(bool quiet, bool force = false);
  // "... does not exist." when the table's technology is missing.
  void SayTechnologyMissing();
  RunSelection SelectionSnapshot(const ConversionRequest& r);

  std::string base_folder_;
  std::array<COptionPage*, 9> pages_{};
  CMessagePage* message_page_ = nullptr;
  CConvertAbortDlg abort_dlg_;
  ConverterSettings settings_;
  TolvaneCommandLine preset_;
  bool mode_from_command_line_ = false;
  int mode_ = 0;
  int name_case_ = 0;
  bool no_tech_ = false;
  bool ok_ = false;
  bool autorun_ = false;
  bool idle_ = true;
  bool browse_open_ = false;
  bool ran_ = false;
  std::atomic<bool> closing_{false};
  int run_status_ = 2;
  int translates_done_ = 0;
  bool ended_ = false;
  std::unique_ptr<CDialogRunContext> run_;
  std::string drained_;  // the run's lines of the last drain; its storage is handed back to the run
  platform::CWorkerThread worker_;

  // What the cell and layer lists were filled from.
  std::string run_project_;
  platform::FileInfo project_stamp_;
  std::vector<std::string> cells_;
  uint64_t cells_generation_ = 0;
  std::vector<TechLayerRow> tech_table_;
  std::string table_tech_;
  platform::FileInfo tech_stamp_;
  bool tech_loaded_ = false;
  TechTableStatus tech_status_ = TechTableStatus::kNoPath;
  std::unique_ptr<CCellListDlg> cell_list_;
  std::unique_ptr<CTechLayerListDlg> layer_list_;
};

}  // namespace converter
