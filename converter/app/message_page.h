#pragma once
// The message page: the run log in the read-only view 1050. Before a line is added, a view whose last
// line starts beyond character 29000 (each line end counting two) is emptied; lines arriving in batches
// get the same view as lines one by one, but only the batch's surviving tail is inserted.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace converter {

inline constexpr int kMessageViewLimit = 29000;

// Where the rule leaves a batch: whether the view is emptied first, the first line kept, and the view's
// character count afterwards. Empty lines are skipped.
struct MessageBatchPlan {
  bool clear = false;
  size_t first = 0;
  int chars = 0;
};
MessageBatchPlan PlanMessageBatch(int chars, const std::vector<std::string>& lines);

class CMessagePage : public platform::ui::CDialog {
 public:
  CMessagePage();
  // Each text is cut at line feeds; empty pieces are skipped.
  void AppendMessages(const std::vector<std::string>& texts);
  void ClearMessageView();
  std::string ViewText() const;

 protected:
  bool Build() override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  int chars_ = 0;
};

}  // namespace converter
