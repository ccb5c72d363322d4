/*
 * Shows a technology's layers in a window where they can be picked, restyled, renamed, reordered,
 * added, deleted and saved. The technology lives in state_, records_ holds one drawing record per
 * layer by layer index, and selection_ works by row; RowLayer turns a row into a layer index in
 * whichever order is shown. The layer list passes finished clicks to the window's row handlers,
 * and the property list passes finished edits to ApplyLayerProperty. Code that changes a style or
 * the number of layers has to bring records_ up to date before the list is drawn again. Replies
 * and stipple notices come in through OnCopyData, and a notice waits while one of the window's own
 * dialogs is open.
 */
#include "editor/technology/ui/tech_editor_dlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "editor/technology/layer_palette.h"
#include "editor/technology/ui/tech_layer_dialogs.h"
#include "editor/technology/ui/tech_property_rows.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace records = formats::records;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::ShowMessageBox;

namespace {

constexpr int kRowHeight = 25;
constexpr int kPropertyRowHeight = 27;
// Nine rows of 25 pixels end at 9 x 25 = 225, so this has to follow kRowHeight and kVisibleRows
// when either changes. DrawRow compares row bottoms with it.
constexpr int kHatchBottom = 225;
constexpr int kVisibleRows = 9;
constexpr char kNotLoaded[] = "Technology file is not loaded.";

void Tell(const std::string& text, MessageIcon icon = MessageIcon::kNone) { ShowMessageBox(text, "", icon); }

int Ask(const std::string& text, MessageButtons buttons, MessageIcon icon = MessageIcon::kExclamation) {
  return ShowMessageBox(text, "", icon, buttons);
}

// Both separators count, so "a/b\c.tec" gives "c.tec"; a path without any separator comes back
// whole.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Counts a dialog of the window's own while it is open; a stipple-list notice that came meanwhile is
// handled once the last one has closed, so no dialog goes on showing a technology that was replaced.
struct CTechEditorDlg::SubDialog {
  explicit SubDialog(CTechEditorDlg& dlg) : dlg_(dlg) { ++dlg_.sub_dialogs_; }
  ~SubDialog() {
    // The count falls before the test, so with nested dialogs only the outermost one to close
    // handles the pending notice. That can reload the technology, which is why callers end the
    // guard's block before they use the dialog's result.
    if (--dlg_.sub_dialogs_ == 0) dlg_.HandlePending();
  }
  CTechEditorDlg& dlg_;
};

// --- layer list

CLayerListBox::CLayerListBox(CTechEditorDlg* owner) : CListBox(nullptr, kRowHeight, true), owner_(owner) {
  // Qt keeps no selection of its own here. Which rows are selected is known only to the owner's
  // selection_, and DrawRow paints it.
  setSelectionMode(QAbstractItemView::NoSelection);
  // The right button opens the look dialog here, not the window's own menu.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // Drawing happens relative to the row's own corner, so the rectangle starts at 0, 0. The row's
  // real top in the list is passed separately because DrawRow needs it to decide about the hatch.
  SetOwnerDraw([this](platform::Painter& dc, const platform::ui::OwnerDrawRow& row) {
    owner_->DrawRow(dc, {0, 0, row.row_box.Width(), row.row_box.Height()}, row.row, row.row_box.top);
  });
}

// Gives -1 for a point below the last row; the click handlers pass that on to the selection, which
// decides what it means.
int CLayerListBox::RowAt(QMouseEvent* event) const {
  const QModelIndex at = indexAt(event->position().toPoint());
  return at.isValid() ? at.row() : -1;
}

// The base class is not called, so Qt neither selects nor starts a drag. A press only notes which
// button went down; the click takes effect on release.
void CLayerListBox::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (count() == 0) return;
  if (event->button() == Qt::LeftButton) {
    left_pressed_ = true;
    // Build creates this list before the property list, hence the test for null. Ending the edit
    // on the press commits or closes it while the old selection still stands, before the release
    // changes it.
    if (owner_->properties_) owner_->properties_->EndEdits();
  } else if (event->button() == Qt::RightButton) {
    right_pressed_ = true;
  }
}

void CLayerListBox::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // The row is the one under the pointer at release, not at the press, so dragging before letting
  // go picks the row where the button came up.
  const int row = RowAt(event);
  const bool ctrl = event->modifiers() & Qt::ControlModifier, shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::LeftButton && left_pressed_) {
    left_pressed_ = false;
    owner_->ClickRow(row, ctrl, shift);
  } else if (event->button() == Qt::RightButton && right_pressed_) {
    // Both flags are cleared: a left press still held when the right button comes up no longer
    // counts as a click.
    left_pressed_ = right_pressed_ = false;
    owner_->RightClickRow(row);
  }
}

void CLayerListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  // The second release of a double click would otherwise run ClickRow again and apply the
  // selection rules a second time.
  left_pressed_ = false;
  owner_->DoubleClickRow(RowAt(event), event->modifiers() & Qt::ControlModifier, event->modifiers() & Qt::ShiftModifier);
}

void CLayerListBox::keyPressEvent(QKeyEvent* event) {
  // The selection follows the mouse alone: keys would move Qt's own selection past the list's rules.
  QWidget::keyPressEvent(event);
}

// --- property list

CLayerPropertyList::CLayerPropertyList(CTechEditorDlg* owner)
    : CReportList(nullptr, {{"Property", 100}, {"Value", 100}}), owner_(owner) {
  setRootIsDecorated(false);
  SetGridLines(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

// Two kinds of editor can be open, the text edit of the base list and the path type combo; whoever
// changes the rows or the selection calls this to close both.
void CLayerPropertyList::EndEdits() {
  EndEdit();
  if (combo_) combo_->EndEdit();
}

// Opens the editor for a row's value. Path type gets a combo box and the other rows a text edit,
// so null comes back both when the row cannot be edited and when the combo was opened.
platform::ui::CListItemEdit* CLayerPropertyList::EditSubLabel(int row) {
  if (row < 0 || row >= topLevelItemCount()) return nullptr;
  const int selected = owner_->selection_.SelectedCount();
  // What may be edited depends on how many layers are selected and on the path type now shown in
  // the list, so the answer can change after each edit.
  if (!TechPropertyEditable(row, selected, CellText(kPropPathType, 1))) return nullptr;
  EndEdits();
  if (row != kPropPathType) {
    return EditCell(row, 1, TechPropertyCharClass(row), [this](int r, int, std::optional<std::string> text, bool) {
      // No text means the edit was abandoned, and then the layer stays as it is.
      if (text) owner_->ApplyLayerProperty(r, *text);
    });
  }
  QTreeWidgetItem* item = topLevelItem(row);
  // The item has to be in view before its rectangle is taken, because visualItemRect answers in
  // viewport coordinates at the current scroll position.
  scrollToItem(item);
  QRect cell = visualItemRect(item);
  // With the value column at x = 100 and 100 wide, the combo starts at 104 and is 97 wide; a very
  // narrow column still leaves it 5 pixels.
  cell.setLeft(columnViewportPosition(1) + 4);
  cell.setWidth(std::max(5, columnWidth(1) - 3));
  // Shared by the closing callback and the activated handler below, both of which run after this
  // function has returned; a local variable would be gone by then.
  auto changed = std::make_shared<bool>(false);
  combo_ = new platform::ui::CInPlaceCombo(viewport(), [this, changed](std::optional<int> index) {
    // combo_ is emptied first, because applying the value can lead back to EndEdits, which would
    // otherwise end the same combo again. Deletion is deferred since this callback may be running
    // inside the combo.
    platform::ui::CInPlaceCombo* done = combo_;
    combo_ = nullptr;
    if (done) done->deleteLater();
    // Nothing is applied when the combo closed without a user's choice, even though it has a
    // current entry; merely opening and leaving it must not mark the technology modified.
    if (!index || !*changed || *index < 0 || *index >= int(PathTypeEntries().size())) return;
    const std::string text = PathTypeEntries()[size_t(*index)];
    SetCellText(kPropPathType, 1, text);
    owner_->ApplyLayerProperty(kPropPathType, text);
  });
  for (const std::string& entry : PathTypeEntries()) combo_->addItem(QString::fromStdString(entry));
  combo_->setCurrentIndex(PathTypeEntryFor(CellText(kPropPathType, 1)));
  // QComboBox emits activated for a user's choice only, not for the setCurrentIndex above, so the
  // flag stays false until an entry is really picked.
  QObject::connect(combo_, &QComboBox::activated, combo_, [changed](int) { *changed = true; });
  combo_->setGeometry(cell.adjusted(0, -1, 0, 0));
  combo_->show();
  combo_->setFocus();
  return nullptr;
}

// A click on the label only makes the row current; a click on the value starts its editor. Clicks
// outside the rows are ignored.
void CLayerPropertyList::Clicked(int row, int column) {
  if (row < 0) return;
  if (column == 0) {
    setCurrentItem(topLevelItem(row));
    setFocus();
    return;
  }
  EditSubLabel(row);
}

void CLayerPropertyList::mousePressEvent(QMouseEvent* event) {
  CReportList::mousePressEvent(event);
  if (event->button() == Qt::RightButton) {
    const auto [row, column] = HitTest(event->position().toPoint());
    // The right button opens the value's editor from either column, while a left click on the
    // label merely selects.
    if (row >= 0) EditSubLabel(row);
  }
}

void CLayerPropertyList::mouseReleaseEvent(QMouseEvent* event) {
  CReportList::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const auto [row, column] = HitTest(event->position().toPoint());
  Clicked(row, column);
}

void CLayerPropertyList::mouseDoubleClickEvent(QMouseEvent* event) {
  const auto [row, column] = HitTest(event->position().toPoint());
  event->accept();
  if (row >= 0) EditSubLabel(row);
}

// --- the window

CTechEditorDlg::CTechEditorDlg(CTechEditorHost& host, QWidget* parent)
    : CDialog(parent, host.Caption()), host_(host), state_(host.Options()) {}

CTechEditorDlg::~CTechEditorDlg() = default;

// Only remembers what to open; OnInitDialog does the loading, so this has to be called before the
// window is shown.
void CTechEditorDlg::SetStartFile(const std::string& path, const std::string& layer) {
  start_path_ = path;
  start_layer_ = layer;
  start_with_copy_ = false;
}

void CTechEditorDlg::SetStartCopy(const CTechFile* source, const std::string& path, const std::string& layer) {
  // Only the pointer is kept here and the copy is made in OnInitDialog, so the source must stay
  // alive until the window has opened.
  start_copy_ = source;
  start_path_ = path;
  start_layer_ = layer;
  start_with_copy_ = true;
}

bool CTechEditorDlg::Build() {
  SetDialogSize(452, 292);
  AddStatic(-1, "Tech File :", {7, 9, 36, 8});
  AddEdit(kTecPathEdit, {45, 7, 332, 12});
  AddButton(kTecBrowse, "&Browse..", {383, 6, 62, 14});
  auto* order = AddComboBox(kTecOrder, {7, 24, 120, 14}, false);
  QObject::connect(order, &QComboBox::activated, this, [this](int i) { OnOrderChange(i); });
  AddButton(kTecStippleEditor, "&Plendra", {383, 24, 62, 14});
  auto* tabs = new QTabBar;
  tabs->setDrawBase(false);
  tabs->setExpanding(false);
  AddWidget(kTecTabs, tabs, {7, 42, 190, 14});
  auto* header = new platform::ui::CDrawnControl;
  // Reads view_mode_ at each paint, so OnViewMode only has to ask for a repaint to change the
  // column titles.
  header->SetOnPaint([this, header](platform::Painter& dc) {
    platform::Brush face;
    face.style = platform::BrushStyle::kSolid;
    face.color = platform::Rgb(240, 240, 240);
    const platform::PixRect r{0, 0, header->width(), header->height()};
    dc.FillRect(r, face);
    platform::Pen edge;
    edge.color = platform::Rgb(160, 160, 160);
    dc.SetPen(edge);
    dc.SetBrush(platform::Brush{platform::BrushStyle::kNull, 0, {}});
    dc.Rectangle(r);
    dc.SetTextColor(0);
    dc.SetBackgroundOpaque(false);
    dc.DrawText(r, view_mode_ == 0 ? "Layer" : "    Layer         CIF    GDS",
                platform::kTextCenter | platform::kTextVCenter | platform::kTextSingleLine);
  });
  AddWidget(kTecHeader, header, {7, 57, 190, 11});
  list_ = new CLayerListBox(this);
  AddWidget(kTecLayerList, list_, {7, 68, 190, 196});
  AddRadio(kTecNormalView, "Normal View", {10, 271, 70, 10});
  AddRadio(kTecDetailView, "Detail View", {90, 271, 70, 10});
  const std::pair<int, const char*> buttons[] = {
      {kTecEdit, "&Edit"},           {kTecUp, "&Up"},
      {kTecDown, "D&own"},           {kTecInsert, "&Insert"},
      {kTecDelete, "&Delete"},       {kTecRename, "&Rename Layer"},
      {kTecGenerate, "&Generate Layer"}, {kTecSystemColors, "Set S&ystem Color"},
      {kTecRuleFiles, "Rule Files &Path.."}};
  // The nine buttons stand 19 apart from 57 downwards, the last one at 57 + 8 x 19 = 209. A new
  // entry in the table moves those after it down by one step.
  int y = 57;
  for (const auto& [id, text] : buttons) {
    AddButton(id, text, {203, y, 70, 14});
    y += 19;
  }
  properties_ = new CLayerPropertyList(this);
  AddWidget(kTecPropertyList, properties_, {279, 42, 166, 222});
  AddButton(IDOK, "&Save", {279, 270, 52, 14}, true);
  AddButton(kTecSaveAs, "Save &As..", {336, 270, 52, 14});
  AddButton(IDCANCEL, "&Close", {393, 270, 52, 14});
  QObject::connect(tabs, &QTabBar::currentChanged, this, [this](int i) { OnTabChange(i); });
  return true;
}

// Fills the controls first and then opens the start technology: a copy handed over by SetStartCopy
// comes before a file path. The path box shows the path only if the copy was taken or the file was
// loaded.
bool CTechEditorDlg::OnInitDialog() {
  state_.SetModified(false);
  list_->setSpacing(0);
  auto* tabs = ItemAs<QTabBar>(kTecTabs);
  {
    // QTabBar emits currentChanged when its first tab is added, which would run OnTabChange before
    // any technology is there.
    const QSignalBlocker block(tabs);
    tabs->addTab("Normal Layer");
    tabs->addTab("Selected Layer");
  }
  auto* order = ItemAs<QComboBox>(kTecOrder);
  order->addItem("Technology File Order");
  order->addItem("Layer Priority Order");
  order->setCurrentIndex(0);
  // Half the list's inside each (the frame and the scroll bar's room aside).
  const int half = std::max(20, (properties_->width() - 6) / 2);
  properties_->setColumnWidth(0, half);
  properties_->setColumnWidth(1, half);
  state_.SetNewFile(false);
  UpdateData(false);
  if (start_with_copy_ && start_copy_) {
    state_.CopyTechnology(*start_copy_, start_path_);
    FillFromState();
    path_text_ = start_path_;
  } else if (!start_path_.empty()) {
    if (!platform::FileExists(start_path_)) {
      ShowMessageBox("Technology File " + start_path_ + " does not exist.\n", "Load Tech File", MessageIcon::kStop);
    } else if (LoadTechnology(start_path_)) {
      path_text_ = start_path_;
    }
  }
  SetItemText(kTecPathEdit, path_text_);
  if (!start_layer_.empty() && RowCount() > 0) {
    selection_.SetSelected(0, false);
    for (int row = 0; row < RowCount(); ++row) {
      if (state_.Tech()->Layer(row)->name == start_layer_) {
        // The row is file order's; the list shows file order at the start.
        selection_.SelectOnly(row);
        RefillLayerList();
        ScrollToTop(row);
        ShowLayerProperties(start_layer_);
        break;
      }
    }
    RefillLayerList();
  }
  return true;
}

void CTechEditorDlg::DoDataExchange(bool save) {
  ExchangeText(kTecPathEdit, path_text_, save);
  // The radio's place in the list is the value: 0 for Normal View, 1 for Detail View, as
  // view_mode_ is tested elsewhere.
  ExchangeRadio({kTecNormalView, kTecDetailView}, view_mode_, save);
}

void CTechEditorDlg::OnCommand(int id) {
  switch (id) {
    case kTecBrowse: OnBrowse(); break;
    case kTecNormalView: OnViewMode(0); break;
    case kTecDetailView: OnViewMode(1); break;
    case kTecEdit: OnEditLayers(); break;
    case kTecInsert: OnInsertLayer(); break;
    case kTecGenerate: OnGenerateLayers(); break;
    case kTecDelete: OnDeleteLayers(); break;
    case kTecRename: OnRenameLayer(); break;
    case kTecUp: OnMoveUp(); break;
    case kTecDown: OnMoveDown(); break;
    case kTecSystemColors: OnSystemColors(); break;
    case kTecRuleFiles: OnRuleFilesPath(); break;
    case kTecStippleEditor: OnStartStippleEditor(); break;
    case kTecSaveAs: OnSaveAs(); break;
    // Save leaves the window open. Closing goes through OnClose alone, which asks about unsaved
    // work first.
    case IDOK: OnSave(); break;
    case IDCANCEL: OnClose(); break;
    default: CDialog::OnCommand(id);
  }
}

// Cancelling the dialog takes the same way as the Close button, so the question about unsaved work
// cannot be bypassed here.
void CTechEditorDlg::OnCancel() { OnClose(); }

void CTechEditorDlg::contextMenuEvent(QContextMenuEvent* event) {
  // No system menu here: the About entry lives on the window's own menu.
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromStdString("&About " + host_.Caption() + "..."));
  if (menu.exec(event->globalPos()) == about) ShowAboutBox();
}

void CTechEditorDlg::ShowAboutBox() {
  SubDialog open(*this);
  CTechAboutDlg about(this, host_.Caption());
  about.DoModal();
}

// --- list contents

int CTechEditorDlg::RowCount() const { return int(records_.size()); }

// In file order row and layer index are the same. In priority order the row picks a name from the
// priority list, and the name is searched in the technology. Returns -1 for a row outside the
// list, without a technology, or for a name that is not found.
int CTechEditorDlg::RowLayer(int row) const {
  if (row < 0 || row >= RowCount() || !state_.Tech()) return -1;
  if (!priority_shown_) return row;
  const std::vector<std::string>& order = state_.PriorityOrder();
  return row < int(order.size()) ? state_.Tech()->SearchLayer(order[size_t(row)]) : -1;
}

std::string CTechEditorDlg::RowName(int row) const {
  const int layer = RowLayer(row);
  return layer >= 0 ? state_.Tech()->Layer(layer)->name : std::string();
}

TechListColors CTechEditorDlg::ListColors() const {
  // White stands in for every entry while there is no technology; otherwise all entries are
  // overwritten below.
  TechListColors colors(kSysColorCount, 0xFFFFFF);
  if (state_.Tech())
    for (int i = 0; i < kSysColorCount; ++i) colors[size_t(i)] = state_.Tech()->GetSysColor(i);
  return colors;
}

std::array<platform::Color, kSysColorCount> CTechEditorDlg::SystemColors() const {
  std::array<platform::Color, kSysColorCount> c{};
  for (int i = 0; i < kSysColorCount; ++i) c[size_t(i)] = state_.Tech() ? state_.Tech()->GetSysColor(i) : 0;
  return c;
}

// Takes the record and the definition by layer index, while the selection is asked by row; mixing
// the two up shows only in priority order, where they differ.
void CTechEditorDlg::DrawRow(platform::Painter& dc, const platform::PixRect& rect, int row, int list_top) const {
  const int layer = RowLayer(row);
  if (layer < 0) return;
  TechRowLook look;
  look.detail_view = view_mode_ == 1;
  look.selected_look = selected_look_;
  look.selected = selection_.IsSelected(row);
  // The hatch is drawn only for a row lying wholly within the nine-row area: a top of 200 ends at
  // 225 and qualifies, a top of 201 does not.
  look.hatch = list_top >= 0 && list_top + rect.Height() <= kHatchBottom;
  DrawTechLayerRow(dc, rect, records_[size_t(layer)], *state_.Tech()->Layer(layer), ListColors(), look);
}

// Makes the layer's drawing record anew from the technology. Needed after each style change, since
// rows are painted from the record. An index beyond records_ is ignored, so the vector must be
// grown before this is called for a new layer.
void CTechEditorDlg::RebuildRecord(int layer) {
  if (layer < 0 || layer >= RowCount()) return;
  LayDrawInfo fresh;
  state_.Tech()->GetLayDrawInfo(&fresh, layer);
  records_[size_t(layer)] = fresh;
}

void CTechEditorDlg::ClearList() {
  records_.clear();
  selection_.Reset(0);
  list_->clear();
  // The open editor sits on one of the cells, so it is ended before the rows under it are removed.
  properties_->EndEdits();
  properties_->clear();
}

// Rebuilds everything shown after the technology has been replaced, and selects row 0. With no
// technology, or one without layers, the lists are left empty.
void CTechEditorDlg::FillFromState() {
  ClearList();
  CTechFile* tech = state_.Tech();
  if (!tech) return;
  // The size comes first because RebuildRecord refuses an index that RowCount does not cover yet.
  records_.resize(size_t(tech->GetLayerCount()));
  for (int i = 0; i < tech->GetLayerCount(); ++i) RebuildRecord(i);
  selection_.Reset(RowCount());
  if (RowCount() == 0) return;
  // The order is read from the combo box before RowName is used below, since RowName depends on
  // priority_shown_.
  priority_shown_ = ItemAs<QComboBox>(kTecOrder)->currentIndex() == 1;
  selection_.SelectOnly(0);
  RefillLayerList();
  ShowLayerProperties(RowName(0));
}

// The rows carry no text; they are placeholders painted by DrawRow. They are therefore made again
// only when their number changed, and in other cases a repaint shows the new contents. The scroll
// position is kept across both.
void CTechEditorDlg::RefillLayerList() {
  if (RowCount() == 0 && list_->count() == 0) return;
  const int top = TopRow();
  const platform::ui::RedrawSuspender quiet(list_);
  if (list_->count() != RowCount()) {
    list_->clear();
    for (int row = 0; row < RowCount(); ++row) list_->AddRow(std::string(), row);
  }
  list_->viewport()->update();
  SetTopRow(top);
}

int CTechEditorDlg::TopRow() const { return list_->verticalScrollBar()->value(); }

void CTechEditorDlg::SetTopRow(int row) {
  QScrollBar* bar = list_->verticalScrollBar();
  if (list_->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) bar->setValue(row * kRowHeight);
  else bar->setValue(std::max(0, row));
}

void CTechEditorDlg::ScrollToTop(int row) { SetTopRow(row); }

void CTechEditorDlg::ShowLayerProperties(const std::string& name) {
  CTechFile* tech = state_.Tech();
  const int index = tech ? tech->SearchLayer(name) : -1;
  // An unknown name leaves the properties already shown in place.
  if (index < 0) return;
  properties_->EndEdits();
  properties_->clear();
  const LayerDef* def = tech->Layer(index);
  for (int row = 0; row < kPropRowCount; ++row) {
    properties_->AddRow({TechPropertyLabel(row), FormatTechProperty(*def, row)});
    properties_->topLevelItem(row)->setSizeHint(0, QSize(0, kPropertyRowHeight));
  }
}

void CTechEditorDlg::ShowRow(int row) {
  if (row >= 0) ShowLayerProperties(RowName(row));
}

// The guard for commands that need at least one layer; it tells the user itself, so callers simply
// return.
bool CTechEditorDlg::NeedLayers() {
  if (RowCount() > 0) return true;
  Tell(kNotLoaded);
  return false;
}

std::vector<int> CTechEditorDlg::SelectedLayers() const {
  std::vector<int> layers;
  // These are layer indexes in the order of the rows, valid only until layers are moved, inserted
  // or deleted. Code that deletes works with the names instead.
  for (int row : selection_.SelectedRows()) layers.push_back(RowLayer(row));
  return layers;
}

std::vector<std::string> CTechEditorDlg::SelectedNames() const {
  std::vector<std::string> names;
  for (int row : selection_.SelectedRows()) names.push_back(RowName(row));
  return names;
}

// --- clicks

void CTechEditorDlg::AfterClick() {
  // The window repaints the rows itself because Qt knows nothing of this selection. The properties
  // shown are those of the current row, also when several rows are selected.
  list_->viewport()->update();
  ShowRow(selection_.Current());
  properties_->setFocus();
}

void CTechEditorDlg::ClickRow(int row, bool ctrl, bool shift) {
  // An edit still open belongs to the layers selected until now, so it has to end before the
  // selection changes.
  if (properties_) properties_->EndEdits();
  if (selection_.LeftClick(row, ctrl, shift)) AfterClick();
}

void CTechEditorDlg::RightClickRow(int row) {
  // A click the selection turns down opens no dialog. Otherwise the row is shown first, so that
  // the look dialog works on the new selection.
  if (!selection_.RightClick(row)) return;
  AfterClick();
  OnEditLayers();
}

void CTechEditorDlg::DoubleClickRow(int row, bool ctrl, bool shift) {
  if (!selection_.DoubleClick(row, ctrl, shift)) return;
  AfterClick();
  OnEditLayers();
}

// --- orders, tabs, views

void CTechEditorDlg::OnOrderChange(int order) {
  // Keeps the combo box in step when the order is set by a call rather than by the user; its
  // signals are blocked meanwhile.
  if (auto* combo = ItemAs<QComboBox>(kTecOrder); combo && combo->currentIndex() != order) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(order);
  }
  // The selection is carried over by name, as rows mean other layers in the other order. The names
  // must be gathered before priority_shown_ changes, because RowName goes by it.
  const std::vector<std::string> names = SelectedNames();
  const std::string current = RowName(selection_.Current());
  priority_shown_ = order == 1;
  selection_.ClearSelection();
  int current_row = -1;
  for (int row = 0; row < RowCount(); ++row) {
    const std::string name = RowName(row);
    if (std::find(names.begin(), names.end(), name) != names.end()) selection_.SetSelected(row, true);
    if (name == current) current_row = row;
  }
  selection_.SetCurrent(current_row);
  selection_.SetAnchor(current_row);
  RefillLayerList();
  // The current row goes to the top of the list, but not so far that the last page would be partly
  // empty. With 20 rows of which 9 are visible, row 4 scrolls to 4 and row 15 to 11; with 6 rows
  // the result is 0.
  if (current_row >= 0) ScrollToTop(current_row >= RowCount() - kVisibleRows ? std::max(0, RowCount() - kVisibleRows) : current_row);
}

void CTechEditorDlg::OnTabChange(int tab) {
  if (auto* tabs = ItemAs<QTabBar>(kTecTabs); tabs && tabs->currentIndex() != tab) {
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(tab);
  }
  // Besides the way rows are drawn, this decides which of a layer's two looks OnEditLayers opens.
  selected_look_ = tab == 1;
  if (RowCount() > 0) {
    RefillLayerList();
    properties_->setFocus();
  }
}

void CTechEditorDlg::OnViewMode(int mode) {
  // The button is set before the early return, so a call with the mode already shown still
  // corrects the radio buttons.
  if (auto* radio = ItemAs<QRadioButton>(mode == 0 ? kTecNormalView : kTecDetailView)) radio->setChecked(true);
  if (mode == view_mode_) return;
  view_mode_ = mode;
  if (QWidget* header = Item(kTecHeader)) header->update();
  if (RowCount() > 0) list_->viewport()->update();
}

// --- property edits

bool CTechEditorDlg::ApplyToLayer(int row, const std::string& text, LayerDef& def) {
  // Checks and stores one property for one layer. `def` is the technology's own entry, so
  // formatting it after a setter shows the value as stored, and formatting it after a refusal
  // brings the old value back into the cell.
  CTechFile& tech = *state_.Tech();
  const std::string name = def.name;
  auto refuse = [&](const std::string& message) {
    Tell(message);
    properties_->SetCellText(row, 1, FormatTechProperty(def, row));
    return false;
  };
  // Whole numbers are parsed as such and only then widened, so "1.5" is not cut to 1 for a GDS
  // number or data type if the integer parser rejects it.
  auto number = [&](bool real) -> std::optional<double> {
    if (real) return ParsePlainReal(text);
    auto v = ParsePlainInt(text);
    return v ? std::optional<double>(*v) : std::nullopt;
  };
  switch (row) {
    case kPropCifName:
      if (text.empty()) return refuse("Null CIF name is not allowed");
      // Longer names are cut to kMappingNameMax without a message; the cell shows the shortened
      // name afterwards.
      tech.SetLayerCif(name, text.substr(0, kMappingNameMax).c_str());
      break;
    case kPropDxfName:
      if (text.empty()) return refuse("Null DFX name is not allowed");
      tech.SetLayerDxf(name, text.substr(0, kMappingNameMax).c_str());
      break;
    case kPropGdsNumber: {
      if (text.empty()) return refuse("Null GDS number is not allowed");
      auto v = number(false);
      if (!v) return refuse("'" + text + "' is not a number.");
      tech.SetLayerGds(name, int(*v));
      break;
    }
    case kPropPathWidth: {
      auto v = number(true);
      if (!v) return refuse("'" + text + "' is not a number.");
      const int units = MicronsToUnits(*v);
      // The test is made after conversion to units, so a positive width that converts to less than
      // one unit is refused too.
      if (units < 1) return refuse("Path width must positive value");
      tech.SetLayerPathWidth(name, units);
      break;
    }
    case kPropPathType: {
      // Only the first character of the entry counts: '2' gives 2 - 0 = type 2. Types 0, 1 and 2
      // set both extensions to zero, type 4 leaves them as they are.
      const char c = text.empty() ? '\0' : text[0];
      if (c == '4') {
        tech.SetLayerPathType(name, 4);
      } else if (c == '0' || c == '1' || c == '2') {
        tech.SetLayerPathType(name, c - '0');
        tech.SetLayerPathExt1(name, 0);
        tech.SetLayerPathExt2(name, 0);
      } else {
        return refuse("'" + text + "' is not a path type.");
      }
      break;
    }
    case kPropPathExt1:
    case kPropPathExt2: {
      auto v = number(true);
      if (!v) return refuse("'" + text + "' is not a number.");
      if (row == kPropPathExt1) tech.SetLayerPathExt1(name, MicronsToUnits(*v));
      else tech.SetLayerPathExt2(name, MicronsToUnits(*v));
      break;
    }
    case kPropDataType: {
      if (text.empty()) return refuse("Null data type is not allowed");
      auto v = number(false);
      if (!v) return refuse("'" + text + "' is not a number.");
      if (*v > 255) return refuse("Data type must between 0 and 255");
      tech.SetLayerDatatype(name, int(*v));
      break;
    }
    case kPropTextSize: {
      auto v = number(true);
      if (!v) return refuse("'" + text + "' is not a number.");
      tech.SetLayerTextSize(name, *v);
      break;
    }
    default: return false;
  }
  properties_->SetCellText(row, 1, FormatTechProperty(def, row));
  // The setters above may have zeroed the extensions, so their two cells are refreshed along with
  // the type.
  if (row == kPropPathType) {
    properties_->SetCellText(kPropPathExt1, 1, FormatTechProperty(def, kPropPathExt1));
    properties_->SetCellText(kPropPathExt2, 1, FormatTechProperty(def, kPropPathExt2));
  }
  return true;
}

// Writes an edited value to all selected layers, except the name, which is changed only when
// exactly one layer is selected. The modified mark is not set when a value is refused.
void CTechEditorDlg::ApplyLayerProperty(int row, const std::string& text) {
  const std::vector<int> layers = SelectedLayers();
  if (layers.empty() || !state_.Tech()) {
    state_.SetModified(true);
    return;
  }
  if (row == kPropLayerName) {
    if (layers.size() == 1) {
      LayerDef* def = nullptr;
      state_.Tech()->GetLayerDefPtr(&def, layers[0]);
      if (text.empty()) {
        Tell("Null layer name is not allowed");
        if (def) properties_->SetCellText(0, 1, def->name);
        return;
      }
      // The text is cut to kLayerNameMax before the rename. A refused rename returns without
      // touching the record or the modified mark; OnRenameLayer notices it by comparing names.
      if (!def || !state_.RenameLayer(def->name, text.substr(0, kLayerNameMax))) return;
      RebuildRecord(layers[0]);
      properties_->SetCellText(0, 1, def->name);
      list_->viewport()->update();
    }
    state_.SetModified(true);
    return;
  }
  for (int layer : layers) {
    LayerDef* def = nullptr;
    if (!state_.Tech()->GetLayerDefPtr(&def, layer) || !def) continue;
    // A refusal depends on the property and the text, not on the layer. A bad value therefore
    // stops at the first layer, with one message and before any layer was changed.
    if (!ApplyToLayer(row, text, *def)) return;
  }
  state_.SetModified(true);
  // Of the properties handled here, only these two have a column in the Detail View rows.
  if (row == kPropCifName || row == kPropGdsNumber) list_->viewport()->update();
}

// --- loading

bool CTechEditorDlg::LoadTechnology(const std::string& path) {
  // A failed load returns before the lists are touched.
  if (!state_.LoadTechnology(path)) return false;
  FillFromState();
  return true;
}

// Returns true when the caller may discard the technology: nothing was modified, the user answered
// No, or the save succeeded. After Yes the modified mark is read again, since OnSave returns
// nothing and may have been cancelled or failed.
bool CTechEditorDlg::AskToKeepWork() {
  if (!state_.Tech() || !state_.IsModified()) return true;
  const int answer = Ask(host_.CloseQuestion(FileNameOf(state_.CurrentPath())), MessageButtons::kYesNoCancel);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) {
    OnSave();
    return !state_.IsModified();
  }
  return true;
}

void CTechEditorDlg::OnBrowse() {
  platform::FileDialogRequest request;
  request.title = "Tech File Name";
  request.default_extension = "tec";
  request.filter = "Technology Files (*.tec)|*.tec|All Files (*.*; *)|*.*;*||";
  std::optional<std::string> path;
  {
    SubDialog open(*this);
    path = platform::Prompts().ChooseFile(request);
  }
  if (!path || path->empty()) return;
  if (!platform::FileExists(*path)) {
    ShowMessageBox("Technology File " + *path + " does not exist.\n", "Load Tech File", MessageIcon::kStop);
    return;
  }
  // Asked only once an existing file has been chosen, so cancelling the file dialog costs no
  // question. The path box changes last, after the load has succeeded.
  if (!AskToKeepWork()) return;
  if (!LoadTechnology(*path)) return;
  path_text_ = *path;
  SetItemText(kTecPathEdit, path_text_);
}

// --- look dialogs

void CTechEditorDlg::OnEditLayers() {
  if (!NeedLayers()) return;
  const std::vector<int> layers = SelectedLayers();
  const std::vector<std::string> names = SelectedNames();
  // Without a current row the first row is used.
  const int current = RowLayer(selection_.Current() >= 0 ? selection_.Current() : 0);
  if (layers.empty() || current < 0) return;
  const LayerStyle& style = state_.Tech()->Layer(current)->style;
  const bool single = layers.size() == 1;
  bool changed = false;
  const int thickness = host_.Ids().thickness;
  if (selected_look_) {
    CSelectedLayerDlg::Values start;
    // Only a single layer supplies the starting values; several layers start from the dialog's
    // defaults, as they may differ. The width is brought into 1 to 3, so a stored 0 is offered as
    // 1.
    if (single) start = {style.line_color_sel, style.line_style_sel, std::clamp(style.line_width_sel, 1, 3)};
    CSelectedLayerDlg dlg(this, start, int(layers.size()), SelectedLayerTitle(names), thickness);
    int result;
    {
      SubDialog open(*this);
      result = dlg.DoModal();
    }
    if (result != IDOK) return;
    changed = dlg.values.color != start.color || dlg.values.line_style != start.line_style ||
              dlg.values.line_width != start.line_width;
    for (int layer : layers) {
      LayerDef* def = nullptr;
      // The definition is fetched after the dialog has closed, since closing it may have handled a
      // stipple notice that loaded the technology again.
      if (!state_.Tech()->GetLayerDefPtr(&def, layer) || !def) continue;
      // Each field has its own flag, so with several layers selected the fields the user left
      // alone keep each layer's own value.
      if (dlg.color_changed) def->style.line_color_sel = dlg.values.color;
      if (dlg.style_changed) def->style.line_style_sel = dlg.values.line_style;
      if (dlg.width_changed) def->style.line_width_sel = dlg.values.line_width;
      if (changed) RebuildRecord(layer);
    }
  } else {
    CNormalLayerDlg::Values start;
    if (single) start = {style.line_color, style.fill_color, style.fill_style, style.line_style, std::clamp(style.line_width, 1, 3)};
    CNormalLayerDlg dlg(this, state_.Tech(), start, int(layers.size()), NormalLayerTitle(names), thickness);
    int result;
    {
      SubDialog open(*this);
      result = dlg.DoModal();
    }
    if (result != IDOK) return;
    const auto& v = dlg.values;
    changed = v.line_color != start.line_color || v.fill_color != start.fill_color || v.stipple != start.stipple ||
              v.line_style != start.line_style || v.line_width != start.line_width;
    for (int layer : layers) {
      LayerDef* def = nullptr;
      if (!state_.Tech()->GetLayerDefPtr(&def, layer) || !def) continue;
      if (dlg.line_color_changed) def->style.line_color = v.line_color;
      if (dlg.fill_color_changed) def->style.fill_color = v.fill_color;
      if (dlg.stipple_changed) def->style.fill_style = v.stipple;
      if (dlg.style_changed) def->style.line_style = v.line_style;
      if (dlg.width_changed) def->style.line_width = v.line_width;
      if (changed) RebuildRecord(layer);
    }
  }
  if (!changed) return;
  state_.SetModified(true);
  RefillLayerList();
}

// --- layer operations

std::string CTechEditorDlg::NextLayerName(int first) const {
  // Takes the first free number from `first` on: with Layer0, Layer1 and Layer3 present, starting
  // at 0 gives Layer2. The search ends because the technology holds a finite number of layers.
  for (int n = first;; ++n) {
    const std::string name = platform::StrFormat("Layer%d", n);
    if (state_.Tech()->SearchLayer(name) < 0) return name;
  }
}

void CTechEditorDlg::OnInsertLayer() {
  // Inserting into an empty window starts a new technology with one layer, Layer0. Marking it as a
  // new file makes the first Save ask for a path.
  if (RowCount() == 0) {
    state_.NewTechnology();
    if (!state_.InsertLayer("Layer0")) return;
    FillFromState();
    state_.SetNewFile(true);
    state_.SetModified(true);
    return;
  }
  if (RowCount() >= kMaxLayers) {
    Tell("Maximum Number of Layer are 256.");
    return;
  }
  const int reference = RowLayer(selection_.Current() >= 0 ? selection_.Current() : 0);
  // The new layer copies the current one. Its name is kept as a string, so it stays valid whatever
  // the insertion does to the layer table.
  const std::string source = state_.Tech()->Layer(reference < 0 ? 0 : reference)->name;
  const std::string name = NextLayerName(0);
  CTechFile& tech = *state_.Tech();
  const int index = tech.InsertLayerDef(name);
  if (index < 0) return;
  // The copy raises every other layer's priority, so the new one is last in both orders.
  if (tech.CopyLayerAttributes(tech.Layer(index)->name, source) < 0) {
    // Takes the inserted layer out again, so a failed copy leaves no layer that the list does not
    // show.
    tech.DeleteLayerDef(tech.Layer(index)->name);
    return;
  }
  state_.SortPriorityOrder();
  // The record is added before it is rebuilt, because RebuildRecord ignores an index beyond the
  // end. RowCount grows with it, and the selection is reset to the new size.
  records_.emplace_back();
  RebuildRecord(index);
  selection_.Reset(RowCount());
  RefillLayerList();
  const int row = RowCount() - 1;
  selection_.SelectOnly(row);
  ScrollToTop(row);
  ShowRow(row);
  state_.SetModified(true);
}

void CTechEditorDlg::OnGenerateLayers() {
  CGenerateLayerDlg dlg(this, RowCount());
  int result;
  {
    SubDialog open(*this);
    result = dlg.DoModal();
  }
  if (result != IDOK) return;
  const int count = dlg.count;
  // All or nothing: with 250 layers present, 6 more are accepted and 7 are not, as kMaxLayers is
  // 256.
  if (count == 0 || count > kMaxLayers - RowCount()) return;
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, host_.SeedProfileKey());
  const int64_t stored = profile.GetInt(kPaletteSeedSection, kPaletteSeedValue, 0);
  // A stored seed outside 0 to 255 is replaced by 0.
  int seed = stored < 0 || stored > 255 ? 0 : int(stored);
  const bool from_scratch = RowCount() == 0;
  if (from_scratch) state_.NewTechnology();
  CTechFile& tech = *state_.Tech();
  for (int made = 0; made < count; ++made) {
    // A new technology numbers its layers from Layer0 in step with `made`; an existing one gets
    // the free names from Layer1 on.
    const std::string name = from_scratch ? platform::StrFormat("Layer%d", made) : NextLayerName(1);
    const int index = tech.InsertLayerDef(name);
    if (index < 0) break;
    tech.RaisePriorities();
    LayerDef* def = nullptr;
    tech.GetLayerDefPtr(&def, index);
    // Line and fill share one palette colour. NextPaletteColor receives the seed by address, and
    // the seed is written to the profile after the loop so that the next run can go on from it.
    def->style.fill_color = def->style.line_color = NextPaletteColor(&seed, tech.GetSysColor(0));
    def->style.line_color_sel = tech.GetSysColor(6);
    if (from_scratch) def->gds_number = made;
  }
  profile.WriteInt(kPaletteSeedSection, kPaletteSeedValue, seed);
  state_.SortPriorityOrder();
  if (from_scratch) {
    FillFromState();
    state_.SetNewFile(true);
  } else {
    const int before = RowCount();
    // Existing layers keep their records; only those from the old count upwards are built. A loop
    // that broke off early is covered, as the size comes from the technology.
    records_.resize(size_t(tech.GetLayerCount()));
    for (int i = before; i < tech.GetLayerCount(); ++i) RebuildRecord(i);
    selection_.Reset(RowCount());
    RefillLayerList();
  }
  const int last = RowCount() - 1;
  // In priority order the last generated layer is the bottom row too.
  selection_.SelectOnly(last);
  ScrollToTop(last);
  ShowRow(last);
  state_.SetModified(true);
  list_->viewport()->update();
}

bool CTechEditorDlg::SendAndWait(const records::Bytes& record, bool rename) {
  // Both fields are cleared before sending, so an answer that arrives during the send itself is
  // kept and an older one is not mistaken for it.
  reply_received_ = false;
  reply_value_ = 0;
  if (!host_.SendToLayoutEditor(record)) return false;
  const TechEditorIds ids = host_.Ids();
  CReplyWaitDlg wait(this, rename ? "Dialog" : "Wait Dialog",
                     rename ? "Wait for update layer name change to all cells"
                            : "Wait for check whether layers which you selected to delete are used or not",
                     rename ? ids.rename_wait_ok : IDOK, rename ? 1 : 0, rename ? 1000 : 100,
                     [this, rename] { return rename ? reply_value_ != 0 : reply_received_; });
  SubDialog open(*this);
  return wait.DoModal() == IDOK;
}

void CTechEditorDlg::OnDeleteLayers() {
  if (!NeedLayers()) return;
  const std::vector<int> rows = selection_.SelectedRows();
  if (rows.empty()) return;
  // A technology has to keep one layer, so neither the only layer nor a selection of all of them
  // can be deleted.
  if (RowCount() == 1 || int(rows.size()) == RowCount()) {
    Tell("Minimum Number of Layer is 1.", MessageIcon::kStop);
    return;
  }
  // The names are taken now, because both row numbers and layer indexes shift as layers go.
  const std::vector<std::string> names = SelectedNames();
  if (host_.Linked()) {
    records::LayersInUseQuery query{names, state_.CurrentPath(), host_.Handle()};
    for (const std::string& name : names)
      if (name.size() > records::kInUseNameSlot) {
        Tell("Layer name '" + name + "' is too long for the layout editor's records.");
        return;
      }
    auto record = records::EncodeLayersInUse(query);
    if (!record) {
      Tell("The technology's path is too long for the layout editor's records; nothing was deleted.");
      return;
    }
    const bool waited = SendAndWait(*record, false);
    // Silence is not taken as permission: without an answer nothing is deleted.
    if (!waited || !reply_received_) {
      Tell("The layout editor did not answer whether the layers are in use; nothing was deleted.");
      return;
    }
    if (reply_value_ != 0) {
      Tell(host_.InUseText(), MessageIcon::kStop);
      return;
    }
    if (!host_.ConfirmDelete(*this, names)) return;
  }
  const int old_current = selection_.Current();
  const int top = TopRow();
  int deleted = 0;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    // A layer that cannot be deleted ends the loop; those already gone stay deleted, and the count
    // below reflects only them.
    if (!state_.DeleteLayer(*it)) break;
    ++deleted;
  }
  records_.resize(size_t(state_.Tech()->GetLayerCount()));
  for (int i = 0; i < RowCount(); ++i) RebuildRecord(i);
  // Chooses the row that followed the deleted block. With rows 2 and 3 deleted out of 5 and row 3
  // current, 3 + 1 - 2 = 2, where the former row 4 now stands. The clamp covers a block at the end
  // of the list.
  const int current = std::clamp(old_current + 1 - deleted, 0, RowCount() - 1);
  selection_.Reset(RowCount());
  RefillLayerList();
  selection_.SelectOnly(current);
  SetTopRow(top);
  ShowRow(current);
  list_->viewport()->update();
  state_.SetModified(true);
}

void CTechEditorDlg::OnRenameLayer() {
  if (!NeedLayers()) return;
  reply_received_ = false;
  reply_value_ = 0;
  if (selection_.SelectedCount() != 1) {
    Tell("Select one layer to rename.");
    return;
  }
  const bool linked = host_.Linked();
  // The file on disk has to match before the layout editor renames anything. If the mark is still
  // set after OnSave, the save was cancelled or failed and the rename stops.
  if (linked && state_.IsModified()) {
    if (Ask("Before changing layer name Tessival save current status of technology file", MessageButtons::kYesNo) != IDYES)
      return;
    OnSave();
    if (state_.IsModified()) return;
  }
  const int row = selection_.Current() >= 0 ? selection_.Current() : selection_.SelectedRows().front();
  const std::string old_name = RowName(row);
  CRenameLayerDlg dlg(this, state_.Tech(), old_name);
  int result;
  {
    SubDialog open(*this);
    result = dlg.DoModal();
  }
  if (result != IDOK) return;
  const std::string new_name = platform::ToLowerAscii(dlg.new_name);
  std::optional<records::Bytes> record;
  // The record is made before the technology is touched, so a name too long for it ends the
  // command with nothing to undo.
  if (linked) {
    record = records::EncodeLayerRename({old_name, new_name, host_.Handle()});
    if (!record) {
      Tell("Layer name '" + (old_name.size() > records::kRenameOldMax ? old_name : new_name) +
           "' is too long for the layout editor's records.");
      return;
    }
    if (Ask("Before executing this command, all opened cell will be saved.\r\nMoreover, all undo/redo and journaling "
            "information will be cleared.\r\nWould you like to execute this command, sincerely?",
            MessageButtons::kOkCancel, MessageIcon::kNone) != IDOK)
      return;
  }
  // ApplyLayerProperty renames only when exactly one layer is selected, so the row is selected
  // alone first.
  selection_.SelectOnly(row);
  ApplyLayerProperty(kPropLayerName, new_name);
  // An unchanged name means the rename was refused or changed nothing, so the layout editor is not
  // told.
  if (!linked || RowName(row) == old_name) return;
  const bool waited = SendAndWait(*record, true);
  // Only the value 1 counts as success. On anything else the old name is put back, and record,
  // properties and list are refreshed to show it.
  if (!waited || reply_value_ != 1) {
    state_.RenameLayer(RowName(row), old_name);
    RebuildRecord(RowLayer(row));
    ShowRow(row);
    list_->viewport()->update();
    Tell("The layout editor did not rename the layer; the rename is undone.");
    return;
  }
  // OnSave hands this flag on to the host's Saved call, which can thus tell a save made for a
  // rename from an ordinary one. It is reset at once so that later saves are not marked.
  renaming_ = true;
  OnSave();
  renaming_ = false;
}

void CTechEditorDlg::OnMoveUp() {
  if (!NeedLayers()) return;
  if (RowCount() == 1) return Tell("Total Number of Layer is 1.");
  if (selection_.SelectedCount() >= 2) return Tell("Multi-selected layers MoveUp operation are not permitted");
  const int row = selection_.Current();
  if (row <= 0) return Tell("Allready in Top. No more MoveUp.");
  const std::string name = RowName(row), other = RowName(row - 1);
  // In priority order the two layers trade priorities and stay where they are in the file; in file
  // order the layer itself moves.
  const int ok = priority_shown_ ? state_.SwapPriority(name, other) : state_.MoveLayer(name, -1);
  if (!ok) return;
  const int top = TopRow();
  // records_ runs by layer index, so it changes only when layers moved in the file. Swapping it in
  // priority order would give both rows the wrong look.
  if (!priority_shown_) std::swap(records_[size_t(row)], records_[size_t(row - 1)]);
  RefillLayerList();
  selection_.SelectOnly(row - 1);
  ShowRow(row - 1);
  // When the moved row stood at the top, the list scrolls three further up so that it stays
  // visible: row 7 at position 7 gives 4. Near the start it stops at 0.
  SetTopRow(row == top ? std::max(0, top - 3) : top);
  list_->viewport()->update();
}

void CTechEditorDlg::OnMoveDown() {
  if (!NeedLayers()) return;
  if (RowCount() == 1) return Tell("Total Number of Layer is 1.");
  if (selection_.SelectedCount() >= 2) return Tell("Multi-selected layers MoveUp operation are not permitted");
  const int row = selection_.Current();
  if (row < 0 || row >= RowCount() - 1) return Tell("Allready in Bottom. No more MoveDown.");
  const std::string name = RowName(row), other = RowName(row + 1);
  const int ok = priority_shown_ ? state_.SwapPriority(name, other) : state_.MoveLayer(name, +1);
  if (!ok) return;
  const int top = TopRow();
  if (!priority_shown_) std::swap(records_[size_t(row)], records_[size_t(row + 1)]);
  RefillLayerList();
  selection_.SelectOnly(row + 1);
  ShowRow(row + 1);
  // A row that would land just below the nine visible ones scrolls the list by three: moving row 8
  // to row 9 with top 0 gives top 3.
  SetTopRow(row + 1 == top + kVisibleRows ? top + 3 : top);
  list_->viewport()->update();
}

// --- colours and rule files

void CTechEditorDlg::OnSystemColors() {
  if (RowCount() == 0) return;
  std::array<platform::Color, kSysColorCount> start = SystemColors();
  CTechFile& tech = *state_.Tech();
  // For an old-form technology whose system colours are not yet confirmed, dialog entry i starts
  // from slot kOldFormSystemSlots[i]. Changed colours are stored under entry i itself.
  if (tech.IsOldForm() && !state_.SystemColorsConfirmed())
    for (int i = 0; i < kSysColorCount; ++i) start[size_t(i)] = tech.GetSysColor(CTechEditorState::kOldFormSystemSlots[i]);
  CSystemColorsDlg dlg(this, start, host_.Ids().system_color_list);
  int result;
  {
    SubDialog open(*this);
    result = dlg.DoModal();
  }
  if (result != IDOK) return;
  if (dlg.colors != start) {
    for (int i = 0; i < kSysColorCount; ++i) tech.SetSysColorEntry(i, dlg.colors[size_t(i)]);
    state_.SetModified(true);
    list_->viewport()->update();
  }
  state_.ConfirmSystemColors();
}

void CTechEditorDlg::OnRuleFilesPath() {
  if (RowCount() == 0 || !state_.Tech()) return;
  CTechFile& tech = *state_.Tech();
  CRuleFilesPathDlg dlg(this, tech.GetDrcRuleFile(), tech.GetExtractionRuleFile());
  int result;
  {
    SubDialog open(*this);
    result = dlg.DoModal();
  }
  if (result != IDOK) return;
  // OK with both paths unchanged leaves the modified mark alone.
  if (dlg.drc == tech.GetDrcRuleFile() && dlg.erc == tech.GetExtractionRuleFile()) return;
  tech.SetDrcRuleFile(dlg.drc);
  // The ERC path is set as the file's own rule line sets it (an empty one keeps the path held).
  if (!dlg.erc.empty()) tech.ApplyDataLine("rule", "extraction_rule " + dlg.erc);
  state_.SetModified(true);
}

void CTechEditorDlg::OnStartStippleEditor() {
  // A stipple notice that arrives while the host call runs is held until it returns.
  SubDialog open(*this);
  host_.StartStippleEditor(*this);
}

// --- saving

bool CTechEditorDlg::WriteCurrent(bool old_form, bool save_as, const std::string& path) {
  // The two flags are independent: the form decides the format written, save_as decides whether
  // the path is a newly chosen one.
  if (old_form) return save_as ? state_.WriteOldTechFileAs(path) : state_.WriteOldTechFile(path);
  return save_as ? state_.WriteTechFileAs(path) : state_.WriteTechFile(path);
}

void CTechEditorDlg::AfterSaved(bool renaming) {
  // The path is read back from the state, so after Save As the box and the host both get the new
  // one.
  path_text_ = state_.CurrentPath();
  SetItemText(kTecPathEdit, path_text_);
  host_.Saved(*this, state_.CurrentPath(), renaming);
}

// Gives no result; callers that depend on the save look at the modified mark afterwards. An
// old-form technology asks for the format first, and No keeps the old one. A new file, or one
// without a path, goes on to Save As.
void CTechEditorDlg::OnSave() {
  if (RowCount() == 0 || !state_.Tech()) return;
  if (state_.Tech()->IsOldForm()) {
    const int answer = Ask("Current technology file is old version. Save new version? \nYes: Save New version. No: Save Old version",
                           MessageButtons::kYesNoCancel);
    if (answer == IDCANCEL) return;
    if (state_.CurrentPath().empty()) {
      OnSaveAs();
      return;
    }
    if (WriteCurrent(answer == IDNO, false, state_.CurrentPath())) AfterSaved(renaming_);
    return;
  }
  if (state_.IsNewFile() || state_.CurrentPath().empty()) {
    OnSaveAs();
    return;
  }
  if (WriteCurrent(false, false, state_.CurrentPath())) AfterSaved(renaming_);
}

// Returns 1 only when the file was written, and 0 for an empty window, a cancelled question or
// dialog, or a failed write.
int CTechEditorDlg::OnSaveAs() {
  if (RowCount() == 0 || !state_.Tech()) return 0;
  bool old_form = false;
  if (state_.Tech()->IsOldForm()) {
    const int answer = Ask("Current technology file is old version. Save as new version? \nYes: Save as New version. No: Save as Old version",
                           MessageButtons::kYesNoCancel);
    if (answer == IDCANCEL) return 0;
    old_form = answer == IDNO;
  }
  platform::FileDialogRequest request;
  request.save = true;
  request.overwrite_prompt = true;
  request.default_extension = "tec";
  request.filter = "Technology File(*.tec) | *.tec; ||";
  const std::string& current = state_.CurrentPath();
  const size_t slash = current.find_last_of("/\\");
  if (slash != std::string::npos) {
    const std::string name = current.substr(slash + 1);
    // Drops the last four characters, so "chip.tec" is offered as "chip" (8 - 4 = 4). A name of
    // four characters or fewer leaves the box empty.
    request.initial_name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  }
  std::optional<std::string> path;
  {
    SubDialog open(*this);
    path = platform::Prompts().ChooseFile(request);
  }
  if (!path || path->empty()) return 0;
  if (!WriteCurrent(old_form, true, *path)) return 0;
  AfterSaved(renaming_);
  return 1;
}

void CTechEditorDlg::OnClose() {
  if (!AskToKeepWork()) return;
  state_.Clear();
  ClearList();
  EndDialog(IDCANCEL);
}

// --- records

bool CTechEditorDlg::OnCopyData(uint32_t /*sender*/, const records::Bytes& record) {
  // The kinds of record are told apart by size alone. False is returned only for a size that fits
  // neither a reply nor a path record.
  if (record.size() == records::kReplySize) {
    reply_received_ = true;
    reply_value_ = *records::DecodeReply(record);
    return true;
  }
  if (record.size() != records::kPathRecordSize) return false;
  // Without layers there is nothing to attach a stipple list to, so the notice is taken and
  // dropped.
  if (RowCount() == 0) return true;
  auto notice = records::DecodePathRecord(record);
  if (!notice || notice->code != records::kStippleSaved) return true;
  // One slot is enough: a later notice replaces an earlier one still waiting, and only the last
  // saved list is used.
  pending_stipple_path_ = notice->path;
  if (!InSubDialog()) HandlePending();
  return true;
}

void CTechEditorDlg::HandlePending() {
  if (!pending_stipple_path_) return;
  const std::string path = *pending_stipple_path_;
  // Emptied before it is handled, because saving and loading may bring this method up again; a
  // second call then finds nothing to do.
  pending_stipple_path_.reset();
  HandleStippleSaved(path);
}

// Puts the saved stipple list into the technology, writes the file in its present form and loads
// it again. Other edits not yet saved are written along with it, without a question. A technology
// that has no path yet is left alone.
void CTechEditorDlg::HandleStippleSaved(const std::string& path) {
  if (RowCount() == 0 || !state_.Tech() || state_.CurrentPath().empty()) return;
  state_.Tech()->SetStippleFile(path);
  if (!WriteCurrent(state_.Tech()->IsOldForm(), false, state_.CurrentPath())) {
    // The writer has said why; the edits stay, and the new list with them.
    state_.SetModified(true);
    return;
  }
  AfterSaved(false);
  // The path is held as a copy, since the load replaces the state it comes from. Loading fills the
  // window afresh, so the selection returns to the first row.
  const std::string current = state_.CurrentPath();
  LoadTechnology(current);
}
