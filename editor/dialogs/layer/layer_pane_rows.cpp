/*
 * Gives the layer dialogs one view of the layers, whether the host's pane has a shown list or only
 * answers by layer index. Both functions fetch the pane anew on each call and choose the same
 * branch, so nothing is cached between calls.
 */
#include "editor/dialogs/layer/layer_pane_rows.h"

#include "editor/commands/command_host.h"
#include "editor/frame/panes/layer_pane.h"

namespace {

CCommandLayerPane* Pane() {
  CCommandHost* host = CommandHost();
  return host ? host->GetLayerPane() : nullptr;
}

}  // namespace

std::vector<LayerPaneRow> LayerPaneRows() {
  std::vector<LayerPaneRow> rows;
  CCommandLayerPane* pane = Pane();
  if (!pane) return rows;
  if (const auto* shown = dynamic_cast<const CLayerPane*>(pane)) {
    const CLayerList& list = shown->List();
    rows.reserve(size_t(list.RowCount()));
    for (int r = 0; r < list.RowCount(); ++r)
      if (const LayDrawInfo* info = list.Row(r)) rows.push_back({info->name, info->layer_index});
    return rows;
  }
  // A pane without a shown list (scripts): the layers in technology order.
  for (int i = 0; i < pane->LayerSlots(); ++i)
    if (std::string name = pane->LayerName(i); !name.empty()) rows.push_back({std::move(name), i});
  return rows;
}

int LayerPaneCurrentRow() {
  CCommandLayerPane* pane = Pane();
  if (!pane) return -1;
  if (const auto* shown = dynamic_cast<const CLayerPane*>(pane)) return shown->List().CurrentRow();
  const int current = pane->GetCurrentLayerIndex();
  // The index is looked up among the filtered rows because unnamed slots are dropped: with slots
  // A, unnamed, B, current index 2 is row 1.
  const std::vector<LayerPaneRow> rows = LayerPaneRows();
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].index == current) return int(r);
  return -1;
}
