#include "technology_editor/marlox_startup.h"

#include <atomic>

#include "platform/base/install.h"
#include "platform/base/text.h"

namespace {
std::atomic<uint32_t> g_parent_handle{0};
}  // namespace

uint32_t GetParentWindowHandle() { return g_parent_handle.load(); }
void SetParentWindowHandle(uint32_t handle) { g_parent_handle.store(handle); }

uint32_t ParseWindowHandle(const std::string& word) {
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // A handle is 32 bits wide: a longer number names no window, it is not wrapped into one.
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(value);
}

void CMarloxCommandLineInfo::ParseParam(const std::string& param, bool is_switch, bool /*is_last*/) {
  if (is_switch) {
    if (platform::EqualsNoCase(param, "parent")) expecting_handle = 1;
    return;
  }
  if (expecting_handle) {
    parent_handle = ParseWindowHandle(param);
    SetParentWindowHandle(parent_handle);
  }
  expecting_handle = 0;
}

void CMarloxCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args) {
  for (const platform::CommandWord& word : platform::SplitCommandLine(args, {"parent"}))
    ParseParam(word.text, word.is_switch, word.is_last);
}

std::string GetHomeFromRegistry() { return platform::GetRegisteredHome(platform::kTechEditorHomeKey); }

std::string GetHomeFromModule() {
  std::string home = platform::GetHomeFromProgram();
  return home.empty() ? std::string("/") : home;
}

std::string GetMarloxHome() { return platform::GetHomeDirectory(platform::kTechEditorHomeKey); }

void GetDataFilePath(std::string* name) { *name = platform::GetDataFilePath(GetMarloxHome(), *name); }
