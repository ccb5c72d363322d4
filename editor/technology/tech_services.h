#pragma once
// The system services the technology model uses, behind one narrow seam: folders of the install, the
// temporary-change switch of the profile, whole-line reading, atomic replacement of files and plug-in
// libraries. Everything here is a thin layer over platform/base.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/technology/tec_options.h"
#include "platform/base/install.h"

// The install folder ("home") of a technology read and written with `options`: its own home when given,
// else the one its key registers, else the program's. Never empty. Without options: the layout editor's.
std::string TechHomeDirectory(const TecOptions& options = TecOptions::Editor());
// `name` in the data folder "<home>/data/vantrix".
std::string TechDataFile(std::string_view name, const TecOptions& options = TecOptions::Editor());
// "<home>/bin/hatches".
std::string TechHatchFolder(const TecOptions& options = TecOptions::Editor());

// True while the profile value "ChangeEnable" of section "TempTechChange" is nonzero (read each call).
bool TechTempChangeEnabled();

// The absolute folder of the file at `path` (taken from the current directory when relative), with a
// trailing "/".
std::string TechAbsoluteFolder(const std::string& path);

// Offers to browse for a file the technology could not find: `text` in an OK/Cancel question box
// titled `caption`, then on OK the open-file dialog titled `title` for `extension` files through
// `filter`, opened at `folder`. The chosen file, or nothing when the user declines either.
std::optional<std::string> TechBrowseForMissing(const std::string& text, const char* caption, const char* title,
                                                const char* extension, const char* filter,
                                                const std::string& folder);

// A regular file exists at `path`.
bool TechFileExists(const std::string& path);

// Reads the whole file as lines: any length, "\n" or "\r\n" ends (the CR stripped). False when the file
// cannot be opened or read.
bool TechReadLines(const std::string& path, std::vector<std::string>* lines);

// Replaces every file of the list with its bytes: all are written to temporaries beside their targets
// first, then renamed into place, so a failure before the renames leaves every old file as it was. A
// read-only target refuses. `error` receives the reason.
bool TechWriteFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string* error);

// The plug-in files of `folder` ("*.so"), sorted by name; false when the folder cannot be read.
bool TechListPlugins(const std::string& folder, std::vector<std::string>* names);

// A loaded shared library.
class CTechLibrary {
 public:
  // Loads the library at the absolute `path`; null and `error` filled when it does not load.
  static CTechLibrary* Open(const std::string& path, std::string* error);
  ~CTechLibrary();
  CTechLibrary(const CTechLibrary&) = delete;
  CTechLibrary& operator=(const CTechLibrary&) = delete;
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  explicit CTechLibrary(void* impl) : impl_(impl) {}
  void* impl_;
};

// The editor's profile key (current user), under which "TempTechChange" lives.
inline constexpr const char* kTechProfileKey = platform::kEditorProfileKey;
