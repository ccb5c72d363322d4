/*
 * Edits a stipple list file through a list of rows, a clickable bitmap grid and a hatch preview,
 * with two small dialogs for choosing a hatch template and naming a new stipple. The list in list_
 * is the working copy; rows carry its slot numbers as item data, and current_slot_ is the slot
 * being shown. An edit changes the list, repaints and marks it modified; a successful write clears
 * that mark, which is checked before browsing or closing. The host supplies the start file,
 * control ids and saved notice. Build must run before OnInitDialog, which uses its controls.
 */
#include "editor/technology/ui/stipple_dlg.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QListWidgetItem>
#include <QMenu>
#include <filesystem>

#include "editor/technology/stipple_grid.h"
#include "editor/technology/tech_services.h"
#include "editor/technology/ui/tech_layer_rows.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace records = formats::records;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

constexpr int kRowHeight = 24;
constexpr int kTemplateRowHeight = 48;
constexpr platform::Color kCyan = 0xFFFF00;  // 0x00BBGGRR: red 0, green 255, blue 255

platform::Brush Solid(platform::Color c) {
  platform::Brush b;
  b.style = platform::BrushStyle::kSolid;
  b.color = c;
  return b;
}

platform::Brush Hollow() {
  platform::Brush b;
  b.style = platform::BrushStyle::kNull;
  return b;
}

platform::Pen Pen(platform::Color c) {
  platform::Pen p;
  p.color = c;
  p.width = 1;
  return p;
}

// Leaves its pen and hollow brush set in the painter, so callers wrap it in SaveState and
// RestoreState. The hollow brush keeps what was drawn inside the box.
void Frame(platform::Painter& dc, const platform::PixRect& r, platform::Color c) {
  dc.SetPen(Pen(c));
  dc.SetBrush(Hollow());
  dc.Rectangle(r);
}

// Draws `binding`'s hatch into `r` with its origin at the box's corner, the pen black.
void DrawHatch(platform::Painter& dc, const platform::PixRect& r, CHatchBinding& binding) {
  if (!binding.Draws() || r.IsEmpty()) return;
  dc.SaveState();
  dc.SetPen(Pen(0));
  // The binding outlives this call, so its former origin is put back after drawing.
  const HatchOrigin old = binding.SetOrigin({r.left, r.top});
  binding.Rectangle(dc, r.left, r.top, r.right, r.bottom);
  binding.SetOrigin(old);
  dc.RestoreState();
}

// Compares the last three characters in either case, so "A.LST" passes. The size test comes first
// because size() - 3 would wrap round on a shorter path.
bool EndsInLst(const std::string& path) {
  return path.size() >= 3 && platform::EqualsNoCase(path.substr(path.size() - 3), "lst");
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Resolves against the working directory and folds "." and ".." by text alone, without following
// links. If that fails, the path comes back as given.
std::string FullPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

// Pairs the text shown in the template list with the identifier its plug-in is looked up by. An
// empty identifier stands for the plain hatch.
struct TemplateRow {
  const char* text;
  const char* identifier;
};
// A row's index is its position in the template dialog. PositionOf also returns 5 for the zigzags
// as a plain number, so a new order must be matched there.
constexpr TemplateRow kTemplateRows[6] = {{"Holow - Defalut", ""},  {"Vendrils", "Vendrils"}, {"Crosses", "Crosses"},
                                          {"Polygons", "Polygons"}, {"Stripes", "Stripes"},   {"ZigZags", "Zigzags"}};

}  // namespace

// --- the built-in form

CBuiltInStippleHost::CBuiltInStippleHost(std::string path, Deliver deliver)
    : path_(std::move(path)), deliver_(std::move(deliver)) {}

std::string CBuiltInStippleHost::DefaultList() const { return TechDataFile("stipple.lst"); }
std::string CBuiltInStippleHost::HatchFolder() const { return TechHatchFolder(); }
std::string CBuiltInStippleHost::ProfileKey() const { return platform::kEditorProfileKey; }

CStippleEditorHost::Notice CBuiltInStippleHost::NotifySaved(CStippleDlg&, const records::Bytes& record) {
  // Having no delivery function is not an error and stays silent; a delivery that returns false is
  // what makes the editor warn the user.
  if (!deliver_) return kNoticeNone;
  return deliver_(record) ? kNoticeSent : kNoticeLost;
}

// --- rows

void DrawStippleListRow(platform::Painter& dc, const platform::PixRect& rect, const CStipple& stipple,
                        const CStipple* fallback, bool selected) {
  // The row is drawn first so that it can't cover the selection: two one-pixel boxes, one inside
  // the other, make a two-pixel border.
  DrawStippleRow(dc, rect, stipple, fallback, false);
  if (!selected) return;
  dc.SaveState();
  Frame(dc, rect, kCyan);
  Frame(dc, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, kCyan);
  dc.RestoreState();
}

void DrawHatchPreview(platform::Painter& dc, const platform::PixRect& rect, const CStipple* stipple) {
  dc.SaveState();
  dc.FillRect(rect, Solid(0xFFFFFF));
  // With no stipple or no hatch the box stays white. The frame is drawn afterwards so that the
  // hatch can't run over it.
  if (stipple && stipple->hatch) DrawHatch(dc, rect, *stipple->hatch);
  Frame(dc, rect, 0x808080);
  dc.RestoreState();
}

// --- the window

CStippleDlg::CStippleDlg(CStippleEditorHost& host, QWidget* parent)
    : CDialog(parent, host.Ids().caption), host_(host), ids_(host.Ids()) {
  setProperty("dialog_id", ids_.dialog);
}

CStippleDlg::~CStippleDlg() = default;

bool CStippleDlg::Build() {
  SetDialogSize(330, 250);
  AddStatic(-1, "Stipple File:", {7, 9, 50, 8});
  AddEdit(ids_.file_edit, {60, 7, 200, 12});
  AddButton(ids_.browse, "&Browse..", {266, 6, 56, 14});
  AddStatic(-1, "Stipples :", {7, 26, 60, 8});
  list_box_ = new platform::ui::CListBox(nullptr, kRowHeight, false);
  // Two stipples a line, as a multi-column list box shows them.
  list_box_->setViewMode(QListView::IconMode);
  list_box_->setMovement(QListView::Static);
  list_box_->setFlow(QListView::LeftToRight);
  list_box_->setWrapping(true);
  list_box_->setResizeMode(QListView::Adjust);
  list_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Finds the stipple by the slot in the row's item data, not by the row's index. The box keeps
  // its size but not its position, so the row is drawn from 0,0. Nothing is drawn while list_ is
  // null.
  list_box_->SetOwnerDraw([this](platform::Painter& dc, const platform::ui::OwnerDrawRow& row) {
    if (!list_) return;
    const CStipple* s = list_->Stipple(int(row.item_data));
    if (!s) return;
    const platform::PixRect r{0, 0, row.row_box.Width(), row.row_box.Height()};
    DrawStippleListRow(dc, r, *s, list_->Stipple(0), row.selected);
  });
  AddWidget(kStpList, list_box_, {7, 36, 150, 150});
  // Row -1, sent when the list box is cleared, has no slot to show and is passed over.
  QObject::connect(list_box_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) SelectRow(row);
  });
  AddButton(kStpInsert, "&Insert", {7, 192, 70, 14});
  AddButton(ids_.del, "&Delete", {87, 192, 70, 14});
  AddStatic(-1, "Stipple Name :", {170, 26, 60, 8});
  name_edit_ = AddEdit(kStpName, {232, 24, 90, 12});
  name_edit_->installEventFilter(this);
  AddStatic(-1, "Bitmap Pattern :", {170, 42, 80, 8});
  grid_ = new platform::ui::CDrawnControl;
  grid_->SetOnPaint([this](platform::Painter& dc) {
    dc.FillRect(dc.Bounds(), Solid(0xFFFFFF));
    DrawStippleGrid(dc, grid_bitmap_, grid_loaded_);
  });
  grid_->SetOnMouse([this](int kind, platform::PixPoint at, Qt::MouseButtons buttons) {
    if (kind == platform::ui::CDrawnControl::kPress && (buttons & Qt::LeftButton)) PressGrid(at.x, at.y);
  });
  AddWidget(kStpGrid, grid_, {170, 52, 135, 125});
  AddStatic(-1, "Hatch Pattern :", {170, 184, 58, 8});
  preview_ = new platform::ui::CDrawnControl;
  preview_->SetOnPaint([this](platform::Painter& dc) {
    // Asks for rows as well as a list, because current_slot_ can be 0 while there are none, and
    // slot 0 has no row to edit.
    DrawHatchPreview(dc, dc.Bounds(), list_ && RowCount() > 0 ? Current() : nullptr);
  });
  AddWidget(kStpPreview, preview_, {232, 180, 48, 30});
  AddButton(kStpSelect, "Selec&t", {286, 180, 36, 14});
  AddButton(kStpSetup, "S&etup", {286, 196, 36, 14});
  AddButton(kStpSave, "&Save", {7, 228, 70, 14}, true);
  AddButton(ids_.save_as, "Save &As..", {87, 228, 70, 14});
  AddButton(platform::IDCANCEL, "&Close", {252, 228, 70, 14});
  return true;
}

// Starts with no list, so drawing callbacks and commands test list_ before using it. The grid gets
// a fixed pixel size because StippleGridHit works on raw mouse positions. A start file that does
// not end in lst is passed over without a message, while a missing one is reported.
bool CStippleDlg::OnInitDialog() {
  list_.reset();
  current_slot_ = 0;
  modified_ = untitled_ = grid_loaded_ = false;
  grid_->setFixedSize(kStippleGridSize, kStippleGridSize);
  const std::string start = host_.StartFile();
  if (!start.empty() && EndsInLst(start)) {
    if (TechFileExists(start)) {
      path_ = start;
      SetItemText(ids_.file_edit, path_);
      LoadStippleFile();
    } else {
      Box("Stipple File " + start + " does not exist.\n", MessageIcon::kStop, MessageButtons::kOk, "Load Stipple File");
    }
  }
  return true;
}

void CStippleDlg::OnCommand(int id) {
  if (id == ids_.browse) OnBrowse();
  else if (id == ids_.del) OnDelete();
  else if (id == ids_.save_as) OnSaveAs();
  else if (id == kStpInsert) OnInsert();
  else if (id == kStpSelect) OnSelect();
  else if (id == kStpSetup) OnSetup();
  else if (id == kStpSave) OnSave();
  else CDialog::OnCommand(id);
}

void CStippleDlg::contextMenuEvent(QContextMenuEvent* event) {
  // No system menu here: the About entry lives on the window's own menu.
  if (!host_.HasAboutBox()) return;
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromStdString("&About " + ids_.caption + "..."));
  if (menu.exec(event->globalPos()) == about) host_.ShowAboutBox(*this);
}

bool CStippleDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == name_edit_ && event->type() == QEvent::FocusOut) OnKillFocusName();
  return CDialog::eventFilter(watched, event);
}

int CStippleDlg::Box(const std::string& text, MessageIcon icon, MessageButtons buttons, const std::string& caption) {
  return platform::ShowMessageBox(text, caption.empty() ? ids_.caption : caption, icon, buttons);
}

void CStippleDlg::ReadFields() { path_ = ItemText(ids_.file_edit); }

int CStippleDlg::RowCount() const { return list_box_ ? list_box_->count() : 0; }

int CStippleDlg::SelectedRow() const { return list_box_ ? list_box_->currentRow() : -1; }

CStipple* CStippleDlg::Current() const { return list_ ? list_->Stipple(current_slot_) : nullptr; }

// --- loading and showing

void CStippleDlg::LoadStippleFile() {
  list_box_->clear();
  list_ = std::make_unique<CStippleList>(host_.HatchFolder());
  list_->Read(path_.c_str(), host_.DefaultList());
  if (!list_->ReadWarnings().empty()) {
    std::string text;
    for (const std::string& w : list_->ReadWarnings()) text += (text.empty() ? "" : "\n") + w;
    Box(text, MessageIcon::kExclamation);
  }
  current_slot_ = 0;
  if (list_->UserCount() <= 0) {
    // Nothing to show: the grid and the name no longer show the last list's stipple.
    grid_loaded_ = false;
    SetItemText(kStpName, "");
    grid_->update();
    preview_->update();
    return;
  }
  FillList();
  // FillList blocks signals, so a row is picked here. Slot 2 is the first with a row; showing it
  // directly fills the fields even if the row change sends no signal.
  list_box_->setCurrentRow(0);
  ShowSlot(2);
}

void CStippleDlg::OpenFile(const std::string& path) {
  path_ = path;
  untitled_ = false;
  modified_ = false;
  SetItemText(ids_.file_edit, path_);
  LoadStippleFile();
}

void CStippleDlg::FillList() {
  // Without the block, clearing and adding rows could run SelectRow on a half-filled list. The
  // caller has to select a row afterwards.
  const QSignalBlocker quiet(list_box_);
  list_box_->clear();
  // Two a line, with room for the vertical scroll bar a long list shows.
  const int half = std::max(40, (list_box_->width() - 24) / 2);
  // A list box 324 wide gives (324 - 24) / 2 = 150 a column, and one 60 wide gives 18, raised to
  // 40.
  list_box_->setGridSize(QSize(half, kRowHeight));
  // Slots 0 and 1 get no row, so the row is slot - 2: a Count of 5 gives rows 0 to 2 for slots 2
  // to 4.
  for (int slot = 2; slot < list_->Count(); ++slot) {
    const int row = list_box_->AddRow(list_->Stipple(slot)->name, slot);
    list_box_->item(row)->setSizeHint(QSize(half, kRowHeight));
  }
  list_box_->doItemsLayout();
}

void CStippleDlg::ShowSlot(int slot) {
  current_slot_ = slot;
  const CStipple* s = Current();
  if (!s) return;
  SetItemText(kStpName, s->name);
  grid_bitmap_ = s->bitmap;
  grid_loaded_ = true;
  grid_->update();
  preview_->update();
}

void CStippleDlg::SelectRow(int row) {
  if (!list_ || row < 0 || row >= RowCount()) return;
  // SelectRow is called by the list box's signal as well as by code, and the block stops
  // setCurrentRow from calling back in. ShowSlot runs even when the row is unchanged, since a
  // refill may have put another stipple there.
  if (list_box_->currentRow() != row) {
    const QSignalBlocker quiet(list_box_);
    list_box_->setCurrentRow(row);
  }
  ShowSlot(int(list_box_->ItemData(row)));
}

void CStippleDlg::RepaintRow(int row) {
  if (QListWidgetItem* item = list_box_->item(row)) {
    item->setText(QString::fromStdString(list_->Stipple(int(list_box_->ItemData(row)))->name));
    list_box_->viewport()->update(list_box_->visualItemRect(item));
  }
}

// --- edits

void CStippleDlg::PressGrid(int x, int y) {
  if (!grid_loaded_) return;
  const int hit = StippleGridHit(x, y);
  if (hit < 0) return;
  ToggleStippleGridCell(&grid_bitmap_, hit);
  // With no rows there is no list entry to write to, so the grid's own copy changes and nothing is
  // marked modified.
  if (!list_ || RowCount() == 0) {
    grid_->update();
    return;
  }
  // Stores the rows and then reads the bitmap back, so the grid shows what the list holds.
  list_->SetBitmapRows(current_slot_, grid_bitmap_.rows);
  grid_bitmap_ = Current()->bitmap;
  grid_->update();
  RepaintRow(SelectedRow());
  preview_->update();
  MarkModified();
}

// Renames the selected stipple when the name box loses focus. An unchanged name returns early, so
// tabbing through does not mark the list modified. A refused name is replaced by the stored one
// and the box gets the focus again; an empty name does this without a message.
void CStippleDlg::OnKillFocusName() {
  if (!list_ || SelectedRow() < 0) return;
  const int slot = int(list_box_->ItemData(SelectedRow()));
  CStipple* s = list_->Stipple(slot);
  if (!s) return;
  const std::string name = ItemText(kStpName);
  if (name == s->name) return;
  const CStippleList::NameCheck check = list_->CheckName(name, slot);
  if (check != CStippleList::kNameOk) {
    if (check == CStippleList::kNameExists)
      Box("Stipple name " + name + " allready exists.", MessageIcon::kStop);
    else if (check != CStippleList::kNameEmpty)
      Box(CStippleList::NameMessage(check, name), MessageIcon::kStop);
    name_edit_->setFocus();
    SelectRow(SelectedRow());
    SetItemText(kStpName, s->name);
    return;
  }
  list_->Rename(slot, name);
  current_slot_ = slot;
  RepaintRow(SelectedRow());
  MarkModified();
}

// Makes a list if there is none yet; a stipple added to it then is untitled, which sends Save to
// Save As.
void CStippleDlg::OnInsert() {
  ReadFields();
  const bool fresh = !list_;
  // Count includes slots 0 and 1, so the limit of 256 leaves 254 rows.
  if (!fresh && list_->Count() > 255) {
    Box("Maximum number of stipple are 256s.");
    return;
  }
  if (fresh) {
    list_ = std::make_unique<CStippleList>(host_.HatchFolder());
    list_box_->clear();
  }
  CStippleNameDlg name(this, *list_);
  if (name.DoModal() != platform::IDOK) return;
  const int slot = list_->Add(name.Name());
  if (slot < 0) return;
  FillList();
  SelectRow(RowCount() - 1);
  MarkModified();
  if (fresh) untitled_ = true;
}

void CStippleDlg::OnDelete() {
  if (!list_ || RowCount() == 0) return;
  // Count includes the two slots without rows: 3 means a single stipple, which must stay, and 4
  // means there are two.
  if (list_->Count() < 4) {
    Box("At least more than one stipple need.");
    return;
  }
  const int row = SelectedRow() < 0 ? 0 : SelectedRow();
  list_->Remove(int(list_box_->ItemData(row)));
  FillList();
  // Stays at the same row, which now shows the next stipple, or steps back at the end: deleting
  // row 4 of 5 gives min(4, 3) = 3.
  SelectRow(std::min(row, RowCount() - 1));
  MarkModified();
}

void CStippleDlg::OnSelect() {
  if (!list_ || RowCount() == 0 || !Current()) return;
  CStipple& s = *Current();
  const int start = CSelectHatchTemplateDlg::PositionOf(s.hatch ? s.hatch->GetIdentifier() : std::string());
  CSelectHatchTemplateDlg dlg(this, ids_.template_dialog, list_->Hatches(), start);
  // Position is -1 when OK was pressed without a usable row. That and an unchanged choice keep the
  // present hatch and its settings.
  if (dlg.DoModal() != platform::IDOK || dlg.Position() < 0 || dlg.Position() == start) return;
  CHatchModule* module = list_->Hatches().PlainModule();
  if (dlg.Position() > 0) {
    module = list_->Hatches().PluginModule(list_->Hatches().FindByIdentifier(CSelectHatchTemplateDlg::RowIdentifier(dlg.Position())));
    if (!module) return;  // its row could not be chosen
  }
  list_->Rebind(current_slot_, module);
  // The answer of Setup is not looked at: the new template is already bound, so the list counts as
  // modified either way.
  Current()->hatch->Setup();
  RepaintRow(SelectedRow());
  preview_->update();
  MarkModified();
}

void CStippleDlg::OnSetup() {
  if (!list_ || RowCount() == 0 || !Current() || !Current()->hatch) return;
  if (Current()->hatch->Setup() != HATCH_SETUP_OK) return;
  RepaintRow(SelectedRow());
  preview_->update();
  MarkModified();
}

// --- files

bool CStippleDlg::WriteTo(const std::string& path) {
  std::string error;
  if (!list_->Write(path, &error)) {
    Box("Cannot write the stipple file '" + path + "'.", MessageIcon::kStop);
    return false;
  }
  // Reached after a successful write alone; KeepOrDropWork relies on this to tell whether the work
  // was saved.
  modified_ = false;
  return true;
}

void CStippleDlg::Notify(const std::string& path) {
  // Sends the absolute path, so the receiver need not share this program's working directory. The
  // file is already written by now, so trouble with the notice brings a message and undoes
  // nothing.
  const auto record = records::EncodePathRecord(records::kStippleSaved, FullPath(path));
  if (!record) {
    Box("The stipple file was saved, but its path is too long to report.", MessageIcon::kExclamation);
    return;
  }
  if (host_.NotifySaved(*this, *record) == CStippleEditorHost::kNoticeLost)
    Box("The stipple file was saved, but the notice of it was lost.", MessageIcon::kExclamation);
}

// Saves to the path in the file box, or hands over to Save As when that is empty or the list is
// untitled. The notice goes out before the optional reload. Returns false when the save did not
// succeed.
bool CStippleDlg::OnSave() {
  if (!list_ || RowCount() == 0) return false;
  ReadFields();
  if (untitled_ || path_.empty()) return OnSaveAs();
  if (!WriteTo(path_)) return false;
  Notify(path_);
  if (host_.ReloadAfterSave() && !path_.empty()) LoadStippleFile();
  return true;
}

bool CStippleDlg::OnSaveAs() {
  if (!list_ || RowCount() == 0) return false;
  ReadFields();
  platform::FileDialogRequest request;
  request.save = true;
  request.overwrite_prompt = true;
  request.default_extension = "lst";
  request.filter = "Stipple File(*.lst) | *.lst; ||";
  const std::string name = FileNameOf(path_);
  // Drops four characters for ".lst": "metal.lst" has 9 and becomes "metal". A name of four
  // characters or fewer gives no suggestion.
  request.initial_name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  const std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
  if (!chosen || chosen->empty()) return false;
  // The chosen path is taken over after the write succeeds; a failure leaves path_ and untitled_
  // as they were.
  if (!WriteTo(*chosen)) return false;
  path_ = *chosen;
  untitled_ = false;
  SetItemText(ids_.file_edit, path_);
  Notify(path_);
  if (host_.ReloadAfterSave()) LoadStippleFile();
  return true;
}

void CStippleDlg::OnBrowse() {
  if (!KeepOrDropWork()) return;
  platform::FileDialogRequest request;
  request.default_extension = "lst";
  request.filter = "Stipple Files (*.lst)|*.lst|All Files (*.*; *)|*.*;*||";
  request.title = "Stipple File Name";
  request.must_exist = true;
  const std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
  if (!chosen || chosen->empty()) return;
  path_ = *chosen;
  SetItemText(ids_.file_edit, path_);
  platform::CProfile(platform::ProfileRoot::kCurrentUser, host_.ProfileKey())
      .WriteString("TechLoad", "RecentlyUsedStipple", path_);
  if (!TechFileExists(path_)) {
    Box("Stipple File " + path_ + " does not exist.\n", MessageIcon::kStop, MessageButtons::kOk, "Load Stipple File");
    return;
  }
  OpenFile(path_);
}

int CStippleDlg::AskToSave() {
  const std::string text = untitled_ || path_.empty() ? "Save changes?" : "Save changes to " + FileNameOf(path_);
  return Box(text, MessageIcon::kExclamation, MessageButtons::kYesNoCancel);
}

// Returns true when the caller may go on to discard the list. After Yes the result is read from
// modified_, so a cancelled Save As or a failed write returns false and the edits stay. After No
// modified_ stays set, so if the file chooser is then cancelled, the question comes up again next
// time.
bool CStippleDlg::KeepOrDropWork() {
  if (!modified_ || !list_) return true;
  ReadFields();
  const int answer = AskToSave();
  if (answer == platform::IDCANCEL) return false;
  if (answer == platform::IDYES) {
    if (untitled_ || path_.empty()) OnSaveAs();
    else OnSave();
    return !modified_;
  }
  return true;
}

void CStippleDlg::OnClose() {
  if (!KeepOrDropWork()) return;
  list_box_->clear();
  list_.reset();
  EndDialog(platform::IDCANCEL);
}

// --- Select Hatch Template

CSelectHatchTemplateDlg::CSelectHatchTemplateDlg(QWidget* parent, int dialog_id, const CHatchManager& hatches,
                                                 int position)
    : CDialog(parent, "Select Hatch Template"), hatches_(hatches), position_(position) {
  setProperty("dialog_id", dialog_id);
}

const char* CSelectHatchTemplateDlg::RowText(int row) { return row >= 0 && row < 6 ? kTemplateRows[row].text : ""; }
const char* CSelectHatchTemplateDlg::RowIdentifier(int row) {
  return row >= 0 && row < 6 ? kTemplateRows[row].identifier : "";
}

// Matches the identifier exactly, so "Stripes" gives 4. An empty or unknown identifier gives 0,
// the plain hatch.
int CSelectHatchTemplateDlg::PositionOf(const std::string& identifier) {
  if (identifier.empty()) return 0;
  // The list's own spelling of the zigzags, and the plug-in's.
  if (identifier == "ZigZags") return 5;
  for (int row = 1; row < 6; ++row)
    if (identifier == kTemplateRows[row].identifier) return row;
  return 0;
}

bool CSelectHatchTemplateDlg::RowAvailable(const CHatchManager& hatches, int row) {
  if (row == 0) return true;
  return row > 0 && row < 6 && hatches.FindByIdentifier(kTemplateRows[row].identifier) >= 0;
}

void CSelectHatchTemplateDlg::DrawRow(platform::Painter& dc, const platform::PixRect& rect, const CHatchManager& hatches,
                                      int row, bool selected) {
  dc.SaveState();
  dc.FillRect(rect, Solid(0xFFFFFF));
  const platform::PixRect picture{rect.left, rect.top, rect.left + kTemplateRowHeight, rect.top + kTemplateRowHeight};
  // The picture is the row's own plug-in drawing its default pattern; row 0 has none.
  if (row > 0 && RowAvailable(hatches, row)) {
    CHatchBinding binding;
    // RowAvailable has just found this plug-in, so the index is not negative. The binding lasts
    // for this paint and touches no stipple.
    binding.Create(hatches.PluginModule(hatches.FindByIdentifier(kTemplateRows[row].identifier)));
    DrawHatch(dc, {picture.left + 2, picture.top + 2, picture.right - 2, picture.bottom - 2}, binding);
  }
  Frame(dc, {picture.left + 2, picture.top + 2, picture.right - 2, picture.bottom - 2}, 0x808080);
  dc.SetFont(platform::FontSpec{});
  dc.SetBackgroundOpaque(false);
  dc.SetTextColor(RowAvailable(hatches, row) ? platform::ui::SystemColor(platform::ui::SysColor::kWindowText)
                                             : platform::ui::SystemColor(platform::ui::SysColor::kGrayText));
  dc.DrawText({rect.left + kTemplateRowHeight + 4, rect.top, rect.right, rect.bottom}, RowText(row),
              platform::kTextLeft | platform::kTextVCenter | platform::kTextSingleLine);
  if (selected) Frame(dc, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, kCyan);
  dc.RestoreState();
}

bool CSelectHatchTemplateDlg::Build() {
  SetDialogSize(180, 200);
  list_ = new platform::ui::CListBox(nullptr, kTemplateRowHeight, false);
  list_->SetOwnerDraw([this](platform::Painter& dc, const platform::ui::OwnerDrawRow& row) {
    DrawRow(dc, {0, 0, row.row_box.Width(), row.row_box.Height()}, hatches_, row.row, row.selected);
  });
  AddWidget(kStpTemplateList, list_, {7, 7, 166, 166});
  for (int row = 0; row < 6; ++row) {
    list_->AddRow(RowText(row), row);
    // A row without flags can't be selected, but it stays in the list, so list rows and table
    // indexes still match.
    if (!RowAvailable(hatches_, row)) list_->item(row)->setFlags(Qt::NoItemFlags);
  }
  AddButton(platform::IDOK, "OK", {68, 179, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {123, 179, 50, 14});
  return true;
}

bool CSelectHatchTemplateDlg::OnInitDialog() {
  if (position_ >= 0 && position_ < 6 && RowAvailable(hatches_, position_)) list_->setCurrentRow(position_);
  return true;
}

// Closes with IDOK in either case and reports an unusable row by setting position_ to -1, which
// OnSelect treats as no change.
void CSelectHatchTemplateDlg::OnOK() {
  const int row = list_->currentRow();
  position_ = row >= 0 && RowAvailable(hatches_, row) ? row : -1;
  EndDialog(platform::IDOK);
}

// --- Stipple Name

CStippleNameDlg::CStippleNameDlg(QWidget* parent, const CStippleList& list)
    : CDialog(parent, "Stipple Name"), list_(list) {}

bool CStippleNameDlg::Build() {
  SetDialogSize(160, 58);
  AddStatic(-1, "Stipple Name", {7, 7, 80, 8});
  AddEdit(kStpNameEdit, {7, 18, 146, 12});
  AddButton(platform::IDOK, "OK", {48, 38, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {103, 38, 50, 14});
  return true;
}

// Keeps the dialog open until CheckName accepts the name: an empty one is passed over in silence,
// others bring a message. name_ is set just before closing, so a refused name is not stored.
void CStippleNameDlg::OnOK() {
  const std::string name = ItemText(kStpNameEdit);
  const CStippleList::NameCheck check = list_.CheckName(name);
  if (check == CStippleList::kNameEmpty) return;
  if (check != CStippleList::kNameOk) {
    platform::ShowMessageBox(CStippleList::NameMessage(check, name), "Stipple Name",
                             check == CStippleList::kNameIllegal ? MessageIcon::kStop : MessageIcon::kNone);
    return;
  }
  name_ = name;
  EndDialog(platform::IDOK);
}
