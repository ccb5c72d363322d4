#pragma once
// The modeless Find Cell window: searches the Project pane's shown tree for a cell by name (part of a
// name, or the whole name without regard to case), from the root or after the last match, and can open
// what it finds. The last ten names searched and the two options live in the profile ("FindStructure").

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CProjectPaneDlg;

enum FindCellControl : int {
  kFindNext = 1130,
  kFindNameCombo = 1131,
  kFindWholeWord = 1132,
  kFindOpenIt = 1133,
  kFindEntireScope = 1134,
  kFindFromSelection = 1135,
};

class CFindCellDlg : public platform::ui::CDialog {
 public:
  explicit CFindCellDlg(CProjectPaneDlg* pane, QWidget* parent = nullptr);
  ~CFindCellDlg() override;

  // Shows the window (created on first use), with the pane's selected cell name in the name field.
  bool Open(QWidget* parent);
  // The names of the history, most recent first.
  std::vector<std::string> History() const;
  int Scope() const { return scope_; }

  // The "Names" value read into a history: tab-ended names, at most ten; a last piece without a tab
  // does not count.
  static std::vector<std::string> ParseHistory(const std::string& value);
  // `name` moved to the front (an entry equal to it without regard to case dropped), at most ten kept.
  static void PushHistory(std::vector<std::string>* names, const std::string& name);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnCancel() override;

 private:
  void FindNext();
  void SaveProfile();
  void FillCombo();

  CProjectPaneDlg* pane_;
  std::vector<std::string> names_;
  int open_it_ = 0;
  int whole_word_ = 0;
  int scope_ = 0;
  bool loaded_ = false;
};
