#pragma once
// The message page: the run log in the read-only view 1050, under the rule of message_rule.h. Lines
// arriving in batches get the same view as lines one by one, but only the batch's surviving tail is
// inserted.

#include <string>
#include <string_view>
#include <vector>

#include "converter/app/message_rule.h"
#include "platform/ui/dialog.h"

namespace converter {

class CMessagePage : public platform::ui::CDialog {
 public:
  CMessagePage();
  // Each text is cut at line feeds; empty pieces are skipped.
  void AppendMessages(const std::vector<std::string>& texts);
  // The same for one text holding many lines: only what the rule keeps in view is inserted, in one go.
  void AppendText(std::string_view text);
  void ClearMessageView();
  std::string ViewText() const;
  // The view's count under the rule.
  int ViewChars() const { return chars_; }

 protected:
  bool Build() override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  int chars_ = 0;
};

}  // namespace converter
