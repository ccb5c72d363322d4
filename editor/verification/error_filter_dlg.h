#pragma once
// The Error Filter dialog (472): the distinct messages of the current DRC or ERC result, each with a check
// box; a checked message is filtered out. OK writes the project's filter file.

#include <string>
#include <vector>

#include "editor/verification/results/error_filter.h"
#include "platform/ui/dialog.h"

class CCellDoc;
namespace platform::ui {
class CStripedListCtrl;
}

class CErrorFilterDlg : public platform::ui::CDialog {
 public:
  // `kind` 0 DRC, 1 ERC.
  CErrorFilterDlg(CCellDoc* doc, int kind, QWidget* parent = nullptr);
  const std::vector<ErrorFilterRow>& Rows() const { return rows_; }
  platform::ui::CStripedListCtrl* List() const { return list_; }
  std::string GetFilterFilePath() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void ReadFilterFile();
  CCellDoc* doc_;
  int kind_;
  std::vector<ErrorFilterRow> rows_;
  platform::ui::CStripedListCtrl* list_ = nullptr;
};
