/*
 * Runs the modeless measuring windows, each tied to one document, one view and one kind of
 * measurement. The document does the measuring and keeps the result; the window copies that result
 * into four text items and asks the view to redraw. A window can outlast its document or view, so
 * Alive must succeed before either pointer is used. Opening measures first and shows nothing if
 * that fails; later measurements go through Refresh.
 */
#include "editor/dialogs/measure_dlg.h"

#include <algorithm>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/ui/dialog_position.h"

namespace {

// The list does not own its dialogs: the constructor adds each one and the destructor removes it,
// so Find meets no destroyed dialog.
std::vector<CMeasureDlg*>& OpenDialogs() {
  static std::vector<CMeasureDlg*> dialogs;
  return dialogs;
}

// Where each kind of dialog was when it last closed.
const char* Section(CMeasureDlg::Kind kind) { return kind == CMeasureDlg::kPoint ? "MeasurePoint" : "MeasureObjects"; }

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// The kinds are bit flags, so one mask tests all five; a null object is not measurable.
bool MeasurableKind(const CObj* o) {
  return o && (o->GetKind() & (kKindBox | kKindBoundary | kKindPath | kKindCircle | kKindEllipse));
}

}  // namespace

CMeasureDlg::CMeasureDlg(CCellDoc* doc, CCellView* view, Kind kind, QWidget* parent)
    : CDialog(parent, kind == kPoint ? "Measure Point" : "Measure Objects"), doc_(doc), view_(view), kind_(kind) {
  // Qt deletes the dialog when it closes, so it must be created with new, as CreateModeless does.
  setAttribute(Qt::WA_DeleteOnClose);
  OpenDialogs().push_back(this);
}

CMeasureDlg::~CMeasureDlg() {
  auto& open = OpenDialogs();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

CMeasureDlg* CMeasureDlg::Find(const CCellDoc* doc, Kind kind) {
  for (CMeasureDlg* d : OpenDialogs())
    if (d->doc_ == doc && d->kind_ == kind && d->Alive()) return d;
  return nullptr;
}

// The document is looked up by address alone, and doc_ is dereferenced only once it is found in
// the open list. A document that now has another view also counts as dead.
bool CMeasureDlg::Alive() const {
  const auto& docs = CCellDoc::Documents();
  return std::find(docs.begin(), docs.end(), doc_) != docs.end() && doc_->GetCellView() == view_;
}

int CMeasureDlg::CreateModeless(CCellDoc* doc, CCellView* view, Kind kind, QWidget* parent) {
  if (!doc || !view) return 0;
  auto* dialog = new CMeasureDlg(doc, view, kind, parent);
  // On failure the dialog is deleted directly, and its destructor takes it out of the open list
  // again.
  if (!dialog->Create(parent) || !dialog->Measure()) {
    delete dialog;
    return 0;
  }
  const platform::CProfile profile = EditorProfile();
  platform::ui::RestorePosition(*dialog, profile, Section(kind));
  // The texts and active_ are set before the redraw, so a paint that reads them sees the new
  // measurement.
  dialog->ShowTexts();
  dialog->active_ = true;
  view->Redraw(false);
  return 1;
}

bool CMeasureDlg::Build() {
  SetDialogSize(200, 90);
  static const char* const kLabels[] = {"First Point[um] :", "Second Point[um] :", "Distance[um] :", "Angle[degree] :"};
  for (int i = 0; i < 4; ++i) {
    AddStatic(-1, kLabels[i], {7, 7 + 14 * i, 70, 10});
    // The four value items have consecutive ids from FirstId, at heights 7, 21, 35 and 49. Texts,
    // Clear and ShowTexts rely on this numbering, and the result order in ShowTexts must follow
    // the labels.
    AddStatic(FirstId(kind_) + i, "", {80, 7 + 14 * i, 113, 10});
  }
  AddButton(RecalculateId(kind_), "Recalculate", {7, 68, 60, 14});
  AddButton(SetToRulerId(kind_), "Set to Ruler", {70, 68, 60, 14});
  AddButton(2, "Cancel", {133, 68, 60, 14});
  return true;
}

// Returns 0 when the document or view is gone, otherwise the document's own result, where 0 means
// refused. A point measurement also needs the view's reference point.
int CMeasureDlg::Measure() {
  if (!Alive()) return 0;
  return kind_ == kPoint ? doc_->MeasurePoint(view_->GetReferencePoint()) : doc_->MeasureObject();
}

std::vector<std::string> CMeasureDlg::Texts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < 4; ++i) texts.push_back(ItemText(FirstId(kind_) + i));
  return texts;
}

void CMeasureDlg::Clear() {
  for (int i = 0; i < 4; ++i) SetItemText(FirstId(kind_) + i, "");
}

void CMeasureDlg::ShowTexts() {
  if (!Alive()) return;
  const CMeasureResult& r = kind_ == kPoint ? doc_->measure_point_result : doc_->measure_objects_result;
  const std::string texts[] = {r.first, r.second, r.distance, r.angle};
  for (int i = 0; i < 4; ++i) SetItemText(FirstId(kind_) + i, texts[i]);
}

// All selection checks come before Clear, so a selection refused here leaves the previous texts
// standing. Only the final step differs between the two buttons: a plain measurement or the
// document's ruler variant.
void CMeasureDlg::Refresh(bool to_ruler) {
  if (!Alive()) return;
  CCell* cell = doc_->GetEditCell();
  if (!cell) return;
  const CSelection& s = cell->Selection();
  const int wanted = kind_ == kPoint ? 1 : 2;
  // Two objects need no reference point; for a point measurement, an x of kNoReferencePoint means
  // none is set.
  const bool reference = kind_ == kObjects || view_->GetReferencePoint().x != kNoReferencePoint;
  if (s.GetSize() != wanted || !reference) {
    platform::LogText(platform::kLogWarning, kind_ == kPoint ? "The number of the selected objects should be one.\n"
                                                             : "The number of the selected objects should be two.\n");
    return;
  }
  int kinds = 0;
  // Every selected object must be measurable: a box and a label count as 1 against a wanted 2, and
  // the call stops.
  for (int i = 0; i < s.GetSize(); ++i) kinds += MeasurableKind(s.GetAt(i)) ? 1 : 0;
  if (kinds != wanted) {
    platform::LogText(platform::kLogWarning, kind_ == kPoint
                                                 ? "The type of the selected object should be Rectangle, Polygon or Path.\n"
                                                 : "The type of the selected objects should be Rectangle, Polygon or Path.\n");
    return;
  }
  Clear();
  // A refused measurement leaves the texts empty, and with them the view's marks.
  const int measured = !to_ruler ? Measure()
                       : kind_ == kPoint ? doc_->MeasurePointRuler(view_->GetReferencePoint())
                                         : doc_->MeasureObjectRuler();
  // Tested again after the call into the document, before its result and the view are used.
  if (!Alive()) return;
  if (measured) ShowTexts();
  view_->Redraw(false);
}

void CMeasureDlg::OnCommand(int id) {
  if (id == RecalculateId(kind_)) return Refresh(false);
  if (id == SetToRulerId(kind_)) return Refresh(true);
  CDialog::OnCommand(id);
}

// The position is saved while the window still exists. Clearing active_ and the texts before the
// redraw lets the view paint without this measurement, and the redraw is skipped if the view is
// gone. The base call stays last because closing can delete this object.
void CMeasureDlg::OnCancel() {
  active_ = false;
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, Section(kind_));
  Clear();
  if (Alive()) view_->Redraw(false);
  CDialog::OnCancel();
}
