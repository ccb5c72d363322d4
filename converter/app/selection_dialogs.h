#pragma once
// The conversion dialog's choosers of what a run takes:
//   CCellListDlg (modeless, "List Of Cells"): the cells of a project export, each with a check box, and
//     the Top Cell box that restricts the choice to one cell;
//   CTechLayerListDlg (modeless, "Information of Technology Layers"): the technology's layers with their
//     checks, and in its CLayerEditList the GDSII number, CIF name or DXF name of the current export
//     edited in place;
//   CTopCellDlg (modal, "Top Cell"): the top cell of a DXF export.
// The modeless two only hide on OK and Cancel, so their checks stay for the next run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "converter/core/layer_map.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class QTreeWidget;

namespace converter {

// The cell names of a project file in byte order without repeats, and its TECH_FILE (empty when none).
// False when the file cannot be read.
bool ReadProjectCells(const std::string& project_path, std::vector<std::string>* cells, std::string* tech_file);
std::vector<std::string> ReadProjectCells(const std::string& project_path);

enum SelectionId {
  kLayerList = 1042, kSelectAll = 1043, kCellList = 1044, kTopCellCheck = 1045, kLayerDeselectAll = 1045,
  kLayerOk = 1046, kCellDeselectAll = 1049, kLayerDefault = 2015,
};

inline constexpr const char* kTopCellCommandText = "If you check Top Cell, this command cannot be executed.";
inline constexpr const char* kTopCellOneText = "If you check Top Cell, you must check only one cell.";
inline constexpr const char* kOverlapText = "Overlap!\nDo you want to use it anyway?";

class CCellListDlg : public platform::ui::CDialog {
 public:
  // `on_hidden` runs when OK or Cancel hides the dialog (the owner re-evaluates its buttons).
  explicit CCellListDlg(std::function<void()> on_hidden);

  // Refills the list for `project` unless it was filled for the same project and the same reading of
  // its cells (`generation`): every cell checked, Top Cell cleared.
  void FillForProject(const std::string& project, const std::vector<std::string>& cells, uint64_t generation);
  std::vector<std::string> CheckedCells() const;
  bool TopCell() const { return top_cell_ != 0; }
  platform::ui::CReportList* List() const { return ItemAs<platform::ui::CReportList>(kCellList); }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnTopCell();

  std::function<void()> on_hidden_;
  std::string filled_project_;
  uint64_t filled_generation_ = 0;
  int top_cell_ = 0;
};

// The layer list: a left click on a cell of the current export's column opens the in-place editor
// (digits only for GDSII numbers); the end of an edit is checked by the owner's rule.
class CLayerEditList : public platform::ui::CReportList {
 public:
  enum Column { kCheckColumn = 0, kNameColumn = 1, kGdsColumn = 2, kCifColumn = 3, kDxfColumn = 4 };
  // `editable` answers the character class of a column's editor, or -1 where it cannot be edited;
  // `ended` gets each finished edit whose text was typed.
  CLayerEditList(std::function<int(int column)> editable,
                 std::function<void(int row, int column, const std::string& text)> ended);
};

class CTechLayerListDlg : public platform::ui::CDialog {
 public:
  // `table` is the owner's technology table (edits are stored there); `mode` answers the conversion
  // dialog's mode; `on_default` reads the technology again and refills.
  CTechLayerListDlg(std::vector<TechLayerRow>& table, std::function<int()> mode, std::function<void()> on_default);

  // One row per table entry, every row checked; the technology is remembered.
  void FillForTechnology(const std::string& tech);
  const std::string& FilledTechnology() const { return filled_tech_; }
  // The rows' checks with the table's (edited) values.
  std::vector<LayerCheck> Checks() const;
  CLayerEditList* List() const { return ItemAs<CLayerEditList>(kLayerList); }

 protected:
  bool Build() override;
  void OnCommand(int id) override;
  void OnOK() override { hide(); }
  void OnCancel() override { hide(); }

 private:
  int EditableClass(int column) const;
  void EndLabelEdit(int row, int column, const std::string& text);
  bool Overlaps(int column, const std::string& text, int number) const;

  std::vector<TechLayerRow>& table_;
  std::function<int()> mode_;
  std::function<void()> on_default_;
  std::string filled_tech_;
};

class CTopCellDlg : public platform::ui::CDialog {
 public:
  // `name` receives the choice on OK; it is left as it was on Cancel or when nothing is checked.
  CTopCellDlg(std::vector<std::string> cells, std::string& name);
  platform::ui::CReportList* List() const { return ItemAs<platform::ui::CReportList>(kCellList); }

 protected:
  bool Build() override;
  void OnOK() override;

 private:
  std::vector<std::string> cells_;
  std::string& name_;
};

}  // namespace converter
