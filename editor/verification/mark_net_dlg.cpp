/*
 * Edits a project's connection rules and traces the net of a selected object with them. Three
 * copies of the rules are kept in step: the tracer's table, the list rows and the connection file.
 * Opening creates the tracer, then fills the combo boxes, the table and the rows; edits go to the
 * table and the list, and closing writes the rows back. A trace ends in marked_, from which
 * highlight_ is filled for the view to draw. tracer_ exists only from opening to closing, and the
 * methods that edit rules use it unchecked, so they must run between the two.
 */
#include "editor/verification/mark_net_dlg.h"

#include <QComboBox>
#include <QHeaderView>

#include <algorithm>
#include <map>

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/verification/net_dialog_support.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

constexpr char kSection[] = "MarkNet";

void Stop(const std::string& text) {
  platform::ShowMessageBox(text, "", platform::MessageIcon::kStop);
}

// Looks up the host and the pane on each call, so no pointer to either is held. Without a pane a
// search gives -1 and a name is empty. GetOrCreateLayer only searches, so an unknown name gives
// the pane's search result and no new layer.
class CPaneLayerNames : public CLayerNames {
 public:
  int SearchLayer(std::string_view name) const override {
    CCommandHost* host = CommandHost();
    CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
    return pane ? pane->SearchLayer(name) : -1;
  }
  int GetOrCreateLayer(std::string_view name) override { return SearchLayer(name); }
  std::string LayerName(int index) const override {
    CCommandHost* host = CommandHost();
    CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
    return pane ? pane->LayerName(index) : std::string();
  }
};

std::vector<std::string> TechnologyLayerNames() {
  CMainFrame* frame = GetMainFrame();
  return frame ? frame->LayerPane().CollectLayerNames() : std::vector<std::string>{};
}

// True for a box without width or height, or with left beyond right; left 5 and right 5 is enough,
// however tall the box.
bool Degenerate(const Rect& r) { return r.left > r.right || r.right == r.left || r.top == r.bottom; }

}  // namespace

std::unique_ptr<CLayerNames> MakePaneLayerNames() { return std::make_unique<CPaneLayerNames>(); }

// The per-document map owns the new object and gives null for a null document. No window exists
// yet; Open creates it.
CMarkNetDlg* CMarkNetDlg::ForDocument(CCellDoc* doc) {
  return CPerDocumentDialogs<CMarkNetDlg>().For(doc, [doc] { return new CMarkNetDlg(doc); });
}

// The object outlives its window, so finding it is not enough: after CloseDialog it is still in
// the map, but hidden and without a tracer.
CMarkNetDlg* CMarkNetDlg::OpenFor(const CCellDoc* doc) {
  CMarkNetDlg* found = CPerDocumentDialogs<CMarkNetDlg>::Find(doc);
  return found && found->IsCreated() && found->isVisible() && found->tracer_ ? found : nullptr;
}

CMarkNetDlg::CMarkNetDlg(CCellDoc* doc) : CDialog(nullptr, "Mark Net"), doc_(doc) {}

CMarkNetDlg::~CMarkNetDlg() = default;

void CMarkNetDlg::DestroyAll() { CPerDocumentDialogs<CMarkNetDlg>::DestroyAll(); }

// The order matters: doc_ may point to a closed document, so it is looked up among the open ones
// before it is dereferenced. The last test fails once the document has another view than the one
// given to Open.
bool CMarkNetDlg::Alive() const { return NetDialogDocumentAlive(doc_) && view_ && doc_->GetCellView() == view_; }

bool CMarkNetDlg::Build() {
  SetDialogSize(202, 155);
  list_ = new platform::ui::CReportList(nullptr, {{"Layer 1", 123}, {"Layer 2", 123}, {"Contact", 123}});
  list_->SetGridLines(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setRootIsDecorated(false);
  AddWidget(kIdList, list_, {7, 7, 188, 70});
  list_->header()->setSectionsClickable(true);
  QObject::connect(list_->header(), &QHeaderView::sectionClicked, list_, [this](int column) { SortByColumn(column); });
  static const char* const kLabels[] = {"Layer 1", "Layer 2", "Contact"};
  for (int i = 0; i < 3; ++i) {
    AddStatic(-1, kLabels[i], {7 + i * 64, 82, 50, 9});
    // Relies on the three combo ids being consecutive: i = 2 gives 1085, kIdContact, at x = 7 +
    // 128 = 135.
    combos_[i] = AddComboBox(kIdLayer1 + i, {7 + i * 64, 92, 58, 80}, false);
    // Qt emits activated only for a choice by the user, so code that sets an index must set the
    // Add button itself.
    QObject::connect(combos_[i], &QComboBox::activated, combos_[i], [this](int) { UpdateButtons(); });
  }
  AddStatic(-1, "by", {124, 82, 10, 9});
  AddButton(kIdAdd, "&Add", {7, 112, 44, 14});
  AddButton(kIdFind, "&Find", {55, 112, 44, 14});
  AddButton(kIdClear, "&Clear", {103, 112, 44, 14});
  AddButton(kIdDelete, "&Delete", {151, 112, 44, 14});
  AddButton(2, "C&lose", {151, 134, 44, 14}, true);
  return true;
}

// A call while the window is open returns before any reload, so rules added since opening are
// kept. The MarkNet words count on this, as each of them calls Show first.
bool CMarkNetDlg::Show(CCellView* view) {
  if (IsCreated() && isVisible() && tracer_) return true;
  if (!Open(view)) return false;
  InitConnectionList();
  LoadConnectionFile();
  show();
  return true;
}

bool CMarkNetDlg::Open(CCellView* view) {
  if (!view) return false;
  view_ = view;
  layers_ = MakePaneLayerNames();
  // The tracer is given a plain pointer to layers_, so the names must be made first and outlive
  // it. The member order sees to that at destruction, as tracer_ is declared later and so goes
  // first.
  tracer_ = std::make_unique<NetTracer>(layers_.get());
  // A later opening reuses the window and its widgets, so Build does not run again and the old
  // rows remain until InitConnectionList clears them.
  if (!IsCreated() && !Create(nullptr)) return false;
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  for (int id : {int(kIdAdd), int(kIdFind), int(kIdClear), int(kIdDelete)}) EnableItem(id, false);
  const platform::CProfile profile = NetDialogProfile();
  move(int(profile.GetInt(kSection, "XPos", 0)), int(profile.GetInt(kSection, "YPos", 0)));
  return true;
}

// Each combo box starts on the first layer, so Add is enabled at once unless there are no layers.
// It must run before LoadConnectionFile, because it empties the list that the latter fills.
void CMarkNetDlg::InitConnectionList() {
  list_->clear();
  const std::vector<std::string> names = TechnologyLayerNames();
  for (QComboBox* c : combos_) {
    c->clear();
    for (const std::string& n : names) c->addItem(QString::fromStdString(n));
    c->setCurrentIndex(names.empty() ? -1 : 0);
  }
  EnableItem(kIdAdd, !names.empty());
}

void CMarkNetDlg::LoadConnectionFile() {
  CCell* cell = doc_->GetTopCell();
  CProject* project = cell ? cell->GetProject() : CurrentProject();
  const std::string project_path = project ? project->GetFullPath() : std::string();
  file_ = ConnectionFilePath(project_path);
  // Cleared first so that the answer of an earlier opening does not carry over.
  may_save_ = false;
  if (file_.empty()) {
    platform::LogMessage(platform::kLogWarning, ">  Fail to load '%s' file\r\n", project_path.c_str());
  } else {
    std::vector<ConnectionFileLine> lines;
    // The reader fills the tracer's table itself and returns the lines for the list, so the rows
    // are inserted without another AddRule.
    if (ReadConnectionFile(file_, *layers_, &tracer_->Table(), &lines)) {
      may_save_ = true;
      for (const ConnectionFileLine& l : lines) InsertRow(l.layer1, l.layer2, l.contact);
    } else {
      // A file that is not there yet may be made at closing; one that cannot be read is left alone.
      may_save_ = platform::GetPathKind(file_) == platform::PathKind::kMissing;
      platform::LogMessage(platform::kLogWarning, ">  Fail to load '%s' file\r\n", file_.c_str());
    }
  }
  const bool rows = list_->topLevelItemCount() > 0;
  for (int id : {int(kIdFind), int(kIdClear), int(kIdDelete)}) EnableItem(id, rows);
}

std::vector<ConnectionFileLine> CMarkNetDlg::Rows() const {
  std::vector<ConnectionFileLine> rows;
  for (int r = 0; r < list_->topLevelItemCount(); ++r)
    rows.push_back({list_->CellText(r, 0), list_->CellText(r, 1), list_->CellText(r, 2)});
  return rows;
}

std::vector<std::string> CMarkNetDlg::RowTexts() const {
  std::vector<std::string> texts;
  for (const ConnectionFileLine& l : Rows()) texts.push_back(l.layer1 + " " + l.layer2 + " " + l.contact);
  return texts;
}

bool CMarkNetDlg::SaveConnectionFile() {
  // Nothing to write counts as success: there is no file path, or the file exists but could not be
  // read and no rule has changed since.
  if (file_.empty() || !may_save_) return true;
  std::string error;
  if (WriteConnectionFile(file_, Rows(), &error)) return true;
  Stop(platform::StrFormat("'%s'file is used by other cell or read-only.\nSo can't save.", file_.c_str()));
  return false;
}

void CMarkNetDlg::InsertRow(const std::string& l1, const std::string& l2, const std::string& c) {
  // The list keeps its rows in the order of the first column, case ignored.
  int at = 0;
  // The scan passes equal keys, so a new row lands after those with the same first layer. With
  // rows METAL1 and VIA, adding metal1 passes METAL1, stops at VIA and inserts at 1.
  const std::string key = platform::ToLowerAscii(l1);
  while (at < list_->topLevelItemCount() && platform::ToLowerAscii(list_->CellText(at, 0)) <= key) ++at;
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(l1), QString::fromStdString(l2),
                                               QString::fromStdString(c)});
  list_->insertTopLevelItem(at, item);
}

void CMarkNetDlg::UpdateButtons() {
  bool all = true;
  for (QComboBox* c : combos_) all = all && c->currentIndex() >= 0;
  EnableItem(kIdAdd, all);
}

// Names from a command may be anything, so each is looked up before the tracer sees it. Failure
// shows only in the message, as every path returns 1.
int CMarkNetDlg::AddConnection(const std::string& layer1, const std::string& layer2, const std::string& contact) {
  for (const std::string* name : {&layer1, &layer2, &contact})
    if (layers_->SearchLayer(*name) < 0) {
      Stop("The connection includes the layer not defined.\r\n");
      return 1;
    }
  // The tracer decides first; a refused rule must not reach the list, or the rows saved at closing
  // would differ from the table.
  if (tracer_->AddRule(layer1, layer2, contact) < 0) {
    Stop("The connection is wrong.\r\n");
    return 1;
  }
  may_save_ = true;
  InsertRow(layer1, layer2, contact);
  for (int id : {int(kIdFind), int(kIdClear), int(kIdDelete)}) EnableItem(id, true);
  return 1;
}

void CMarkNetDlg::AddFromChoice() {
  std::string names[3];
  for (int i = 0; i < 3; ++i) names[i] = combos_[i]->currentText().toStdString();
  if (tracer_->AddRule(names[0], names[1], names[2]) < 0) {
    Stop("The connection is wrong.\r\n");
    return;
  }
  may_save_ = true;
  InsertRow(names[0], names[1], names[2]);
  // Setting the index from code does not emit activated, so UpdateButtons does not run and Add is
  // disabled by hand.
  for (QComboBox* c : combos_) c->setCurrentIndex(-1);
  EnableItem(kIdAdd, false);
  for (int id : {int(kIdFind), int(kIdClear), int(kIdDelete)}) EnableItem(id, true);
}

void CMarkNetDlg::AfterLastRuleDeleted() {
  for (int id : {int(kIdFind), int(kIdClear), int(kIdDelete)}) EnableItem(id, false);
  tracer_->Reset();
  // The marked net stays, and so do the document's verification errors.
  if (view_) {
    view_->SetNeedsRedraw(true);
    view_->Redraw(false);
  }
}

void CMarkNetDlg::DeleteSelectedRows() {
  // Goes from the bottom up because deleting a row shifts only those below it. With rows 1 and 3
  // selected, removing 3 first leaves row 1 in place.
  for (int r = list_->topLevelItemCount() - 1; r >= 0; --r) {
    QTreeWidgetItem* item = list_->topLevelItem(r);
    if (!item->isSelected()) continue;
    // The texts must be read before the item goes; deleting a QTreeWidgetItem also takes it out of
    // the tree.
    tracer_->DeleteRule(list_->CellText(r, 0), list_->CellText(r, 1), list_->CellText(r, 2));
    delete item;
    may_save_ = true;
  }
  if (list_->topLevelItemCount() == 0) AfterLastRuleDeleted();
}

// Matches without regard to case and removes only the first matching row. The tracer gets the
// row's own spelling, not the caller's.
int CMarkNetDlg::DeleteConnection(const std::string& layer1, const std::string& layer2, const std::string& contact) {
  for (int r = 0; r < list_->topLevelItemCount(); ++r) {
    if (!platform::EqualsNoCase(list_->CellText(r, 0), layer1) || !platform::EqualsNoCase(list_->CellText(r, 1), layer2) ||
        !platform::EqualsNoCase(list_->CellText(r, 2), contact))
      continue;
    tracer_->DeleteRule(list_->CellText(r, 0), list_->CellText(r, 1), list_->CellText(r, 2));
    delete list_->topLevelItem(r);
    may_save_ = true;
    if (list_->topLevelItemCount() == 0) AfterLastRuleDeleted();
    return 1;
  }
  Stop("The connection is not exist.\r\n");
  return 1;
}

// The box is in edit cell coordinates. An empty or flat one, as when nothing was marked, still
// flags the view for redraw but invalidates no area.
void CMarkNetDlg::RedrawBox(const Rect& box) {
  if (!Alive()) return;
  view_->SetNeedsRedraw(true);
  // The net lies in the edit cell; under edit in place it is drawn where the cell is placed.
  if (!Degenerate(box)) doc_->InvalidateWorldRect(view_->EditToTop().MapRect(box));
}

// highlight_ keeps its old shapes, but Highlight() gives null while marked_ is empty.
void CMarkNetDlg::DropMark() { marked_.reset(); }

void CMarkNetDlg::ClearMark() {
  if (tracer_) tracer_->Reset();
  // The box is saved before the record is freed, as it tells which area to repaint.
  const Rect box = marked_ ? marked_->box : kEmptyBox;
  marked_.reset();
  RedrawBox(box);
}

int CMarkNetDlg::FindFromCommand() {
  if (list_->topLevelItemCount() == 0) {
    Stop("No connection exist.\r\n");
    return 1;
  }
  Find();
  return 1;
}

// Traces from the first selected object only. An empty rule list ends it silently here;
// FindFromCommand reports that case before calling.
void CMarkNetDlg::Find() {
  if (!Alive()) return;
  CCell* cell = doc_->GetEditCell();
  if (!cell) return;
  if (cell->Selection().GetSize() == 0) {
    Stop("You must select at least one object.\r\n");
    return;
  }
  if (list_->topLevelItemCount() == 0) return;
  const CObj* start = cell->Selection().GetAt(0);
  if (!start) return;
  if (start->GetKind() == kKindInstance) {
    Stop("The selected object is an instance.");
    return;
  }
  if (start->GetKind() == kKindText) {
    Stop("The selected object is a label.");
    return;
  }
  platform::WaitCursor wait;
  const std::string layer = layers_->LayerName(start->GetLayer());
  if (tracer_->FindRuleByAnyLayer(layer) < 0) {
    Stop(platform::StrFormat("The layer '%s' is not found in the connection definition.\r\n", layer.c_str()));
    return;
  }
  // Comes after the checks, so a refused start leaves the old mark in place. It also resets the
  // tracer and repaints the old net's area, which the final RedrawBox would not cover.
  ClearMark();
  const NetTracer::Outcome outcome = tracer_->Start(cell, start);
  marked_.reset();
  if (outcome == NetTracer::Outcome::kAborted) {
    platform::LogText(platform::kLogWarning, "WARNING>  Mark Net stopped; no net is marked.\r\n");
    return;
  }
  auto result = std::make_unique<NetRecord>();
  tracer_->BuildResult(result.get());
  if (result->polygons.empty()) return;
  marked_ = std::move(result);
  // result is null after the move, so the box and the polygons are taken from marked_.
  highlight_.box = marked_->box;
  highlight_.shapes = marked_->CopyPolygons();
  RedrawBox(marked_->box);
}

void CMarkNetDlg::SortByColumn(int column) {
  if (column < 0 || column > 2) return;
  // The direction is shared by all columns and flips at each click. It starts at 1, so a first
  // click on Layer 1 sorts descending, and a click on Contact after it ascending.
  sort_direction_ = -sort_direction_;
  sort_column_ = column;
  std::vector<ConnectionFileLine> rows = Rows();
  const auto key = [column](const ConnectionFileLine& l) -> const std::string& {
    return column == 0 ? l.layer1 : column == 1 ? l.layer2 : l.contact;
  };
  const bool descending = sort_direction_ < 0;
  // Descending swaps the operands instead of reversing the result, so rows with equal keys keep
  // their previous order either way. Case counts here, unlike in InsertRow.
  std::stable_sort(rows.begin(), rows.end(), [&](const ConnectionFileLine& a, const ConnectionFileLine& b) {
    return descending ? key(b) < key(a) : key(a) < key(b);
  });
  // The items are made anew, so the selection is lost; the tracer's rules are not touched.
  list_->clear();
  for (const ConnectionFileLine& l : rows)
    list_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(l.layer1),
                                                           QString::fromStdString(l.layer2),
                                                           QString::fromStdString(l.contact)}));
}

// Closes even if the save fails. The tracer and the mark go before the redraw, so that OpenFor no
// longer finds this dialog and the old net is not painted again. The window is only hidden, and
// its position is stored for the next Open.
void CMarkNetDlg::CloseDialog() {
  SaveConnectionFile();
  tracer_.reset();
  const Rect box = marked_ ? marked_->box : kEmptyBox;
  marked_.reset();
  RedrawBox(box);
  platform::CProfile profile = NetDialogProfile();
  profile.WriteInt(kSection, "XPos", x());
  profile.WriteInt(kSection, "YPos", y());
  hide();
}

void CMarkNetDlg::OnCommand(int id) {
  switch (id) {
    case kIdAdd: AddFromChoice(); break;
    case kIdFind: Find(); break;
    case kIdClear: ClearMark(); break;
    case kIdDelete: DeleteSelectedRows(); break;
    default: CDialog::OnCommand(id); break;
  }
}

void CMarkNetDlg::OnCancel() { CloseDialog(); }
