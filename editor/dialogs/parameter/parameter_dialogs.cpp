/*
 * Connects the command layer to the parameter dialogs. The constructor installs the object as the
 * current set of command dialogs and remembers the one it replaces; the destructor puts that one
 * back. A typical call runs a dialog modally, turns its result into a DialogAnswer and copies the
 * getters into the caller's struct only on OK. Some calls first preset the dialog from the
 * caller's values or the active view.
 */
#include "editor/dialogs/parameter/parameter_dialogs.h"

#include "editor/database/cell.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/path_width_dlg.h"
#include "editor/dialogs/parameter/repeat_dlg.h"
#include "editor/dialogs/parameter/set_repeat_dlg.h"
#include "editor/dialogs/parameter/size_dlg.h"
#include "editor/dialogs/parameter/size_message_dlgs.h"
#include "editor/dialogs/parameter/turn_dlgs.h"
#include "editor/dialogs/parameter/vertex_dlgs.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "editor/frame/view/cell_view.h"

namespace {

// Returning a reference lets the constructor and destructor assign the pointer through the same
// function that reads it.
CParameterDialogs*& Current() {
  static CParameterDialogs* dialogs = nullptr;
  return dialogs;
}

// Any result other than OK counts as a cancel.
DialogAnswer Answer(int result) { return result == platform::IDOK ? kDialogOk : kDialogCancel; }

}  // namespace

CParameterDialogs* ParameterDialogs() { return Current(); }

CParameterDialogs::CParameterDialogs(QWidget* parent)
    : size_(std::make_unique<CSizeDlg>()),
      rotate_(std::make_unique<CRotateDlg>()),
      reflect_(std::make_unique<CReflectDlg>()),
      corner_(std::make_unique<CCornerDlg>()),
      octbias_(std::make_unique<COctbiasDlg>()),
      repeat_(std::make_unique<CRepeatDlg>()),
      path_width_(std::make_unique<CPathWidthDlg>()),
      set_repeat_(std::make_unique<CSetRepeatDlg>()),
      parent_(parent) {
  previous_ = SetCommandDialogs(this);
  Current() = this;
  InstallSizeQuestionDialogs(parent);
}

CParameterDialogs::~CParameterDialogs() {
  if (Current() == this) Current() = nullptr;
  InstallSizeQuestionDialogs(nullptr);
  // The previous dialogs are restored only if this object is still the installed one, so a set
  // installed later is not displaced. previous_ is a plain pointer and must still be valid at this
  // point.
  if (&CommandDialogs() == this) SetCommandDialogs(previous_);
}

DialogAnswer CParameterDialogs::Size(SizeDialogValues* v) {
  const DialogAnswer a = Answer(size_->RunModal());
  if (a == kDialogOk && v) {
    v->x = size_->GetXAmount();
    // With equal amounts Y is reported as 0, not as a copy of X: an X of 2 gives x = 2, y = 0 and
    // equal set. Callers must therefore test equal before using y.
    v->y = size_->IsEqual() ? 0 : size_->GetYAmount();
    v->mode = size_->GetMode();
    v->equal = size_->IsEqual();
  }
  return a;
}

DialogAnswer CParameterDialogs::Rotate(RotateDialogValues* v) {
  const DialogAnswer a = Answer(rotate_->RunModal());
  if (a == kDialogOk && v) v->angle = rotate_->GetAngle();
  return a;
}

DialogAnswer CParameterDialogs::Reflect(ReflectDialogValues* v) {
  const DialogAnswer a = Answer(reflect_->RunModal());
  if (a == kDialogOk && v) v->axis = reflect_->GetAxis();
  return a;
}

DialogAnswer CParameterDialogs::Corner(CornerDialogValues* v) {
  const DialogAnswer a = Answer(corner_->RunModal());
  if (a == kDialogOk && v) {
    v->angle = corner_->GetAngle();
    v->outside = corner_->GetOutside();
    v->outer = corner_->GetOuter();
    v->size = corner_->GetSize();
  }
  return a;
}

DialogAnswer CParameterDialogs::Octbias(OctbiasDialogValues* v) {
  const DialogAnswer a = Answer(octbias_->RunModal());
  if (a == kDialogOk && v) v->radius = octbias_->GetRadius();
  return a;
}

// The dialog is made anew for each call. Success is answered with kDialogDone instead of
// kDialogOk, and no values are handed back.
DialogAnswer CParameterDialogs::RemoveVertices() {
  CRemoveVerticesDlg dialog(parent_);
  return dialog.RunModal() == platform::IDOK ? kDialogDone : kDialogCancel;
}

DialogAnswer CParameterDialogs::SetRepeat(SetRepeatDialogValues* v) {
  // The caller's values go into the dialog before it runs, or the struct's defaults when v is
  // null. After a cancel *v still holds what the caller passed in.
  SetRepeatDialogValues preset;
  if (v) preset = *v;
  set_repeat_->SetValues(preset.x_interval, preset.y_interval, preset.density);
  const DialogAnswer a = Answer(set_repeat_->RunModal());
  if (a == kDialogOk && v) {
    v->x_interval = set_repeat_->GetXInterval();
    v->y_interval = set_repeat_->GetYInterval();
    v->density = set_repeat_->GetDensity();
  }
  return a;
}

DialogAnswer CParameterDialogs::Repeat(RepeatDialogValues* v) {
  // The presets need an active cell view. Without one, the dialog runs with the distances and
  // centre it already has.
  if (CCellView* view = CPreviewDialog::ActiveCellView()) {
    if (const CCell* cell = view->GetEditCell()) {
      CObjArray selected;
      cell->Selection().CopyTo(&selected);
      Rect box{0, 0, 0, 0};
      // The differences are taken in 64 bits because subtracting two int32_t coordinates can
      // overflow. A box from left -500 to right 1500 gives an X distance of 2000. If no bounding
      // box is found, the distances are left alone.
      if (CCellDoc::SelectionBoundingBox(selected, &box))
        repeat_->SetArrayDistances(int32_t(int64_t(box.right) - box.left), int32_t(int64_t(box.top) - box.bottom));
    }
    const Point reference = view->GetReferencePoint();
    // An x equal to kNoReferencePoint means that no reference point is set; y is not tested.
    if (reference.x != kNoReferencePoint) repeat_->SetCircularCenter(reference.x, reference.y);
  }
  const DialogAnswer a = Answer(repeat_->RunModal());
  if (a == kDialogOk && v) *v = repeat_->Values();
  return a;
}

DialogAnswer CParameterDialogs::PathWidth(PathWidthDialogValues* v) {
  const DialogAnswer a = Answer(path_width_->RunModal());
  if (a == kDialogOk && v) {
    v->start_width = path_width_->GetStartWidth();
    v->end_width = path_width_->GetEndWidth();
  }
  return a;
}

DialogAnswer CParameterDialogs::ReduceVertices(ReduceVerticesDialogValues* v) {
  CReduceVerticesDlg dialog(parent_);
  // The range is passed on only when both ends are non-negative: 0 and 5 are set, while -1 in
  // either place leaves the dialog without a preset range.
  if (v && v->first >= 0 && v->last >= 0) dialog.SetVertexRange(v->first, v->last);
  return dialog.DoModal() == platform::IDOK ? kDialogDone : kDialogCancel;
}
