#pragma once
// "Cell Operations": two cell trees (the project's cells and, when shown, the bound libraries'), the
// boolean operation and the output cell's name. Any item's text may be taken as a cell name; the run
// reports a name that is no cell. No operation is preset, so one must be chosen every time; the two tree
// options are kept in the profile, on OK and on Cancel.

#include <string>

#include "platform/ui/dialog.h"

class CProject;
class QTreeWidget;

class CCellOperationDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kOutputName = 1086,
    kFirstTree = 1201,
    kSecondTree = 1202,
    kXor = 1203,
    kAnd = 1204,
    kOr = 1205,
    kMinus = 1206,
    kShowReference = 1347,
    kShowList = 1348,
  };
  CCellOperationDlg(QWidget* parent, const CProject* project);

  const std::string& FirstCell() const { return first_; }
  const std::string& SecondCell() const { return second_; }
  const std::string& OutputCell() const { return output_; }
  const std::string& Operation() const { return operation_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  QTreeWidget* Tree(int id) const;
  void FillCellTrees();
  void FillTree(QTreeWidget* tree);
  void OnSelChanged(int tree_id);
  void WriteOptions();

  const CProject* project_;
  std::string first_, second_, output_, operation_;
  int show_reference_ = 0;
  int show_list_ = 0;
  bool filling_ = false;
};
