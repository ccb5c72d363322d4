// The layer dialogs over a large project, offscreen: Delete by Layer opened on a project of 100,000 cells
// (the cell list sorted and filled, each cell's row from its flags alone; 32 layers) and the Layer
// Operation dialog's three lists of 256 layers. Prints "case=... n=... ms=..." with the median of 5 runs.
// The peer, in the same run: Delete Cell's list of the same cells (unsorted, as project_dialog_bench's
// delete_cell_list times it).
// Usage: layer_dialog_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/median_timing.h"
#include "editor/commands/command_host.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/layer/delete_by_layer_dlg.h"
#include "editor/dialogs/layer/layer_operation_dlg.h"
#include "editor/dialogs/project/cell_name_dlgs.h"
#include "editor/technology/tech_file.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace {

// A host with a project and a layer pane and nothing else.
class CBenchHost : public CCommandHost {
 public:
  CProject* GetProject() const override { return project; }
  CCommandView* GetActiveView() const override { return nullptr; }
  CCommandInterpreter* GetInterpreter() const override { return nullptr; }
  CCommandLayerPane* GetLayerPane() const override { return &pane; }
  CCommandSettings* GetSettings() const override { return nullptr; }
  int GetSnapMode() const override { return 0; }
  void SetSnapMode(int) override {}
  CProject* project = nullptr;
  mutable CHeadlessLayerPane pane;
};

// Opens the dialog modally; `look` sees it built and filled, then it is cancelled.
void OpenAndClose(platform::ui::CDialog& dialog, const std::function<void(platform::ui::CDialog&)>& look = {}) {
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    if (look) look(d);
    d.EndDialog(platform::IDCANCEL);
  });
  dialog.DoModal();
}

void FillTech(CTechFile* tech, int layers) {
  for (int i = 0; i < layers; ++i) tech->InsertLayerDef("layer" + std::to_string(i));
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::TestApplication();
  platform::ScriptedPrompts prompts;

  constexpr int kCells = 100000;
  CProject project;
  project.SetFilePath("/nonexistent/bench.prj");
  for (int i = 0; i < kCells; ++i) {
    auto* cell = new CCell();
    // Names out of order, so the list has to sort them.
    cell->SetName("cell" + std::to_string((i * 7919) % kCells));
    cell->SetProject(&project);
    cell->SetFolder(cell->GetName() + "._00");
    project.AddCell(cell);
  }
  CTechFile small, full;
  FillTech(&small, 32);
  FillTech(&full, 256);
  CBenchHost host;
  host.project = &project;
  host.pane.SetTech(&small);
  CCommandHost* previous = SetCommandHost(&host);

  int rows = 0;
  {
    // One dialog opened again and again, as delete_cell_list of project_dialog_bench times Delete Cell.
    CDeleteByLayerDlg dialog;
    dialog.SetProject(&project);
    Print("delete_by_layer_cells", kCells, MedianMs([&] {
            OpenAndClose(dialog, [&](platform::ui::CDialog&) { rows = dialog.CellList()->topLevelItemCount(); });
          }));
  }
  if (rows != kCells) std::fprintf(stderr, "layer_dialog_bench: %d rows listed, %d expected\n", rows, kCells);
  {
    CDeleteCellDlg peer;
    peer.SetProject(&project);
    Print("peer_delete_cell_list", kCells, MedianMs([&] { OpenAndClose(peer); }));
  }
  Print("delete_by_layer_rows_only", kCells, MedianMs([&] { rows = int(CDeleteByLayerDlg::CellRows(project, {}).size()); }));

  host.pane.SetTech(&full);
  CLayerOperationDlg operation;
  Print("layer_operation_lists", 256, MedianMs([&] { OpenAndClose(operation); }));

  SetCommandHost(previous);
  return rows == kCells ? 0 : 1;
}
