#pragma once
// The macro windows: Make Macro / Make VBS (IDD 408), which asks the file and the sort order of the
// selection's lines, and Run Macro (IDD 409), the progress window shown while a macro file runs.

#include <chrono>
#include <memory>
#include <string>

#include "editor/commands/macros.h"
#include "platform/ui/dialog.h"

class CCommandDialogs;

class CMakeMacroDlg : public platform::ui::CDialog {
 public:
  enum : int { kFile = 1086, kBrowse = 1217, kSelectedOrder = 1218, kLayerType = 1219, kObjectType = 1220 };
  // `macro` set for Make Macro, clear for Make VBS.
  CMakeMacroDlg(QWidget* parent, bool macro);

  // After OK: the path and the sort mode (0 selected order, 1 layer, 2 object kind).
  const std::string& Path() const { return path_; }
  int SortMode() const { return sort_; }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;

 private:
  void Browse();

  bool macro_;
  std::string path_;
  int sort_ = 0;
};

// Caption "Run Macro": a static "Progress" and the bar (1219), no buttons; Enter and Esc do nothing, so
// the keyboard cannot close it while the macro runs.
class CRunMacroDlg : public platform::ui::CDialog {
 public:
  enum : int { kProgress = 1219 };
  explicit CRunMacroDlg(QWidget* parent = nullptr);

 protected:
  bool Build() override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The progress of one run over the window: made modeless and centred on `parent`, the bar moved at
// most every 50 ms (a macro of many short lines would spend its time repainting), gone with the run.
class CRunMacroProgress : public CMacroProgress {
 public:
  explicit CRunMacroProgress(QWidget* parent);
  ~CRunMacroProgress() override;
  void SetRange(int64_t total) override;
  void SetPosition(int64_t position) override;
  CRunMacroDlg& Dialog() { return *dialog_; }

 private:
  void Show(int64_t position);

  std::unique_ptr<CRunMacroDlg> dialog_;
  int64_t total_ = 0;
  // The bar counts in ints: sizes beyond them are scaled down.
  int shift_ = 0;
  std::chrono::steady_clock::time_point shown_{};
};

// Installs Make Macro and Make VBS as the entries of "MakeMacro" and "MakeVBS" (on OK the path and the
// sort mode are the typed arguments) and the Run Macro window as every macro run's progress.
void InstallMacroDialogs(CCommandDialogs& dialogs, QWidget* parent);
