// The document's verification errors: the loaded list, stepping through it and centring the view.

#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"

#include <utility>

// The handler lives in a function-local static, so it exists from the first call on, and the
// returned reference lets a caller assign it. While it is empty, ShowVerificationErrors returns 0
// without doing anything.
ShowErrorsHandler& CurrentShowErrorsHandler() {
  static ShowErrorsHandler handler;
  return handler;
}

void CCellDoc::SetErrorList(std::unique_ptr<CErrorList> list) { errors_ = std::move(list); }

void CCellDoc::SetErrorsDialog(std::unique_ptr<Attachment> dialog) { errors_dialog_ = std::move(dialog); }

int CCellDoc::ShowVerificationErrors(int mode) {
  if (mode < 0 || mode > 4 || !CurrentShowErrorsHandler()) return 0;
  return CurrentShowErrorsHandler()(this, mode);
}

namespace {

void RedrawWhole(CDocView* view) {
  if (!view) return;
  view->SetNeedsRedraw(true);
  view->Redraw();
}

}  // namespace

int CCellDoc::ShowAllErrors() {
  if (!errors_ || errors_->Empty()) return 0;
  errors_->ShowAll(1);
  // -1 means that no error is current. The next step starts from that value, which StepErrorIndex
  // must accept.
  current_error_ = -1;
  RedrawWhole(view_);
  return 1;
}

int CCellDoc::HideErrors() {
  if (!errors_ || errors_->Empty()) return 0;
  errors_->ShowAll(0);
  current_error_ = -1;
  RedrawWhole(view_);
  return 1;
}

// The index from StepErrorIndex decides the outcome: a negative one hides every error, another one
// is shown alone and centred. Both cases return 1; 0 means only that there is no list to step
// through.
int CCellDoc::StepError(int direction) {
  if (!errors_ || errors_->Empty()) return 0;
  current_error_ = StepErrorIndex(*errors_, current_error_, direction);
  if (current_error_ < 0) {
    errors_->ShowAll(0);
    // Nothing enabled: nothing to show or centre on.
    RedrawWhole(view_);
    return 1;
  }
  errors_->ShowOnly(size_t(current_error_));
  CenterOnError(current_error_);
  return 1;
}

int CCellDoc::NextError() { return StepError(1); }
int CCellDoc::PreviousError() { return StepError(-1); }

void CCellDoc::CenterOnError(int index) {
  if (index < 0 || !view_ || !errors_ || size_t(index) >= errors_->Size()) return;
  const ErrorRecord& r = std::as_const(*errors_)[size_t(index)];
  if (!r.has_message) return;
  Rect area = view_->VisibleWorldRect();
  // Truncating divisions, as the stepping has always centred.
  const int64_t dx = int64_t(r.message.x) - (int64_t(area.left) + area.right) / 2;
  // The sum of two sides can exceed 32 bits, so the middle is computed in 64.
  const int64_t dy = int64_t(r.message.y) - (int64_t(area.bottom) + area.top) / 2;
  // Both sides of an axis shift by the same amount, so the zoom is kept. With left 0, right 100
  // and a message at x 80, the middle is 50, dx is 30 and the new range is 30 to 130.
  area = {int32_t(area.left + dx), int32_t(area.bottom + dy), int32_t(area.right + dx), int32_t(area.top + dy)};
  view_->SetViewArea(area);
  RedrawWhole(view_);
}
