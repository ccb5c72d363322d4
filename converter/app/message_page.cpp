#include "converter/app/message_page.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "platform/ui/controls.h"

namespace converter {

MessageBatchPlan PlanMessageBatch(int chars, const std::vector<std::string>& lines) {
  MessageBatchPlan plan;
  plan.chars = chars;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // The view counts as the edit control did: every line ends in two characters, so the last (empty)
    // line starts at the total length.
    if (plan.chars > kMessageViewLimit) {
      plan.clear = true;
      plan.first = i;
      plan.chars = 0;
    }
    plan.chars += int(lines[i].size()) + 2;
  }
  return plan;
}

CMessagePage::CMessagePage() : CDialog(nullptr, "") {}

bool CMessagePage::Build() {
  SetDialogSize(250, 190);
  AddGroupBox(-1, " Message", {2, 0, 246, 188});
  auto* view = AddMultiLineEdit(1050, {8, 12, 234, 170});
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  return true;
}

void CMessagePage::OnCancel() {
  if (auto* owner = dynamic_cast<platform::ui::CDialog*>(parentWidget() ? parentWidget()->window() : nullptr))
    QMetaObject::invokeMethod(owner, [owner] { owner->PressButton(1015); }, Qt::QueuedConnection);
}

void CMessagePage::AppendMessages(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& t : texts) {
    size_t start = 0;
    while (start <= t.size()) {
      size_t end = t.find('\n', start);
      if (end == std::string::npos) end = t.size();
      if (end > start) lines.push_back(t.substr(start, end - start));
      start = end + 1;
    }
  }
  const MessageBatchPlan plan = PlanMessageBatch(chars_, lines);
  auto* view = ItemAs<QPlainTextEdit>(1050);
  if (plan.clear) view->clear();
  std::string joined;
  for (size_t i = plan.first; i < lines.size(); ++i) {
    if (!joined.empty()) joined += '\n';
    joined += lines[i];
  }
  chars_ = plan.chars;
  if (joined.empty()) return;
  platform::ui::RedrawSuspender quiet(view);
  view->appendPlainText(QString::fromStdString(joined));
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

void CMessagePage::ClearMessageView() {
  ItemAs<QPlainTextEdit>(1050)->clear();
  chars_ = 0;
}

std::string CMessagePage::ViewText() const { return ItemAs<QPlainTextEdit>(1050)->toPlainText().toStdString(); }

}  // namespace converter
