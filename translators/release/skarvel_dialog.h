#pragma once
// The release translator's one dialog: the project list file, the target release, the overwrite box,
// Translate, Close, the progress bar over all cells of all projects and the status line.

#include <string>

#include "platform/ui/dialog.h"

class QContextMenuEvent;

namespace translators::release {

enum SkarvelControl {
  kIdcListFile = 1000,
  kIdcVersion = 1001,
  kIdcBrowse = 1002,
  kIdcOverwrite = 1003,
  kIdcTranslate = 1004,
  kIdcProgress = 1013,
  kIdcStatus = 1014,
  kIdcClose = 2,
};

class CSkarvelDlg : public platform::ui::CDialog {
 public:
  explicit CSkarvelDlg(QWidget* parent = nullptr);
  void ShowAbout();
  int ProgressPosition() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void SetRunControls(bool on);
  void OnTranslate();
  void OnBrowse();

  std::string list_path_;
};

}  // namespace translators::release
