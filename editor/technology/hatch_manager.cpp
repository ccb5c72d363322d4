/*
 * Builds the three built-in modules first, then loads plug-ins from a folder into a list, pairing
 * each module with a binding created on it. Lookups scan that list by the identifier each module
 * reports. Bindings keep raw pointers to their modules, so teardown releases each binding before
 * the module it uses.
 */
#include "editor/technology/hatch_manager.h"

#include "editor/technology/tech_services.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

CHatchManager::CHatchManager() {
  InitBuiltIns();
  LoadPlugins();
}

CHatchManager::CHatchManager(const std::string& folder) {
  InitBuiltIns();
  if (!folder.empty()) LoadFolder(folder);
}

CHatchManager::~CHatchManager() {
  for (HatchModuleEntry& entry : plugins_) {
    // Destroying the binding calls the module's delete entry, so the module must still be loaded
    // at this point.
    entry.binding.reset();
    entry.module.reset();
  }
  plugins_.clear();
  for (int i = 2; i >= 0; --i) {
    builtins_[i].binding.reset();
    builtins_[i].module.reset();
  }
}

void CHatchManager::InitBuiltIns() {
  for (int type = 0; type < 3; ++type) {
    builtins_[type].module = std::make_unique<CHatchModule>();
    builtins_[type].module->InitBuiltIn(type);
    builtins_[type].binding = std::make_unique<CHatchBinding>();
    builtins_[type].binding->Create(builtins_[type].module.get());
  }
}

int CHatchManager::FindByIdentifier(const std::string& text) const {
  for (size_t i = 0; i < plugins_.size(); ++i)
    if (plugins_[i].module->Identifier() == text) return static_cast<int>(i);
  return -1;
}

CHatchModule* CHatchManager::PluginModule(int index) const {
  if (index < 0 || index >= static_cast<int>(plugins_.size())) return nullptr;
  return plugins_[static_cast<size_t>(index)].module.get();
}

void CHatchManager::LoadPlugins() { LoadFolder(TechHatchFolder()); }

void CHatchManager::LoadFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (!TechListPlugins(folder, &names) || names.empty()) {
    platform::LogMessage(1, ">  Fail to load hatch pattern DLL files in '%s'\r\n", folder.c_str());
    return;
  }
  platform::LogMessage(0, ">  Loading hatch pattern DLL files at '%s'\r\n", folder.c_str());
  for (const std::string& name : names) {
    auto module = std::make_unique<CHatchModule>();
    // A refused library is released when `module` goes out of scope, and the remaining names are
    // still tried.
    if (module->Load(platform::JoinPath(folder, name)) != CHatchModule::kLoaded) continue;
    if (FindByIdentifier(module->Identifier()) >= 0) continue;  // the first loaded wins
    HatchModuleEntry entry;
    entry.binding = std::make_unique<CHatchBinding>();
    // The binding keeps this raw pointer; moving the unique_ptr afterwards, or growing the vector,
    // does not relocate the module.
    entry.binding->Create(module.get());
    entry.module = std::move(module);
    plugins_.push_back(std::move(entry));
  }
}
