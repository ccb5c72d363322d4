#pragma once
// Where the suite is installed. A program lies in "<home>/bin/"; the default data files in
// "<home>/data/vantrix/". A "Home" value under the local-machine root of the profile store wins when it
// names an existing folder. Nothing here changes PATH: callers start sibling programs by absolute path.

#include <string>
#include <string_view>

namespace platform {

// The profile keys of the suite's programs, shared by every folder that reads or writes them.
// The layout editor keeps its settings under its application key; its install folder is registered
// under the suite's key.
inline constexpr char kEditorProfileKey[] = "Software\\Orvek\\Kelvor Pro 2017";
// The format converter's saved options, one section per conversion direction.
inline constexpr char kConverterProfileKey[] = "Software\\Orvek\\Tolvane Pro 2017";
inline constexpr char kSuiteHomeKey[] = "Software\\orvek\\Vantrix Pro 2017";
// The technology editor finds its install under the older release key, and keeps its own settings under
// the maker key and its program name.
inline constexpr char kTechEditorHomeKey[] = "SOFTWARE\\orvek\\Vantrix Pro 2007";
inline constexpr char kTechEditorProfileKey[] = "Software\\Orvek\\marlox";
// The design rule checker's own settings (its dialog's files and window position).
inline constexpr char kCheckerProfileKey[] = "Software\\Orvek\\Pradex Pro 2017";
// The extractor's settings (its dialog's files, options and position).
inline constexpr char kExtractorProfileKey[] = "Software\\Orvek\\Brenmo Pro 2017";
// The Cadence translator's saved paths (section "FILES").
inline constexpr char kDovrinProfileKey[] = "Software\\Orvek\\Dovrin";

// The program's own file, from /proc/self/exe ("" if it cannot be read).
std::string GetProgramPath();
// The folder holding the program.
std::string GetProgramDirectory();
// The folder above the program's folder when that is named "bin" (ASCII case ignored), else the program's
// folder itself. Never empty while /proc is readable.
std::string GetHomeFromProgram();
// The same rule on a given folder: "/opt/suite/BIN" gives "/opt/suite"; "/opt/sbin" stays "/opt/sbin".
// Trailing separators are ignored.
std::string HomeFromProgramDirectory(std::string_view folder);

// The "Home" value (name given by `value_name`) of `key_path` under the local-machine root, without
// trailing separators, when it names an existing folder; "" otherwise.
std::string GetRegisteredHome(std::string_view key_path, std::string_view value_name = "Home");

// The install folder: the override (see below) when set, else the registered home of `key_path`, else
// GetHomeFromProgram(). Never empty.
std::string GetHomeDirectory(std::string_view key_path);

// The data folder under a home: "<home>/data/vantrix" (no trailing separator).
std::string GetDataDirectory(std::string_view home);
// "<home>/data/vantrix/<name>" with one separator between the parts, whether `home` ends in one or not.
std::string GetDataFilePath(std::string_view home, std::string_view name);

// Test seam: a process-wide home that GetHomeDirectory returns whatever is registered. "" removes it.
void SetHomeOverride(std::string_view home);
std::string GetHomeOverride();

// The user's own home folder ($HOME, else the password database).
std::string GetUserHomeFolder();

}  // namespace platform
