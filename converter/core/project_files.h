#pragma once
// The project file ".prj" and library file ".lib" as the converter reads and writes them (over the
// suite's project-file codec), the removal of an old project's cell folders, and the text codecs of
// pin and instance properties. Cell folders are taken only when they are one plain component inside
// the library folder and not a link; anything else is refused with a warning and never touched.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/core/model.h"
#include "converter/core/run_context.h"

namespace converter {

// How quiet the reading of a project is. The converter's defaults; the release translator reads without
// section warnings, skips a reference library's own library lines silently and announces nothing.
struct ProjectReadOptions {
  bool warn_missing_sections = true;
  bool warn_nested_library_lines = true;
  bool announce_libraries = true;
};

// Reads the project at `project_path` (against the work folder) and every reference library it names,
// and makes it the database's chain. False after the run log's error line.
bool LoadProjectLibraries(CRunContext& run, CCellDatabase& db, const std::string& project_path,
                          const ProjectReadOptions& options = {});
// Reads one project or library file into `library` (its cells appended). Reference libraries met in a
// project are read at once and collected in `pending` (most recent first); null in a library.
bool ReadProjectLibrary(CRunContext& run, CCellDatabase& db, LibraryRecord* library,
                        std::vector<std::unique_ptr<LibraryRecord>>* pending,
                        const ProjectReadOptions& options = {});
// Writes the library's file atomically: the old file's other sections kept, then "[CHIP]" with
// "TECH_FILE %s" and the time-less LIB lines of the chain's reference libraries, then "[COMMON]".
bool WriteProjectLibrary(CRunContext& run, const CCellDatabase& db, const LibraryRecord& library);
// Gives every project cell a folder, then writes the project file.
bool SaveProjectLibrary(CRunContext& run, CCellDatabase& db);
// Removes the folder of every CELL line of the project at `path`, inside the project folder only.
void RemoveProjectCellFolders(CRunContext& run, const std::string& path);
// The cell folders the CELL lines of the project at `path` name (those inside its folder that exist), and
// that folder; an import takes them before it writes and removes them once the new project is complete.
std::vector<std::string> ProjectCellFolders(CRunContext& run, const std::string& path, std::string* project_folder);
// Removes each folder of `folders` (checked again) inside `project_folder`, except the cell folders of
// `written` (the project the run has just written).
void RemoveCellFolders(CRunContext& run, const std::string& project_folder, const std::vector<std::string>& folders,
                       const LibraryRecord* written = nullptr);
// The project file's path of a record: its folder and file name.
std::string LibraryFilePath(const CRunContext& run, const LibraryRecord& library);

// --- property texts ---
struct PinProperties {
  std::string name;
  uint8_t direction = 0;  // 1 input, 2 output
  uint8_t access = 0;     // 1 L, 2 R, 4 B, 8 T
};
// "termName=A direction=input accessDir=LT" gives A, 1 and 9.
PinProperties ParsePinProperties(std::string_view text);
void ParseDirectionValue(std::string_view value, uint8_t* bits);
void ParseAccessDirValue(std::string_view value, uint8_t* bits);
// "direction=Input", "direction=InputOutput"...; false without bit 1 or 2.
bool FormatDirectionProperty(uint8_t bits, std::string* text);
// "accessDir=LRBT" in that order; false without any of the four bits.
bool FormatAccessDirProperty(uint8_t bits, std::string* text);
// 100 "instName", 101 "GDS101", 104 "dpTermName" (true); any other n "GDS<n>" (false).
bool PropertyNameForAttribute(int attribute, std::string* name);
// The inverse: instName 100, dpTermName 104, else the number formed by every digit of the name.
int AttributeForPropertyName(std::string_view name);
// "key = value..." with the key (any case) first: the value becomes the text after "=".
void StripPropertyKey(PropertyRecord* property, std::string_view key);

}  // namespace converter
