// What reaches the main window from outside its menus: the records of the technology and stipple
// editors (served on the user-interface loop, never during a modal dialog), the end of an import's
// converter, and files dropped on the window.

#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "editor/commands/automation.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/main_frame.h"
#include "editor/technology/tech_file.h"
#include "formats/program_records.h"
#include "platform/ui/paint_abort.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/ui/process_waiter.h"
#include "platform/ui/socket_watcher.h"

namespace rec = formats::records;

namespace {

// How long a record that arrived during a modal dialog waits before the loop looks again.
constexpr int kDeferMs = 50;
// The longest dropped path taken.
constexpr size_t kMaxDroppedPath = 4095;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWithNoCase(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && platform::EqualsNoCase(std::string_view(s).substr(s.size() - tail.size()), tail);
}

}  // namespace

// The frame's endpoint with its watcher on the loop, and the waiters of the converters it started.
class CMainFrame::Links {
 public:
  explicit Links(CMainFrame* frame) : frame_(frame) {
    const uint32_t handle = platform::ipc::MakeWindowHandle(int(::getpid()), 0);
    std::string error;
    const bool open = endpoint_.Open(
        handle, [this](uint32_t sender, const platform::ipc::Bytes& record, const platform::ipc::Reply& reply) {
          return frame_->OnCopyData(sender, record, reply) != 0;
        },
        &error);
    // The automation object's clients drive the editor once its frame and interpreter exist: now.
    std::string automation_error;
    if (automation_.Open(&automation_error)) {
      automation_watcher_ = std::make_unique<platform::ui::CSocketWatcher>(automation_.Fd(), frame_, [this] { automation_.Serve(); });
    } else {
      std::fprintf(stderr, "kelvorpro: scripts cannot drive the editor: %s\n", automation_error.c_str());
    }
    if (!open) {
      // Not a fault of the user's work: the window goes on without the other programs' records.
      std::fprintf(stderr, "kelvorpro: the window takes no records from other programs: %s\n", error.c_str());
      return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(endpoint_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, frame_, [this] { ServeWhenFree(); });
  }
  ~Links() {
    automation_watcher_.reset();
    automation_.Close();
    notifier_.reset();
    endpoint_.Close();
  }

  uint32_t Handle() const { return endpoint_.Handle(); }
  platform::ui::CProcessWaiters& Waiters() { return waiters_; }
  std::string converter_program;

 private:
  // A record waits out a modal dialog, a drawing (and a record being handled), so no dialog or drawing
  // works on a technology or project the record replaced underneath it.
  void ServeWhenFree() {
    if (serving_ || QApplication::activeModalWidget() || platform::ui::TasksHeld()) {
      notifier_->setEnabled(false);
      QTimer::singleShot(kDeferMs, frame_, [this] { ServeWhenFree(); });
      return;
    }
    serving_ = true;
    endpoint_.Serve();
    serving_ = false;
    notifier_->setEnabled(true);
  }

  CMainFrame* frame_;
  platform::ipc::CRecordEndpoint endpoint_;
  std::unique_ptr<QSocketNotifier> notifier_;
  platform::ui::CProcessWaiters waiters_;
  bool serving_ = false;
  CAutomationServer automation_;
  std::unique_ptr<platform::ui::CSocketWatcher> automation_watcher_;
};

void CMainFrame::LinksDeleter::operator()(Links* links) const { delete links; }

void CMainFrame::StartLinks() {
  links_.reset(new Links(this));
  setAcceptDrops(true);
}

void CMainFrame::StopLinks() { links_.reset(); }

uint32_t CMainFrame::WindowHandle() const {
  return links_ && links_->Handle() ? links_->Handle() : platform::ipc::MakeWindowHandle(int(::getpid()), 0);
}

// ---- records ----

int CMainFrame::OnCopyData(uint32_t /*sender*/, const platform::ipc::Bytes& bytes, const platform::ipc::Reply& reply) {
  const size_t size = bytes.size();
  // The kind is told by the size; any other size is not a record of the programs.
  if (size != rec::kPathRecordSize && size != rec::kInUseRecordSize && size != rec::kRenameRecordSize) return 0;
  if (!project_) return 0;
  const int32_t code = rec::RecordCode(bytes).value_or(0);
  const auto damaged = [] {
    platform::LogText(platform::kLogError, "ERROR>  A record from another program is damaged; it is ignored.\r\n");
    return 0;
  };
  if (size == rec::kPathRecordSize) {
    if (code != rec::kTechnologySaved && code != rec::kStippleSaved) return 1;
    const std::optional<rec::PathRecord> r = rec::DecodePathRecord(bytes);
    if (!r) return damaged();
    return code == rec::kTechnologySaved ? OnTechnologySaved(r->path) : OnStippleSaved(r->path);
  }
  if (size == rec::kInUseRecordSize) {
    if (code != rec::kLayersInUse) return 0;
    const std::optional<rec::LayersInUseQuery> q = rec::DecodeLayersInUse(bytes);
    if (!q) return damaged();
    const int answer = project_->IsLayerUsedAnywhere(q->names) ? 1 : 0;
    if (reply) reply(rec::EncodeReply(answer));
    return 1;
  }
  if (code != rec::kLayerRename) return 0;
  const std::optional<rec::LayerRenameRecord> r = rec::DecodeLayerRename(bytes);
  if (!r) return damaged();
  const int answer = OnLayerRenamed(r->old_name, Lower(r->new_name));
  if (reply) reply(rec::EncodeReply(answer));
  return 1;
}

int CMainFrame::OnTechnologySaved(const std::string& path) {
  // A file that cannot be read leaves the technology and the project as they are.
  {
    CTechFile probe;
    if (!probe.ReadTech(path.c_str()) || probe.GetLayerCount() == 0) {
      platform::LogMessage(platform::kLogError,
                           "ERROR>  The technology file '%s' cannot be read; the loaded technology stays.\r\n",
                           path.c_str());
      return 1;
    }
  }
  const platform::Color ruler = layer_pane_.GetSystemColor(8);
  const std::vector<std::string> old_names = layer_pane_.CollectLayerNames();
  layer_pane_.SaveLayerFlags();
  layer_pane_.UnloadTechnology();
  LoadTech(path, project_->GetFolder());
  project_->SetTechFilePath(path);
  if (!project_->SaveProjectFile())
    platform::LogMessage(platform::kLogError, "ERROR>  The project file cannot be written; it still names its old technology.\r\n");
  layer_pane_.RestoreLayerFlags();
  const std::vector<std::string> new_names = layer_pane_.CollectLayerNames();
  // Equal names keep every object's layer index: nothing to renumber.
  if (CLayerPane::LayerNamesDiffer(old_names, new_names)) project_->RemapLayers(old_names, new_names);
  RedrawAllViews();
  // The rulers read the technology's colour at every paint; a changed one shows with the redraw.
  (void)ruler;
  return 1;
}

int CMainFrame::OnStippleSaved(const std::string& path) {
  CTechFile* tech = layer_pane_.Tech();
  if (!tech) return 0;
  if (tech->GetStippleFile() != path) {
    const std::string before = tech->GetStippleFile();
    tech->SetStippleFile(path);
    const std::string tech_path = layer_pane_.GetTechFilePath();
    const int written = tech->IsOldForm() ? tech->WriteTechWithColormap(tech_path) : tech->WriteTech(tech_path);
    if (!written) {
      // The technology in memory keeps naming the list its file names.
      tech->SetStippleFile(before);
      platform::LogMessage(platform::kLogError,
                           "ERROR>  The technology file '%s' cannot be written; it keeps its stipple list.\r\n",
                           tech_path.c_str());
      return 0;
    }
  }
  const std::vector<std::string> names = layer_pane_.CollectLayerNames();
  layer_pane_.SaveLayerFlags();
  layer_pane_.UnloadTechnology();
  LoadTech(project_->GetTechFilePath(), project_->GetFolder());
  layer_pane_.RestoreLayerFlags();
  if (CLayerPane::LayerNamesDiffer(names, layer_pane_.CollectLayerNames()))
    project_->RemapLayers(names, layer_pane_.CollectLayerNames());
  RedrawAllViews();
  return 1;
}

int CMainFrame::OnLayerRenamed(const std::string& old_name, const std::string& new_name) {
  project_->ResetUndo();
  if (!layer_pane_.RenameLayer(old_name, new_name)) return 0;
  RunWord("saveall", {"ignore"}, false);
  // Each cell file that could not be rewritten is named by the rewrite.
  const bool cells = project_->RenameLayerInCells(old_name, new_name);
  RunWord("saveall", {"ignore"}, false);
  project_->ResetUndoAll();
  return cells ? 1 : 0;
}

// ---- the import's converter ----

void CMainFrame::SetConverterProgram(const std::string& program) {
  if (links_) links_->converter_program = program;
}

bool CMainFrame::StartImportConverter(const std::vector<std::string>& args, const std::string& import_project) {
  if (!links_) return false;
  const std::string program = links_->converter_program.empty()
                                  ? platform::JoinPath(platform::GetProgramDirectory(), "tolvanepro")
                                  : links_->converter_program;
  int pid = 0;
  std::string error;
  if (!platform::StartProcess(program, args, platform::StartOptions{}, &pid, &error)) return false;
  links_->Waiters().Wait(pid, [this, import_project](int status) { OnImportDone(import_project, status); });
  return true;
}

int CMainFrame::PendingConverters() const { return links_ ? links_->Waiters().Pending() : 0; }

void CMainFrame::OnImportDone(const std::string& project_path, int status) {
  if (project_path.empty()) return;
  // A converter that failed may have written nothing or half: the project stays as it is.
  if (status != 0) {
    platform::LogMessage(platform::kLogError, "ERROR>  TolvanePro ended with status %d; the project is not reopened.\r\n",
                         status);
    return;
  }
  if (project_ && platform::EqualsNoCase(project_->GetFullPath(), project_path)) {
    // The converter rewrote the project's files: what the windows hold is not saved over them.
    for (CCellFrame* f : CellFrames()) {
      CCellDoc* doc = f->Document();
      CCell* top = doc ? doc->GetTopCell() : nullptr;
      if (!top || !top->IsModified()) continue;
      top->SetModified(0);
      doc->SetModifiedMark(0);
    }
    RunWord("CloseProject", {}, false);
    if (EndsWithNoCase(project_path, ".prj")) {
      const std::string cache = project_path.substr(0, project_path.size() - 4) + ".mlh";
      if (platform::FileExists(cache)) platform::RemoveFile(cache);
    }
  }
  RunWord("OpenProject", {project_path});
}

// ---- dropped files ----

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths) {
  if (paths.empty() || paths.front().empty() || paths.front().size() > kMaxDroppedPath) return;
  const std::string& path = paths.front();
  if (platform::GetPathKind(path) == platform::PathKind::kFolder) {
    platform::LogMessage(platform::kLogError, "ERROR>  '%s' is a folder, not a project file.\r\n", path.c_str());
    return;
  }
  RunWord("OpenProject", {path});
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  OnDropFiles(paths);
  event->acceptProposedAction();
}
