#include "editor/dialogs/parameter/parameter_dialogs.h"

#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/size_dlg.h"
#include "editor/dialogs/parameter/size_message_dlgs.h"
#include "editor/dialogs/parameter/turn_dlgs.h"

namespace {

CParameterDialogs*& Current() {
  static CParameterDialogs* dialogs = nullptr;
  return dialogs;
}

DialogAnswer Answer(int result) { return result == platform::IDOK ? DialogAnswer::kOk : DialogAnswer::kCancel; }

}  // namespace

CParameterDialogs* ParameterDialogs() { return Current(); }

CParameterDialogs::CParameterDialogs(QWidget* parent)
    : size_(std::make_unique<CSizeDlg>()),
      rotate_(std::make_unique<CRotateDlg>()),
      reflect_(std::make_unique<CReflectDlg>()),
      corner_(std::make_unique<CCornerDlg>()),
      octbias_(std::make_unique<COctbiasDlg>()),
      parent_(parent) {
  previous_ = SetCommandDialogs(this);
  Current() = this;
  InstallSizeQuestionDialogs(parent);
}

CParameterDialogs::~CParameterDialogs() {
  if (Current() == this) Current() = nullptr;
  InstallSizeQuestionDialogs(nullptr);
  if (&CommandDialogs() == this) SetCommandDialogs(previous_);
}

DialogAnswer CParameterDialogs::Size(SizeDialogValues* v) {
  const DialogAnswer a = Answer(size_->RunModal());
  if (a == DialogAnswer::kOk && v) {
    v->x = size_->GetXAmount();
    v->y = size_->IsEqual() ? 0 : size_->GetYAmount();
    v->mode = size_->GetMode();
    v->equal = size_->IsEqual();
  }
  return a;
}

DialogAnswer CParameterDialogs::Rotate(RotateDialogValues* v) {
  const DialogAnswer a = Answer(rotate_->RunModal());
  if (a == DialogAnswer::kOk && v) v->angle = rotate_->GetAngle();
  return a;
}

DialogAnswer CParameterDialogs::Reflect(ReflectDialogValues* v) {
  const DialogAnswer a = Answer(reflect_->RunModal());
  if (a == DialogAnswer::kOk && v) v->axis = reflect_->GetAxis();
  return a;
}

DialogAnswer CParameterDialogs::Corner(CornerDialogValues* v) {
  const DialogAnswer a = Answer(corner_->RunModal());
  if (a == DialogAnswer::kOk && v) {
    v->angle = corner_->GetAngle();
    v->outside = corner_->GetOutside();
    v->outer = corner_->GetOuter();
    v->size = corner_->GetSize();
  }
  return a;
}

DialogAnswer CParameterDialogs::Octbias(OctbiasDialogValues* v) {
  const DialogAnswer a = Answer(octbias_->RunModal());
  if (a == DialogAnswer::kOk && v) v->radius = octbias_->GetRadius();
  return a;
}
