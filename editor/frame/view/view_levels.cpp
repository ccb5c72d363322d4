// The cell view's view levels and edit in place: how deep instances are drawn in detail, and the moves
// of the edit level through the view's edit-in-place stack with what follows each move (the dependent
// lists, the window title, the tool's point, the rulers of the new edit cell).

#include "editor/database/cell.h"
#include "editor/database/view_detail.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

// AllDetail's registration reaches every level.
constexpr int kAllLevels = 10000;

}  // namespace

EditLevelChooser& CurrentEditLevelChooser() {
  static EditLevelChooser chooser;
  return chooser;
}

int CCellView::ChooseLevel(const std::vector<std::string>& names) {
  const EditLevelChooser& chooser = CurrentEditLevelChooser();
  return chooser ? chooser(*this, names) : -1;
}

int CCellView::TopCellLevel() const {
  CCell* top = TopCell();
  return top ? top->ComputeLevel() : 0;
}

void CCellView::RegisterDependents(int depth) {
  CCell* top = TopCell();
  if (!top) return;
  top->RemoveDependent(top);
  top->AddDependent(top, depth, &edit_in_place_, 0);
}

int CCellView::MoreDetail() {
  if (!TopCell()) return 0;
  if (StepMoreDetail(&view_level_, TopCellLevel())) Redraw(false);
  RegisterDependents(view_level_);
  return 1;
}

int CCellView::LessDetail() {
  if (!TopCell()) return 0;
  if (!StepLessDetail(&view_level_, &all_detail_, TopCellLevel())) return 1;
  Redraw(false);
  RegisterDependents(view_level_);
  return 1;
}

int CCellView::TopLevel() {
  if (!StepTopLevel(&view_level_, &all_detail_)) return 1;
  Redraw(false);
  if (doc_) RegisterDependents(view_level_);
  return 1;
}

int CCellView::AllDetail() {
  if (!TopCell()) return 0;
  if (StepAllDetail(&view_level_, &all_detail_, TopCellLevel())) Redraw(false);
  RegisterDependents(kAllLevels);
  return 1;
}

void CCellView::FollowEditLevel() {
  RegisterDependents(all_detail_ ? kAllLevels : view_level_);
  CCell* top = TopCell();
  CCell* edit = GetEditCell();
  if (doc_ && top)
    doc_->SetTitle(edit && edit != top ? platform::StrFormat("%s [%s]", top->GetName().c_str(), edit->GetName().c_str())
                                       : top->GetName());
  // Setting the placement has carried the tool's point into the new edit cell (with the status bar's
  // coordinates) and loaded the new edit cell's rulers.
}

int CCellView::EditPlaceDown() {
  // A gesture holds objects of the present edit cell: it ends before the level changes.
  if (tool_ && tool_->IsDragging()) return 0;
  if (!edit_in_place_.CanDescend()) return 0;
  if (!edit_in_place_.Descend()) return 0;
  if (!TopCell()) return 0;
  CCell* edit = GetEditCell();
  // The cell entered may never have been read (it was drawn from its instance pictures) or be swapped out.
  if (edit && (!edit->HasFlags(kCellLoaded) || edit->HasFlags(kCellSwapped)) && !edit->Load())
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' could not be loaded.\r\n", edit->GetName().c_str());
  FollowEditLevel();
  // A cell no other window edits keeps the links it has now as its saved ones.
  if (edit && !edit->HasFlags(kCellOpen)) edit->SnapshotChildren();
  return 1;
}

int CCellView::EditPlaceUp() {
  if (!edit_in_place_.IsActive()) return 1;
  if (!edit_in_place_.Ascend()) return 1;
  if (TopCell()) FollowEditLevel();
  return 1;
}

int CCellView::EditPlaceTop() {
  if (!edit_in_place_.IsActive()) return 1;
  if (!edit_in_place_.AscendToTop()) return 1;
  if (TopCell()) FollowEditLevel();
  return 1;
}

int CCellView::SetEditLevel(int level) {
  if (!edit_in_place_.IsActive()) return 0;
  if (!edit_in_place_.SetLevel(level)) return 1;
  if (TopCell() && GetEditCell()) FollowEditLevel();
  return 1;
}

int CCellView::GetEditInPlaceCellNames(std::vector<std::string>* names) const {
  return edit_in_place_.GetLevelNames(names);
}
