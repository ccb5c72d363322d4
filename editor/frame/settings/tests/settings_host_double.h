/*
 * Takes the current settings host's place while it lives, answers readers from fields a test sets,
 * and logs each requested action as a word in one list, in call order.
 */
#pragma once
// A settings host that records what ApplyChanges and the readers asked of it.

#include <string>
#include <vector>

#include "editor/frame/settings/editor_settings.h"

class RecordingSettingsHost : public CSettingsHost {
 public:
  RecordingSettingsHost() { previous_ = SetSettingsHost(this); }
  // Nested doubles must end in reverse order of construction, or a dead host is installed again.
  ~RecordingSettingsHost() override { SetSettingsHost(previous_); }
  CProject* GetProject() const override { return project; }
  bool HasApplication() const override { return has_application; }
  void RedrawAllViews() override { calls.push_back("redraw"); }
  int StartAutoSave() override {
    calls.push_back("start");
    return 1;
  }
  void StopAutoSave() override { calls.push_back("stop"); }
  void UpdateLayerPane() override { calls.push_back("layers"); }

  CProject* project = nullptr;
  bool has_application = true;
  std::vector<std::string> calls;

 private:
  CSettingsHost* previous_ = nullptr;
};
