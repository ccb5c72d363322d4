#pragma once
// Start-up of the technology editor: its command line (the switch "-parent" and the handle of the
// window to keep informed), the process-wide parent handle, and where its install lies.
//
// The install ("home") is the "Home" value of the local-machine key "SOFTWARE\orvek\Vantrix Pro 2007"
// when it names an existing folder, else the program's own folder (its parent when that is "bin").
// Nothing here changes PATH: sibling programs are started by absolute path.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/command_line.h"

// The handle of the window given with "-parent"; 0 when none was (no parent mode).
uint32_t GetParentWindowHandle();
void SetParentWindowHandle(uint32_t handle);

// The technology editor's command line: "-parent HANDLE" sets the process-wide parent handle too.
class CMarloxCommandLineInfo : public platform::CParentCommandLine {
 protected:
  void OnParentHandle(uint32_t handle) override { SetParentWindowHandle(handle); }
};

using platform::ParseWindowHandle;

// The registered home, or "" when the key is missing or names no folder.
std::string GetHomeFromRegistry();
// The home from the program's own path; never empty.
std::string GetHomeFromModule();
// The install in force: a test's home override, else the registered one, else the program's.
std::string GetMarloxHome();
// Turns a bare file name into its path in the install's data folder "<home>/data/vantrix".
void GetDataFilePath(std::string* name);
