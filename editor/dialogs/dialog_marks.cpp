/*
 * Supplies a cell view with the points its open dialogs want marked. Dialogs are looked up again
 * on every call, by document for the measure dialogs and by view for Edit Vertices, so the source
 * holds nothing but the view and needs no notice when a dialog closes.
 */
#include "editor/dialogs/dialog_marks.h"

#include <memory>

#include "editor/dialogs/edit_vertices_dlg.h"
#include "editor/dialogs/measure_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"

namespace {

// The dialog of the kind while both of its point texts are filled.
CMeasureDlg* ShowingPoints(const CCellView* view, CMeasureDlg::Kind kind) {
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  CMeasureDlg* dialog = doc ? CMeasureDlg::Find(doc, kind) : nullptr;
  if (!dialog) return nullptr;
  const std::vector<std::string> texts = dialog->Texts();
  return !texts[0].empty() && !texts[1].empty() ? dialog : nullptr;
}

}  // namespace

bool CDialogMarkSource::MeasurePoints(int dialog, MarkerPoint* first, MarkerPoint* second) const {
  // Checked before the cast, so that only the two known kinds reach Find.
  if (dialog != CMeasureDlg::kPoint && dialog != CMeasureDlg::kObjects) return false;
  const auto kind = CMeasureDlg::Kind(dialog);
  if (!ShowingPoints(view_, kind)) return false;
  const CCellDoc* doc = view_->GetDocument();
  const CMeasureResult& r = kind == CMeasureDlg::kPoint ? doc->measure_point_result : doc->measure_objects_result;
  *first = {r.first_x, r.first_y};
  *second = {r.second_x, r.second_y};
  return true;
}

bool CDialogMarkSource::EditVertexPoints(std::vector<MarkerPoint>* points) const {
  const CEditVerticesDlg* dialog = CEditVerticesDlg::Find(view_);
  // Succeeds even when no row is selected, as long as the window lists vertices; the point list
  // may then be empty.
  if (!dialog || dialog->Vertices().empty()) return false;
  *points = dialog->SelectedPoints();
  return true;
}

bool CDialogMarkSource::ClearDialogMarks() {
  bool cleared = false;
  for (const auto kind : {CMeasureDlg::kObjects, CMeasureDlg::kPoint})
    if (CMeasureDlg* dialog = ShowingPoints(view_, kind)) {
      // No early return: both dialogs may show points at once, and both must be emptied.
      dialog->Clear();
      cleared = true;
    }
  return cleared;
}

void InstallDialogMarks() {
  CurrentViewMarkSourceFactory() = [](CCellView* view) -> std::unique_ptr<CViewMarkSource> {
    return std::make_unique<CDialogMarkSource>(view);
  };
}
