#pragma once
// The start of a bench that drives the real editor window: Qt offscreen and silent, and a private
// profile folder under a fresh temporary folder, so no run reads or changes the user's settings.

#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/profile.h"

// The fresh temporary folder ("<name>_XXXXXX"), or empty when it cannot be made.
inline std::string StartOffscreenBench(const char* name) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
  const char* root = mkdtemp(pattern.data());
  if (!root) return {};
  const std::string profile = std::string(root) + "/profile";
  std::filesystem::create_directories(profile);
  setenv(platform::kProfileDirEnv, profile.c_str(), 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return root;
}
