#include "editor/frame/app/main_frame.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <QToolBar>
#include <QTreeWidget>

#include "editor/commands/command.h"
#include "editor/commands/headless/tech_layer_names.h"
#include "editor/database/cell.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/command_pane.h"
#include "platform/ui/slider_setup.h"
#include "editor/technology/hatch_setup.h"

namespace {

CMainFrame* g_main_frame = nullptr;

constexpr char kSettingsSection[] = "Settings";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// The layer line colour of the technology, as the plain painting draws outlines.
platform::Pen OutlinePen(const LayDrawInfo& info) {
  platform::Pen pen = info.line_pen;
  if (pen.style == platform::PenStyle::kNull) pen.style = platform::PenStyle::kSolid;
  return pen;
}

}  // namespace

CMainFrame* GetMainFrame() { return g_main_frame; }

// The document's view of the frame (its names overlap the commands' seam).
class CMainFrame::DocFrame : public CDocFrame {
 public:
  explicit DocFrame(CMainFrame* frame) : frame_(frame) {}
  CProject* GetProject() const override { return frame_->project_; }
  const CDocSettings* GetSettings() const override {
    frame_->settings_.FillDocSettings(&frame_->doc_settings_);
    return &frame_->doc_settings_;
  }
  const CDocLayerPane* GetLayerPane() const override { return nullptr; }
  CCellDoc* OpenCellWindow(CCell* cell) override { return frame_->OpenCellWindow(cell); }
  void CloseCellWindow(CCellDoc* doc) override {
    for (CCellFrame* f : frame_->CellFrames())
      if (f->Document() == doc) f->CloseWithoutPrompt();
  }
  CCloseFlags& CloseFlags() override { return close_flags_; }
  const CVectorFont* StrokeFont() const override { return &frame_->font_; }
  CPathOverrides& PathOverrides() override { return path_overrides_; }
  int GetSnapMode() const override { return frame_->snap_mode_; }
  void SetSnapMode(int mode) override { frame_->snap_mode_ = mode; }
  void SetStatusText(int pane, const std::string& text) override { frame_->SetStatusPane(pane, text); }
  void SetWindowTitle(CCellDoc* doc, const std::string& title) override {
    for (CCellFrame* f : frame_->CellFrames())
      if (f->Document() == doc) f->setWindowTitle(QString::fromStdString(title));
  }

 private:
  CMainFrame* frame_;
  CCloseFlags close_flags_;
  CPathOverrides path_overrides_;
};

CMainFrame::CMainFrame() : doc_frame_(std::make_unique<DocFrame>(this)) {
  g_main_frame = this;
  setWindowTitle("Kelvor Pro 2017");
  recent_ = std::make_unique<RecentProjectList>();
  settings_.PushDatabaseDefaults();
  mdi_ = new QMdiArea(this);
  setCentralWidget(mdi_);
  // The saved mode is applied at creation, so the first toggle switches it.
  workbook_ = EditorProfile().GetInt(kSettingsSection, "WorkbookMode", 1) != 0;
  SetWorkbookMode(workbook_);
  BuildPanes();
  BuildStatusBar();
  BuildMenus();
  RestoreBarState();

  previous_host_ = SetCommandHost(this);
  previous_db_frame_ = SetDbFrame(this);
  previous_doc_frame_ = SetDocFrame(doc_frame_.get());
  previous_settings_host_ = SetSettingsHost(this);
  previous_shell_ = SetDbShell(this);
  previous_progress_ = SetDbProgress(this);
  previous_commands_ = SetProjectCommands(&interpreter_);
  previous_factory_ = SetCellJournalFactory(&journal_factory_);
  inner_receiver_ = command_window_->Receiver();
  previous_receiver_ = platform::SetLogReceiver(SinkReceiver());
  previous_cell_events_ = SetCellEvents(this);
  font_.LoadDefault(platform::GetDataDirectory(platform::GetHomeDirectory(platform::kSuiteHomeKey)));
  previous_font_ = SetLabelFont(&font_);
  SetHatchSliderRunner([](const std::string& caption, const std::vector<HatchSliderSpec>& sliders,
                          const std::function<void(platform::Painter&)>& preview) {
    std::vector<platform::ui::SliderSpec> specs;
    for (const HatchSliderSpec& s : sliders) specs.push_back({s.label, s.min, s.max, s.tick_interval, s.value});
    return platform::ui::RunSliderSetup(caption, specs, preview);
  });
  InstallCommandHandlers();
}

CMainFrame::~CMainFrame() {
  // Windows and project go while every seam is still in place.
  for (CCellFrame* f : CellFrames()) delete f;
  if (project_) {
    CProject* project = project_;
    project_ = nullptr;
    SetCurrentProject(nullptr);
    project->DeleteLibraries();
    project->FreeCells();
    delete project;
  }
  SetHatchSliderRunner({});
  FlushMessages();
  SetLabelFont(previous_font_);
  SetCellEvents(previous_cell_events_);
  platform::SetLogReceiver(std::move(previous_receiver_));
  SetCellJournalFactory(previous_factory_);
  SetProjectCommands(previous_commands_);
  SetDbProgress(previous_progress_);
  SetDbShell(previous_shell_);
  SetSettingsHost(previous_settings_host_);
  SetDocFrame(previous_doc_frame_);
  SetDbFrame(previous_db_frame_);
  SetCommandHost(previous_host_);
  recent_.reset();  // saves the list
  if (g_main_frame == this) g_main_frame = nullptr;
}

void CMainFrame::BuildPanes() {
  const char* titles[3] = {"Project", "Layer", "Command"};
  for (int i = 0; i < 3; ++i) {
    panes_[i] = new QDockWidget(titles[i], this);
    panes_[i]->setObjectName(titles[i]);
  }
  panes_[0]->setWidget(new QTreeWidget(panes_[0]));
  panes_[1]->setWidget(new QTreeWidget(panes_[1]));
  command_pane_ = new platform::ui::CCommandPane(panes_[2]);
  panes_[2]->setWidget(command_pane_);
  history_store_ = std::make_unique<CProfileHistoryStore>();
  command_window_ = std::make_unique<CCommandWindow>(command_pane_, history_store_.get(), &interpreter_);
  command_pane_->SetEvents(command_window_.get());
  command_window_->Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  addDockWidget(Qt::LeftDockWidgetArea, panes_[0]);
  addDockWidget(Qt::LeftDockWidgetArea, panes_[1]);
  addDockWidget(Qt::BottomDockWidgetArea, panes_[2]);
}

platform::LogReceiver CMainFrame::SinkReceiver() {
  return [this](int level, std::string_view text) { QueueMessage(level, text); };
}

void CMainFrame::QueueMessage(int level, std::string_view text) {
  const bool ui_thread = QThread::currentThread() == thread();
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(sink_mutex_);
    last_messages_.emplace_back(level, std::string(text));
    if (last_messages_.size() > 32) last_messages_.pop_front();
    sink_queue_.emplace_back(level, std::string(text));
    schedule = !flush_scheduled_;
    flush_scheduled_ = true;
  }
  // Errors show at once (their box belongs to the step that failed); other lines wait for the next turn
  // of the event loop, so a run that prints thousands of lines appends once.
  if (ui_thread && (level == platform::kLogError || sink_depth_ > 0)) {
    FlushMessages();
    return;
  }
  if (schedule) QMetaObject::invokeMethod(this, [this] { FlushMessages(); }, Qt::QueuedConnection);
}

void CMainFrame::FlushMessages() {
  std::vector<std::pair<int, std::string>> batch;
  {
    std::lock_guard<std::mutex> lock(sink_mutex_);
    batch.swap(sink_queue_);
    flush_scheduled_ = false;
  }
  // The pane keeps its newest lines only: older plain lines of the batch would be trimmed at once.
  size_t first = 0;
  int lines = 0;
  for (size_t i = batch.size(); i-- > 0;) {
    lines += std::max<int>(1, int(std::count(batch[i].second.begin(), batch[i].second.end(), '\n')));
    if (lines > CCommandWindow::kMaxOutputLines) {
      first = i + 1;
      break;
    }
  }
  for (size_t i = 0; i < batch.size(); ++i)
    if (i >= first || batch[i].first == platform::kLogError) DeliverMessage(batch[i].first, batch[i].second);
}

void CMainFrame::DeliverMessage(int level, std::string_view text) {
  // A message that arrives while the sink shows one (an error box that itself reports through the sink,
  // as the prompts without a window do) is only appended: no second box, no endless recursion.
  if (sink_depth_ > 0) {
    const platform::Color colors[3] = {platform::Rgb(0, 0, 0), platform::Rgb(0, 0, 255), platform::Rgb(255, 0, 0)};
    if (level >= 0 && level <= 2) command_window_->AppendOutput(text, colors[level]);
    return;
  }
  ++sink_depth_;
  inner_receiver_(level, text);
  --sink_depth_;
}

void CMainFrame::BuildStatusBar() {
  progress_ = new QProgressBar(statusBar());
  progress_->hide();
  statusBar()->addWidget(progress_);
  for (int i = 0; i < 4; ++i) {
    status_[i] = new QLabel(statusBar());
    if (i == 0)
      statusBar()->addWidget(status_[i], 1);
    else
      statusBar()->addPermanentWidget(status_[i]);
  }
}

void CMainFrame::BuildMenus() {
  const auto add = [this](QMenu* menu, int id, const char* text, bool checkable = false) {
    QAction* a = menu->addAction(text);
    a->setCheckable(checkable);
    commands_.Bind(id, a);
    return a;
  };
  QMenu* file = menuBar()->addMenu("&File");
  commands_.AttachMenu(file);
  add(file, kCmdOpenProject, "&Open Project...");
  add(file, kCmdCloseProject, "&Close Project");
  recent_menu_ = file->addMenu("Recent Project");
  connect(recent_menu_, &QMenu::aboutToShow, this, [this] { RebuildRecentMenu(); });
  file->addSeparator();
  add(file, kCmdExit, "E&xit");
  QMenu* view = menuBar()->addMenu("&View");
  commands_.AttachMenu(view);
  add(view, kCmdZoomIn2, "Zoom &In");
  add(view, kCmdZoomOut2, "Zoom &Out");
  add(view, kCmdZoomFit, "Zoom &Fit");
  add(view, kCmdViewPrevious, "View &Previous");
  add(view, kCmdViewNext, "View &Next");
  view->addSeparator();
  add(view, kCmdToggleProjectPane, "&Project Pane", true);
  add(view, kCmdToggleLayerPane, "&Layer Pane", true);
  add(view, kCmdToggleCommandPane, "&Command Window", true);
  QMenu* window = menuBar()->addMenu("&Window");
  commands_.AttachMenu(window);
  add(window, kCmdToggleWorkbook, "&Workbook Mode", true);
  add(window, kCmdWindowList, "&Windows...");

  QToolBar* bar = addToolBar("View");
  bar->setObjectName("ViewBar");
  for (int id : {kCmdZoomIn2, kCmdZoomOut2, kCmdZoomFit, kCmdViewPrevious, kCmdViewNext}) {
    QAction* a = bar->addAction("");
    commands_.Bind(id, a);
  }
  bar->actions()[0]->setText("In");
  bar->actions()[1]->setText("Out");
  bar->actions()[2]->setText("Fit");
  bar->actions()[3]->setText("Prev");
  bar->actions()[4]->setText("Next");

  const auto has_view = [this] { return ActiveCellView() != nullptr; };
  commands_.Add(kCmdOpenProject, [this] {
    platform::FileDialogRequest request;
    request.title = "Open Project";
    request.filter = "Kelvor Files (*.prj)|*.prj||";
    request.default_extension = "prj";
    request.must_exist = true;
    auto path = platform::Prompts().ChooseFile(request, nullptr);
    if (path) RunWord("OpenProject", {*path});
  });
  commands_.Add(kCmdCloseProject, [this] { RunWord("CloseProject"); }, [this] { return project_ != nullptr; });
  commands_.Add(kCmdExit, [this] { close(); });
  commands_.Add(kCmdZoomIn2, [this] { RunWord("ZoomIn2"); }, has_view);
  commands_.Add(kCmdZoomOut2, [this] { RunWord("ZoomOut2"); }, has_view);
  commands_.Add(kCmdZoomFit, [this] { RunWord("ZoomFit"); }, has_view);
  commands_.Add(kCmdViewPrevious, [this] { RunWord("ViewPrevious"); },
                [this] { return ActiveCellView() && ActiveCellView()->History().CanBack(); });
  commands_.Add(kCmdViewNext, [this] { RunWord("ViewNext"); },
                [this] { return ActiveCellView() && ActiveCellView()->History().CanForward(); });
  for (int id : {kCmdToggleProjectPane, kCmdToggleLayerPane, kCmdToggleCommandPane})
    commands_.Add(id, [this, id] { TogglePane(id); }, {}, [this, id] { return IsPaneShown(id); });
  commands_.Add(kCmdToggleWorkbook, [this] { SetWorkbookMode(!workbook_); }, {}, [this] { return workbook_; });
  commands_.Add(kCmdWindowList, [this] {
    if (QMdiSubWindow* w = mdi_->activeSubWindow()) mdi_->setActiveSubWindow(w);
  }, [this] { return !CellFrames().empty(); });
  for (int id = RecentProjectList::kFirstCommand; id <= RecentProjectList::kLastCommand; ++id)
    commands_.Add(id, [this, id] {
      const std::string path = recent_->GetAt(id - RecentProjectList::kFirstCommand);
      if (!path.empty()) RunWord("OpenProject", {path});
    });
  commands_.UpdateActions();
}

void CMainFrame::RebuildRecentMenu() {
  recent_menu_->clear();
  const std::vector<std::string> texts = recent_->MenuTexts();
  if (texts.empty()) {
    QAction* a = recent_menu_->addAction("Recent Project");
    a->setEnabled(false);
    return;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    QAction* a = recent_menu_->addAction(QString::fromStdString(texts[i]));
    a->setStatusTip("Open this project");
    const int id = RecentProjectList::kFirstCommand + int(i);
    connect(a, &QAction::triggered, this, [this, id] { commands_.Execute(id); });
  }
}

int CMainFrame::RunWord(const std::string& word, const std::vector<std::string>& args, bool echo) {
  std::string line = word;
  for (const std::string& a : args) line += " " + a;
  if (echo) platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
  CCommand command;
  command.SetName(word);
  for (const std::string& a : args) command.AddArg(a);
  const int result = interpreter_.Execute(command);
  commands_.UpdateActions();
  return result;
}

void CMainFrame::SetHandlerIfMissing(const char* word, CCommandInterpreter::Handler handler) {
  const int code = interpreter_.Resolve(word);
  if (code >= 0 && !interpreter_.HasHandler(code)) interpreter_.SetHandler(code, std::move(handler));
}

void CMainFrame::InstallCommandHandlers() {
  using I = CCommandInterpreter;
  SetHandlerIfMissing("openproject", [this](I&, int, CCommand& c) {
    if (c.GetArgCount() < 1) {
      platform::LogText(platform::kLogError, "ERROR>  OpenProject needs a project file.\r\n");
      return 0;
    }
    return OpenProject(c.GetArg(0));
  });
  SetHandlerIfMissing("closeproject", [this](I&, int, CCommand&) { return CloseProject(); });
  SetHandlerIfMissing("loadtech", [this](I&, int, CCommand& c) { return LoadTech(c.GetArg(0), c.GetArg(1)); });
  SetHandlerIfMissing("opencell", [this](I&, int, CCommand& c) {
    if (!project_) {
      platform::LogText(platform::kLogError, "ERROR>  No project is opened.\r\n");
      return 0;
    }
    const std::string name = c.GetArgCount() > 0 ? c.GetArg(0) : std::string();
    CCell* cell = project_->FindCell(name, kFindPlain);
    if (!cell) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' is not found.\r\n", name.c_str());
      return 0;
    }
    return OpenCellWindow(cell) ? 1 : 0;
  });
  const auto on_view = [this](auto action) {
    return [this, action](I&, int, CCommand&) {
      CCellView* view = ActiveCellView();
      if (!view) {
        platform::LogText(platform::kLogError,
                          project_ ? "ERROR>  No cell is opened.\r\n" : "ERROR>  No project is opened.\r\n");
        return 0;
      }
      action(view);
      return 1;
    };
  };
  SetHandlerIfMissing("zoomin2", on_view([](CCellView* v) { v->ZoomByFactor(2.0); }));
  SetHandlerIfMissing("zoomout2", on_view([](CCellView* v) { v->ZoomByFactor(0.5); }));
  SetHandlerIfMissing("zoomfit", on_view([](CCellView* v) { v->ZoomFit(); }));
  SetHandlerIfMissing("viewprevious", on_view([](CCellView* v) { v->ViewPrevious(); }));
  SetHandlerIfMissing("viewnext", on_view([](CCellView* v) { v->ViewNext(); }));
  SetHandlerIfMissing("cancel", [this](I&, int, CCommand&) {
    if (CCellView* v = ActiveCellView()) v->RestoreSuspendedTool();
    return 1;
  });
}

int CMainFrame::OpenProject(const std::string& given) {
  // The recent list and the option files want the full path, whatever the start folder was.
  std::string path = given;
  if (!platform::IsAbsolutePath(path)) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = platform::MakeAbsolutePath(cwd, path);
  }
  if (!platform::FileExists(path)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Project File - '%s' does not exist.\r\n", path.c_str());
    return 0;
  }
  if (project_ && !CloseProject()) return 0;
  settings_.ReadPreferences("");
  auto* project = new CProject();
  project->SetFilePath(path);
  project->SetLibraryNumber(0);
  project_ = project;
  SetCurrentProject(project);
  if (!project->Open()) {
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to open project '%s'.\r\n", path.c_str());
    project_ = nullptr;
    SetCurrentProject(nullptr);
    project->DeleteLibraries();
    project->FreeCells();
    delete project;
    return 0;
  }
  if (layer_names_) project->SetLayerNames(layer_names_.get());
  recent_->AddProject(project->GetFullPath());
  settings_.ReadProjectOptionsForOpenedProject();
  setWindowTitle(QString::fromStdString("Kelvor Pro 2017 - " + project->GetBaseName()));
  commands_.UpdateActions();
  return 1;
}

int CMainFrame::CloseProject() {
  if (!project_) return 1;
  if (!CloseAllCellWindows()) return 0;
  CProject* project = project_;
  project_ = nullptr;
  SetCurrentProject(nullptr);
  project->DeleteLibraries();
  project->FreeCells();
  delete project;
  layer_pane_.SetTech(nullptr);
  layer_names_.reset();
  tech_.reset();
  setWindowTitle("Kelvor Pro 2017");
  commands_.UpdateActions();
  return 1;
}

int CMainFrame::LoadTech(const std::string& path, const std::string& folder) {
  auto tech = ReadProjectTechnology(path, folder);
  if (!tech) return 0;
  layer_pane_.SetTech(nullptr);
  tech_ = std::move(tech);
  layer_names_ = std::make_unique<CTechLayerNames>(tech_.get());
  layer_pane_.SetTech(tech_.get());
  if (project_) project_->SetLayerNames(layer_names_.get());
  const ViewPalette palette = PaletteFromTech();
  for (CCellFrame* f : CellFrames()) f->View()->SetPalette(palette);
  return 1;
}

ViewPalette CMainFrame::PaletteFromTech() const {
  ViewPalette palette;
  if (!tech_) return palette;
  struct Entry {
    int priority;
    ViewLayer layer;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < tech_->GetLayerCount() && i < 256; ++i) {
    LayDrawInfo info;
    if (!tech_->GetLayDrawInfo(&info, i)) continue;
    entries.push_back({info.priority, ViewLayer{i, OutlinePen(info), info.visible != 0}});
  }
  // Technology order, as the layer list shows it until the pane sorts by priority.
  for (const Entry& e : entries) palette.layers.push_back(e.layer);
  return palette;
}

std::vector<CCellFrame*> CMainFrame::CellFrames() const {
  std::vector<CCellFrame*> frames;
  for (QMdiSubWindow* w : mdi_->subWindowList())
    if (auto* f = dynamic_cast<CCellFrame*>(w)) frames.push_back(f);
  return frames;
}

CCellFrame* CMainFrame::ActiveCellFrame() const {
  auto* f = dynamic_cast<CCellFrame*>(mdi_->activeSubWindow());
  if (f) return f;
  // Offscreen and before activation the newest window counts as the active one.
  const std::vector<CCellFrame*> frames = CellFrames();
  return frames.empty() ? nullptr : frames.back();
}

CCellView* CMainFrame::ActiveCellView() const {
  CCellFrame* f = ActiveCellFrame();
  return f ? f->View() : nullptr;
}

CCommandView* CMainFrame::GetActiveView() const { return ActiveCellView(); }

CCommandSettings* CMainFrame::GetSettings() const {
  settings_.FillCommandSettings(&command_settings_);
  return &command_settings_;
}

CCellDoc* CMainFrame::OpenCellWindow(CCell* cell) {
  auto doc = std::make_unique<CCellDoc>();
  if (!doc->OpenCell(cell)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be read.\r\n", cell->GetName().c_str());
    return nullptr;
  }
  CCellDoc* raw = doc.get();
  auto* frame = new CCellFrame(std::move(doc), &settings_);
  frame->setWindowTitle(QString::fromStdString(raw->GetTitle().empty() ? cell->GetName() : raw->GetTitle()));
  frame->View()->SetPalette(PaletteFromTech());
  mdi_->addSubWindow(frame);
  frame->show();
  mdi_->setActiveSubWindow(frame);
  StartAutoSave();
  commands_.UpdateActions();
  return raw;
}

bool CMainFrame::CloseAllCellWindows() {
  for (CCellFrame* f : CellFrames()) {
    if (!f->ConfirmClose()) return false;
    f->CloseWithoutPrompt();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

void CMainFrame::SetCellModifiedMark(CCell* cell, bool modified) {
  for (CCellFrame* f : CellFrames()) {
    if (f->Document()->GetEditCell() != cell) continue;
    QString title = f->windowTitle();
    if (title.endsWith(" *")) title.chop(2);
    f->setWindowTitle(modified ? title + " *" : title);
  }
}

void CMainFrame::RedrawAllViews() {
  for (CCellFrame* f : CellFrames()) f->View()->Redraw(false);
}

bool CMainFrame::MeasureStrokeText(std::string_view text, double* width, double* height) const {
  if (font_.GetLinePitch() <= 0) return false;
  const Point size = font_.MeasureText(text);
  *width = size.x;
  *height = size.y;
  return true;
}

void CMainFrame::CellModifiedChanged(CCell* cell) { CCellDoc::RefreshCellTitles(cell); }

int CMainFrame::StartAutoSave() {
  if (!project_) return 1;
  if (settings_.AutoSaveTime <= 0) {
    platform::LogText(platform::kLogError, "ERROR>  The Auto Save Cell Time Sec must be more than 0 Sec.\r\n");
    return 0;
  }
  if (settings_.AutoSave && !auto_save_timer_ && !CellFrames().empty())
    auto_save_timer_ = startTimer(int(std::min<int64_t>(settings_.AutoSavePeriodMs(), INT32_MAX)));
  return 1;
}

void CMainFrame::StopAutoSaveFor(const CCellFrame* closing) {
  if (!project_ || !auto_save_timer_) return;
  const std::vector<CCellFrame*> frames = CellFrames();
  const bool last = closing && frames.size() == 1 && frames[0] == closing;
  if (settings_.AutoSave && !last) return;
  killTimer(auto_save_timer_);
  auto_save_timer_ = 0;
}

int CMainFrame::CanAutoSave() {
  if (!project_) return 0;
  const auto stop = [this](const std::string& why) {
    if (auto_save_timer_) killTimer(auto_save_timer_);
    auto_save_timer_ = 0;
    settings_.AutoSave = 0;
    platform::LogText(platform::kLogError, why);
    return 0;
  };
  if (project_->IsReadOnly()) return stop("The Project is read-only. Stop Auto Save\r\n");
  for (CCellFrame* f : CellFrames()) {
    CCell* cell = f->Document()->GetTopCell();
    if (cell && cell->IsPlainCell() && cell->IsReadOnly())
      return stop(platform::StrFormat("ERROR> Cell '%s' is read-only. Stop Auto Save\r\n", cell->GetName().c_str()));
  }
  return 1;
}

void CMainFrame::timerEvent(QTimerEvent* event) {
  if (event->timerId() != auto_save_timer_ || !auto_save_timer_) {
    QMainWindow::timerEvent(event);
    return;
  }
  if (!CanAutoSave()) return;
  RunWord("SaveAll", {"ignore"});
}

void CMainFrame::PumpMessages() {
  if (pumping_) return;
  pumping_ = true;
  // User input waits: a click must not start a command inside the running one.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  pumping_ = false;
}

void CMainFrame::Begin(int steps) {
  progress_steps_ = std::max(steps, 1);
  progress_->setRange(0, progress_steps_);
  progress_->setValue(0);
  progress_->show();
}

void CMainFrame::Step() { progress_->setValue(std::min(progress_->value() + 1, progress_steps_)); }

void CMainFrame::End() { progress_->hide(); }

bool CMainFrame::IsPaneShown(int id) const {
  const int i = id - kCmdToggleProjectPane;
  return i >= 0 && i < 3 && panes_[i] && !panes_[i]->isHidden();
}

void CMainFrame::TogglePane(int id) {
  const int i = id - kCmdToggleProjectPane;
  if (i < 0 || i >= 3) return;
  panes_[i]->setVisible(panes_[i]->isHidden());
  commands_.UpdateActions();
}

void CMainFrame::SetWorkbookMode(bool on) {
  workbook_ = on;
  mdi_->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
  if (on) {
    mdi_->setTabsClosable(true);
    mdi_->setTabsMovable(true);
  }
  commands_.UpdateActions();
}

void CMainFrame::SetStatusPane(int pane, const std::string& text) {
  if (pane >= 0 && pane < 4 && status_[pane]) status_[pane]->setText(QString::fromStdString(text));
}

std::string CMainFrame::StatusPane(int pane) const {
  return pane >= 0 && pane < 4 && status_[pane] ? status_[pane]->text().toStdString() : std::string();
}

void CMainFrame::SaveBarState() {
  platform::CProfile profile = EditorProfile();
  const QByteArray state = saveState();
  profile.WriteBinary(kSettingsSection, "BarState", state.constData(), size_t(state.size()));
  profile.WriteInt(kSettingsSection, "WorkbookMode", workbook_ ? 1 : 0);
}

void CMainFrame::RestoreBarState() {
  std::vector<uint8_t> bytes;
  // A damaged or foreign state is refused by Qt and the default layout stays.
  if (EditorProfile().GetBinary(kSettingsSection, "BarState", &bytes) && !bytes.empty() && bytes.size() < (1u << 20))
    restoreState(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  const bool had_project = project_ != nullptr;
  if (!CloseProject()) {
    event->ignore();
    return;
  }
  EditorProfile().WriteInt("AutoLoadingProject", "Flag", had_project ? 1 : 0);
  SaveBarState();
  command_window_->Combo().SaveHistory(0);
  recent_->Save();
  QMainWindow::closeEvent(event);
}
