#pragma once
// The cell files' layer names over a technology: what the layer pane gives the editor.

#include "editor/database/cell_file.h"

class CTechFile;

class CTechLayerNames : public CLayerNames {
 public:
  explicit CTechLayerNames(CTechFile* tech) : tech_(tech) {}
  int SearchLayer(std::string_view name) const override;
  int GetOrCreateLayer(std::string_view name) override;
  std::string LayerName(int index) const override;

 private:
  CTechFile* tech_;
};
