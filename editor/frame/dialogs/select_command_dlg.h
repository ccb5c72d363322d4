#pragma once
// Select Command: the names of the keyboard's command table, sorted, from which the user picks one
// word; picking ends the dialog with OK and "Close" with Cancel (no name). The Key Macro dialog's
// browse button adds the chosen command to a key macro.

#include <string>

#include "platform/ui/dialog.h"

class CSelectCommandDlg : public platform::ui::CDialog {
 public:
  static constexpr int kIdd = 421;
  enum Control : int { kNames = 1160 };
  explicit CSelectCommandDlg(QWidget* parent = nullptr);
  // Empty until a name is chosen; every opening starts empty.
  const std::string& ChosenName() const { return chosen_; }
  // For the modal hook: picks the row of `name` as a click would; false when the list has none.
  bool Choose(const std::string& name);

 protected:
  bool Build() override;
  bool OnInitDialog() override;

 private:
  std::string chosen_;
  bool filling_ = false;
};
