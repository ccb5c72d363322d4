/*
 * Registers five command dialogs, each under its command's full word, as a callback that the
 * command dialog table runs. A callback feeds its dialog from the current editor state, runs it
 * modally and answers with a status: cancel, ok with the result placed in `extra` or `args`, or
 * done when the command has nothing left to carry out. The "instance" callback reuses one dialog
 * object across calls and also copies its values to the instance tool; the other four build a new
 * dialog on `parent` for each call.
 */
#include "editor/dialogs/instance/instance_dialogs.h"

#include <QTreeWidget>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "editor/commands/instance_dialog_values.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/dialogs/instance/instance_dlg.h"
#include "editor/dialogs/instance/level_dlgs.h"
#include "editor/dialogs/instance/navigator_dlg.h"
#include "editor/dialogs/instance/replace_instance_dlg.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/panes/project_pane.h"
#include "editor/tools/instance_tool.h"

namespace {

CProject* Project() {
  CCommandHost* host = CommandHost();
  return host ? host->GetProject() : nullptr;
}

bool Modal(platform::ui::CDialog& dialog) { return dialog.DoModal() == platform::IDOK; }

void SetEntryOf(CCommandDialogs& d, const char* word, CCommandDialogs::Entry entry) {
  d.SetEntry(CommandFullWord(word), std::move(entry));
}

// The tool places what the dialog confirmed last.
void KeepForTool(const InstanceDialogValues& v) {
  // A reference, so the assignments change the stored record itself. The position, its use flag
  // and start_tool are not copied; they travel only in the record handed to the command.
  CInstanceValues& last = LastInstanceValues();
  last.cell = v.cell;
  last.columns = v.columns;
  last.rows = v.rows;
  last.column_distance = v.dx;
  last.row_distance = v.dy;
  last.distance_type = v.distance_type;
  last.rotation = v.rotation;
  last.magnification = v.scale;
  last.reflect = v.reflect;
}

// The Project pane's form of "Instance": with the keyboard in one of the pane's trees on a cell that the
// edit cell may place, that cell; empty otherwise (the dialog opens).
std::string PaneCellToPlace() {
  CMainFrame* frame = GetMainFrame();
  CProjectPaneDlg* pane = frame ? frame->ProjectPane() : nullptr;
  if (!pane || (!pane->ListTree()->hasFocus() && !pane->HierarchyTree()->hasFocus())) return {};
  const std::string name = pane->GetSelectedCellName();
  CCommandHost* host = CommandHost();
  CCommandView* view = host ? host->GetActiveView() : nullptr;
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  // Refuses a cell that is the edited one or contains it, since placing it would make the
  // hierarchy circular.
  if (name.empty() || !doc || doc->IsSelfOrParentReference(name)) return {};
  return name;
}

}  // namespace

void InstallInstanceDialogs(CCommandDialogs& dialogs, QWidget* parent) {
  // Made without a parent, so that it outlives the frame's widgets and shows its kept values again.
  auto instance = std::make_shared<CInstanceDlg>();
  SetEntryOf(dialogs, "instance", [instance](const std::string&, CDialogValues* v) {
    // Comes first because it clears the chosen cell and the current cell name. The pane path below
    // therefore also starts from default rotation, scale and array shape, not from those of an
    // earlier use.
    instance->ResetValues();
    if (const std::string cell = PaneCellToPlace(); !cell.empty()) {
      InstanceDialogValues chosen = instance->Values();
      chosen.cell = cell;
      // Set only on this path, where no dialog was shown. `chosen` is a copy, so the shared dialog
      // keeps its reset values.
      chosen.start_tool = 1;
      KeepForTool(chosen);
      if (v) v->extra = chosen;
      return kDialogOk;
    }
    // Project and edit cell are set before every run, because the dialog fills its tree while it
    // opens and leaves cells out by that name.
    instance->SetProject(Project());
    const CCell* edit = ActiveEditCellQuiet();
    instance->SetCurrentCellName(edit ? edit->GetName() : std::string());
    if (!Modal(*instance)) return kDialogCancel;
    KeepForTool(instance->Values());
    if (v) v->extra = instance->Values();
    return kDialogOk;
  });
  SetEntryOf(dialogs, "selectnavigator", [parent](const std::string&, CDialogValues* v) {
    // The pointer form of any_cast gives null for an empty or differently typed `extra` instead of
    // throwing; the dialog's reference point is then left as constructed.
    const Point* at = v ? std::any_cast<Point>(&v->extra) : nullptr;
    CCommandHost* host = CommandHost();
    CCommandView* view = host ? host->GetActiveView() : nullptr;
    CInstanceSelectNavigatorDlg dialog(view ? view->GetDocument() : nullptr, parent);
    if (at) dialog.SetReferencePoint(*at);
    if (!Modal(dialog)) return kDialogCancel;
    // Runs after the modal loop has ended and the ticked selection has been applied, so the
    // command sees the new selection.
    if (dialog.AttributeRequested()) RunCommandWord("Attribute");
    return kDialogDone;
  });
  SetEntryOf(dialogs, "replaceinstance", [parent](const std::string&, CDialogValues* v) {
    CReplaceInstanceDlg dialog(parent);
    dialog.SetProject(Project());
    if (!Modal(dialog)) return kDialogCancel;
    if (v) v->extra = ReplaceInstanceDialogValues{dialog.ChosenCells(), dialog.From(), dialog.To()};
    return kDialogOk;
  });
  SetEntryOf(dialogs, "setinstanceviewlevel", [parent](const std::string&, CDialogValues* v) {
    CInstanceLevelDlg dialog(parent);
    dialog.SetCell(ActiveEditCellQuiet());
    if (!Modal(dialog)) return kDialogCancel;
    std::vector<std::string> pairs;
    // Flattens the pairs into one argument list: A to 2 and B to 0 become "A", "2", "B", "0".
    for (const auto& [name, level] : dialog.Changes()) {
      pairs.push_back(name);
      pairs.push_back(level);
    }
    if (pairs.empty()) return kDialogDone;
    if (v) v->args = std::move(pairs);
    return kDialogOk;
  });
  SetEntryOf(dialogs, "enhancedflatten", [parent](const std::string&, CDialogValues* v) {
    CEnhancedFlattenDlg dialog(parent);
    if (!Modal(dialog)) return kDialogCancel;
    if (v) v->args = {dialog.Mode() ? "TopFlatten" : "BottomKeep", std::to_string(dialog.Level())};
    return kDialogOk;
  });
}
