#pragma once
// The open project's technology as the editor's window holds it: the technology file, a display
// record per layer, the eleven system colour slots with their pens, and the layer flags saved around a
// reload. The Layer pane shows it; the views draw with its records and colours; the database reaches it
// as CDbTechnology. Qt-free.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/project_seams.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/technology/layer_def.h"
#include "platform/base/painter.h"

class CTechFile;


class CTechHolder : public CDbTechnology {
 public:
  static constexpr int kSlots = 11;
  CTechHolder();
  ~CTechHolder() override;
  CTechHolder(const CTechHolder&) = delete;
  CTechHolder& operator=(const CTechHolder&) = delete;

  // Reads the technology (a bare name is looked up in `folder` first) and builds the records and slots.
  // True when it was read and has at least one layer; a file that cannot be read leaves none loaded.
  bool LoadTechnology(const std::string& path, const std::string& folder);
  void UnloadTechnology();
  // Takes a technology made in memory (a dummy) as the loaded one, under `name`.
  void Adopt(std::unique_ptr<CTechFile> tech, const std::string& name);
  // Rebuilds the records after layers were added or removed, keeping the flags by name.
  void ReloadDisplays();
  CTechFile* Tech() const { return tech_.get(); }
  const std::string& TechName() const { return name_; }
  int GetLayerCount() const { return int(displays_.size()); }

  // The display record of a technology layer; null outside 0..255 or without such a layer.
  const LayDrawInfo* GetLayerDisplay(int index) const;
  LayDrawInfo* GetLayerDisplay(int index);
  // White and null for a kind outside 0..10.
  platform::Color GetSystemColor(int kind) const;
  const platform::Pen* GetSystemPen(int kind) const;
  // The slot a kind reads (-1 outside 0..10): grid and cellbound cross over, and an old-form technology
  // has no ruler, instance-select or edge colours of its own.
  static int SlotOfKind(int kind, bool old_form);

  // --- CDbTechnology ---
  std::vector<std::string> LayerNames() const override;
  bool DeleteLayer(const std::string& name) override;
  void SaveLayerFlags() override;
  void RestoreLayerFlags() override;
  void ApplySystemColours() override;
  std::string TechFilePath() const override { return name_; }
  std::string StippleFilePath() const override;
  std::string DrcRulePath() const override;
  std::string ExtractionRulePath() const override;

 private:
  void FillSlots();
  void FillDisplays();

  struct SavedFlags {
    std::string name;
    int visible, selectable, filled;
  };
  std::unique_ptr<CTechFile> tech_;
  std::string name_;
  std::vector<LayDrawInfo> displays_;
  std::array<platform::Color, kSlots> slots_{};
  std::array<platform::Pen, kSlots> pens_{};
  std::vector<SavedFlags> saved_;
};
