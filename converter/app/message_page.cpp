/*
 * Keeps a running message log in a read-only text box on a page inside another dialog. Lists are
 * joined into one batch, PlanMessageBatch decides whether the view is cleared first and where the
 * kept tail starts, and chars_ carries its count from batch to batch.
 */
#include "converter/app/message_page.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "platform/ui/controls.h"

namespace converter {

CMessagePage::CMessagePage() : CDialog(nullptr, "") {}

bool CMessagePage::Build() {
  SetDialogSize(250, 188);  // inside the owner's frame, as the option pages
  AddGroupBox(-1, " Message", {2, 0, 246, 188});
  auto* view = AddMultiLineEdit(1050, {8, 12, 234, 170});
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  return true;
}

// Cancel becomes a press of the owner's button 1015, queued so that it runs after this handler
// returns; without an owning dialog nothing happens.
void CMessagePage::OnCancel() {
  if (auto* owner = dynamic_cast<platform::ui::CDialog*>(parentWidget() ? parentWidget()->window() : nullptr))
    QMetaObject::invokeMethod(owner, [owner] { owner->PressButton(1015); }, Qt::QueuedConnection);
}

void CMessagePage::AppendMessages(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& t : texts) {
    text += t;
    text += '\n';
  }
  AppendText(text);
}

void CMessagePage::AppendText(std::string_view text) {
  const MessageBatchPlan plan = PlanMessageBatch(chars_, text);
  auto* view = ItemAs<QPlainTextEdit>(1050);
  if (plan.clear) view->clear();
  chars_ = plan.chars;
  // The kept tail without its empty lines; it is at most about one view long whatever the batch held.
  std::string kept;
  // Offsets count from plan.first, so it is added back to index the whole batch.
  ForEachMessageLine(text.substr(plan.first), [&](size_t offset, size_t length) {
    // Newlines go only between lines, as appendPlainText starts a new paragraph itself.
    if (!kept.empty()) kept += '\n';
    kept.append(text.substr(plan.first + offset, length));
  });
  if (kept.empty()) return;
  platform::ui::RedrawSuspender quiet(view);
  view->appendPlainText(QString::fromUtf8(kept.data(), qsizetype(kept.size())));
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

// The count restarts with the view, or the next plan would include text already gone.
void CMessagePage::ClearMessageView() {
  ItemAs<QPlainTextEdit>(1050)->clear();
  chars_ = 0;
}

std::string CMessagePage::ViewText() const { return ItemAs<QPlainTextEdit>(1050)->toPlainText().toStdString(); }

}  // namespace converter
