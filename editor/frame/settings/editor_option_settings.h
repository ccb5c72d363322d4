#pragma once
// The option commands' settings (COptionSettings) over the editor's settings object. The frame installs
// one over its settings; command_console installs one over its own.

#include <string>
#include <vector>

#include "editor/commands/option_settings.h"
#include "editor/frame/settings/editor_settings.h"

class CEditorOptionSettings : public COptionSettings {
 public:
  // Not owned.
  explicit CEditorOptionSettings(CEditorSettings* settings);
  const std::vector<std::string>& Keys() const override;
  bool Get(std::string_view key, double* value) const override;
  bool Set(std::string_view key, double value) override;
  OptionKindSet Kinds(bool selectable) const override;
  void SetKinds(bool selectable, const OptionKindSet& kinds) override;
  OptionDatatypeSet Datatypes(bool selectable) const override;
  void SetDatatypes(bool selectable, const OptionDatatypeSet& set) override;
  void ApplyChanges() override { settings_->ApplyChanges(); }
  int WriteProjectOptions() override { return settings_->WriteProjectOptions(""); }
  int WritePreferences() override { return settings_->WritePreferences(""); }
  void ApplyLayerNumber() override;
  void FillCommandSettings(CCommandSettings* out) const override { settings_->FillCommandSettings(out); }
  // The other way round: the settings take the mirror's values (a host whose defaults differ).
  void TakeCommandSettings(const CCommandSettings& in);

 private:
  CEditorSettings* settings_;
};
