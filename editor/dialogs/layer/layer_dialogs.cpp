/*
 * Registers the handlers that run two layer dialogs for their commands. Both turn any result but
 * OK into kDialogCancel; on OK one passes typed cells and layers in extra, the other argument
 * strings in args.
 */
#include "editor/dialogs/layer/layer_dialogs.h"

#include <memory>
#include <utility>

#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/dialogs/layer/delete_by_layer_dlg.h"
#include "editor/dialogs/layer/layer_operation_dlg.h"

void InstallLayerDialogs(CCommandDialogs& dialogs, QWidget* parent) {
  dialogs.SetEntry(CommandFullWord("deletebylayer"), [parent](const std::string&, CDialogValues* v) {
    CCommandHost* host = CommandHost();
    CDeleteByLayerDlg dialog(parent);
    dialog.SetProject(host ? host->GetProject() : nullptr);
    if (dialog.DoModal() != platform::IDOK) return kDialogCancel;
    if (v) v->extra = DeleteByLayerDialogValues{dialog.Cells(), dialog.Layers()};
    return kDialogOk;
  });
  // One dialog object is shared by all runs of this command and lives as long as the handler holds
  // it, unlike the delete dialog, which is built anew each time.
  auto layer_operation = std::make_shared<CLayerOperationDlg>();
  dialogs.SetEntry(CommandFullWord("layeroperation"), [layer_operation](const std::string&, CDialogValues* v) {
    if (layer_operation->DoModal() != platform::IDOK) return kDialogCancel;
    std::vector<std::string> args = layer_operation->Args();
    // Without layers in the pane there is nothing to combine.
    if (args.empty()) return kDialogCancel;
    if (v) v->args = std::move(args);
    return kDialogOk;
  });
}
