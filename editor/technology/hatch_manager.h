#pragma once
// The hatch modules of one owner (a technology or the stipple editor's list): every plug-in of the
// hatch folder, loaded for this manager, and the three built-in modules. Each entry owns its module
// and the module's own binding; patterns make bindings of their own on these modules.

#include <memory>
#include <string>
#include <vector>

#include "editor/technology/hatch_module.h"

struct HatchModuleEntry {
  std::unique_ptr<CHatchModule> module;
  std::unique_ptr<CHatchBinding> binding;
};

class CHatchManager {
 public:
  // Builds the built-ins, then loads the plug-ins of the install's hatch folder (LoadPlugins).
  CHatchManager();
  // Same, from `folder` instead of the install's hatch folder; an empty folder loads no plug-ins.
  explicit CHatchManager(const std::string& folder);
  // Destroys the plug-in bindings and unloads the plug-ins, then the built-ins 2, 1, 0. Every pattern
  // binding made on these modules must be destroyed first.
  ~CHatchManager();
  CHatchManager(const CHatchManager&) = delete;
  CHatchManager& operator=(const CHatchManager&) = delete;

  // Index of the first plug-in whose identifier equals `text` exactly (case counts), or -1.
  int FindByIdentifier(const std::string& text) const;
  const std::vector<HatchModuleEntry>& GetPlugins() const { return plugins_; }
  CHatchModule* PluginModule(int index) const;
  const HatchModuleEntry& GetKeeperBinding() const { return builtins_[0]; }
  const HatchModuleEntry& GetPlainBinding() const { return builtins_[1]; }
  const HatchModuleEntry& GetSolidBinding() const { return builtins_[2]; }
  CHatchModule* KeeperModule() const { return builtins_[0].module.get(); }
  CHatchModule* PlainModule() const { return builtins_[1].module.get(); }
  CHatchModule* SolidModule() const { return builtins_[2].module.get(); }

  // Loads from "<home>/bin/hatches".
  void LoadPlugins();
  // Loads every "*.so" of the absolute `folder` in name order; the first of two equal identifiers wins.
  // Messages: ">  Loading hatch pattern DLL files at '%s'" or ">  Fail to load hatch pattern DLL files
  // in '%s'" when the folder cannot be read or holds none.
  void LoadFolder(const std::string& folder);

 private:
  void InitBuiltIns();
  std::vector<HatchModuleEntry> plugins_;
  HatchModuleEntry builtins_[3];
};
