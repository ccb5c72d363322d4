/*
 * Moves a view's editing down into instances and back up again. Descend checks the selected
 * instance, composes its transform with the current placement and pushes a level. Ascend,
 * AscendToTop and SetLevel only work out how many levels to keep and hand that to Leave, which
 * cuts the stack and points the host at the new innermost level or the top cell. current_path_
 * holds the instance ids down to the innermost level, and each level keeps its own copy so that
 * leaving can restore it.
 */
#include "editor/database/edit_in_place.h"

#include <utility>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "platform/base/log.h"

CEditInPlaceStack::~CEditInPlaceStack() = default;

namespace {

int DeselectAll() {
  CProjectCommands* commands = ProjectCommands();
  return commands && commands->RunCommand("DeselectAll", {}) ? 1 : 0;
}

}  // namespace

// Stricter than Descend: with two instances selected this gives 0, while Descend would enter the
// first.
int CEditInPlaceStack::CanDescend() const {
  if (!host_) return 0;
  CCell* edit = host_->GetEditCell();
  if (!edit) return 0;
  int instances = 0;
  for (CObj* o : edit->Selection()) {
    if (o->GetKind() != kKindInstance) return 0;
    ++instances;
  }
  return instances == 1 ? 1 : 0;
}

int CEditInPlaceStack::Descend() {
  if (!host_) return 0;
  CInstance* inst = host_->FirstSelectedInstance();
  if (!inst || !inst->GetTransform()) return 0;
  CProject* project = CurrentProject();
  if (!project) return 0;
  CCell* cell = project->FindCell(inst->GetCellName(), kFindPlain);
  if (!cell) {
    platform::LogText(platform::kLogError, "ERROR>  Referenced cell does not exist.  \r\n");
    return 0;
  }
  CCell* edit = host_->GetEditCell();
  if (!edit) return 0;
  if (cell->GetProject() != edit->GetProject()) {
    platform::LogText(platform::kLogError,
                      "ERROR>  A cell which belongs to a different library cannot be edited by EIP.  \r\n");
    return 0;
  }
  // The save prompt comes before the stack is touched, so declining it leaves the levels and the
  // path as they were.
  if (host_->IsModified() && !host_->ConfirmSaveBeforeEip()) return 0;
  host_->ClearToolDialogMarks();
  if (!host_->GetTopCell() || !DeselectAll()) return 0;
  auto level = std::make_unique<CEditInPlaceLevel>();
  level->cell_name = inst->GetCellName();
  level->cell = cell;
  // An array is entered through its first element, whose placement is the array's own.
  level->placement = CTransform::Compose(host_->GetPlacement(), *inst->GetTransform());
  // The path grows before the level copies it, so that the copy includes the instance being
  // entered: entering ids 7 and then 12 leaves levels holding {7} and {7, 12}.
  current_path_.Add(inst->GetId());
  level->id_path.Copy(current_path_);
  // Copied out because push_back moves the level away and leaves the pointer null.
  const CTransform placement = level->placement;
  levels_.push_back(std::move(level));
  host_->InvalidateCellPicture(cell->GetName());
  host_->SetEditCell(cell);
  host_->SetPlacement(placement, placement.Inverse());
  host_->FreeRealTimeDrcErrors();
  host_->Redraw();
  return 1;
}

// `keep` must be at least 0 and below the level count, as the three callers ensure; a larger value
// would make resize append null levels.
int CEditInPlaceStack::Leave(int keep) {
  CCell* edit = host_ ? host_->GetEditCell() : nullptr;
  if (!edit) return 0;
  // Taken before CloseCell so that a box changed by closing is noticed and the dependents are
  // refreshed.
  const Rect box_before = edit->GetBox();
  if (host_->IsModified() && !host_->CloseCell()) return 0;
  if (!(edit->GetBox() == box_before)) edit->RefreshDependents();
  edit->RedrawDependents();
  levels_.resize(size_t(keep));
  host_->ClearToolDialogMarks();
  if (std::as_const(*edit).Selection().GetSize() > 0) DeselectAll();
  if (!levels_.empty()) {
    const CEditInPlaceLevel& inner = *levels_.back();
    host_->SetEditCell(inner.cell);
    host_->SetPlacement(inner.placement, inner.placement.Inverse());
    current_path_.Copy(inner.id_path);
  } else {
    host_->SetPlacement(CTransform(), CTransform());
    host_->SetEditCell(host_->GetTopCell());
    current_path_.RemoveAll();
  }
  host_->FreeRealTimeDrcErrors();
  host_->Redraw();
  return 1;
}

int CEditInPlaceStack::Ascend() { return levels_.empty() ? 0 : Leave(GetLevelCount() - 1); }

int CEditInPlaceStack::AscendToTop() { return levels_.empty() ? 0 : Leave(0); }

int CEditInPlaceStack::SetLevel(int n) {
  if (!host_ || !host_->GetEditCell()) return 0;
  if (n == -1) {
    std::vector<std::string> names;
    if (!GetLevelNames(&names)) return 0;
    n = host_->ChooseLevel(names);
  }
  // The chosen index equals the number of levels kept, since the top cell comes first: of {TOP, A,
  // B}, 1 keeps A. Choosing 2 would keep everything and is refused, as is a cancelled -1.
  if (n < 0 || n >= GetLevelCount()) return 0;
  return Leave(n);
}

int CEditInPlaceStack::ContainsName(const std::string& name) const {
  for (const auto& level : levels_)
    if (level->cell_name == name) return 1;
  return 0;
}

int CEditInPlaceStack::ContainsPath(const IdArray& path) const {
  for (const auto& level : levels_)
    if (level->id_path.Equals(path)) return 1;
  return 0;
}

int CEditInPlaceStack::GetLevelNames(std::vector<std::string>* names) const {
  if (levels_.empty() || !names) return 0;
  CCell* top = host_ ? host_->GetTopCell() : nullptr;
  names->push_back(top ? top->GetName() : std::string());
  for (const auto& level : levels_) names->push_back(level->cell_name);
  return 1;
}

CCell* CEditInPlaceStack::GetLevelCell(int i) const {
  return i >= 0 && i < GetLevelCount() ? levels_[size_t(i)]->cell : nullptr;
}

const CEditInPlaceLevel* CEditInPlaceStack::GetLevel(int i) const {
  return i >= 0 && i < GetLevelCount() ? levels_[size_t(i)].get() : nullptr;
}
