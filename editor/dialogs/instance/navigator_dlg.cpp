/*
 * Lists the instances found at a reference point and lets the user tick which of them are
 * selected. The point becomes a window about one pixel wide, the cell's instance tree is searched
 * with it, and the hits are sorted by name into `rows_`, whose order matches the list rows one to
 * one. Apply walks both together, changes only the instances whose tick differs from their state,
 * and records the difference for undo and as commands. The reference point must be set before the
 * dialog runs, since the list is filled only on opening.
 */
#include "editor/dialogs/instance/navigator_dlg.h"

#include <QHeaderView>
#include <algorithm>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/quad_tree.h"
#include "editor/database/transform.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"

using platform::ui::CReportList;

// Snaps the point to a screen pixel and returns that pixel's extent in edit cell coordinates. At
// 0.1 pixels per unit, with no offset, scroll or transform, x 1003 falls on pixel 100 and the
// window runs from 990 to 1000 in x. A scale of 0 or less counts as one unit per pixel, which
// avoids a division by zero.
Rect NavigatorPickWindow(const CDocView& view, const Point& point) {
  const double ppu = view.PixelsPerUnit(), upp = ppu > 0 ? 1.0 / ppu : 1.0;
  // The edit cell may be shown inside a top cell, so the point goes to top coordinates for the
  // pixel arithmetic; the finished window is mapped back at the end.
  const Point shown = view.EditToTop().Map(point);
  const Rect area = view.VisibleWorldRect();
  const int64_t px = RoundToInt(shown.x * ppu) - view.ScrollX();
  const int64_t py = view.ScrollY() - RoundToInt(shown.y * ppu);
  // Adds in 64 bits and clamps, so a window at the edge of the coordinate range does not wrap
  // around.
  const auto at = [](int64_t base, double offset) { return SaturateToInt32(base + RoundToInt(offset)); };
  const int32_t x1 = at(area.left, double(px - 1) * upp), x2 = at(area.left, double(px) * upp);
  const int32_t y1 = at(area.top, -double(py) * upp), y2 = at(area.top, -double(py - 1) * upp);
  const Rect window{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return view.TopToEdit().MapRect(window);
}

std::vector<CInstance*> InstancesInWindow(const CCell& cell, const Rect& window) {
  std::vector<CInstance*> found;
  if (const CQuadTree* tree = cell.GetInstanceTree())
    tree->ForEachInRect(window, [&](CObj* o) {
      if (o && o->GetKind() == kKindInstance) found.push_back(static_cast<CInstance*>(o));
    });
  // std::unique removes only neighbouring duplicates, so sorting by id first brings repeated hits
  // on one instance together. It also makes the order independent of how the tree is walked.
  std::sort(found.begin(), found.end(), [](const CObj* a, const CObj* b) { return a->GetId() < b->GetId(); });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::vector<CInstance*> NavigatorRows(std::vector<CInstance*> instances) {
  // The stable sort keeps the id order among equal names: instances 3 and 7 of one cell stay in
  // that order, and names differing only in case count as equal.
  std::stable_sort(instances.begin(), instances.end(), [](const CInstance* a, const CInstance* b) {
    return platform::CompareNoCase(a->GetCellName(), b->GetCellName()) < 0;
  });
  return instances;
}

CInstanceSelectNavigatorDlg::CInstanceSelectNavigatorDlg(CCellDoc* doc, QWidget* parent)
    : CDialog(parent, "Instance Select Navigator"), doc_(doc) {}

void CInstanceSelectNavigatorDlg::SetReferencePoint(const Point& point) {
  // INT32_MIN in x stands for "no point"; such a point is ignored here, and FillInstanceList lists
  // nothing while the reference holds it.
  if (point.x != INT32_MIN) reference_ = point;
}

CReportList* CInstanceSelectNavigatorDlg::List() const { return ItemAs<CReportList>(kList); }

bool CInstanceSelectNavigatorDlg::Build() {
  SetDialogSize(236, 160);
  auto* list = new CReportList(nullptr, {{"", 300}});
  list->header()->hide();
  list->setUniformRowHeights(true);
  AddWidget(kList, list, {7, 7, 160, 146});
  platform::ui::MakeCheckList(list);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  AddButton(platform::IDOK, "OK", {177, 7, 52, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {177, 24, 52, 14});
  AddButton(kSelectAll, "All &Select", {177, 48, 52, 14});
  AddButton(kClearAll, "All C&lear", {177, 65, 52, 14});
  AddButton(kAttribute, "Attribute", {177, 89, 52, 14});
  return true;
}

bool CInstanceSelectNavigatorDlg::OnInitDialog() {
  FillInstanceList();
  return true;
}

// Gives the edit cell ready for use, or null. It also demands a cell view, so callers may use
// GetCellView() without a test of their own, and it loads a swapped-out cell before its objects
// are touched.
CCell* CInstanceSelectNavigatorDlg::EditCell() const {
  CCell* cell = doc_ ? doc_->GetEditCell() : nullptr;
  if (!cell || !doc_->GetCellView()) return nullptr;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  return cell;
}

void CInstanceSelectNavigatorDlg::FillInstanceList() {
  // Emptied before the checks, so that an early return leaves Apply no rows to act on.
  rows_.clear();
  CReportList* list = List();
  CCell* cell = EditCell();
  if (!list || !cell || reference_.x == INT32_MIN) return;
  rows_ = NavigatorRows(InstancesInWindow(*cell, NavigatorPickWindow(*doc_->GetCellView(), reference_)));
  std::vector<std::vector<std::string>> texts;
  texts.reserve(rows_.size());
  for (const CInstance* i : rows_) texts.push_back({i->GetCellName()});
  platform::ui::RedrawSuspender hold(list);
  list->clear();
  list->AddCheckRows(texts, false);
  // Ticks what is already selected; OK without any change then leaves the selection as it is.
  for (size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r]->GetSelected()) list->SetChecked(int(r), true);
}

void CInstanceSelectNavigatorDlg::OnCommand(int id) {
  if (id == kSelectAll || id == kClearAll) return platform::ui::SetAllRowsChecked(List(), id == kSelectAll);
  if (id == kAttribute) {
    if (!Apply()) return;
    // Set only once the selection has been applied; the code that opened the dialog reads it after
    // closing and runs the attribute command then.
    attribute_ = true;
    EndDialog(platform::IDOK);
    return;
  }
  CDialog::OnCommand(id);
}

void CInstanceSelectNavigatorDlg::OnOK() {
  if (Apply()) EndDialog(platform::IDOK);
}

// Makes the selection match the ticks and returns false, leaving the dialog open, only when there
// is no usable cell or list.
bool CInstanceSelectNavigatorDlg::Apply() {
  CCell* cell = EditCell();
  CReportList* list = List();
  if (!cell || !list) return false;
  CObjArray selected, deselected;
  for (size_t r = 0; r < rows_.size() && int(r) < list->topLevelItemCount(); ++r) {
    CInstance* instance = rows_[r];
    const bool checked = list->IsChecked(int(r));
    // Skips rows already in the wanted state. With A selected and ticked, B selected but unticked
    // and C newly ticked, only B and C are handled.
    if (checked == (instance->GetSelected() != 0)) continue;
    // The instance's own flag and the cell's selection array describe the same state, so both
    // branches below must follow this change.
    instance->SetSelected(checked ? 1 : 0);
    if (checked) {
      cell->Selection().Add(instance);
      selected.Add(instance);
    } else {
      cell->Selection().Remove(instance);
      deselected.Add(instance);
    }
  }
  doc_->GetCellView()->Redraw();
  // Counts the whole selection of the cell, including instances that are not in this list.
  platform::LogMessage(platform::kLogNormal, "Select>  %d objects selected.\r\n", std::as_const(*cell).Selection().GetSize());
  // An OK that changed nothing leaves no undo step that would undo nothing.
  if (selected.GetSize() + deselected.GetSize() == 0) return true;
  // The selection has already changed at this point; if no step can be begun, the change stays but
  // cannot be undone through this step.
  if (cell->UndoBeginStepWithView(doc_->EditViewRect(), 1, 2)) {
    cell->UndoRecordObjects(UNDO_DESELECTED, &deselected);
    cell->UndoRecordObjects(UNDO_SELECTED, &selected);
  }
  // The start and stop words bracket the changes as one step. With B as id 12 and C as id 15 the
  // record reads StartNewUndo, DeselectId 12, SelectId 15, StopNewUndo.
  doc_->RecordCommand("StartNewUndo", {});
  for (const CObj* o : deselected) doc_->RecordCommand("DeselectId", {std::to_string(o->GetId())});
  for (const CObj* o : selected) doc_->RecordCommand("SelectId", {std::to_string(o->GetId())});
  doc_->RecordCommand("StopNewUndo", {});
  return true;
}
