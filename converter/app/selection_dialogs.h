#pragma once
// The top cell chooser of the DXF export: one check-box row per cell of the project, the first checked;
// a click leaves the clicked cell the only one checked; OK hands back the last checked name.

#include <set>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class QTreeWidget;

namespace converter {

// The cell names of a project file in byte order without repeats (empty when it cannot be read).
std::vector<std::string> ReadProjectCells(const std::string& project_path);

class CTopCellDlg : public platform::ui::CDialog {
 public:
  // `name` receives the choice on OK; it is left as it was on Cancel or when nothing is checked.
  CTopCellDlg(std::vector<std::string> cells, std::string& name);
  QTreeWidget* List() const;

 protected:
  bool Build() override;
  void OnOK() override;

 private:
  std::vector<std::string> cells_;
  std::string& name_;
  bool adjusting_ = false;
};

}  // namespace converter
