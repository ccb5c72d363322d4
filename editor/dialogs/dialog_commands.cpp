/*
 * Connects command words to the dialogs they open. InstallDialogCommands puts handlers into the
 * interpreter; each returns 0 when its command cannot run and 1 otherwise. The measure handlers
 * work on the active cell view's document, while the marker handler turns the dialog's answer into
 * an OpenCell and a Zoom command on the same interpreter.
 */
#include "editor/dialogs/dialog_commands.h"

#include <tuple>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/density_dlg.h"
#include "editor/dialogs/measure_dlg.h"
#include "editor/dialogs/scope_marker_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

using I = CCommandInterpreter;

// Kind and parent are captured by value because the handler outlives this call; the view and
// document are looked up at each run, so it follows whichever window is active then.
I::Handler OpenMeasure(CMeasureDlg::Kind kind, QWidget* parent) {
  return [kind, parent](I&, int, CCommand&) {
    auto* view = dynamic_cast<CCellView*>(GetActiveCellView());
    CCellDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->GetEditCell()) return 0;
    // A visible dialog of this kind counts as success, so repeating the command does not make a
    // second one.
    if (CMeasureDlg* open = CMeasureDlg::Find(doc, kind); open && open->isVisible()) return 1;
    return CMeasureDlg::CreateModeless(doc, view, kind, parent);
  };
}

// The Marker dialog on the active window's project; Go opens the marker's cell and zooms to it.
int ProjectScopeMarker(QWidget* parent) {
  auto* view = dynamic_cast<CCellView*>(GetActiveCellView());
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!view || !project) return 0;
  const CCell* top = view->TopCell();
  CScopeMarkerDlg dialog(project->GetBaseName(), top ? top->GetName() : std::string(), view->ViewArea(), view, parent);
  // Leaving the dialog without Go is a normal end, hence 1 and not 0.
  if (dialog.DoModal() != platform::IDOK) return 1;
  CCommandInterpreter* interpreter = host->GetInterpreter();
  if (!interpreter) return 0;
  CCommand open;
  open.SetName("OpenCell");
  open.AddArg(dialog.CellName());
  // Zooming a window of another cell would show the wrong place.
  if (!interpreter->Execute(open)) return 1;
  std::string first = dialog.FirstCorner(), second = dialog.SecondCorner();
  // The marker's cell may be open in another window, which is active now and edits at its own level.
  auto* shown = host->HasMainWindow() ? dynamic_cast<CCellView*>(host->GetActiveView()) : nullptr;
  // The corners were worked out for the window the dialog was opened from, so they are kept as
  // long as that window is still the active one.
  if (shown && shown != view)
    std::tie(first, second) = ScopeMarkerCorners(dialog.ChosenPlace(), shown);
  CCommand zoom;
  zoom.SetName("Zoom");
  zoom.AddArg(first);
  zoom.AddArg(second);
  interpreter->Execute(zoom);
  return 1;
}

}  // namespace

// A word the interpreter cannot resolve is skipped, so its command simply gets no handler from
// here.
void InstallDialogCommands(CCommandInterpreter& interpreter, QWidget* parent) {
  const auto set = [&](const char* word, I::Handler h) {
    const int code = interpreter.Resolve(word);
    if (code >= 0) interpreter.SetHandler(code, std::move(h));
  };
  set("measurepoint", OpenMeasure(CMeasureDlg::kPoint, parent));
  set("measureobjects", OpenMeasure(CMeasureDlg::kObjects, parent));
  set("projectscopemarker", [parent](I&, int, CCommand&) { return ProjectScopeMarker(parent); });
  set("measuredensity", [parent](I&, int, CCommand& c) {
    // The command takes no arguments; given any, it logs the usage and fails before a dialog is
    // made.
    if (c.GetArgCount() > 0) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  MeasureDensity\r\n");
      return 0;
    }
    CDensityDlg dialog(parent);
    dialog.DoModal();
    return 1;
  });
}
