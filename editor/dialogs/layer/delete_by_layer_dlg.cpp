/*
 * Lets the user check cells and layers, and yields them as cell pointers and layer indices once
 * the deletion is confirmed. OnInitDialog fills both lists from the project and the layer pane,
 * with CellRows dropping the names that ShownCellNames collects. The rows hold only text, so OnOK
 * looks each checked name up again in the project or pane. SetProject must be called before the
 * dialog runs, and the results mean something only after it ended with OK.
 */
#include "editor/dialogs/layer/delete_by_layer_dlg.h"

#include <QHeaderView>
#include <algorithm>
#include <unordered_set>

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/database/edit_in_place.h"
#include "editor/database/project.h"
#include "editor/dialogs/layer/layer_pane_rows.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"

using platform::ui::CReportList;

namespace {

CReportList* MakeList(const std::vector<std::pair<std::string, int>>& columns) {
  auto* list = new CReportList(nullptr, columns);
  list->header()->hide();
  // Equal row heights let Qt skip measuring each row, which matters with many cells.
  list->setUniformRowHeights(true);
  platform::ui::MakeCheckList(list);
  return list;
}

// Returns true only for an explicit Yes, so closing the box any other way counts as a refusal.
bool Confirm(int layers, int cells) {
  const std::string text = platform::StrFormat(
      "Objects of %d layer(s) will be deleted from %d cell(s) and the cells saved.\nThis cannot be undone.\n\n"
      "Do you want to delete?",
      layers, cells);
  return platform::ShowMessageBox(text, "Delete by Layer", platform::MessageIcon::kQuestion,
                                  platform::MessageButtons::kYesNoDefaultNo) == platform::IDYES;
}

}  // namespace

CDeleteByLayerDlg::CDeleteByLayerDlg(QWidget* parent) : CDialog(parent, "Delete by Layer") {}

CReportList* CDeleteByLayerDlg::CellList() const { return ItemAs<CReportList>(kCells); }
CReportList* CDeleteByLayerDlg::LayerList() const { return ItemAs<CReportList>(kLayers); }

// Documents without a top cell or belonging to another project are skipped. A name may appear more
// than once, for instance when the edited cell is the top cell; CellRows puts the names in a set,
// so repeats do no harm.
std::vector<std::string> CDeleteByLayerDlg::ShownCellNames(const CProject& project) {
  std::vector<std::string> names;
  for (CCellDoc* doc : CCellDoc::Documents()) {
    CCell* top = doc ? doc->GetTopCell() : nullptr;
    if (!top || top->GetProject() != &project) continue;
    names.push_back(top->GetName());
    if (const CCell* edit = doc->GetEditCell()) names.push_back(edit->GetName());
    // The cast also covers a document with no view or one of another kind: it gives null and no
    // level names are added.
    if (const auto* view = dynamic_cast<const CCellView*>(doc->GetCellView())) view->EditInPlace().GetLevelNames(&names);
  }
  return names;
}

// Filters first and sorts afterwards, so the lowercase keys are built only for cells that will be
// listed.
std::vector<std::vector<std::string>> CDeleteByLayerDlg::CellRows(const CProject& project,
                                                                  const std::vector<std::string>& shown) {
  const std::unordered_set<std::string> hidden(shown.begin(), shown.end());
  // The sort compares keys kept beside the pointers (short names stay inside the string), not the
  // names inside cells scattered over the heap.
  struct Keyed {
    std::string key;
    CCell* cell;
  };
  std::vector<Keyed> listed;
  listed.reserve(size_t(project.Cells().GetSize()));
  for (CCell* c : project.Cells()) {
    // Flags only: no cell file is read to fill the list.
    if (!c || !c->IsPlainCell() || c->HasFlags(kCellOpen | kCellReadOnly) || c->IsReadOnly() || c->IsLibraryMember())
      continue;
    // With no shown names the lookup is skipped, which saves hashing the name of each cell.
    if (!hidden.empty() && hidden.count(c->GetName())) continue;
    listed.push_back({platform::ToLowerAscii(c->GetName()), c});
  }
  std::sort(listed.begin(), listed.end(), [](const Keyed& a, const Keyed& b) {
    // Names that differ only in case have equal keys, so the original names decide: "INV" comes
    // before "inv". This keeps the order the same from run to run.
    return a.key != b.key ? a.key < b.key : a.cell->GetName() < b.cell->GetName();
  });
  std::vector<std::vector<std::string>> rows;
  rows.reserve(listed.size());
  for (const Keyed& k : listed) rows.push_back({k.cell->GetName(), k.cell->Parents().GetSize() > 0 ? "ref" : ""});
  return rows;
}

bool CDeleteByLayerDlg::Build() {
  SetDialogSize(386, 194);
  AddStatic(-1, "&Cells", {7, 5, 60, 10});
  AddWidget(kCells, MakeList({{"", 241}, {"", 32}}), {7, 16, 190, 152});
  AddButton(kCellsSelectAll, "All &Select", {7, 174, 50, 14});
  AddButton(kCellsClearAll, "All Cl&ear", {61, 174, 50, 14});
  AddStatic(-1, "&Layers", {204, 5, 60, 10});
  AddWidget(kLayers, MakeList({{"", 195}}), {204, 16, 119, 152});
  AddButton(kLayersSelectAll, "All &Select", {204, 174, 50, 14});
  AddButton(kLayersClearAll, "All Cl&ear", {258, 174, 50, 14});
  AddButton(platform::IDOK, "OK", {329, 16, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {329, 33, 50, 14});
  return true;
}

bool CDeleteByLayerDlg::OnInitDialog() {
  cells_.clear();
  layers_.clear();
  CReportList* cells = CellList();
  CReportList* layers = LayerList();
  // Returning true with the lists unfilled still opens the dialog; OK then finds no checked cell
  // and refuses. The same happens below when the pane has no layers, since there would be nothing
  // to choose.
  if (!project_ || !cells || !layers) return true;
  const std::vector<LayerPaneRow> rows = LayerPaneRows();
  if (rows.empty()) return true;
  {
    // The inner block ends this suspension as soon as the cells are in, before the layer list is
    // filled under its own.
    platform::ui::RedrawSuspender hold(cells);
    cells->clear();
    cells->AddCheckRows(CellRows(*project_, ShownCellNames(*project_)), false);
  }
  platform::ui::RedrawSuspender hold(layers);
  layers->clear();
  std::vector<std::vector<std::string>> names;
  names.reserve(rows.size());
  for (const LayerPaneRow& r : rows) names.push_back({r.name});
  layers->AddCheckRows(names, false);
  return true;
}

void CDeleteByLayerDlg::OnCommand(int id) {
  switch (id) {
    case kCellsSelectAll:
    // Both buttons share one call; comparing the id gives true for select and false for clear.
    case kCellsClearAll: return platform::ui::SetAllRowsChecked(CellList(), id == kCellsSelectAll);
    case kLayersSelectAll:
    case kLayersClearAll: return platform::ui::SetAllRowsChecked(LayerList(), id == kLayersSelectAll);
    default: CDialog::OnCommand(id);
  }
}

// Builds both results anew on each press, because the dialog stays open after a refusal. Each
// refusal leaves both vectors empty, so a later Cancel cannot leave a half-made choice behind.
void CDeleteByLayerDlg::OnOK() {
  cells_.clear();
  layers_.clear();
  CReportList* cells = CellList();
  // A missing list or project makes the count zero and ends in the "at least one cell" error. A
  // checked name that FindCell no longer finds is passed over.
  for (int i = 0, n = cells && project_ ? cells->topLevelItemCount() : 0; i < n; ++i)
    if (cells->IsChecked(i))
      if (CCell* c = project_->FindCell(cells->CellText(i, 0), kFindPlain)) cells_.push_back(c);
  if (cells_.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  You must select at least one cell.\r\n");
    return;
  }
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  CReportList* layers = LayerList();
  // Without a layer pane nothing can be resolved, so the loop is skipped and the layer error
  // follows. A negative index means the name was not found; index 0 is a valid layer.
  for (int i = 0, n = layers && pane ? layers->topLevelItemCount() : 0; i < n; ++i)
    if (layers->IsChecked(i))
      if (const int index = pane->SearchLayer(layers->CellText(i, 0)); index >= 0) layers_.push_back(index);
  if (layers_.empty()) {
    cells_.clear();
    platform::LogText(platform::kLogError, "ERROR>  You must select at least one layer.\r\n");
    return;
  }
  // The objects go from the cells' files with no way back: nothing is deleted unconfirmed.
  if (!Confirm(int(layers_.size()), int(cells_.size()))) {
    cells_.clear();
    layers_.clear();
    return;
  }
  // The only place that ends the dialog with OK, reached with at least one cell, at least one
  // layer and a Yes.
  EndDialog(platform::IDOK);
}
