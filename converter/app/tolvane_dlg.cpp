/*
 * Drives the conversion window: a page for each mode, two chooser windows and a worker thread that
 * runs the conversion. Edits go from the fields into the page paths, and project and technology
 * files are read again when their path or stamp differs. OnTranslate copies all this into a
 * ConversionRequest, checks it and starts the worker. Until the queued OnRunFinished arrives,
 * idle_ is false and a timer moves the run's text to the message page. Command line presets must
 * be set before DoModal, as OnInitDialog applies them.
 */
#include "converter/app/tolvane_dlg.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "converter/app/run_control.h"
#include "converter/run/default_technology.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace converter {

namespace {

constexpr int kDrainTimer = 1;
// The index is the mode number used throughout the dialog. Entry 9 is the message page, which has
// no conversion behind it.
const char* const kModeTexts[10] = {"Vantrix To GDSII", "Vantrix To CIF", "Vantrix To DXF", "GDSII To Vantrix",
                                    "GDSII To CIF",     "GDSII To Text",  "CIF To Vantrix", "CIF To GDSII",
                                    "DXF To Vantrix",   "Message"};

// The dialog's file checks: boxes with the caption "Tolvane".
class CBoxFileCheckUi : public CFileCheckUi {
 public:
  void Refuse(const std::string& text) override {
    platform::ShowMessageBox(text, "Tolvane", platform::MessageIcon::kStop, platform::MessageButtons::kOk);
  }
  bool AskYesNo(const std::string& text) override {
    return platform::ShowMessageBox(text, "Tolvane", platform::MessageIcon::kQuestion,
                                    platform::MessageButtons::kYesNoDefaultNo) == platform::IDYES;
  }
};

// Chopping refusals are warnings rather than errors.
class CChoppingUi : public CBoxFileCheckUi {
 public:
  // The two chopping cases are recognised by comparing the whole text, so the checks must pass
  // these constants unchanged.
  void Refuse(const std::string& text) override {
    const bool chopping = text == kChoppingTooSmallText || text == kChoppingTooLargeText;
    platform::ShowMessageBox(text, chopping ? "" : "Tolvane",
                             chopping ? platform::MessageIcon::kExclamation : platform::MessageIcon::kStop,
                             platform::MessageButtons::kOk);
  }
};

// Decides whether a file must be read again. A rewrite that leaves kind, size and modification
// time equal counts as no change.
bool SameStamp(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.kind == b.kind && a.size == b.size && a.mtime_ns == b.mtime_ns;
}

}  // namespace

CTolvaneDlg::CTolvaneDlg(std::string base_folder) : CDialog(nullptr, "Tolvane"), base_folder_(std::move(base_folder)) {}

CTolvaneDlg::~CTolvaneDlg() {
  // A run still going when the window goes (the program is ending) stops without asking.
  closing_ = true;
  // closing_ is set before the join: ConfirmAbortOnUiThread then answers at once, where a blocking
  // call to this thread, itself waiting in Join, would hang both.
  if (worker_.IsRunning()) platform::RequestAbort();
  worker_.Join();
}

// An empty path stays empty, so that "nothing chosen" is not turned into the base folder.
std::string CTolvaneDlg::Resolve(const std::string& path) const {
  return path.empty() ? path : platform::MakeAbsolutePath(base_folder_, path);
}

// Keeps the command line for OnInitDialog, since the pages that take its paths do not exist until
// Build. A mode outside 0 to 8 leaves mode_ as it was.
void CTolvaneDlg::PresetPaths(const TolvaneCommandLine& cl) {
  preset_ = cl;
  mode_from_command_line_ = cl.mode >= 0 && cl.mode <= 8;
  if (mode_from_command_line_) mode_ = cl.mode;
}

bool CTolvaneDlg::Build() {
  SetDialogSize(370, 215);
  AddGroupBox(-1, " mode ", {5, 5, 100, 140});
  // Two button groups keep the choices independent: picking a name case does not clear the mode.
  auto* modes = new QButtonGroup(this);
  // The id carries the mode and the rows are 12 units apart: mode 4 gets kModeRadio + 4 at y = 15
  // + 48 = 63.
  for (int m = 0; m < 10; ++m) modes->addButton(AddRadio(kModeRadio + m, kModeTexts[m], {10, 15 + 12 * m, 92, 10}));
  AddGroupBox(-1, "cell name", {5, 148, 100, 44});
  auto* cases = new QButtonGroup(this);
  cases->addButton(AddRadio(kCaseSensitive, "Case sensitive", {10, 157, 90, 10}));
  cases->addButton(AddRadio(kCaseUpper, "Upper case", {10, 168, 90, 10}));
  cases->addButton(AddRadio(kCaseLower, "Lower case", {10, 179, 90, 10}));
  AddGroupBox(kPageFrame, "", {110, 5, 255, 190});
  AddButton(kCellsButton, "C&ells", {110, 198, 50, 14});
  AddButton(kLayersButton, "&Layers", {165, 198, 50, 14});
  AddButton(kTranslateButton, "&Translate", {255, 198, 52, 14});
  AddButton(kCloseButton, "&Close", {312, 198, 52, 14});
  AddStatic(kBusyMark, "BUSY", {10, 200, 40, 10});
  // Qt makes push buttons in a dialog auto-default, which would let Enter press one of them.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  // The pages, placed inside the frame.
  QWidget* frame = Item(kPageFrame);
  // The pages are children of this window, not of the frame, so the offset is in window
  // coordinates, two pixels inside the frame's corner.
  const QPoint at = frame->geometry().topLeft() + QPoint(2, 2);
  for (int m = 0; m < 9; ++m) {
    pages_[size_t(m)] = new COptionPage(*this, m);
    if (!pages_[size_t(m)]->CreateChild(this, at)) return false;
  }
  message_page_ = new CMessagePage();
  if (!message_page_->CreateChild(this, at)) return false;

  // The two choosers: windows of their own, hidden until their buttons show them. They are this
  // window's children, so its modal run leaves them usable.
  cell_list_ = std::make_unique<CCellListDlg>([this] { UpdateButtons(); });
  // The mode is handed over as a function because mode_ changes while the list lives.
  layer_list_ = std::make_unique<CTechLayerListDlg>(tech_table_, [this] { return mode_; }, [this] {
    // Default: the technology read again, every edit dropped, every row checked.
    ReadTechnologyLayerTable(false, true);
    // Filling comes after the read, which sets both the table and table_tech_.
    layer_list_->FillForTechnology(table_tech_);
  });
  if (!cell_list_->Create(this) || !layer_list_->Create(this)) return false;
  cell_list_->hide();
  layer_list_->hide();
  return true;
}

// Order matters here: settings are loaded first, command line paths then go into the page, and
// after that the pages and controls are refreshed from those values.
bool CTolvaneDlg::OnInitDialog() {
  platform::ClearAbortRequest();
  idle_ = true;
  SetCaption("Tolvane Pro 2017");
  LoadSettings();
  for (int m = 0; m < 10; ++m) EnableItem(kModeRadio + m, true);
  if (mode_from_command_line_) {
    COptionPage& page = Page(mode_);
    PagePaths& p = page.Paths();
    const TolvaneCommandLine& cl = preset_;
    switch (mode_) {
      case 0: case 1: case 2: {
        p.project = cl.project_path;
        platform::FileInfo info;
        if (!cl.project_path.empty() && platform::GetFileInfo(Resolve(cl.project_path), &info) &&
            info.kind == platform::PathKind::kFile)
          LoadProject(Resolve(cl.project_path), info);
        (mode_ == 0 ? p.gds : mode_ == 1 ? p.cif : p.dxf) = mode_ == 0 ? cl.gds_path : mode_ == 1 ? cl.cif_path : cl.dxf_path;
        // LoadProject has already put the project's own technology into the page, so a path from
        // the command line must come later to win. Without one, the project's stays.
        if (!cl.tech_path.empty()) p.tech = cl.tech_path;
        break;
      }
      // In the modes that write a project, the technology is taken as given, even when empty, and
      // the default technology can stand in for it.
      case 3: case 6: case 8:
        (mode_ == 3 ? p.gds : mode_ == 6 ? p.cif : p.dxf) = mode_ == 3 ? cl.gds_path : mode_ == 6 ? cl.cif_path : cl.dxf_path;
        p.project = cl.project_path;
        p.tech = cl.tech_path;
        page.SetUseDefaultTechnology(no_tech_);
        break;
      case 4: case 7:
        p.gds = cl.gds_path, p.cif = cl.cif_path, p.tech = cl.tech_path;
        break;
      case 5:
        p.gds = cl.gds_path, p.text = cl.text_path;
        break;
      default: break;
    }
  }
  for (COptionPage* page : pages_) page->UpdateData(false);
  ShowModePage(mode_);
  browse_open_ = false;
  UpdateData(false);
  ShowItem(kBusyMark, false);
  UpdateButtons();
  // Queued, so that the run starts from the event loop after this method has returned. Both flags
  // start a run, but only ok_ closes the window after it.
  if (ok_ || autorun_) QMetaObject::invokeMethod(this, [this] { OnTranslate(); }, Qt::QueuedConnection);
  return true;
}

// Both values are positions in their id lists: name_case_ is 0 for case sensitive, 1 for upper
// case and 2 for lower case.
void CTolvaneDlg::DoDataExchange(bool save) {
  std::vector<int> mode_ids, case_ids = {kCaseSensitive, kCaseUpper, kCaseLower};
  for (int m = 0; m < 10; ++m) mode_ids.push_back(kModeRadio + m);
  ExchangeRadio(mode_ids, mode_, save);
  ExchangeRadio(case_ids, name_case_, save);
}

void CTolvaneDlg::LoadSettings() {
  settings_ = LoadConverterSettings();
  if (mode_from_command_line_) {
    // NameCaseOf can give null, for a mode without a name case. Here the value set before the
    // dialog opened replaces the stored one.
    if (int* c = settings_.NameCaseOf(mode_)) *c = name_case_;
  } else {
    mode_ = 0;
    // A saved name that matches none of the nine sections leaves mode 0.
    for (int m = 0; m < 9; ++m)
      if (settings_.mode_name == kModeSectionNames[m]) mode_ = m;
    name_case_ = *settings_.NameCaseOf(mode_);
  }
  move(settings_.left, settings_.top);
}

// The pages hand over their edits before the settings are written. After a completed run mode_ is
// 9, so "Message" is what gets stored.
void CTolvaneDlg::SaveSettings() {
  for (COptionPage* page : pages_) page->UpdateData(true);
  settings_.mode_name = mode_ >= 0 && mode_ < 9 ? kModeSectionNames[mode_] : "Message";
  settings_.left = pos().x();
  settings_.top = pos().y();
  SaveConverterSettings(&settings_);
  for (COptionPage* page : pages_) page->UpdateData(false);
}

// Changes what is visible but not mode_. OnTranslate relies on this to show the messages while the
// conversion mode stays current.
void CTolvaneDlg::ShowModePage(int mode) {
  if (mode < 0 || mode > 9) return;
  for (int m = 0; m < 9; ++m) pages_[size_t(m)]->setVisible(m == mode);
  message_page_->setVisible(mode == 9);
}

// Switches the controls as a block; turning them on ignores what the page allows, so OnRunFinished
// calls UpdateButtons afterwards to narrow it.
void CTolvaneDlg::EnableRunControls(bool on) {
  for (int id : {kTranslateButton, kCellsButton, kLayersButton}) EnableItem(id, on);
  for (int m = 0; m < 10; ++m) EnableItem(kModeRadio + m, on);
}

PageState CTolvaneDlg::PageStateOf(int mode) {
  PageState s;
  if (mode < 0 || mode > 8) return s;
  const PagePaths& p = Page(mode).Paths();
  s.project = Resolve(p.project), s.gds = p.gds, s.cif = p.cif, s.dxf = p.dxf, s.text = p.text;
  s.tech = p.tech.empty() ? "" : Resolve(p.tech);
  s.top_cell = p.top_cell;
  // Modes above 1 all take the m2d_merge value; SelectionSnapshot looks at merge just for modes 0
  // to 2.
  s.merge = (mode == 0 ? settings_.m2g_merge : mode == 1 ? settings_.m2c_merge : settings_.m2d_merge) == 1;
  s.default_technology = Page(mode).UsesDefaultTechnology();
  return s;
}

// Starts from everything disabled except Close, so a call during a run returns with Close still
// usable as Abort. When idle, EnabledButtons decides from the page's current state.
void CTolvaneDlg::UpdateButtons() {
  for (int id : {kTranslateButton, kCellsButton, kLayersButton}) EnableItem(id, false);
  EnableItem(kCloseButton, true);
  if (!idle_) return;
  const RunButtons b = EnabledButtons(mode_, PageStateOf(mode_));
  EnableItem(kCellsButton, b.cells);
  EnableItem(kLayersButton, b.layers);
  EnableItem(kTranslateButton, b.translate);
}

void CTolvaneDlg::OnCommand(int id) {
  // Needs the ten mode ids to be consecutive: kModeRadio + 4 becomes mode 4. The three name case
  // ids below follow the same rule.
  if (id >= kModeRadio && id <= kModeRadio + 9) return OnModeRadio(id - kModeRadio);
  if (id >= kCaseSensitive && id <= kCaseLower) return OnNameCase(id - kCaseSensitive);
  switch (id) {
    case kTranslateButton: return OnTranslate();
    case kCloseButton: return OnClose();
    case kCellsButton: return OnCells();
    case kLayersButton: return OnLayers();
    default: return CDialog::OnCommand(id);
  }
}

void CTolvaneDlg::OnModeRadio(int mode) {
  if (mode_ >= 0 && mode_ < 9 && !Page(mode_).UpdateData(true)) {
    // mode_ still holds the old mode, so this moves the radio mark back to it.
    UpdateData(false);  // a field that does not parse keeps the page
    return;
  }
  mode_ = mode;
  // Each mode that has a name case remembers its own; switching to one without it keeps the
  // current choice.
  if (int* c = settings_.NameCaseOf(mode_)) name_case_ = *c;
  TakePageSettings();
  ShowModePage(mode_);
  UpdateData(false);
  UpdateButtons();
}

// Brings the project, the cells and the layer table in line with the current mode, without message
// boxes. Mode 5 uses no technology, so its layer list is left alone.
void CTolvaneDlg::TakePageSettings() {
  if (mode_ < 0 || mode_ > 8) return;
  ChangeProject(false, true);
  if (mode_ <= 2) cell_list_->FillForProject(run_project_, cells_, cells_generation_);
  if (mode_ != 5) {
    ReadTechnologyLayerTable(true);
    layer_list_->FillForTechnology(table_tech_);
  }
}

void CTolvaneDlg::LoadProject(const std::string& path, const platform::FileInfo& stamp) {
  // The stamp was taken before the file is read, so a change made during the read shows as a
  // different stamp next time.
  run_project_ = path;
  project_stamp_ = stamp;
  std::string tech;
  ReadProjectCells(path, &cells_, &tech);
  // Tells the cell list that the cells were read anew, even when the project path is the same.
  ++cells_generation_;
  // A relative TECH_FILE belongs to the project's folder; the page shows it as written when that is the
  // folder page paths resolve against.
  const std::string folder = platform::PathFolderOrDot(path);
  // With base folder /work, a project in /work/a naming t.tf gives /work/a/t.tf, while a project
  // in /work itself keeps t.tf.
  if (!tech.empty() && !platform::IsAbsolutePath(tech) && folder != base_folder_) tech = platform::JoinPath(folder, tech);
  // This replaces whatever the page held; a project that names no technology empties the field.
  if (mode_ >= 0 && mode_ <= 2) Page(mode_).Paths().tech = tech;
  ReadTechnologyLayerTable(true);
}

// Modes 0 to 2 read a project, so its path and stamp are checked. The other modes have just the
// technology to refresh, and mode 5 has neither. force skips the stamp test and quiet drops the
// message boxes.
void CTolvaneDlg::ChangeProject(bool force, bool quiet) {
  if (mode_ < 0 || mode_ > 8 || mode_ == 5) return;
  COptionPage& page = Page(mode_);
  if (mode_ > 2) {
    ReadTechnologyLayerTable(quiet);
    return;
  }
  if (page.Paths().project.empty()) return;
  const std::string path = Resolve(page.Paths().project);
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info) || info.kind != platform::PathKind::kFile) {
    if (!quiet) platform::ShowMessageBox("project file does not exist.", "", platform::MessageIcon::kExclamation);
    return;
  }
  // The same path whose file changed (an import into it since) is read again.
  if (!force && path == run_project_ && SameStamp(info, project_stamp_)) return;
  LoadProject(path, info);
  // Loading may have changed the page's technology, so the fields are filled again.
  page.UpdateData(false);
  UpdateData(false);
}

std::string CTolvaneDlg::PageTechnology() {
  if (mode_ < 0 || mode_ > 8 || mode_ == 5) return {};
  const std::string& tech = Page(mode_).Paths().tech;
  return tech.empty() ? tech : Resolve(tech);
}

// Returns true when the table was really read and false when the one in memory still fits. Callers
// use this to know whether the layer list must be refilled.
bool CTolvaneDlg::ReadTechnologyLayerTable(bool quiet, bool force) {
  const std::string tech = PageTechnology();
  platform::FileInfo info;
  // With no technology, info keeps its initial value, so two such calls in a row compare as equal.
  if (!tech.empty()) platform::GetFileInfo(tech, &info);
  // Reading again would drop the user's layer edits, which live in the table, so an unchanged file
  // is left alone unless forced. tech_loaded_ separates "never read" from "read with an empty
  // path".
  if (!force && tech_loaded_ && tech == table_tech_ && SameStamp(info, tech_stamp_)) return false;
  table_tech_ = tech;
  tech_stamp_ = info;
  tech_loaded_ = true;
  // The qualifier is needed because this method hides the free function of the same name. The
  // status is kept so that a quiet read can still be reported later.
  tech_status_ = converter::ReadTechnologyLayerTable(tech, &tech_table_);
  if (!quiet) SayTechnologyMissing();
  return true;
}

void CTolvaneDlg::SayTechnologyMissing() {
  if (tech_status_ == TechTableStatus::kMissing)
    platform::ShowMessageBox(table_tech_ + " does not exist.", "", platform::MessageIcon::kExclamation);
}

void CTolvaneDlg::OnCells() {
  if (!Page(mode_).UpdateData(true)) return;
  // Not quiet, so a project path that leads to no file is reported here.
  ChangeProject(false, false);
  cell_list_->FillForProject(run_project_, cells_, cells_generation_);
  cell_list_->show();
  cell_list_->activateWindow();
}

void CTolvaneDlg::OnLayers() {
  if (mode_ < 0 || mode_ > 8 || !Page(mode_).UpdateData(true)) return;
  ChangeProject(false, true);
  ReadTechnologyLayerTable(true);
  // The reads above are quiet so that the message comes once, and also when the table was already
  // in memory.
  SayTechnologyMissing();
  // Every opening shows each layer checked again; edits stay, as they live in the table.
  layer_list_->FillForTechnology(table_tech_);
  layer_list_->show();
  layer_list_->activateWindow();
}

// Collects the checked cells and layers for a run. Cells count for modes 0 to 2 without merge;
// layers count unless the mode is 5 or the default technology is used.
RunSelection CTolvaneDlg::SelectionSnapshot(const ConversionRequest& r) {
  RunSelection s;
  const int mode = int(r.mode);
  if (mode <= 2 && !PageStateOf(mode).merge) {
    cell_list_->FillForProject(run_project_, cells_, cells_generation_);
    s.cells_given = true;
    s.checked_cells = cell_list_->CheckedCells();
  }
  if (mode != 5 && !r.default_technology) {
    // Refilled only after a real read, because filling checks every layer again and would lose the
    // user's choice.
    if (ReadTechnologyLayerTable(true)) layer_list_->FillForTechnology(table_tech_);
    s.layers_given = true;
    s.layers = layer_list_->Checks();
  }
  return s;
}

void CTolvaneDlg::OnNameCase(int name_case) {
  name_case_ = name_case;
  // Stored per mode as well, so that OnModeRadio can bring it back.
  if (int* c = settings_.NameCaseOf(mode_)) *c = name_case;
}

void CTolvaneDlg::keyPressEvent(QKeyEvent* event) {
  // Enter does nothing; Esc acts as Close.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  CDialog::keyPressEvent(event);
}

void CTolvaneDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction("&About Tolvane Pro...");
  // A menu dismissed without a choice returns null, which matches no action.
  if (menu.exec(event->globalPos()) == about) {
    CAboutDlg dlg;
    dlg.DoModal();
  }
}

// Copies the page paths and settings by value, so the worker needs nothing from the dialog's
// fields. Requires a mode from 0 to 8, as it looks up that page.
ConversionRequest CTolvaneDlg::Snapshot() {
  ConversionRequest r;
  r.mode = ConversionMode(mode_);
  const PagePaths& p = Page(mode_).Paths();
  r.project_path = Resolve(p.project);
  r.gds_path = Resolve(p.gds);
  r.cif_path = Resolve(p.cif);
  r.dxf_path = Resolve(p.dxf);
  r.text_path = Resolve(p.text);
  r.tech_path = mode_ == 5 ? "" : Resolve(p.tech);
  r.top_cell = p.top_cell;
  r.settings = settings_;
  r.name_case = NameCase(name_case_);
  // Modes 3, 6 and 8 are the ones that write a project, and so the ones that can ask for a default
  // technology.
  r.default_technology = (mode_ == 3 || mode_ == 6 || mode_ == 8) && Page(mode_).UsesDefaultTechnology();
  return r;
}

// Checks the input, then starts the worker and returns while it runs. A run that never starts
// because a check or the default technology fails sets status 2; OnRunFinished sets 0 or 1.
void CTolvaneDlg::OnTranslate() {
  if (mode_ < 0 || mode_ > 8 || !idle_) return;
  if (!Page(mode_).UpdateData(true) || !UpdateData(true)) return;  // a field that does not parse: no run
  // The input check below reports a missing project; the change itself stays quiet.
  ChangeProject(false, true);
  // Translate also comes from the command line, whatever the buttons show.
  ConversionRequest r = Snapshot();
  // Taken after ChangeProject, so the choosers match the project and technology of this run.
  r.selection = SelectionSnapshot(r);
  const bool close_after = ok_;
  CChoppingUi ui;
  if (!CheckBeforeRun(r, ok_, autorun_, ui)) {
    run_status_ = 2;
    ++translates_done_;
    if (close_after) OnClose();
    return;
  }
  if (r.default_technology) {
    std::string message;
    if (!PrepareDefaultTechnology(r.project_path, base_folder_, &r.tech_path, &message)) {
      // The window stays, even under -ok: the user may choose a technology.
      platform::ShowMessageBox(message, "", platform::MessageIcon::kExclamation);
      run_status_ = 2;
      ++translates_done_;
      return;
    }
    // The page takes over the prepared path, so it is used by later reads of this page.
    Page(mode_).Paths().tech = r.tech_path;
  }

  message_page_->ClearMessageView();
  ShowModePage(9);
  EnableRunControls(false);
  EnableItem(kCloseButton, true);
  ShowItem(kBusyMark, true);
  if (!platform::AbortRequested()) SetItemText(kCloseButton, "&Abort");
  idle_ = false;
  ran_ = true;

  // Becomes null if the dialog is destroyed, so the queued call at the end of the run can tell.
  QPointer<CTolvaneDlg> self(this);
  run_ = std::make_unique<CDialogRunContext>([this] { return ConfirmAbortOnUiThread(); });
  std::string error;
  // A failed start does not stop the run; its error becomes the first message shown.
  if (!run_->Start(base_folder_, &error))
    message_page_->AppendMessages({error});
  run_->SetViewChars(message_page_->ViewChars());
  // An abort request left from earlier would stop the new run, so it is cleared before the worker
  // starts.
  platform::ClearAbortRequest();
  platform::InstallAbortSignalHandlers();
  SetTimer(kDrainTimer, 100);
  // The bare pointer stays valid: run_ is reset after the worker is joined, and the destructor
  // joins too.
  CDialogRunContext* run = run_.get();
  worker_.Start([self, run, r](platform::CWorkerThread&) {
    bool ok = false, aborted = false;
    try {
      ok = RunConversion(*run, r);
    } catch (const CRunAborted&) {
      aborted = true;
    }
    // Queued to the dialog's thread because OnRunFinished joins the worker, which cannot join
    // itself.
    QMetaObject::invokeMethod(self, [self, ok, aborted] {
      if (self) self->OnRunFinished(ok, aborted);
    }, Qt::QueuedConnection);
  });
}

// Called from the worker, which waits until the user has answered. The wait keeps the reference to
// answer valid, and calling this from the dialog's own thread would deadlock.
bool CTolvaneDlg::ConfirmAbortOnUiThread() {
  if (closing_) return true;
  int answer = platform::IDCANCEL;
  QMetaObject::invokeMethod(this, [this, &answer] { answer = abort_dlg_.DoModal(); }, Qt::BlockingQueuedConnection);
  return answer == platform::IDOK;
}

void CTolvaneDlg::DrainRunLog() {
  if (!run_) return;
  // When TakeText returns true, the old view must be cleared before the new text is added.
  if (run_->TakeText(&drained_)) message_page_->ClearMessageView();
  message_page_->AppendText(drained_);
}

void CTolvaneDlg::OnTimer(int id) {
  if (id == kDrainTimer) DrainRunLog();
}

// The worker is joined first, so no more text can come from it; the last drain then has to happen
// before run_ is reset, or the end of the log would be lost.
void CTolvaneDlg::OnRunFinished(bool ok, bool aborted) {
  worker_.Join();
  KillTimer(kDrainTimer);
  platform::RemoveAbortSignalHandlers();
  DrainRunLog();
  run_.reset();
  std::string().swap(drained_);  // a flood may have grown it to megabytes
  // An aborted run arrives with ok false and so gives 1.
  run_status_ = ok ? 0 : 1;
  idle_ = true;
  platform::ClearAbortRequest();
  SetItemText(kCloseButton, "&Close");
  ShowItem(kBusyMark, false);
  EnableRunControls(true);
  ++translates_done_;
  // An abort ends the dialog directly, without saving the settings as OnClose does.
  if (aborted) {
    cell_list_->hide();
    layer_list_->hide();
    ended_ = true;
    EndDialog(platform::IDCANCEL);
    return;
  }
  // The dialog now rests on the message page, and the radio mark follows it.
  mode_ = 9;
  UpdateData(false);
  ShowModePage(mode_);
  UpdateButtons();
  if (ok_) OnClose();
}

// During a run this is the Abort button: it asks for a stop and returns, leaving the window open
// until OnRunFinished. When idle, it saves the settings and ends the dialog.
void CTolvaneDlg::OnClose() {
  if (!idle_) {
    // Set before the request, so that the run already knows to ask the user when it notices the
    // abort.
    if (run_) run_->AskBeforeAbort();
    platform::RequestAbort();
    return;
  }
  if (browse_open_) {
    platform::ShowMessageBox("File Browse dialog is open. You must close all dialog before termination.", "",
                             platform::MessageIcon::kInformation);
    return;
  }
  SaveSettings();
  cell_list_->hide();
  layer_list_->hide();
  ended_ = true;
  EndDialog(platform::IDCANCEL);
}

}  // namespace converter
