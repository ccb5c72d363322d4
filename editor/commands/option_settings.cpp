/*
 * Keeps the pointer to the installed option settings and builds the whole-state helpers on its
 * virtual accessors. Capture reads the keys and sets into one record, and Restore writes back what
 * differs from it. Restore goes through the setters, which only mark follow-ups, so ApplyChanges
 * has to run afterwards for them to be carried out.
 */
#include "editor/commands/option_settings.h"

#include <cmath>
#include <utility>

namespace {
COptionSettings* g_options = nullptr;
}  // namespace

COptionState COptionSettings::Capture() const {
  COptionState s;
  for (const std::string& key : Keys()) {
    // A key that Get refuses still adds its 0, which keeps index i of values matched to index i of
    // Keys().
    double v = 0;
    Get(key, &v);
    s.values.push_back(v);
  }
  s.visible_kinds = Kinds(false);
  s.selectable_kinds = Kinds(true);
  s.visible_datatypes = Datatypes(false);
  s.selectable_datatypes = Datatypes(true);
  return s;
}

void COptionSettings::Restore(const COptionState& state) {
  const std::vector<std::string>& keys = Keys();
  for (size_t i = 0; i < keys.size() && i < state.values.size(); ++i) {
    double now = 0;
    // Equal values are skipped so that their setters mark no needless follow-ups.
    if (Get(keys[i], &now) && now != state.values[i]) Set(keys[i], state.values[i]);
  }
  if (Kinds(false) != state.visible_kinds) SetKinds(false, state.visible_kinds);
  if (Kinds(true) != state.selectable_kinds) SetKinds(true, state.selectable_kinds);
  if (Datatypes(false) != state.visible_datatypes) SetDatatypes(false, state.visible_datatypes);
  if (Datatypes(true) != state.selectable_datatypes) SetDatatypes(true, state.selectable_datatypes);
}

int COptionSettings::GetInt(std::string_view key) const {
  double v = 0;
  Get(key, &v);
  return int(std::trunc(v));
}

COptionSettings* OptionSettings() { return g_options; }
COptionSettings* SetOptionSettings(COptionSettings* settings) { return std::exchange(g_options, settings); }

void RefreshCommandSettings() {
  CCommandHost* host = CommandHost();
  CCommandSettings* mirror = host ? host->GetSettings() : nullptr;
  if (g_options && mirror) g_options->FillCommandSettings(mirror);
}
