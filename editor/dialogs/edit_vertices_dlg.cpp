/*
 * Lists the vertices of the one selected object and edits them by issuing commands instead of
 * touching the object. FillList copies the points into vertices_ in database units and ShowRows
 * displays them. Edits build a new point list, send it through RunLine, and then Refresh or
 * FillList brings the window back in line with the object. For boxes and polygons vertices_ ends
 * with a copy of the first point that has no row, so row 0 and the last entry must change
 * together. The document or view can go away while the window exists, so handlers check Alive
 * before using them.
 */
#include "editor/dialogs/edit_vertices_dlg.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/dialogs/tool_dialog_panel.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/edit_vertex_tool.h"
#include "editor/tools/mouse_tool.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_position.h"

namespace {

constexpr const char* kSection = "EditVertices";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// Each window adds itself in its constructor and removes itself in its destructor, so the list
// never holds a deleted one.
std::vector<CEditVerticesDlg*>& OpenWindows() {
  static std::vector<CEditVerticesDlg*> windows;
  return windows;
}

// A coordinate text that reads as one number, rounded to three decimals; nothing otherwise.
std::optional<double> RoundedMicrons(const std::string& text) {
  if (!IsNumberText(text)) return std::nullopt;
  const std::optional<double> v = platform::ParseDouble(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return platform::ParseDouble(platform::StrFormat("%.3f", *v));
}

// Micrometres to database units of a thousandth: 1.235 gives 1235. Rounding matters because the
// product may fall just below the whole number, and values beyond 32 bits are clamped.
int32_t Units(double microns) { return SaturateToInt32(RoundToInt(microns * 1000)); }

std::string Cell(int32_t units) { return platform::StrFormat("%.3lf", units * 0.001); }

}  // namespace

// --- the point dialogs ---

CEditVerticesPointDlg::CEditVerticesPointDlg(bool edit, QWidget* parent)
    : CDialog(parent, edit ? "Edit Vertices Edit Point" : "Edit Vertices Add Point"), edit_(edit) {}

// The fields get their text from x_text and y_text, so a caller that wants them prefilled sets
// both before DoModal.
bool CEditVerticesPointDlg::Build() {
  SetDialogSize(150, 62);
  AddStatic(-1, "Point X : ", {7, 9, 40, 10});
  AddEdit(kX, {50, 7, 90, 12});
  AddStatic(-1, "Point Y : ", {7, 25, 40, 10});
  AddEdit(YId(), {50, 23, 90, 12});
  AddButton(platform::IDOK, "OK", {35, 42, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {90, 42, 50, 14});
  SetItemText(kX, x_text);
  SetItemText(YId(), y_text);
  return true;
}

void CEditVerticesPointDlg::OnOK() {
  x_text = ItemText(kX);
  y_text = ItemText(YId());
  const std::optional<double> rx = RoundedMicrons(x_text), ry = RoundedMicrons(y_text);
  // Unless both texts read as numbers, the dialog stays open with what was typed and x and y keep
  // their values.
  if (!rx || !ry) return;
  x = *rx;
  y = *ry;
  // The texts are rewritten from the rounded numbers, so "1.23456" becomes "1.235" and agrees with
  // x.
  x_text = platform::StrFormat("%.3f", x);
  y_text = platform::StrFormat("%.3f", y);
  SetItemText(kX, x_text);
  SetItemText(YId(), y_text);
  EndDialog(platform::IDOK);
}

// --- the window ---

CEditVerticesDlg::CEditVerticesDlg(CCellDoc* doc, CCellView* view, QWidget* parent)
    : CDialog(parent, "Edit Vertices"), doc_(doc), view_(view) {
  platform::ui::IgnoreEscape(*this);
  OpenWindows().push_back(this);
}

CEditVerticesDlg::~CEditVerticesDlg() {
  auto& open = OpenWindows();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

CEditVerticesDlg* CEditVerticesDlg::Find(const CCellView* view) {
  // Skips windows that are detached or whose document has closed, so a caller gets only one it can
  // use.
  for (CEditVerticesDlg* d : OpenWindows())
    if (d->view_ == view && !d->detached_ && d->Alive()) return d;
  return nullptr;
}

CEditVerticesDlg* CEditVerticesDlg::CreateModeless(CCellDoc* doc, CCellView* view, QWidget* parent) {
  if (!doc || !view) return nullptr;
  auto* dialog = new CEditVerticesDlg(doc, view, parent);
  // Create comes first because the list control must exist before FillList. If either step fails,
  // the window is marked detached so that Find passes over it until the delete.
  if (!dialog->Create(parent) || !doc->StartEditVertices()) {
    dialog->detached_ = true;
    dialog->hide();
    delete dialog;
    return nullptr;
  }
  platform::ui::RestorePosition(*dialog, EditorProfile(), kSection);
  // Add and Edit need exactly one selected row, and nothing is selected yet; OnListClick enables
  // them.
  dialog->EnableItem(kAdd, false);
  dialog->EnableItem(kEdit, false);
  dialog->FillList();
  view->Redraw(false);
  return dialog;
}

bool CEditVerticesDlg::Build() {
  SetDialogSize(230, 190);
  auto* list = new platform::ui::CReportList(ControlParent(), {{"No", 30}, {"X Point", 80}, {"Y Point", 80}});
  AddWidget(kList, list, {7, 7, 160, 176});
  list->SetColumnAlignment(0, Qt::AlignHCenter);
  list->SetColumnAlignment(1, Qt::AlignRight);
  list->SetColumnAlignment(2, Qt::AlignRight);
  list->SetGridLines(true);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->installEventFilter(this);
  list->SetOnClick([this](int, int) { OnListClick(); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list](QTreeWidgetItem* item, int column) {
    // The "No" column is only a row index, so just the two coordinate columns can be edited in
    // place.
    if (column != 1 && column != 2) return;
    const int row = list->indexOfTopLevelItem(item);
    list->EditCell(row, column, 0, [this](int r, int c, std::optional<std::string> text, bool) {
      // Without a text the edit brought no value, and the row stays as it is.
      if (text) OnCellEdited(r, c, *text);
    });
  });
  int y = 7;
  for (const auto& [id, text] : {std::pair{int(kEdit), "Edit"}, std::pair{int(kAdd), "Add"}, std::pair{int(kDelete), "Delete"},
                                 std::pair{int(kClose), "Close"}, std::pair{int(kTextMode), "Text Mode"}}) {
    AddButton(id, text, {173, y, 50, 14});
    y += 18;
  }
  return true;
}

platform::ui::CReportList* CEditVerticesDlg::List() const { return ItemAs<platform::ui::CReportList>(kList); }

// The document is first looked up by address among the open ones; only then is doc_ followed to
// compare its view. Swapping the two tests would read through a pointer to a closed document.
bool CEditVerticesDlg::Alive() const {
  if (detached_) return false;
  const auto& docs = CCellDoc::Documents();
  return std::find(docs.begin(), docs.end(), doc_) != docs.end() && doc_->GetCellView() == view_;
}

// Null unless exactly one object is selected, so with several selected the list is empty and the
// edits do nothing.
const CObj* CEditVerticesDlg::SingleObject() const {
  CCell* cell = Alive() ? doc_->GetEditCell() : nullptr;
  if (!cell) return nullptr;
  const CSelection& s = std::as_const(*cell).Selection();
  return s.GetSize() == 1 ? s.GetAt(0) : nullptr;
}

// True for the kinds whose point list is closed, that is, whose last point repeats the first.
// ShowRows and the edits use this to leave out or update that last point.
bool CEditVerticesDlg::Ring() const {
  const CObj* o = SingleObject();
  return o && (o->GetKind() & (kKindBox | kKindBoundary));
}

// Checks the whole selection and stops at the first object without editable vertices, so the
// message is logged once. Also false, without a message, when there is no edit cell.
bool CEditVerticesDlg::Guard() const {
  CCell* cell = Alive() ? doc_->GetEditCell() : nullptr;
  if (!cell) return false;
  for (CObj* o : std::as_const(*cell).Selection())
    if (o && (o->GetKind() & (kKindInstance | kKindCircle | kKindEllipse))) {
      platform::LogText(platform::kLogError, "ERROR>  Instance / Circle / Arc / Donut / Ellipse object detected\r\n");
      return false;
    }
  return true;
}

void CEditVerticesDlg::FillList() {
  vertices_.clear();
  const CObj* o = SingleObject();
  if (o) {
    switch (o->GetKind()) {
      case kKindBox: {
        const Rect& b = o->GetBox();
        // A box stores only its edges, so its corners are spelled out as a closed ring of five
        // points, matching the form of a polygon.
        vertices_ = {{b.left, b.top}, {b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}};
        break;
      }
      case kKindBoundary: {
        const auto* p = static_cast<const CBoundary*>(o);
        vertices_.assign(p->GetVertices(), p->GetVertices() + p->GetVertexCount());
        break;
      }
      case kKindPath: {
        const auto* p = static_cast<const CPath*>(o);
        vertices_.assign(p->GetVertices(), p->GetVertices() + p->GetVertexCount());
        break;
      }
      default: break;
    }
  }
  ShowRows();
}

void CEditVerticesDlg::ShowRows() {
  platform::ui::CReportList* list = List();
  const platform::ui::RedrawSuspender suspend(list);
  list->clear();
  // Hides the closing point: a box has five entries in vertices_ but four rows. Row i is still
  // vertices_[i].
  const size_t shown = Ring() && !vertices_.empty() ? vertices_.size() - 1 : vertices_.size();
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(shown));
  for (size_t i = 0; i < shown; ++i) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::number(i));
    item->setText(1, QString::fromStdString(Cell(vertices_[i].x)));
    item->setText(2, QString::fromStdString(Cell(vertices_[i].y)));
    items.append(item);
  }
  list->addTopLevelItems(items);
}

// Returned in ascending order, which OnDelete relies on for its binary search and for taking the
// last row from the back.
std::vector<int> CEditVerticesDlg::SelectedRows() const {
  std::vector<int> rows;
  const platform::ui::CReportList* list = List();
  for (QTreeWidgetItem* item : list->selectedItems()) rows.push_back(list->indexOfTopLevelItem(item));
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CEditVerticesDlg::SelectRows(const std::vector<int>& rows) {
  platform::ui::CReportList* list = List();
  list->clearSelection();
  for (int r : rows)
    if (QTreeWidgetItem* item = list->topLevelItem(r)) {
      item->setSelected(true);
      // NoUpdate moves the current item without touching the selection; the default would deselect
      // the rows chosen before it.
      list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
  OnListClick();
}

void CEditVerticesDlg::SelectRow(int row) {
  platform::ui::CReportList* list = List();
  list->clearSelection();
  if (QTreeWidgetItem* item = list->topLevelItem(row)) {
    item->setSelected(true);
    list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    list->scrollToItem(item);
  }
  list->setFocus();
  OnListClick();
}

// Takes over the selected rows as the points to mark, in micrometres. With no row selected it
// returns early, leaving the former points and button states. SelectRows and SelectRow call it
// themselves after changing the selection.
void CEditVerticesDlg::OnListClick() {
  if (!Alive() || !doc_->GetEditCell() || !SingleObject()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  EnableItem(kAdd, rows.size() == 1);
  EnableItem(kEdit, rows.size() == 1);
  selected_.clear();
  for (int r : rows) {
    if (r < 0 || size_t(r) >= vertices_.size()) continue;
    selected_.push_back({vertices_[size_t(r)].x * 0.001, vertices_[size_t(r)].y * 0.001});
  }
  // Rows are sorted, so the text shows the point of the lowest selected row in the list, whatever
  // was clicked last.
  if (!selected_.empty())
    selected_text_ = FormatMicrons(selected_.back().x_um) + ", " + FormatMicrons(selected_.back().y_um);
  view_->Redraw(false);
}

// Writes each point as one "x,y" argument in micrometres, so (1500, -250) becomes "1.500,-0.250",
// and returns the command's result.
int CEditVerticesDlg::RunLine(const std::string& word, const std::vector<Point>& points) {
  CCommand line;
  line.SetName(std::string_view(word));
  for (const Point& p : points) line.AddArg(platform::StrFormat("%.3f,%.3f", p.x * 0.001, p.y * 0.001));
  return CMouseTool::IssueCommand(line, CMouseTool::EchoLine(line));
}

// Brings the window in line after an EditVertex command. `list` is the point list that was sent;
// it is adopted only if the command succeeded and the object now has that many points. Otherwise
// the points are read back from the object.
void CEditVerticesDlg::Refresh(int result, std::vector<Point> list) {
  if (!Alive()) return;
  const std::vector<Point> shown = std::move(vertices_);
  // A moved-from vector has no specified content, so it is emptied explicitly before
  // StartEditVertices runs.
  vertices_.clear();
  doc_->StartEditVertices();
  const CObj* o = SingleObject();
  int count = -1;
  if (o && o->GetKind() == kKindBox) count = 5;
  if (o && o->GetKind() == kKindBoundary) count = static_cast<const CBoundary*>(o)->GetVertexCount();
  if (o && o->GetKind() == kKindPath) count = static_cast<const CPath*>(o)->GetVertexCount();
  if (result && int(list.size()) == count) {
    vertices_ = std::move(list);
    // An edit that keeps the count moves a vertex or two: only their rows are written again.
    platform::ui::CReportList* rows = List();
    const size_t listed = Ring() && !vertices_.empty() ? vertices_.size() - 1 : vertices_.size();
    // A different number of points, as after Add, needs all rows rebuilt. Adding to a
    // four-cornered polygon turns 5 entries into 6, and ShowRows then makes 5 rows.
    if (shown.size() != vertices_.size() || size_t(rows->topLevelItemCount()) != listed) {
      ShowRows();
      return;
    }
    for (size_t i = 0; i < listed; ++i) {
      // Rows that did not change are left alone; here `shown` still holds the points from before
      // the edit.
      if (shown[i] == vertices_[i]) continue;
      QTreeWidgetItem* item = rows->topLevelItem(int(i));
      item->setText(1, QString::fromStdString(Cell(vertices_[i].x)));
      item->setText(2, QString::fromStdString(Cell(vertices_[i].y)));
    }
  } else {
    FillList();
  }
}

void CEditVerticesDlg::OnDelete() {
  if (!Guard()) return;
  const std::vector<int> rows = SelectedRows();
  const CObj* o = SingleObject();
  if (rows.empty() || !o) return;
  const bool ring = Ring();
  const int shown = List()->topLevelItemCount();
  // Counted in visible rows, without the closing point. A ring with 5 rows may lose 2, leaving 3;
  // a path with 3 rows may not lose 2, as that leaves 1.
  const int left = shown - int(rows.size());
  if (ring && left < 3) {
    platform::LogText(platform::kLogError, "ERROR>  The Rectangle or Polygon must be more than 3 Points.\r\n");
    return;
  }
  if (!ring && left < 2) {
    platform::LogText(platform::kLogError, "ERROR>  The Path must be more than 2 Points.\r\n");
    return;
  }
  // Deleting by coordinates takes the first vertex at the point: where a selected point occurs twice,
  // the whole list without the selected rows says which one goes.
  bool repeated = false;
  // Only the visible rows are searched: the hidden closing point equals row 0 and would make that
  // row of a ring look repeated every time.
  for (int r : rows)
    repeated = repeated || std::count(vertices_.begin(), vertices_.begin() + shown, vertices_[size_t(r)]) > 1;
  if (repeated) {
    std::vector<Point> rest;
    for (int i = 0; i < shown; ++i)
      if (!std::binary_search(rows.begin(), rows.end(), i)) rest.push_back(vertices_[size_t(i)]);
    // The closing point was left out with the hidden entry, so the ring is closed again on its new
    // first point, which may differ if row 0 was deleted.
    if (ring) rest.push_back(rest.front());
    RunLine("EditVertex", rest);
  } else {
    // The points are copied out before the first command runs. Each is then deleted by its
    // coordinates, so earlier deletions do not shift later ones as row numbers would.
    std::vector<Point> points;
    for (int r : rows) points.push_back(vertices_[size_t(r)]);
    for (const Point& p : points) RunLine("DeleteVertex", {p});
  }
  // The commands may have ended this window's document, so nothing of it is used before this
  // check.
  if (!Alive()) return;
  vertices_.clear();
  view_->Redraw(false);
  doc_->StartEditVertices();
  FillList();
  const int last = rows.back();
  // Selects the row that moved up into the gap. Of 5 rows, deleting row 1 selects row 1 and
  // deleting row 4 selects row 3; deleting rows 3 and 4 leaves 3 rows, puts 4 out of range and
  // selects row 0.
  SelectRow(last < left ? last : last == left ? left - 1 : 0);
}

void CEditVerticesDlg::EditSelectedPoint(bool add) {
  std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  CEditVerticesPointDlg point(!add, this);
  if (!add) {
    const Point& v = vertices_[size_t(rows[0])];
    point.x_text = Cell(v.x);
    point.y_text = Cell(v.y);
  }
  if (point.DoModal() != platform::IDOK) return;
  if (!Guard()) return;
  // Read again, because the selection or the object may have changed while the point dialog was
  // open.
  rows = SelectedRows();
  if (rows.empty() || !SingleObject()) return;
  const int row = rows[0];
  const Point p{Units(point.x), Units(point.y)};
  std::vector<Point> list = vertices_;
  if (add) {
    // Inserted after the selected row. On the last visible row of a ring this is still before the
    // closing point: with four corners and row 3 selected, the new point gets index 4 and the ring
    // stays closed.
    list.insert(list.begin() + row + 1, p);
  } else {
    list[size_t(row)] = p;
    // Row 0 also stands for the closing point; moving only one of them would leave the ring open.
    if (row == 0 && Ring()) list.back() = p;
  }
  const int result = RunLine("EditVertex", list);
  Refresh(result, std::move(list));
  SelectRow(add ? row + 1 : row);
}

void CEditVerticesDlg::OnAdd() { EditSelectedPoint(true); }
void CEditVerticesDlg::OnEdit() { EditSelectedPoint(false); }

void CEditVerticesDlg::OnCellEdited(int row, int column, const std::string& text) {
  const std::optional<double> value = RoundedMicrons(text);
  if (!value) {
    platform::ShowMessageBox("Number is not allowed");
    // Puts the object's own values back into the rows, replacing the rejected text.
    FillList();
    return;
  }
  if (!Guard()) return;
  if (SelectedRows().empty() || !SingleObject() || row < 0 || size_t(row) >= vertices_.size()) return;
  if (column != 1 && column != 2) return;
  std::vector<Point> list = vertices_;
  // Changes only the edited coordinate; the other keeps its exact stored units and does not go
  // through text.
  auto set = [&](Point& p) { (column == 1 ? p.x : p.y) = Units(*value); };
  set(list[size_t(row)]);
  if (row == 0 && Ring()) set(list.back());
  const int result = RunLine("EditVertex", list);
  Refresh(result, std::move(list));
  SelectRow(row);
}

void CEditVerticesDlg::OnClose() {
  CCommandHost* host = CommandHost();
  // Without an interpreter the cancel below could not run, so the window stays open and unchanged.
  if (!host || !host->GetInterpreter()) return;
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, kSection);
  if (Alive()) view_->Redraw(false);
  vertices_.clear();
  selected_.clear();
  selected_text_.clear();
  // Detached before the cancel, so whatever RunCancel sets off no longer finds this window as a
  // live one.
  Detach();
  CMouseTool::RunCancel();
}

void CEditVerticesDlg::OnTextMode() {
  OnClose();
  // Stored before EditVertex is issued, so the command already finds the text mode in the profile.
  // Nothing after OnClose uses a member of this window.
  EditorProfile().WriteString(kSection, "EditMode", "Text");
  CCommand line;
  line.SetName("EditVertex");
  CMouseTool::IssueCommand(line, "");
}

void CEditVerticesDlg::Detach() { DetachToolWindow(*this, &detached_); }

void CEditVerticesDlg::OnCommand(int id) {
  switch (id) {
    case kDelete: return OnDelete();
    case kAdd: return OnAdd();
    case kEdit: return OnEdit();
    case kClose: return OnClose();
    case kTextMode: return OnTextMode();
    default: CDialog::OnCommand(id);
  }
}

// Cancelling takes the same way out as Close, so the position is saved and the running tool is
// cancelled too.
void CEditVerticesDlg::OnCancel() { OnClose(); }

bool CEditVerticesDlg::eventFilter(QObject* watched, QEvent* event) {
  // The key's release is used because a filter sees events before the list does: on the press the
  // selection would still be the old row.
  if (watched == List() && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) OnListClick();
  }
  return CDialog::eventFilter(watched, event);
}

// The factory gives the tool a panel around a new window. It returns null when the window cannot
// be made, for instance when the tool has no view.
void InstallEditVerticesDialog(QWidget* parent) {
  CurrentEditVerticesPanelFactory() = [parent](CEditVertexTool& tool) -> std::unique_ptr<CEditVerticesPanel> {
    CCellView* view = tool.View();
    CEditVerticesDlg* dialog = CEditVerticesDlg::CreateModeless(view ? view->Document() : nullptr, view, parent);
    if (!dialog) return nullptr;
    return std::make_unique<CToolDialogPanel<CEditVerticesPanel, CEditVerticesDlg>>(dialog);
  };
}
