#include "editor/frame/app/technology_command.h"

#include <unistd.h>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/technology/tech_file.h"
#include "editor/technology/ui/tech_stipple_link.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ipc/record_endpoint.h"

namespace records = formats::records;

namespace {

// The window's number among the process's record handles (the main window is 0).
constexpr int kWindowNumber = 1;

bool HasOpenParent(CCell* cell) {
  for (CCell* parent : cell->Parents())
    if (parent && parent->HasFlags(kCellOpen)) return true;
  return false;
}

}  // namespace

CTechnologyHost::CTechnologyHost(CMainFrame& frame) : frame_(frame) {}

bool CTechnologyHost::Linked() const { return frame_.GetProject() != nullptr; }

uint32_t CTechnologyHost::Handle() const { return platform::ipc::MakeWindowHandle(int(::getpid()), kWindowNumber); }

std::string CTechnologyHost::SeedProfileKey() const { return platform::kEditorProfileKey; }

std::string CTechnologyHost::CloseQuestion(const std::string& /*file_name*/) const {
  return "Current technology has been modified.\nDo you want to save before exiting?";
}

bool CTechnologyHost::SendToLayoutEditor(const records::Bytes& record) {
  CTechEditorDlg* dlg = dlg_;
  const auto reply = [dlg](const records::Bytes& answer) {
    if (dlg) dlg->OnCopyData(0, answer);
  };
  if (sender_) return sender_(record, reply);
  return frame_.OnCopyData(Handle(), record, [&reply](const platform::ipc::Bytes& answer) {
    reply(answer);
    return true;
  }) != 0;
}

void CTechnologyHost::Saved(CTechEditorDlg& /*dlg*/, const std::string& path, bool /*renaming*/) {
  // The save that ends a rename is applied too: the main window renamed the layer in memory, and the
  // project should now read the file that says so.
  ApplyToProject(path);
}

void CTechnologyHost::ApplyToProject(const std::string& path) {
  CProject* project = frame_.GetProject();
  if (!project) return;
  CLayerPane& pane = frame_.LayerPane();
  const std::vector<std::string> old_names = pane.CollectLayerNames();
  pane.SaveLayerFlags();
  if (CTechFile* tech = pane.Tech()) tech->SetModified(false);
  pane.UnloadTechnology();
  frame_.LoadTechnology(path, project->GetFolder());
  project->SetTechFilePath(path);
  if (!project->SaveProjectFile())
    platform::LogMessage(platform::kLogError, "ERROR>  The project file cannot be written; it still names its old technology.\r\n");
  pane.RestoreLayerFlags();
  const std::vector<std::string> new_names = pane.CollectLayerNames();
  // Equal names keep every object's layer index: nothing to renumber.
  if (CLayerPane::LayerNamesDiffer(old_names, new_names)) project->RemapLayers(old_names, new_names);
  // The rulers take the technology's colour at every paint, so a changed ruler colour shows with this.
  frame_.RedrawAllViews();
}

void CTechnologyHost::StartStippleEditor(CTechEditorDlg& dlg) { RunBuiltInStippleEditor(dlg); }

bool CTechnologyHost::CollectCellsUsingLayer(std::vector<CCell*>* cells, const std::string& layer) const {
  CProject* project = frame_.GetProject();
  if (!project) return false;
  const CLayerPane& pane = frame_.LayerPane();
  for (CCell* cell : project->Cells()) {
    if (!cell) break;
    if (!cell->HasFlags(kCellLoaded) || cell->HasFlags(kCellOpen) || HasOpenParent(cell)) continue;
    bool holds = false;
    for (CObj* o : cell->Objects())
      if (o && o->GetKind() != kKindInstance && platform::EqualsNoCase(pane.LayerName(o->GetLayer()), layer)) {
        holds = true;
        break;
      }
    if (!holds) continue;
    // Largest first; a cell goes before the first listed one that is not larger.
    auto at = cells->begin();
    while (at != cells->end() && (*at)->GetFileSize() > cell->GetFileSize()) ++at;
    cells->insert(at, cell);
  }
  return true;
}

bool CTechnologyHost::ConfirmDelete(CTechEditorDlg& dlg, const std::vector<std::string>& names) {
  std::vector<CCell*> cells;
  for (const std::string& name : names) CollectCellsUsingLayer(&cells, name);
  if (cells.empty()) return true;
  // Renewing the cells below drops what they hold in memory: unsaved edits would be lost without a word.
  for (CCell* cell : cells)
    if (cell->IsModified() || cell->HasFlags(kCellModified)) {
      platform::ShowMessageBox("Cell '" + cell->GetName() + "' has unsaved changes; save it before deleting its layers.");
      return false;
    }
  std::string text = dlg.Selection().SelectedCount() == 1 ? "There is the selected layer in the"
                                                          : "There are the selected layers in the";
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    text += it == cells.rbegin() ? " \"" : ", \"";
    text += (*it)->GetName() + "\"";
  }
  text += cells.size() == 1
              ? " cell.\r\nBefore executing this command, all undo/redo and journaling information in the cell will be cleared.\r\n"
              : " cell.\r\nBefore executing this command, all undo/redo and journaling information in these cells will be "
                "cleared.\r\n";
  text += "Would you like to execute this command, sincerely?";
  if (platform::ShowMessageBox(text, "", platform::MessageIcon::kQuestion, platform::MessageButtons::kOkCancel) !=
      platform::IDOK)
    return false;
  CProject* project = frame_.GetProject();
  if (!project) return false;
  project->UnloadAllCells();
  for (CCell* cell : cells) {
    cell->RenewUndoChain();
    if (!cell->GetSwapAllowed()) continue;
    // Out of memory and without a swap image, the cell is read from its own file when next needed.
    cell->SwapOut();
    cell->DropSwapImage();
    cell->ClearFlags(kCellSwapped);
  }
  return true;
}

CTechnologyDlg::CTechnologyDlg(CMainFrame& frame, const std::string& path, const std::string& layer, QWidget* parent)
    : CTechnologyHostHolder(frame), CTechEditorDlg(technology_host, parent) {
  technology_host.SetWindow(this);
  CTechFile* pane_tech = frame.GetProject() ? frame.LayerPane().Tech() : nullptr;
  // With a project the window edits the pane's technology as it is in memory, unsaved changes included;
  // a path that names no file is said so at the start.
  if (pane_tech && !path.empty() && platform::FileExists(path)) SetStartCopy(pane_tech, path, layer);
  else SetStartFile(path, layer);
}
