#pragma once
// The modal Delete by Layer dialog: the cells of the open project whose objects on the chosen layers go,
// and those layers. Cells shown in a window (the top cell and every level edited in place), read-only
// cells and library cells are not listed. OK needs a checked cell and a checked layer (each missing one
// is a level-2 line and the dialog stays), then asks, No being the default, whether the objects may go
// and the cells be saved; only Yes ends it with OK and the chosen cells and layer indices.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CCell;
class CProject;

namespace platform::ui {
class CReportList;
}

class CDeleteByLayerDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kCells = 1160,
    kLayers = 1431,
    kCellsSelectAll = 1296,
    kCellsClearAll = 1297,
    kLayersSelectAll = 1432,
    kLayersClearAll = 1433
  };

  explicit CDeleteByLayerDlg(QWidget* parent = nullptr);
  void SetProject(CProject* project) { project_ = project; }

  // After OK: the cells and the technology indices of the layers.
  const std::vector<CCell*>& Cells() const { return cells_; }
  const std::vector<int>& Layers() const { return layers_; }
  platform::ui::CReportList* CellList() const;
  platform::ui::CReportList* LayerList() const;

  // The names of the project's cells shown in cell windows: each window's top cell and every cell it
  // edits in place.
  static std::vector<std::string> ShownCellNames(const CProject& project);
  // The cell list's rows, sorted by name without regard to case: name and "ref" when other cells place
  // the cell, "" otherwise. `shown` names are left out.
  static std::vector<std::vector<std::string>> CellRows(const CProject& project, const std::vector<std::string>& shown);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  CProject* project_ = nullptr;
  std::vector<CCell*> cells_;
  std::vector<int> layers_;
};
