/*
 * Asks the user which libraries to bind, unbind or merge and leaves the choice in members that the
 * caller reads once the dialog has closed with OK. Build creates the controls, OnInitDialog fills
 * them from the project, and OnOK checks the input again before it stores the results; a refused
 * OK leaves the dialog open. The unbind and merge dialogs share one list builder and identify a
 * library by the number in its row text. The merge dialog also reads the library's technology, and
 * its OnOK turns that into a layer filter.
 */
#include "editor/dialogs/project/library_dlgs.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/project/dialog_helpers.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"

namespace {

using platform::ui::CReportList;

// Inclusive limit: NumberMessage accepts 32767 and refuses 32768.
constexpr int kLastLibraryNumber = 32767;

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

CReportList* OneColumnCheckList(platform::ui::CDialog& d, int id, const platform::ui::DlgRect& at) {
  auto* list = new CReportList(nullptr, {{"", 400}});
  list->header()->hide();
  list->setUniformRowHeights(true);
  d.AddWidget(id, list, at);
  platform::ui::MakeCheckList(list);
  return list;
}

// Reshapes a flat list for AddCheckRows, which takes rows of cell texts: {"A", "B"} becomes
// {{"A"}, {"B"}}.
std::vector<std::vector<std::string>> OneColumn(std::vector<std::string> names) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(names.size());
  for (std::string& n : names) rows.push_back({std::move(n)});
  return rows;
}

}  // namespace

// ---------------------------------------------------------------- bind

CBindLibraryDlg::CBindLibraryDlg(QWidget* parent) : CDialog(parent, "Bind Library") {}

// Works on the text so that odd input is refused before it is converted. A sign, a blank or a
// decimal point fails the digit test, while empty text passes that loop and is caught as "not
// larger than 0".
std::string CBindLibraryDlg::NumberMessage(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return "Please input integer number!";
  // Leading zeros don't count towards the length: "007" leaves "7". For "000" or "" the search
  // finds nothing, and min() turns that into the text's size, so substr returns an empty string
  // instead of throwing.
  const std::string significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  if (significant.empty()) return "Library # must be larger than 0.";
  // The length is tested first because stoi throws on a value too large for int; with at most five
  // digits it sees no more than 99999.
  if (significant.size() > 5 || std::stoi(significant) > kLastLibraryNumber)
    return platform::StrFormat("Library # must be smaller than %d.", kLastLibraryNumber);
  return std::string();
}

// The checks run from the input alone, through the disk, to the project's bound libraries, and the
// first failure decides the message. A library is refused when either its number or its path is
// already bound.
std::string CBindLibraryDlg::BindMessage(CProject& project, int number, const std::string& path) {
  if (number <= 0) return "Library # must be larger than 0.";
  if (path.empty()) return "Library name is empty.";
  if (platform::GetPathKind(path) == platform::PathKind::kMissing)
    return platform::StrFormat("Library '%s' is not found.", path.c_str());
  if (project.FindLibraryByNumber(number) && number != 0)
    return platform::StrFormat("Reference library number %d is already being used.\n", number);
  if (project.FindLibraryByPath(path))
    return platform::StrFormat("Reference library '%s' is already being used.\n", path.c_str());
  return std::string();
}

bool CBindLibraryDlg::Build() {
  SetDialogSize(300, 70);
  AddStatic(-1, "Library # :", {7, 9, 50, 10});
  AddEdit(kNumber, {60, 7, 50, 13});
  AddStatic(-1, "Library :", {7, 28, 50, 10});
  AddEdit(kPath, {60, 26, 180, 13});
  AddButton(kBrowse, "Browse", {244, 26, 50, 14});
  AddButton(platform::IDOK, "OK", {190, 50, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {244, 50, 50, 14});
  return true;
}

bool CBindLibraryDlg::OnInitDialog() {
  int highest = 0;
  if (project_)
    for (CProject* library : project_->Libraries())
      if (library) highest = std::max(highest, int(library->GetLibraryNumber()));
  // Gaps in the numbering are not reused: with 1, 2 and 7 bound the proposal is 8. With no project
  // or no libraries it is 1.
  SetItemText(kNumber, std::to_string(highest + 1));
  SetItemText(kPath, path_);
  return true;
}

void CBindLibraryDlg::OnCommand(int id) {
  if (id != kBrowse) return CDialog::OnCommand(id);
  // Browse is held back until the number text passes, so a bad number is reported before the file
  // chooser opens.
  if (const std::string message = NumberMessage(ItemText(kNumber)); !message.empty()) return SayInBox(message);
  platform::FileDialogRequest request;
  request.title = "Select Library";
  request.filter = "Library files (*.prj)|*.prj||";
  request.default_extension = "prj";
  request.initial_name = ItemText(kPath);
  request.must_exist = true;
  // Cancelling the chooser leaves the typed path as it was.
  if (auto chosen = platform::Prompts().ChooseFile(request, nullptr); chosen && !chosen->empty())
    SetItemText(kPath, *chosen);
}

void CBindLibraryDlg::OnOK() {
  const std::string text = ItemText(kNumber);
  if (const std::string message = NumberMessage(text); !message.empty()) return SayInBox(message);
  // This conversion relies on NumberMessage having passed: the text is then digits only, with a
  // value from 1 to 32767.
  const int number = std::stoi(text);
  const std::string path = ItemText(kPath);
  // Without a project these checks are skipped and the input is accepted as typed.
  if (project_)
    if (const std::string message = BindMessage(*project_, number, path); !message.empty()) return SayInBox(message);
  // Stored only after the checks above, so a refused OK leaves Number() and Path() at their
  // earlier values.
  number_ = number;
  path_ = path;
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- batch bind

CBatchBindLibraryDlg::CBatchBindLibraryDlg(QWidget* parent) : CDialog(parent, "Batch Bind Library") {}

bool CBatchBindLibraryDlg::Build() {
  SetDialogSize(300, 50);
  AddStatic(-1, "Folder :", {7, 9, 40, 10});
  AddEdit(kFolder, {50, 7, 190, 13});
  AddButton(kBrowse, "Browse", {244, 7, 50, 14});
  AddButton(platform::IDOK, "OK", {190, 30, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {244, 30, 50, 14});
  return true;
}

void CBatchBindLibraryDlg::OnCommand(int id) {
  if (id != kBrowse) return CDialog::OnCommand(id);
  auto folder = platform::Prompts().ChooseFolder("Select folder for batch bind Library", ItemText(kFolder));
  if (folder && !folder->empty()) SetItemText(kFolder, *folder);
}

void CBatchBindLibraryDlg::OnOK() {
  const std::string folder = ItemText(kFolder);
  // Only an empty folder is refused here; whether the folder exists is not tested.
  if (folder.empty()) return SayInBox("Folder for Bind Library must be specified.");
  folder_ = folder;
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- the library list

CReportList* MakeLibraryList(platform::ui::CDialog& dialog, const platform::ui::DlgRect& at) {
  auto* list = new CReportList(nullptr, {{"#", 70}, {"Porject Name", 200}});
  list->SetColumnAlignment(0, Qt::AlignHCenter);
  list->SetGridLines(true);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  dialog.AddWidget(CUnbindLibraryDlg::kList, list, at);
  // The second column is at least 200 wide, and wider if its header text asks for more.
  list->header()->resizeSection(1, std::max(200, list->header()->sectionSizeHint(1)));
  return list;
}

// Rebuilds the list from nothing, so earlier check marks are lost. A checked_number of 0 or less
// checks no row.
void FillLibraryList(CReportList* list, const CProject& project, int checked_number) {
  if (!list) return;
  platform::ui::RedrawSuspender hold(list);
  list->clear();
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> paths;
  for (CProject* library : project.Libraries()) {
    // Null entries are skipped before both vectors grow, which keeps rows[i] and paths[i]
    // describing the same library as list row i.
    if (!library) continue;
    rows.push_back({platform::StrFormat("%d", library->GetLibraryNumber()), library->GetBaseName()});
    paths.push_back(library->GetFullPath());
  }
  list->AddCheckRows(rows, false);
  for (int i = 0; i < int(paths.size()); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    for (int c = 0; c < 2; ++c) item->setToolTip(c, QString::fromStdString(paths[size_t(i)]));
    // Checking a row changes the item and so makes the tree emit itemChanged; the merge dialog
    // sets filling_ around this call to ignore that.
    if (checked_number > 0 && LibraryNumberOf(list, i) == checked_number) list->SetChecked(i, true);
  }
}

// The row's text is the only link back to the library, so column 0 must stay a plain number. A
// null list or text that doesn't parse gives 0, which the merge dialog treats as no library.
int LibraryNumberOf(const CReportList* list, int row) {
  auto n = platform::ParseInt32(list ? list->CellText(row, 0) : std::string());
  return n ? *n : 0;
}

// ---------------------------------------------------------------- unbind

CUnbindLibraryDlg::CUnbindLibraryDlg(QWidget* parent) : CDialog(parent, "Unbind Library") {}

CReportList* CUnbindLibraryDlg::List() const { return ItemAs<CReportList>(kList); }

bool CUnbindLibraryDlg::Build() {
  SetDialogSize(250, 150);
  CReportList* list = MakeLibraryList(*this, {7, 7, 180, 136});
  // The list is both sender and context object, so the connection ends with it and the captured
  // pointer can't outlive it.
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [list](QTreeWidgetItem* item, int) {
    const int row = list->indexOfTopLevelItem(item);
    list->SetChecked(row, !list->IsChecked(row));
  });
  AddButton(platform::IDOK, "&Unbind", {193, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {193, 24, 50, 14});
  AddButton(kSelectAll, "All &Select", {193, 48, 50, 14});
  AddButton(kClearAll, "All C&lear", {193, 65, 50, 14});
  return true;
}

bool CUnbindLibraryDlg::OnInitDialog() {
  numbers_.clear();
  // The library selected by the caller starts out checked; the user can change that before OK.
  if (project_) FillLibraryList(List(), *project_, selected_);
  return true;
}

void CUnbindLibraryDlg::OnCommand(int id) {
  if (id == kSelectAll || id == kClearAll) return platform::ui::SetAllRowsChecked(List(), id == kSelectAll);
  CDialog::OnCommand(id);
}

void CUnbindLibraryDlg::OnOK() {
  // Starts from empty, so a second OK after a refused one doesn't add the same numbers twice.
  numbers_.clear();
  CReportList* list = List();
  // Each checked row is looked up again in the project, and a number that is no longer bound is
  // left out. If nothing remains, the error goes to the log and the dialog stays open.
  for (int i = 0, n = list ? list->topLevelItemCount() : 0; i < n; ++i)
    if (list->IsChecked(i) && project_ && project_->FindLibraryByNumber(LibraryNumberOf(list, i)))
      numbers_.push_back(LibraryNumberOf(list, i));
  if (numbers_.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  You must select at least one library.\r\n");
    return;
  }
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- technology of a library

CLayerFilter::CLayerFilter(std::unique_ptr<CTechFile> tech) : tech_(std::move(tech)) {}
// Defined here because the header only forward-declares CTechFile, and unique_ptr needs the
// complete type to delete it.
CLayerFilter::~CLayerFilter() = default;

// Lists what is left in the technology after the merge dialog has deleted the unchecked layers.
// tech_ must not be null.
std::vector<std::string> CLayerFilter::LayerNames() const {
  std::vector<std::string> names;
  for (int i = 0, n = tech_->GetLayerCount(); i < n; ++i)
    if (const LayerDef* layer = tech_->Layer(i)) names.push_back(layer->name);
  return names;
}

std::string LibraryTechPath(const CProject& library) {
  const std::string& tech = library.GetTechFilePath();
  if (tech.empty()) return std::string();
  // Either kind of slash marks the text as a path; it is then used as it stands or not at all,
  // with no search in the folders below.
  if (tech.find_first_of("/\\") != std::string::npos)
    return platform::GetPathKind(tech) == platform::PathKind::kMissing ? std::string() : tech;
  // The order matters: a file in the library's own folder wins over one of the same name in the
  // data folder.
  for (const std::string& folder :
       {library.GetFolder(), platform::GetDataDirectory(platform::GetHomeDirectory(platform::kEditorProfileKey))}) {
    const std::string path = platform::JoinPath(folder, tech);
    if (platform::FileExists(path)) return path;
  }
  return std::string();
}

// ---------------------------------------------------------------- merge

CMergeLibraryDlg::CMergeLibraryDlg(Form form, QWidget* parent)
    : CDialog(parent, form == kLibraryForm ? "Merge Library" : "Merge Library with Selected Cells"), form_(form) {}

CMergeLibraryDlg::~CMergeLibraryDlg() = default;

// A separate section for each form keeps the fold state and size of one merge dialog from changing
// the others.
const char* CMergeLibraryDlg::Section() const {
  switch (form_) {
    case kCellsOfLibraryForm: return "MergeTheLibraryWithSelectedCellsListDialogPosition";
    case kCellListForm: return "MergeLibraryWithSelectedCellsListDialogPosition";
    default: return "MergeLibraryDialogPosition";
  }
}

CReportList* CMergeLibraryDlg::List(int id) const { return ItemAs<CReportList>(id); }

// Looks the library up by number at each call instead of keeping a pointer. Null means no project,
// no number chosen, or a number that is not bound.
CProject* CMergeLibraryDlg::Library() const {
  return project_ && number_ > 0 ? project_->FindLibraryByNumber(number_) : nullptr;
}

bool CMergeLibraryDlg::Build() {
  // Left to right: the library list (482, 483), the cell list (459, 483), the buttons, the layer part.
  int x = 7;
  if (form_ != kCellsOfLibraryForm) {
    CReportList* libraries = MakeLibraryList(*this, {x, 7, 150, 150});
    // Keeps the list to one checked library. Checking a row makes it the current one; unchecking
    // the current one passes -1 to clear the choice. Changes made by the dialog itself run with
    // filling_ set and are ignored, as they would otherwise come back in here.
    connect(libraries, &QTreeWidget::itemChanged, this, [this, libraries](QTreeWidgetItem* item, int) {
      if (!filling_ && libraries->IsChecked(libraries->indexOfTopLevelItem(item)))
        LibraryChecked(libraries->indexOfTopLevelItem(item));
      else if (!filling_ && LibraryNumberOf(libraries, libraries->indexOfTopLevelItem(item)) == number_)
        LibraryChecked(-1);
    });
    connect(libraries, &QTreeWidget::itemDoubleClicked, this, [this, libraries](QTreeWidgetItem* item, int) {
      const int row = libraries->indexOfTopLevelItem(item);
      libraries->SetChecked(row, !libraries->IsChecked(row));
    });
    x += 156;
  }
  if (form_ != kLibraryForm) {
    OneColumnCheckList(*this, kCells, {x, 7, 120, 132});
    AddButton(kSelectAllCells, "All &Select", {x, 143, 58, 14});
    AddButton(kClearAllCells, form_ == kCellListForm ? "All Cl&ear" : "All C&lear", {x + 62, 143, 58, 14});
    x += 126;
  }
  AddButton(platform::IDOK, "&Merge", {x, 7, 70, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {x, 24, 70, 14});
  AddButton(kFolding, "Layer &Filtering >>", {x, 48, 70, 14});
  x += 76;
  OneColumnCheckList(*this, kLayers, {x, 7, 110, 132});
  AddButton(kSelectAllLayers, "All Selec&t", {x, 143, 52, 14});
  AddButton(kClearAllLayers, "All Clea&r", {x + 58, 143, 52, 14});
  // x has moved past each part that the form includes. With both lists it goes 7, 163, 289, 365,
  // for a width of 482; the library form skips the cells (7, 163, 239) and is 356 wide.
  SetDialogSize(x + 117, 164);
  // The unfolded size in pixels, taken before any folding; ShowLayers uses it as the default size
  // and as the base for the folded width.
  full_width_ = width();
  full_height_ = height();
  return true;
}

bool CMergeLibraryDlg::OnInitDialog() {
  cells_.clear();
  filter_.reset();
  if (form_ != kCellsOfLibraryForm && project_) {
    filling_ = true;
    FillLibraryList(List(kLibraries), *project_, number_);
    filling_ = false;
    // The number given at opening may not be bound; it is dropped so that Number() doesn't name a
    // library that isn't there.
    if (!Library()) number_ = 0;
  }
  FillForLibrary();
  const platform::CProfile profile = EditorProfile();
  // Nothing is stored at opening, since the size is still the one from Build and would overwrite
  // the size the user left.
  ShowLayers(profile.GetInt(Section(), "FOLDED", 0) == 1, false);
  return true;
}

void CMergeLibraryDlg::LibraryChecked(int row) {
  CReportList* libraries = List(kLibraries);
  // Unchecking the other rows emits itemChanged for them; without the flag the handler would run
  // again in the middle of this loop.
  filling_ = true;
  for (int i = 0, n = libraries->topLevelItemCount(); i < n; ++i)
    if (i != row) libraries->SetChecked(i, false);
  filling_ = false;
  number_ = row >= 0 ? LibraryNumberOf(libraries, row) : 0;
  FillForLibrary();
}

// Clears the lists and the technology before looking up the library, so each early return leaves
// empty lists and no trace of the previous choice. A library without a readable technology still
// shows its cells.
void CMergeLibraryDlg::FillForLibrary() {
  tech_.reset();
  CReportList* layers = List(kLayers);
  CReportList* cells = List(kCells);
  platform::ui::RedrawSuspender hold_layers(layers);
  layers->clear();
  if (cells) cells->clear();
  CProject* library = Library();
  if (!library) return;
  if (cells) {
    std::vector<std::string> names;
    names.reserve(size_t(library->Cells().GetSize()));
    // Only plain cells are offered, which matches the kFindPlain lookup that OnOK does by name.
    for (CCell* c : library->Cells())
      if (c && c->IsPlainCell()) names.push_back(c->GetName());
    platform::ui::RedrawSuspender hold_cells(cells);
    cells->AddCheckRows(OneColumn(std::move(names)), false);
  }
  const std::string path = LibraryTechPath(*library);
  if (path.empty()) return;
  // Only the layer names are wanted: no hatch plug-ins.
  auto tech = std::make_unique<CTechFile>(std::string());
  // On a failed read tech_ stays null and the layer list empty, so OnOK makes no filter.
  if (!tech->ReadTech(path.c_str())) return;
  std::vector<std::string> names;
  for (int i = 0, n = tech->GetLayerCount(); i < n; ++i)
    if (const LayerDef* layer = tech->Layer(i)) names.push_back(layer->name);
  // Layers start checked and cells unchecked: the user takes layers out but picks cells.
  layers->AddCheckRows(OneColumn(std::move(names)), true);
  tech_ = std::move(tech);
}

void CMergeLibraryDlg::ShowLayers(bool shown, bool store_size) {
  platform::CProfile profile = EditorProfile();
  CReportList* layers = List(kLayers);
  // The width to take off when folding: the layer list as it is now plus 15 dialog units.
  const int cut = layers->width() + ToPixels({0, 0, 15, 0}).width();
  if (shown) {
    resize(int(profile.GetInt(Section(), "DialogWidth", full_width_)),
           int(profile.GetInt(Section(), "DialogHeight", full_height_)));
  } else {
    // The size has to be saved before the resize below, or the folded width would be stored as the
    // unfolded one.
    if (store_size) {
      profile.WriteInt(Section(), "DialogWidth", width());
      profile.WriteInt(Section(), "DialogHeight", height());
    }
    resize(std::max(1, full_width_ - cut), height());
  }
  for (int id : {int(kLayers), int(kSelectAllLayers), int(kClearAllLayers)}) ShowItem(id, shown);
  SetItemText(kFolding, shown ? "Layer &Filtering <<" : "Layer &Filtering >>");
  shown_ = shown;
}

void CMergeLibraryDlg::OnCommand(int id) {
  switch (id) {
    case kSelectAllCells:
    case kClearAllCells: return platform::ui::SetAllRowsChecked(List(kCells), id == kSelectAllCells);
    case kSelectAllLayers:
    case kClearAllLayers: return platform::ui::SetAllRowsChecked(List(kLayers), id == kSelectAllLayers);
    case kFolding:
      ShowLayers(!shown_, true);
      // ShowLayers has already flipped shown_, so this writes the new state. Despite the key's
      // name, 1 means the layer part is showing, which is also how OnInitDialog reads it.
      EditorProfile().WriteInt(Section(), "FOLDED", shown_ ? 1 : 0);
      return;
    default: CDialog::OnCommand(id);
  }
}

void CMergeLibraryDlg::OnOK() {
  if (form_ != kCellsOfLibraryForm) {
    CReportList* libraries = List(kLibraries);
    int first = -1;
    for (int i = 0, n = libraries->topLevelItemCount(); i < n && first < 0; ++i)
      if (libraries->IsChecked(i)) first = i;
    // With no library checked the error goes to the log and the dialog stays open.
    if (first < 0) {
      platform::LogText(platform::kLogError, "ERROR>  You must select at least one library.\r\n");
      return;
    }
    number_ = LibraryNumberOf(libraries, first);
  }
  CProject* library = Library();
  if (!library) return;
  // An empty cell choice is accepted without a message. The library form has no cell list, so
  // cells_ always ends up empty there.
  cells_.clear();
  if (CReportList* cells = List(kCells))
    for (int i = 0, n = cells->topLevelItemCount(); i < n; ++i)
      if (cells->IsChecked(i))
        if (CCell* cell = library->FindCell(cells->CellText(i, 0), kFindPlain)) cells_.push_back(cell);
  filter_.reset();
  if (tech_) {
    CReportList* layers = List(kLayers);
    int removed = 0;
    // The unchecked layers are deleted from the loaded technology itself, which then becomes the
    // filter. With five layers and two unchecked, removed is 2 and the filter holds the other
    // three.
    for (int i = 0, n = layers->topLevelItemCount(); i < n; ++i)
      if (!layers->IsChecked(i)) removed += tech_->DeleteLayerDef(layers->CellText(i, 0)) ? 1 : 0;
    // Ownership moves into the filter. If nothing was removed, filter_ stays null and the
    // technology is freed on the next line.
    if (removed > 0) filter_ = std::make_shared<CLayerFilter>(std::move(tech_));
    tech_.reset();
  }
  EditorProfile().WriteInt(Section(), "FOLDED", shown_ ? 1 : 0);
  EndDialog(platform::IDOK);
}
