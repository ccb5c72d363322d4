#pragma once
// Folders made with an exact mode: the cell folders of a project are 0755 whatever the umask of the
// program that makes them, and an import makes one for every cell, so the second call that forces the
// mode is made only when the umask would take bits of it away.

#include <string>
#include <sys/types.h>

#include "platform/base/files.h"

namespace platform {

// The process's umask, read once without changing it (setting it to read it back would race other
// threads' creations); 022 when the system cannot tell.
mode_t ProcessUmask();

// CreateFolder, and the new folder gets exactly `mode`. kError when the mode cannot be set.
CreateResult CreateFolderWithMode(const std::string& path, mode_t mode, std::string* error = nullptr);

}  // namespace platform
