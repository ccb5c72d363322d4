#pragma once
// Set Level: the open edit-in-place levels, the top cell first ("name\t[Top Level = 0]", then
// "name\t[Level   = k]"), the current level selected; OK keeps the chosen row.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CSetLevelDlg : public platform::ui::CDialog {
 public:
  enum : int { kList = 1160 };
  // Tab stop of the list, in dialog units.
  static constexpr int kTabStop = 67;
  // `names`: the top cell's name, then each level's cell name, outermost first.
  explicit CSetLevelDlg(std::vector<std::string> names, QWidget* parent = nullptr);
  // The row texts as the list shows them.
  static std::vector<std::string> RowTexts(const std::vector<std::string>& names);
  // After OK: the chosen row, -1 when none was.
  int Result() const { return result_; }
  // The row chosen, or -1 when cancelled.
  static int Ask(const std::vector<std::string>& names, QWidget* parent);

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;

 private:
  std::vector<std::string> names_;
  int selected_ = -1;
  int result_ = -1;
};
