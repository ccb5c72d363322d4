/*
 * Answers layer questions straight from the technology: GetOrCreateLayer inserts only when the
 * search gives a negative index, and LayerName is empty for an index without a layer.
 */
#include "editor/commands/headless/tech_layer_names.h"

#include "editor/technology/tech_file.h"

int CTechLayerNames::SearchLayer(std::string_view name) const { return tech_->SearchLayer(std::string(name)); }

int CTechLayerNames::GetOrCreateLayer(std::string_view name) {
  int index = SearchLayer(name);
  return index >= 0 ? index : tech_->InsertLayerDef(std::string(name));
}

std::string CTechLayerNames::LayerName(int index) const {
  const LayerDef* layer = tech_->Layer(index);
  return layer ? layer->name : std::string();
}
