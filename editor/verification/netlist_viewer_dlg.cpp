/*
 * Loads the extracted devices of the edit cell when the window opens, then answers searches from
 * that model and highlights one record at a time in the view. A Find leaves model indexes in
 * rows_, and the list asks for its texts through a callback, so rows_ and the model must stay in
 * step. highlighted_ points at a record obtained from the model and must be set to null before the
 * model is reset. state_ separates a closed window from one that has stepped aside so that a
 * highlight can be seen; the latter keeps its results and comes back through Open or ShowAgain.
 */
#include "editor/verification/netlist_viewer_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/verification/net_dialog_support.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/nets/shape_file_reader.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/striped_list.h"

namespace {

constexpr char kSection[] = "NetlistViewer";

}  // namespace

CNetlistViewerDlg* CNetlistViewerDlg::ForDocument(CCellDoc* doc) {
  return CPerDocumentDialogs<CNetlistViewerDlg>().For(doc, [doc] { return new CNetlistViewerDlg(doc); });
}

CNetlistViewerDlg* CNetlistViewerDlg::OpenFor(const CCellDoc* doc) {
  CNetlistViewerDlg* found = CPerDocumentDialogs<CNetlistViewerDlg>::Find(doc);
  // A window hidden for a highlight still counts as open, so the test is on state_ and not on
  // visibility.
  return found && found->state_ != State::kClosed ? found : nullptr;
}

CNetlistViewerDlg::CNetlistViewerDlg(CCellDoc* doc) : CDialog(nullptr, "Netlist Viewer"), doc_(doc) {}

CNetlistViewerDlg::~CNetlistViewerDlg() = default;

void CNetlistViewerDlg::DestroyAll() { CPerDocumentDialogs<CNetlistViewerDlg>::DestroyAll(); }

bool CNetlistViewerDlg::Alive() const { return NetDialogDocumentAlive(doc_) && view_ && doc_->GetCellView() == view_; }

bool CNetlistViewerDlg::Build() {
  SetDialogSize(242, 188);
  AddEdit(kIdText, {7, 7, 120, 12});
  QComboBox* mode = AddComboBox(kIdMode, {130, 7, 50, 80}, false);
  // The position of an item is the value stored as select_mode, from 0 for Name to 7 for
  // Perimeter. A new or moved entry changes the meaning of saved profiles and needs both clamps to
  // 0..7 adjusted.
  for (const char* item : {"Name", "Net", "Model", "Value", "Width", "Length", "Area", "Perimeter"}) mode->addItem(item);
  AddButton(kIdFind, "Find", {185, 6, 50, 14}, true);
  AddButton(kIdClear, "Clear", {185, 22, 50, 14});
  AddButton(kIdCancel, "Cancel", {185, 38, 50, 14});
  AddCheckBox(kIdWhole, "Match whole word only", {7, 23, 97, 10});
  AddCheckBox(kIdRegular, "Regular expression", {7, 35, 97, 10});
  AddCheckBox(kIdScroll, "Scroll to the found", {7, 47, 97, 10});
  AddCheckBox(kIdDisplayAll, "Display all", {105, 23, 78, 10});
  AddCheckBox(kIdFindInResults, "Find in the results", {105, 35, 78, 10});
  AddCheckBox(kIdMinimize, "Minimize dialog", {105, 47, 78, 10});
  list_ = new platform::ui::CStripedListCtrl;
  AddWidget(kIdList, list_, {7, 60, 228, 108});
  list_->SetColumns({{"Name", 65}, {"N1", 55}, {"N2", 55}, {"N3", 55}, {"N4", 55}, {"Model", 65}, {"Value", 60},
                     {"W", 60}, {"L", 60}, {"Area", 60}, {"Peri", 60}});
  QObject::connect(list_, &QAbstractItemView::doubleClicked, list_,
                   [this](const QModelIndex& index) { OnDoubleClick(index.row(), index.column()); });
  AddEdit(kIdStatus, {7, 171, 100, 12})->setReadOnly(true);
  AddButton(kIdRestore, "", {0, 0, 16, 14})->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
  return true;
}

void CNetlistViewerDlg::DoDataExchange(bool save) {
  // The scroll and minimize boxes have no field in options_ and are not exchanged here; the code
  // that needs them asks the buttons.
  int whole = options_.match_whole, regular = options_.regular, all = options_.display_all;
  int in_results = options_.find_in_results, mode = options_.select_mode;
  ExchangeText(kIdText, text_, save);
  ExchangeCheck(kIdWhole, whole, save);
  ExchangeCheck(kIdRegular, regular, save);
  ExchangeCheck(kIdDisplayAll, all, save);
  ExchangeCheck(kIdFindInResults, in_results, save);
  ExchangeIndex(kIdMode, mode, save);
  // The clamp keeps the mode within the eight entries: -1 becomes 0 and 9 becomes 7. The order of
  // the values must follow the fields of NetlistViewerOptions.
  if (save) options_ = {whole != 0, regular != 0, all != 0, in_results != 0, std::clamp(mode, 0, 7)};
}

std::string CNetlistViewerDlg::CellFolder() const {
  // An empty result means that there is no live document, view or edit cell. Callers use it as
  // their test for that, not only as a path.
  CCell* cell = Alive() ? doc_->GetEditCell() : nullptr;
  if (cell && !(cell->GetFlags() & kCellLoaded)) cell->Load();
  return cell ? cell->GetFolderPath() : std::string();
}

bool CNetlistViewerDlg::Open(CCellView* view) {
  // A window that stepped aside comes back as it was, with its results and highlight; neither the
  // profile nor the files are read again.
  if (state_ == State::kHiddenForHighlight) {
    show();
    state_ = State::kShown;
    return true;
  }
  if (state_ == State::kShown) return true;
  if (!view) return false;
  view_ = view;
  if (!IsCreated() && !Create(nullptr)) return false;
  // Cleared before the exchange below, so each new opening starts with an empty search box.
  text_.clear();
  const platform::CProfile p = NetDialogProfile();
  options_.match_whole = p.GetInt(kSection, "MatchWhole", 0) != 0;
  options_.regular = p.GetInt(kSection, "Regular", 0) != 0;
  options_.display_all = p.GetInt(kSection, "DisplayAll", 0) != 0;
  options_.find_in_results = p.GetInt(kSection, "FindInResults", 0) != 0;
  options_.select_mode = int(std::clamp<int64_t>(p.GetInt(kSection, "SelectMode", 0), 0, 7));
  UpdateData(false);
  SetItemText(kIdStatus, "");
  ItemAs<QAbstractButton>(kIdScroll)->setChecked(p.GetInt(kSection, "ScrollTo", 0) != 0);
  ItemAs<QAbstractButton>(kIdMinimize)->setChecked(false);
  // This reads the check boxes, so it has to follow the lines that set them from the profile.
  ApplyEnabling();
  ShowItem(kIdRestore, false);
  move(int(p.GetInt(kSection, "XPos", 0)), int(p.GetInt(kSection, "YPos", 0)));
  show();
  state_ = State::kShown;
  platform::WaitCursor wait;
  ShapeFileReader reader;
  const std::string folder = CellFolder();
  // On failure CloseDialog undoes the opening: it resets the model, sets the state to closed and
  // hides the window already shown above.
  if (folder.empty() || !model_.Load(folder, &reader)) {
    CloseDialog();
    return false;
  }
  return true;
}

void CNetlistViewerDlg::ApplyEnabling() {
  const bool all = ItemAs<QAbstractButton>(kIdDisplayAll)->isChecked();
  // Display all overrides the other search settings, so they are emptied or unticked as well as
  // disabled, and a later exchange cannot pick up leftovers from them.
  if (all) {
    SetItemText(kIdText, "");
    for (int id : {int(kIdFindInResults), int(kIdWhole), int(kIdRegular)})
      ItemAs<QAbstractButton>(id)->setChecked(false);
    ItemAs<QComboBox>(kIdMode)->setCurrentIndex(0);
  }
  for (int id : {int(kIdText), int(kIdFindInResults), int(kIdRegular), int(kIdMode)}) EnableItem(id, !all);
  // Whole word is left out of the loop above because it depends on two boxes: it is available only
  // when both Display all and Regular expression are off.
  EnableItem(kIdWhole, !all && !ItemAs<QAbstractButton>(kIdRegular)->isChecked());
}

void CNetlistViewerDlg::SetSearchText(const std::string& text) { SetItemText(kIdText, text); }

std::string CNetlistViewerDlg::Status() const { return ItemText(kIdStatus); }

void CNetlistViewerDlg::FillList() {
  rows_ = model_.FoundDevices();
  list_->SetRows(int(rows_.size()), [this](int row, int column) {
    // The list can ask for a row after rows_ has been emptied, as when Reset runs on a hidden
    // window and leaves the row count alone. Such a row gives blank text.
    if (row < 0 || size_t(row) >= rows_.size()) return std::string();
    const std::vector<std::string> texts = model_.RowTexts(rows_[size_t(row)]);
    // A device with fewer texts than the list has columns shows blanks in the rest.
    return column >= 0 && size_t(column) < texts.size() ? texts[size_t(column)] : std::string();
  });
}

void CNetlistViewerDlg::Find() {
  UpdateData(true);
  // An empty search text without Display all leaves the previous rows and status in place.
  if (text_.empty() && !options_.display_all) return;
  rows_.clear();
  // The old rows go before the search, since a search that finds nothing does not call FillList
  // and would otherwise leave them on show.
  list_->SetRows(0, {});
  ShapeFileReader reader;
  // The folder is passed only when the model holds nothing, for instance after Reset dropped the
  // results. That lets a Find load them again without reopening the window.
  const int found = model_.Find(text_, options_, model_.Loaded() ? std::string() : CellFolder(), &reader);
  if (!model_.Loaded()) {
    SetItemText(kIdStatus, "Total found: 0 ");
    return;
  }
  if (options_.display_all) {
    SetItemText(kIdStatus, platform::StrFormat("Total found: %d ", found));
    FillList();
    return;
  }
  if (found > 0) FillList();
  SetItemText(kIdStatus, platform::StrFormat("Total found: %d", found));
}

bool CNetlistViewerDlg::BoxUnderDialog(const Rect& box) const {
  if (!Alive() || !isVisible() || box.left > box.right) return false;
  // The corners are converted separately and put in order afterwards, as the pixel axes need not
  // run the same way as the cell's. With pixels (100,80) and (140,60) and the canvas at (300,200)
  // on the screen, the tested area runs from (395,255) to (445,285), including the margin of 5
  // pixels.
  const platform::PixPoint a = view_->Drawer().ToPixel({box.left, box.top});
  const platform::PixPoint b = view_->Drawer().ToPixel({box.right, box.bottom});
  QPoint origin(0, 0);
  // The view widget has no meta-object of its own: a search by its type would give every widget.
  if (CMainFrame* frame = GetMainFrame())
    for (QWidget* child : frame->findChildren<QWidget*>())
      if (auto* w = dynamic_cast<CCellViewWidget*>(child); w && w->View() == view_ && w->Canvas())
        origin = w->Canvas()->mapToGlobal(QPoint(0, 0));
  const QRect on_screen(QPoint(std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5) + origin,
                        QPoint(std::max(a.x, b.x) + 5, std::max(a.y, b.y) + 5) + origin);
  return on_screen.intersects(frameGeometry());
}

void CNetlistViewerDlg::RedrawBox(const Rect& box) {
  if (!Alive() || box.left > box.right) return;
  view_->SetNeedsRedraw(true);
  // The boxes are the edit cell's; under edit in place the shapes are drawn where the cell is placed.
  doc_->InvalidateWorldRect(view_->EditToTop().MapRect(box));
}

void CNetlistViewerDlg::OnDoubleClick(int row, int column) {
  // Columns 0 to 4 hold the device name and the nets N1 to N4, the only texts with a record to
  // highlight. The folder test is there to stop when the document or its cell is gone.
  if (column < 0 || column > 4 || row < 0 || size_t(row) >= rows_.size() || CellFolder().empty()) return;
  const std::string text = list_->Text(row, column);
  const NetRecord* record = model_.Lookup(column, text);
  if (!record) return;
  // The dialog steps aside only if it would cover the shape, and before the redraw is requested.
  if (BoxUnderDialog(record->box)) {
    hide();
    state_ = State::kHiddenForHighlight;
  }
  // The old box must be invalidated while highlighted_ still points at the old record, or its
  // outline would stay on the screen.
  if (highlighted_) RedrawBox(highlighted_->box);
  highlighted_ = record;
  // The view is given this copy through GetHighlighted, while highlighted_ decides whether there
  // is anything to draw.
  highlight_ = {record->box, record->CopyPolygons()};
  if (ItemAs<QAbstractButton>(kIdScroll)->isChecked()) {
    CentreViewOn(view_, record->box);
  } else {
    RedrawBox(record->box);
  }
}

void CNetlistViewerDlg::Clear() {
  if (!highlighted_) return;
  // The box is copied because the pointer is set to null before the redraw, so that GetHighlighted
  // already returns null when the view paints.
  const Rect box = highlighted_->box;
  if (BoxUnderDialog(box)) {
    hide();
    state_ = State::kHiddenForHighlight;
  }
  highlighted_ = nullptr;
  RedrawBox(box);
}

void CNetlistViewerDlg::ShowAgain() {
  // Tested here and again when the timer fires. Several paints may each post a call before the
  // first one runs, and the window may be shown or closed in between; the later calls then do
  // nothing. With this as the timer's context, Qt drops the call if the dialog is destroyed.
  if (state_ != State::kHiddenForHighlight) return;
  // Never from inside the paint that asked.
  QTimer::singleShot(0, this, [this] {
    if (state_ != State::kHiddenForHighlight) return;
    show();
    state_ = State::kShown;
  });
}

void CNetlistViewerDlg::Reset() {
  // The pointer goes first because the record belongs with the results dropped on the next line.
  // state_ is left alone, so an open window stays open and its next Find loads again.
  highlighted_ = nullptr;
  model_.Reset();
  rows_.clear();
  if (isVisible()) list_->SetRows(0, {});
}

void CNetlistViewerDlg::Minimize(bool on) {
  if (on) {
    // The size is kept for the way back, and the minimum is lifted because Qt would otherwise stop
    // the resize at it.
    full_size_ = size();
    ShowItem(kIdRestore, true);
    setMinimumSize(0, 0);
    resize(29, 25);
    SetItemText(kIdText, "");
    EnableItem(kIdText, false);
  } else {
    ShowItem(kIdRestore, false);
    if (full_size_.isValid()) resize(full_size_);
    // The Restore button leads here without touching the check box, so it is unticked by hand; the
    // next tick is then a change again. The search text emptied on shrinking is not brought back.
    ItemAs<QAbstractButton>(kIdMinimize)->setChecked(false);
    EnableItem(kIdText, !ItemAs<QAbstractButton>(kIdDisplayAll)->isChecked());
  }
  minimized_ = on;
}

void CNetlistViewerDlg::CloseDialog() {
  if (highlighted_) {
    // The box is copied and the pointer cleared before the model is reset, since the record must
    // not be used after that.
    const Rect box = highlighted_->box;
    highlighted_ = nullptr;
    RedrawBox(box);
  }
  model_.Reset();
  rows_.clear();
  state_ = State::kClosed;
  UpdateData(true);
  platform::CProfile p = NetDialogProfile();
  p.WriteInt(kSection, "MatchWhole", options_.match_whole);
  p.WriteInt(kSection, "Regular", options_.regular);
  p.WriteInt(kSection, "ScrollTo", ItemAs<QAbstractButton>(kIdScroll)->isChecked());
  p.WriteInt(kSection, "DisplayAll", options_.display_all);
  p.WriteInt(kSection, "FindInResults", options_.find_in_results);
  p.WriteInt(kSection, "SelectMode", options_.select_mode);
  // Open sets a position but no size, so the full size has to be put back now for the next
  // opening.
  if (minimized_) Minimize(false);
  p.WriteInt(kSection, "XPos", x());
  p.WriteInt(kSection, "YPos", y());
  hide();
}

void CNetlistViewerDlg::OnCommand(int id) {
  switch (id) {
    case kIdFind: Find(); break;
    case kIdClear: Clear(); break;
    // Cancel closes the dialog as Esc does.
    case kIdCancel: CloseDialog(); break;
    case kIdDisplayAll:
    // Either box changes what the others may do, so both run the same full pass over the controls.
    case kIdRegular: ApplyEnabling(); break;
    case kIdMinimize: Minimize(ItemAs<QAbstractButton>(kIdMinimize)->isChecked()); break;
    case kIdRestore: Minimize(false); break;
    default: CDialog::OnCommand(id); break;
  }
}

void CNetlistViewerDlg::OnCancel() { CloseDialog(); }
