/*
 * Holds the parent window's handle for the whole process, 0 until it is set, and leaves finding
 * the install to the platform's functions, with the root folder standing in when the program's
 * path gives no home.
 */
#include "technology_editor/marlox_startup.h"

#include <atomic>

#include "platform/base/install.h"
#include "platform/base/text.h"

namespace {
std::atomic<uint32_t> g_parent_handle{0};
}  // namespace

uint32_t GetParentWindowHandle() { return g_parent_handle.load(); }
void SetParentWindowHandle(uint32_t handle) { g_parent_handle.store(handle); }

std::string GetHomeFromRegistry() { return platform::GetRegisteredHome(platform::kTechEditorHomeKey); }

std::string GetHomeFromModule() {
  std::string home = platform::GetHomeFromProgram();
  return home.empty() ? std::string("/") : home;
}

std::string GetMarloxHome() { return platform::GetHomeDirectory(platform::kTechEditorHomeKey); }

void GetDataFilePath(std::string* name) { *name = platform::GetDataFilePath(GetMarloxHome(), *name); }
