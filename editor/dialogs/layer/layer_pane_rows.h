#pragma once
// The layer pane's list as the layer dialogs show it: each row's layer name and technology index in the
// order the pane shows them (technology or priority order), and the row highlighted there.

#include <string>
#include <vector>

struct LayerPaneRow {
  std::string name;
  int index = -1;  // technology layer index
};

// Empty without a layer pane or a technology.
std::vector<LayerPaneRow> LayerPaneRows();
// The row of the pane's current layer, -1 when none.
int LayerPaneCurrentRow();
