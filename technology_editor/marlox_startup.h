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

class CMarloxCommandLineInfo {
 public:
  // Handles one word of the command line, the switch prefix removed. "parent" (any case) makes the next
  // plain word the parent handle; other switches leave that wish as it is; plain words are never files.
  void ParseParam(const std::string& param, bool is_switch, bool is_last);
  // Runs ParseParam over the words of `args` (argv[1...]); "/" introduces "parent" too.
  void ParseCommandLine(const std::vector<std::string>& args);

  uint32_t parent_handle = 0;
  int expecting_handle = 0;
};

// Decimal digits at the start of `word` as a handle: 0 without digits or beyond 32 bits.
uint32_t ParseWindowHandle(const std::string& word);

// The registered home, or "" when the key is missing or names no folder.
std::string GetHomeFromRegistry();
// The home from the program's own path; never empty.
std::string GetHomeFromModule();
// The install in force: a test's home override, else the registered one, else the program's.
std::string GetMarloxHome();
// Turns a bare file name into its path in the install's data folder "<home>/data/vantrix".
void GetDataFilePath(std::string* name);
