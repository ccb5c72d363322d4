/*
 * Keeps the view levels and the edit-in-place position of one document. The detail methods pass
 * view_level_, with all_detail_ and the top cell's level where needed, to shared step functions.
 * The edit-in-place methods move stack_, which has this object as its host and so reaches the
 * document's edit cell and the placement through the overrides here. After a move that succeeded,
 * FollowEditLevel brings the document's title and the view's flag in line.
 */
#include "editor/commands/headless/headless_levels.h"

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/view_detail.h"
#include "editor/document/cell_doc.h"
#include "editor/document/testing/recording_doc_services.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

CHeadlessLevels::CHeadlessLevels(CCellDoc* doc, CRecordingDocView* view) : doc_(doc), view_(view) {}

CCell* CHeadlessLevels::GetTopCell() { return doc_->GetTopCell(); }
CCell* CHeadlessLevels::GetEditCell() { return doc_->GetEditCell(); }
void CHeadlessLevels::SetEditCell(CCell* cell) { doc_->SetEditCell(cell); }

CInstance* CHeadlessLevels::FirstSelectedInstance() {
  const CCell* cell = doc_->GetEditCell();  // read only: the changing accessor marks the cell changed
  if (!cell) return nullptr;
  for (CObj* o : cell->Selection())
    if (o && o->GetKind() == kKindInstance) return static_cast<CInstance*>(o);
  return nullptr;
}

bool CHeadlessLevels::IsModified() { return doc_->IsModified() != 0; }
int CHeadlessLevels::ConfirmSaveBeforeEip() { return doc_->ConfirmSaveBeforeEditInPlace(); }
int CHeadlessLevels::CloseCell() { return doc_->CloseCell(); }

void CHeadlessLevels::SetPlacement(const CTransform& placement, const CTransform&) {
  placement_ = placement;
  if (view_) view_->edit_to_top = placement;
}

void CHeadlessLevels::Redraw() {
  if (view_) view_->Redraw();
}

// Offers the names as the dialog's arguments and reads the chosen row back from the first one. An
// answer other than OK, text that is no number, or a row outside the names gives -1: with three
// names, 2 is accepted and 3 is not.
int CHeadlessLevels::ChooseLevel(const std::vector<std::string>& names) {
  CDialogValues values;
  values.args = names;
  if (OpenCommandDialog("SetLevel", "Set Level", &values) != kDialogOk || values.args.empty()) return -1;
  const std::optional<int64_t> row = platform::ParseInt(values.args[0]);
  return row && *row >= 0 && *row < int64_t(names.size()) ? int(*row) : -1;
}

int CHeadlessLevels::TopCellLevel() {
  CCell* top = doc_->GetTopCell();
  return top ? top->ComputeLevel() : 0;
}

int CHeadlessLevels::MoreDetail() {
  if (!doc_->GetTopCell()) return 0;
  StepMoreDetail(&view_level_, TopCellLevel());
  return 1;
}

int CHeadlessLevels::LessDetail() {
  if (!doc_->GetTopCell()) return 0;
  StepLessDetail(&view_level_, &all_detail_, TopCellLevel());
  return 1;
}

// Needs no top cell, since this step, unlike the other three, does not use the hierarchy's depth.
int CHeadlessLevels::TopLevel() {
  StepTopLevel(&view_level_, &all_detail_);
  return 1;
}

int CHeadlessLevels::AllDetail() {
  if (!doc_->GetTopCell()) return 0;
  StepAllDetail(&view_level_, &all_detail_, TopCellLevel());
  return 1;
}

// The title names the edit cell in brackets only while it differs from the top cell: SUB edited
// inside TOP gives "TOP [SUB]".
void CHeadlessLevels::FollowEditLevel() {
  if (view_) view_->editing_in_place = stack_.IsActive() != 0;
  CCell* top = doc_->GetTopCell();
  CCell* edit = doc_->GetEditCell();
  if (top)
    doc_->SetTitle(edit && edit != top ? platform::StrFormat("%s [%s]", top->GetName().c_str(), edit->GetName().c_str())
                                       : top->GetName());
}

int CHeadlessLevels::EditPlaceDown() {
  if (!stack_.CanDescend() || !stack_.Descend() || !doc_->GetTopCell()) return 0;
  CCell* edit = doc_->GetEditCell();
  // The cell entered may never have been read, or be swapped out.
  if (edit && (!edit->HasFlags(kCellLoaded) || edit->HasFlags(kCellSwapped)) && !edit->Load())
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' could not be loaded.\r\n", edit->GetName().c_str());
  FollowEditLevel();
  // A cell no other window edits keeps the links it has now as its saved ones.
  if (edit && !edit->HasFlags(kCellOpen)) edit->SnapshotChildren();
  return 1;
}

// Gives 1 even when nothing moved; the title and the view are updated only after the stack has
// ascended.
int CHeadlessLevels::EditPlaceUp() {
  if (!stack_.IsActive() || !stack_.Ascend()) return 1;
  FollowEditLevel();
  return 1;
}

int CHeadlessLevels::EditPlaceTop() {
  if (!stack_.IsActive() || !stack_.AscendToTop()) return 1;
  FollowEditLevel();
  return 1;
}

// Gives 0 only outside edit in place; a level the stack refuses still gives 1 and leaves title and
// view alone.
int CHeadlessLevels::SetEditLevel(int level) {
  if (!stack_.IsActive()) return 0;
  if (!stack_.SetLevel(level)) return 1;
  FollowEditLevel();
  return 1;
}
