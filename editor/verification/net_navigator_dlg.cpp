/*
 * Runs a modeless search window: a Find fills a model of net rows, the list mirrors that model,
 * and View turns the checked rows into shapes for the view to draw. List row i is model row i
 * throughout, so sorting and checking go through the model first and the list is rewritten from
 * it. Open must succeed before the list is used, and CloseDialog only hides the window, so the
 * same object serves the next Show. Whatever changes the drawn nets empties or refills drawn_ and,
 * except in Reset, also invalidates their box so that the view repaints.
 */
#include "editor/verification/net_navigator_dlg.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <memory>

#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/verification/net_dialog_support.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/nets/shape_file_reader.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/ui/controls.h"

namespace {

constexpr char kSection[] = "NetNavigator";

}  // namespace

CNetNavigatorDlg* CNetNavigatorDlg::ForDocument(CCellDoc* doc) {
  // The factory lambda has to be written inside a member, since the constructor is private.
  return CPerDocumentDialogs<CNetNavigatorDlg>().For(doc, [doc] { return new CNetNavigatorDlg(doc); });
}

CNetNavigatorDlg* CNetNavigatorDlg::OpenFor(const CCellDoc* doc) {
  CNetNavigatorDlg* found = CPerDocumentDialogs<CNetNavigatorDlg>::Find(doc);
  // A closed dialog still exists, merely hidden, so finding the object is not enough; open_ tells
  // whether it is in use.
  return found && found->open_ ? found : nullptr;
}

CNetNavigatorDlg::CNetNavigatorDlg(CCellDoc* doc) : CDialog(nullptr, "Net Navigator"), doc_(doc) {}

CNetNavigatorDlg::~CNetNavigatorDlg() = default;

void CNetNavigatorDlg::DestroyAll() { CPerDocumentDialogs<CNetNavigatorDlg>::DestroyAll(); }

// The document check comes first because doc_ may be dereferenced only after it passes. A document
// that now has another view also counts as not alive, which keeps view_ from being used once it
// has been replaced.
bool CNetNavigatorDlg::Alive() const { return NetDialogDocumentAlive(doc_) && view_ && doc_->GetCellView() == view_; }

bool CNetNavigatorDlg::Build() {
  SetDialogSize(262, 140);
  AddStatic(-1, "Name/No.", {7, 9, 36, 8});
  AddEdit(kIdName, {45, 7, 149, 12});
  AddCheckBox(kIdWhole, "Match &whole word only", {7, 23, 100, 10});
  AddCheckBox(kIdCase, "Match c&ase", {7, 35, 100, 10});
  AddCheckBox(kIdRegular, "Regular &expression", {110, 23, 80, 10});
  AddCheckBox(kIdScroll, "&Scroll to found net", {110, 35, 80, 10});
  AddCheckBox(kIdMinimize, "&Minimize dialog", {110, 47, 80, 10});
  AddButton(kIdFind, "&Find", {205, 6, 50, 14}, true);
  list_ = new platform::ui::CReportList(nullptr, {{"Net ID", 63}, {"Name", 70}, {"Schematic", 80}});
  list_->SetGridLines(true);
  list_->setRootIsDecorated(false);
  AddWidget(kIdList, list_, {7, 60, 195, 73});
  for (int c = 0; c < 3; ++c) list_->SetColumnAlignment(c, Qt::AlignHCenter);
  QObject::connect(list_->header(), &QHeaderView::sectionClicked, list_, [this](int column) { SortByColumn(column); });
  // Qt sends itemChanged for changes made by code as well as by the user. guard_ is set while the
  // list is being rewritten, so only a user's click on the check box in column 0 reaches CheckRow.
  QObject::connect(list_, &QTreeWidget::itemChanged, list_, [this](QTreeWidgetItem* item, int column) {
    if (guard_ || column != 0) return;
    CheckRow(list_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
  });
  AddButton(kIdSelectAll, "Se&lect All", {205, 60, 50, 14});
  AddButton(kIdDeselectAll, "&Deselect All", {205, 77, 50, 14});
  AddButton(kIdView, "&View", {205, 94, 50, 14});
  AddButton(kIdClear, "Clea&r", {205, 111, 50, 14});
  AddButton(2, "&Close", {205, 22, 50, 14});
  AddButton(kIdRestore, "", {0, 0, 16, 14})->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
  return true;
}

void CNetNavigatorDlg::DoDataExchange(bool save) {
  int whole = options_.match_whole, match_case = options_.match_case, regular = options_.regular;
  int scroll = options_.scroll_to, minimize = options_.minimize;
  ExchangeText(kIdName, text_, save);
  ExchangeCheck(kIdWhole, whole, save);
  ExchangeCheck(kIdCase, match_case, save);
  ExchangeCheck(kIdRegular, regular, save);
  ExchangeCheck(kIdScroll, scroll, save);
  ExchangeCheck(kIdMinimize, minimize, save);
  // The values are matched by position, so this order must follow the field order of
  // NavigatorOptions.
  if (save) options_ = {whole != 0, match_case != 0, regular != 0, scroll != 0, minimize != 0};
}

bool CNetNavigatorDlg::Show(CCellView* view) {
  // A visible window keeps its rows and options. In any other case Open reads the options from the
  // profile again and InitColumns empties the list.
  if (open_ && isVisible()) return true;
  if (!Open(view)) return false;
  InitColumns();
  show();
  return true;
}

bool CNetNavigatorDlg::Open(CCellView* view) {
  if (!view) return false;
  view_ = view;
  // The window is created once and reused by later openings, so everything below must set its
  // state anew each time.
  if (!IsCreated() && !Create(nullptr)) return false;
  const platform::CProfile p = NetDialogProfile();
  options_.match_whole = p.GetInt(kSection, "MatchWhole", 0) != 0;
  options_.match_case = p.GetInt(kSection, "MatchCase", 0) != 0;
  options_.regular = p.GetInt(kSection, "Regular", 1) != 0;
  options_.scroll_to = p.GetInt(kSection, "ScrollTo", 1) != 0;
  options_.minimize = p.GetInt(kSection, "Minimize", 0) != 0;
  UpdateData(false);
  // A regular expression rules out whole word matching. OnCommand repeats this when the user
  // toggles the box, but here the state comes from the profile.
  EnableItem(kIdWhole, !options_.regular);
  ShowItem(kIdRestore, false);
  move(int(p.GetInt(kSection, "XPos", 0)), int(p.GetInt(kSection, "YPos", 0)));
  open_ = true;
  return true;
}

void CNetNavigatorDlg::InitColumns() { list_->clear(); }

bool CNetNavigatorDlg::MatchText(const std::string& name, const std::string& pattern) const {
  return CNavigatorNameTest(options_).MatchText(name, pattern);
}

void CNetNavigatorDlg::SetSearchText(const std::string& text) { SetItemText(kIdName, text); }

void CNetNavigatorDlg::FillList() {
  // Without the guard, ticking the rows below would call CheckRow for each of them while the list
  // is still being filled.
  guard_ = true;
  list_->clear();
  std::vector<std::vector<std::string>> rows;
  for (const NavigatorRow& r : model_.Rows()) rows.push_back({r.id, r.name, r.schematic});
  list_->AddCheckRows(rows, false);
  for (size_t i = 0; i < model_.Rows().size(); ++i)
    if (model_.Rows()[i].checked) list_->SetChecked(int(i), true);
  guard_ = false;
}

void CNetNavigatorDlg::Find() {
  if (!Alive()) return;
  CCell* cell = doc_->GetEditCell();
  if (!cell) return;
  if (!(cell->GetFlags() & kCellLoaded)) cell->Load();
  platform::WaitCursor wait;
  // text_ and options_ hold what the controls showed at the last exchange, so they are fetched
  // again before the search uses them.
  UpdateData(true);
  ShapeFileReader reader;
  // A Find replaces the list: the nets drawn so far go from the view first.
  const Rect drawn = model_.Box();
  // The search runs in a separate model. If it returns false, the old rows, their check marks and
  // the drawn nets all stay as they were.
  CNavigatorModel next;
  if (!next.Find(cell->GetFolderPath(), text_, options_, &reader)) return;
  model_ = std::move(next);
  // drawn_ is emptied before the box is invalidated, so a repaint finds nothing of the old nets to
  // draw.
  drawn_.clear();
  RedrawBox(drawn);
  FillList();
}

void CNetNavigatorDlg::CheckRow(int row, bool checked) {
  // indexOfTopLevelItem gives -1 for an item it does not find, and the cast to size_t below would
  // turn that into a huge index.
  if (row < 0) return;
  model_.SetChecked(size_t(row), checked);
  guard_ = true;
  // All rows are written back, not just the clicked one, so the list agrees with the model even
  // where the model changed other rows too. OnCommand relies on this to show the result of
  // CheckAll.
  for (size_t i = 0; i < model_.Rows().size(); ++i) list_->SetChecked(int(i), model_.Rows()[i].checked);
  guard_ = false;
}

void CNetNavigatorDlg::RedrawBox(const Rect& box) {
  // A box whose left lies beyond its right is taken as empty: there is nothing to repaint.
  if (!Alive() || box.left > box.right) return;
  view_->SetNeedsRedraw(true);
  // The boxes are the edit cell's; under edit in place the shapes are drawn where the cell is placed.
  doc_->InvalidateWorldRect(view_->EditToTop().MapRect(box));
}

void CNetNavigatorDlg::Minimize() {
  // The size is saved before shrinking, since Restore has no other source for it. The minimum size
  // must be dropped before the resize, because Qt does not shrink a widget below its minimum.
  full_size_ = size();
  ShowItem(kIdRestore, true);
  setMinimumSize(0, 0);
  resize(29, 25);
  minimized_ = true;
}

void CNetNavigatorDlg::Restore() {
  ShowItem(kIdRestore, false);
  // A default QSize is invalid, so before the first Minimize the window keeps the size it has.
  if (full_size_.isValid()) resize(full_size_);
  minimized_ = false;
}

void CNetNavigatorDlg::View() {
  if (!Alive() || !model_.Nets() || model_.Rows().empty() || !model_.AnyChecked()) return;
  // The user may have changed the scroll and minimize boxes since the last Find, so they are read
  // again here.
  UpdateData(true);
  if (options_.minimize) Minimize();
  Rect box, previous;
  // The model gives back two boxes: the one to show now and the one shown before, which is
  // repainted so that nets no longer checked disappear.
  model_.View(&box, &previous);
  RedrawBox(previous);
  drawn_.clear();
  for (const NetRecord& n : *model_.Nets())
    if (n.view_mark) drawn_.push_back({n.box, n.CopyPolygons()});
  if (options_.scroll_to) {
    CentreViewOn(view_, box);
  } else {
    RedrawBox(box);
  }
}

void CNetNavigatorDlg::Clear() {
  const Rect box = model_.ClearMarks();
  drawn_.clear();
  RedrawBox(box);
}

void CNetNavigatorDlg::SortByColumn(int column) {
  if (column < 0 || column > 2) return;
  // The model is sorted rather than the widget. If the widget sorted itself, a click on row 2
  // would check a different net in model row 2.
  model_.SortBy(column);
  FillList();
}

void CNetNavigatorDlg::Reset() {
  model_.Reset();
  drawn_.clear();
  // A hidden list may keep its old rows, because the next Show clears it through InitColumns.
  if (isVisible()) list_->clear();
}

void CNetNavigatorDlg::CloseDialog() {
  // The box has to be taken before the model is reset, and the options must be read from the
  // controls before they are written to the profile.
  const Rect box = model_.ClearMarks();
  drawn_.clear();
  RedrawBox(box);
  model_.Reset();
  UpdateData(true);
  platform::CProfile p = NetDialogProfile();
  p.WriteInt(kSection, "MatchWhole", options_.match_whole);
  p.WriteInt(kSection, "MatchCase", options_.match_case);
  p.WriteInt(kSection, "Regular", options_.regular);
  p.WriteInt(kSection, "ScrollTo", options_.scroll_to);
  p.WriteInt(kSection, "Minimize", options_.minimize);
  // Open does not set a size, so a window closed while small would come back small without this.
  if (minimized_) Restore();
  p.WriteInt(kSection, "XPos", x());
  p.WriteInt(kSection, "YPos", y());
  open_ = false;
  hide();
}

void CNetNavigatorDlg::OnCommand(int id) {
  switch (id) {
    case kIdFind: Find(); break;
    case kIdSelectAll:
      model_.CheckAll(true);
      // CheckAll changes only the model; this call on row 0 is what copies the new states into the
      // list.
      CheckRow(0, true);
      list_->setFocus();
      break;
    case kIdDeselectAll:
      model_.CheckAll(false);
      CheckRow(0, false);
      break;
    case kIdView: View(); break;
    case kIdClear: Clear(); break;
    case kIdRestore: Restore(); break;
    case kIdRegular:
      // The button is asked directly, since options_ does not follow a click until the next data
      // exchange.
      EnableItem(kIdWhole, !ItemAs<QAbstractButton>(kIdRegular)->isChecked());
      break;
    default: CDialog::OnCommand(id); break;
  }
}

void CNetNavigatorDlg::OnCancel() { CloseDialog(); }
