// The instance list of the edit cell and a new cell made of the selection. The new cell's objects are
// placed before its one write, every write is checked, and a failed write takes the new cell and its
// folder away again, so the selection is never replaced by an instance of a cell that is not on disk.

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/group_table.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fresh_groups.h"
#include "editor/document/new_cell.h"
#include "geometry/geo_text.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

// Writes a tab-separated table of the edit cell's instances, one row for each distinct combination
// of name, array counts and sizes, with the number of instances sharing it. Returns 0 without an
// edit cell or path, when a swapped cell fails to load, or when the write fails.
int CCellDoc::ExportInstanceList(const std::string& path) {
  CCell* cell = edit_;
  if (!cell || path.empty()) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray source;
  std::as_const(*cell).Selection().CopyTo(&source);
  // An empty selection means the whole cell. With a selection, only the instances in it are
  // counted.
  const bool all = source.GetSize() == 0;
  // The key is the finished row text without its count, so instances fall into one row exactly
  // when their printed values agree.
  std::unordered_map<std::string, int> counts;
  auto count = [&](const CObj* o) {
    const auto* inst = dynamic_cast<const CInstance*>(o);
    if (!inst || o->GetKind() != kKindInstance) return;
    std::string key = inst->GetCellName() + platform::StrFormat("\t%d\t%d", inst->GetColumns(), inst->GetRows());
    // An array prints its spacings. A 1 by 1 instance prints the width and height of its own box
    // in the same two columns, so two single instances of one cell with different box sizes get
    // separate rows. Lengths are scaled by 0.001: a box from 500 to 3000 is 2500 wide and is
    // passed on as 2.5.
    if (inst->GetColumns() > 1 || inst->GetRows() > 1) {
      key += "\t" + FormatMicrons(inst->GetColumnSpacing() * 0.001) + "\t" +
             FormatMicrons(inst->GetRowSpacing() * 0.001);
    } else {
      const Rect& b = o->GetBox();
      key += "\t" + FormatMicrons((int64_t(b.right) - b.left) * 0.001) + "\t" +
             FormatMicrons((int64_t(b.top) - b.bottom) * 0.001);
    }
    ++counts[key];
  };
  if (all) {
    for (const CObj* o : cell->Objects())
      if (o) count(o);
  } else {
    for (const CObj* o : source) count(o);
  }
  std::vector<std::string> keys;
  keys.reserve(counts.size());
  for (const auto& [key, n] : counts) keys.push_back(key);
  // Sorted ignoring case; equal texts by their bytes, so the order does not depend on the table.
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    const int c = platform::CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  std::string text = "Name\tcolumns\trow\tx-spacing\ty-spacing\tcount\n";
  for (const std::string& key : keys) text += key + platform::StrFormat("\t%d\n", counts[key]);
  std::string error;
  if (!platform::AtomicWriteFile(path, text, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  The instance list '%s' cannot be written.\r\n", path.c_str());
    return 0;
  }
  return 1;
}

namespace {

// The reference point of the keyword on the selection's box; false for an unknown keyword.
bool ReferencePoint(const std::string& keyword, const Rect& box, const CObjArray& selected, int32_t x, int32_t y,
                    Point* out) {
  auto is = [&](const char* a, const char* b) {
    return platform::EqualsNoCase(keyword, a) || platform::EqualsNoCase(keyword, b);
  };
  // The caller subtracts the returned point from the objects, so a zero point keeps their
  // coordinates in the new cell.
  if (is("WITHCOORDS", "WC")) {
    *out = {0, 0};
  } else if (is("CENTER", "C")) {
    *out = {int32_t((int64_t(box.left) + box.right) / 2), int32_t((int64_t(box.bottom) + box.top) / 2)};
    // A lone circle or ellipse uses its own centre in place of the box midpoint, which integer
    // division truncates: a box from 0 to 5 gives 2.
    if (selected.GetSize() == 1) {
      const CObj* o = selected.GetAt(0);
      if (o->GetKind() == kKindCircle) *out = static_cast<const CCircle*>(o)->GetCentre();
      if (o->GetKind() == kKindEllipse) *out = static_cast<const CEllipse*>(o)->GetCentre();
    }
  } else if (is("LEFTTOP", "LT")) {
    *out = {box.left, box.top};
  } else if (is("RIGHTTOP", "RT")) {
    *out = {box.right, box.top};
  } else if (is("LEFTBOTTOM", "LB")) {
    *out = {box.left, box.bottom};
  } else if (is("RIGHTBOTTOM", "RB")) {
    *out = {box.right, box.bottom};
  } else if (is("USEPOSITION", "UP")) {
    *out = {SaturateToInt32(int64_t(box.left) - x), SaturateToInt32(int64_t(box.bottom) - y)};
  } else {
    return false;
  }
  return true;
}

// Takes the new cell out of the project again and removes its folder.
void DropNewCell(CProject* project, CCell* cell) {
  // The path is read first because it is still needed after the cell is deleted. The cell leaves
  // the project before the delete, so the project does not keep a pointer to freed memory.
  const std::string folder = cell->GetFolderPath();
  project->RemoveCell(cell);
  delete cell;
  platform::RemoveFolderTree(project->GetFolder(), folder);
}

}  // namespace

// Builds the cell in memory from clones, writes it, and only then registers it and saves the
// project file. The source objects are not changed. Null pointers in the list are skipped, and an
// empty list still makes a cell. The returned cell belongs to the project.
CCell* MakeProjectCell(CProject* project, const std::string& name, const std::vector<const CObj*>& objects,
                       int32_t dx, int32_t dy) {
  if (!project || name.empty()) return nullptr;
  if (project->IsReadOnly()) {
    platform::LogText(platform::kLogError, "ERROR>  Project has read-only attribute.\r\n");
    return nullptr;
  }
  // The name is compared without case, so "INV" is refused when "inv" exists.
  if (project->FindCell(name, kFindAnyNoCase)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' already exists.\r\n", name.c_str());
    return nullptr;
  }
  auto cell = std::make_unique<CCell>();
  cell->SetName(name);
  cell->SetProject(project);
  cell->SetFolder(cell->MakeFolderName());
  cell->SetFlags(kCellLoaded);
  CFreshGroups groups(cell.get());
  for (const CObj* o : objects) {
    std::unique_ptr<CObj> copy(o ? o->Clone() : nullptr);
    if (!copy) continue;
    // The id is reset so that the clone does not enter the new cell under the number its source
    // has in another cell.
    copy->SetId(-1);
    copy->SetSelected(0);
    // The shift is negative, which brings the reference point to the origin: with (dx, dy) =
    // (2000, 500), a point at (2500, 500) ends at (500, 0).
    if (dx || dy) copy->Move(-dx, -dy);
    groups.Regroup(copy.get());
    AddMadeObject(cell.get(), copy.release(), false);
  }
  // The project does not know the cell yet, so a failure here needs only the folder removed; the
  // unique_ptr frees the cell and its clones.
  if (!platform::CreateFolders(cell->GetFolderPath()) || cell->Save() != kSaveOk) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be written.\r\n", name.c_str());
    platform::RemoveFolderTree(project->GetFolder(), cell->GetFolderPath());
    return nullptr;
  }
  // From here the project holds the cell, so a later failure has to go through DropNewCell instead
  // of the unique_ptr.
  CCell* made = cell.release();
  project->AddCell(made);
  project->InsertCell(made, nullptr);
  project->LinkInstances(made, made->Objects());
  if (!project->SaveProjectFile()) {
    platform::LogText(platform::kLogError, "ERROR>  The project file cannot be written.\r\n");
    DropNewCell(project, made);
    return nullptr;
  }
  return made;
}

// Makes a selected 1 by 1 instance whose offset puts the centre of the cell's box on the centre of
// `place`. The caller owns the result.
std::unique_ptr<CInstance> UnitInstanceOf(CCell* cell, const Rect& place) {
  const Rect& nb = cell->GetBox();
  auto instance = std::make_unique<CInstance>();
  instance->SetKind(kKindInstance);
  instance->SetSelected(1);
  instance->SetCellName(cell->GetName());
  instance->SetColumns(1);
  instance->SetRows(1);
  // Spacing equals the size of the cell's box. It is computed in 64 bits and saturated, since the
  // difference of two 32-bit coordinates can overflow.
  instance->SetColumnSpacing(SaturateToInt32(int64_t(nb.right) - nb.left));
  instance->SetRowSpacing(SaturateToInt32(int64_t(nb.top) - nb.bottom));
  auto* t = new CTransform();
  // The offset is the difference of the two box centres. If `place` runs from 1000 to 3000 and the
  // cell's box from 0 to 2000, x is 2000 - 1000 = 1000.
  t->Set(0, 1.0, 1, int32_t((int64_t(place.left) + place.right) / 2 - (int64_t(nb.left) + nb.right) / 2),
         int32_t((int64_t(place.bottom) + place.top) / 2 - (int64_t(nb.bottom) + nb.top) / 2));
  t->UpdateMatrix();
  instance->SetTransform(t);
  instance->SetCell(cell);
  // The box is computed last, once the transform and the cell it derives from are set.
  instance->RecalcBox();
  return instance;
}

// The new cell with copies of the selection moved by (-dx, -dy); null (nothing left behind) when refused
// or when it cannot be written.
static CCell* MakeCellFromSelection(CCellDoc& doc, const std::string& name, int32_t dx, int32_t dy) {
  CCell* edit = doc.GetEditCell();
  CProject* project = DocProject();
  // Works only while the edit cell is also the top cell, and the next check refuses editing in
  // place.
  if (!edit || edit != doc.GetTopCell() || name.empty() || !project) return nullptr;
  if (doc.GetCellView() && doc.GetCellView()->IsEditingInPlace()) return nullptr;
  CObjArray selected;
  std::as_const(*edit).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return nullptr;
  return MakeProjectCell(project, name, std::vector<const CObj*>(selected.begin(), selected.end()), dx, dy);
}

// A zero shift keeps the coordinates, and the selection stays as it was.
int CCellDoc::NewCellFromSelection(const std::string& name) {
  return MakeCellFromSelection(*this, name, 0, 0) ? 1 : 0;
}

// Makes a cell from the selection, with the keyword's reference point as its origin. With
// `replace` set, the selected objects then give way to one instance of that cell, in a single undo
// step. `x` and `y` matter only for USEPOSITION: with the box's left at 5000 and x at 200, the
// reference is 4800, so the left edge lands at 200 in the new cell.
int CCellDoc::SaveSelectionAsCell(const std::string& name, int replace, const std::string& keyword, int32_t x,
                                  int32_t y) {
  CCell* cell = edit_;
  if (!cell || cell != top_) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  Rect box{0, 0, 0, 0};
  if (!SelectionBoundingBox(selected, &box)) return 0;
  Point ref{0, 0};
  if (!ReferencePoint(keyword, box, selected, x, y, &ref)) return 0;
  CDocFrame* frame = DocFrame();
  CProject* project = DocProject();
  // A name already in use skips this check, because MakeProjectCell refuses it with its own
  // message.
  if (replace && project && !project->FindCell(name, kFindAnyNoCase)) {
    // The placement is checked before the cell is made: a refusal leaves nothing behind.
    if (IsSelfOrParentReference(name)) {
      platform::LogText(platform::kLogError, "ERROR>  Self Reference or Parents Reference are not permitted\r\n");
      return 0;
    }
  }
  CCell* made = MakeCellFromSelection(*this, name, ref.x, ref.y);
  if (!made) return 0;
  if (!replace) return 1;
  if (!IsPlacementAllowed(made->GetName())) {
    platform::LogText(platform::kLogError, "ERROR>  Self Reference or Parents Reference are not permitted\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  // The instance is centred on the old selection box, which undoes the shift by the reference
  // point. With CENTER and a box from 1000 to 3000, the new cell spans -1000 to 1000 and the
  // instance offset is 2000.
  std::unique_ptr<CInstance> instance = UnitInstanceOf(made, box);
  // The loop below walks `selected`, a separate copy, so clearing the cell's selection does not
  // disturb it.
  cell->Selection().Clear();
  // Sized for one record per removed object plus one for the added instance: three objects give
  // four.
  cell->UndoBeginStepWithView(EditViewRect(), 1, selected.GetSize() + 1);
  Rect area = box;
  for (CObj* o : selected) {
    const int32_t id = o->GetId();
    InvalidateCircleCentre(o, &area, 0);
    if (!cell->DetachObject(id)) continue;
    // The object is not deleted after detaching; its pointer goes into the undo record along with
    // the id it had in the cell.
    cell->UndoRecord(UNDO_REMOVED, id, o, 0, 0);
  }
  instance->SetId(-1);
  CInstance* placed = nullptr;
  if (cell->AddObject(instance.get(), 1)) {
    // Ownership is released only after AddObject succeeds; otherwise the unique_ptr frees the
    // instance. The id is read afterwards for the undo record, as it was -1 before the call.
    placed = instance.release();
    cell->UndoRecord(UNDO_ADDED, placed->GetId(), nullptr, 0, 0);
    RectExpand(area, placed->GetBox());
  }
  SetModifiedMark(1);
  cell->RecomputeBox();
  if (project) {
    project->PruneReferences(cell);
    CObjArray linked;
    if (placed) linked.Add(placed);
    project->LinkInstances(cell, linked);
  }
  // `area` is in edit cell coordinates and covers the old box and the new instance. It is mapped
  // to the top cell for redrawing, while the rule check below takes it unmapped.
  InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
  // The replaced area is checked again: its shapes now come from the instance.
  QueueRtDrcArea(area);
  // Dependents are refreshed only when the cell's overall box changed, but redrawn either way
  // because the contents did.
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (frame) frame->SetStatusText(1, "1");
  return 1;
}
