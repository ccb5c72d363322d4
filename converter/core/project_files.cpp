/*
 * Carries project and library files between disk and the cell database, deletes cell folders, and
 * converts property texts. A load reads the project first, then the libraries it names, one level
 * deep; these wait in a pending list until the project heads the chain. A save rebuilds the file
 * from the database. Removal has two halves, so that a caller can collect the listed folders while
 * the old project file still stands and delete the leftovers after the new cells are written. The
 * property functions at the end work on their arguments alone.
 */
#include "converter/core/project_files.h"

#include <cctype>

#include "converter/core/hierarchy.h"
#include "converter/core/values.h"
#include "formats/project_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

namespace pf = formats::project_file;

std::string LibraryFilePath(const CRunContext& run, const LibraryRecord& library) {
  return run.ResolvePath(platform::JoinPath(library.folder, library.file_name));
}

namespace {

// A LIB line the codec refused: a number below 1, or a line that gives no number.
void ReportBadLibLine(CRunContext& run, std::string_view text, int64_t line, const LibraryRecord& lib) {
  // Skips line - 1 newlines to reach the refused line. When the text has fewer lines, start stops
  // at text.size() and the line comes out empty. On a last line without a newline, find gives npos
  // and substr cuts the oversized length to the end of the text.
  size_t start = 0;
  for (int64_t n = 1; n < line && start < text.size(); ++n) {
    size_t end = text.find('\n', start);
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  std::string_view l = text.substr(start, text.find('\n', start) - start);
  CTokenizer words(l);
  std::string key, number;
  words.Next(&key);
  words.Next(&number);
  if (auto n = platform::ParseInt32(number)) run.RunLogError("reference library number of %d is invalid", int(*n));
  else run.RunLogError("Invalid %s line in %s library", key.c_str(), lib.file_name.c_str());
}

// Takes the path as it stands in the file, before its separators are normalized, hence the test
// for both kinds. "C:\t\a.tf" and "C:/t/a.tf" count as absolute, "C:a.tf" does not.
bool IsAbsoluteTech(std::string_view p) {
  return platform::IsAbsolutePath(p) || (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/'));
}

}  // namespace

// Fills a record that is not in the chain yet. The project is read with a `pending` list, a
// reference library with null. On false the record may be partly filled (tech path set, some
// libraries read), so the caller must drop it rather than bind it.
bool ReadProjectLibrary(CRunContext& run, CCellDatabase& db, LibraryRecord* library,
                        std::vector<std::unique_ptr<LibraryRecord>>* pending, const ProjectReadOptions& options) {
  const std::string path = LibraryFilePath(run, *library);
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return false;
  pf::ProjectFileData data;
  pf::ParseResult r = pf::ParseProjectFile(text, pf::ParseOptions::Converter(), &data, false);
  if (!r.ok) {
    ReportBadLibLine(run, text, r.line, *library);
    return false;
  }
  const char* name = library->file_name.c_str();
  if (!data.has_chip && options.warn_missing_sections) run.RunLogWarning("no [CHIP] section found in %s library", name);
  if (!data.has_tech) {
    run.RunLogError("no TECH_FILE found in %s library", name);
    return false;
  }
  if (data.tech_file.empty()) {
    run.RunLogError("Invalid TECH_FILE line in %s library", name);
    return false;
  }
  std::string tech = platform::NormalizeSeparators(data.tech_file);
  // A relative technology path belongs to the folder of the library that names it, so a reference
  // library's is joined to its own folder and not to the project's.
  library->tech_path = IsAbsoluteTech(data.tech_file) ? tech : platform::JoinPath(library->folder, tech);
  for (const pf::LibraryLine& lib : data.libraries) {
    // This ends the recursion: a reference library has a number other than 0 and comes without a
    // pending list, so its own LIB lines are passed over. Two libraries that name each other
    // therefore cannot loop.
    if (library->number != 0 || !pending) {
      if (options.warn_nested_library_lines)
        run.RunLogWarning("%s reference library references another libraries", name);
      continue;
    }
    // A relative library path is relative to the project's folder.
    std::string lib_path = platform::NormalizeSeparators(lib.path);
    if (!platform::IsAbsolutePath(lib_path)) lib_path = platform::JoinPath(library->folder, lib_path);
    auto record = CCellDatabase::NewLibraryRecord(lib_path, lib.number);
    if (!record) {
      run.RunLogError("unable to create the library");
      pending->clear();
      return false;
    }
    if (options.announce_libraries) run.RunLogMessage("Reading LIBRARY '%s'.", lib.path.c_str());
    if (!ReadProjectLibrary(run, db, record.get(), nullptr, options)) {
      run.RunLogError("the %s library doesn't exist", lib.path.c_str());
      return false;
    }
    if (options.announce_libraries) run.RunLogMessage("Done reading LIBRARY '%s'.", lib.path.c_str());
    pending->insert(pending->begin(), std::move(record));
  }
  if (!data.has_common && options.warn_missing_sections)
    run.RunLogWarning("no [COMMON] section found in %s library", name);
  const NameCase nc = run.Values().name_case;
  const std::string folder = run.ResolvePath(library->folder);
  for (const pf::CellLine& line : data.cells) {
    if (line.name.empty() || line.folder.empty()) {
      run.RunLogWarning("invalid CELL entry in %s library : CELL %s %s", name, line.name.c_str(), line.folder.c_str());
      continue;
    }
    std::string error;
    // The normalized folder serves the check alone. The record keeps the folder as written, and
    // CellFilePath turns its "\" into "/" when a path is built.
    std::string cell_folder = platform::NormalizeSeparators(line.folder);
    if (!pf::CheckCellFolder(folder, cell_folder, &error)) {
      run.RunLogWarning("invalid CELL entry in %s library : CELL %s %s (%s)", name, line.name.c_str(),
                        line.folder.c_str(), error.c_str());
      continue;
    }
    // Names are folded before they are compared and stored, so a plain == finds clashes under the
    // run's case rule. With kUpper, "inv" and "INV" both become "INV": the first keeps its place
    // and the second is skipped with a warning. The test covers this library's cells alone; the
    // same name in another library is allowed, and lookups settle it by chain order.
    std::string cell_name = ApplyNameCase(line.name, nc);
    bool clash = false;
    for (const auto& c : library->cells)
      if (c->name == cell_name) clash = true;
    if (clash) {
      if (nc != NameCase::kSensitive) {
        run.RunLogWarning("name of %s cell is not unique in case insensitive mode.", cell_name.c_str());
        run.RunLogMessage("[Usage] check the using case sensitive structure name box.");
      } else {
        run.RunLogWarning("name of %s cell is not unique.", cell_name.c_str());
      }
      continue;
    }
    db.AppendCell(library, CCellDatabase::NewCellRecord(cell_name, line.folder, library->number));
  }
  return true;
}

// The database stays untouched until the project and its libraries have all been read, so a failed
// read leaves the old chain in place. A failed bind comes later: by then the old chain is released
// and the new project, with the libraries bound so far, stays in the database.
bool LoadProjectLibraries(CRunContext& run, CCellDatabase& db, const std::string& project_path,
                          const ProjectReadOptions& options) {
  auto project = CCellDatabase::NewLibraryRecord(run.ResolvePath(project_path), 0);
  if (!project) {
    run.RunLogError("unable to create an library");
    return false;
  }
  std::vector<std::unique_ptr<LibraryRecord>> pending;
  if (!ReadProjectLibrary(run, db, project.get(), &pending, options)) {
    run.RunLogError("the %s library  doesn't exist", project_path.c_str());
    return false;
  }
  db.SetProject(std::move(project));
  for (auto& lib : pending) {
    // The name is copied first because the move leaves `lib` null, and the error message below
    // still needs it.
    std::string name = lib->file_name, error;
    if (!db.BindReferenceLibrary(std::move(lib), &error)) {
      run.RunLogError("%s", error.c_str());
      run.RunLogError("unable to bind the %s reference library", name.c_str());
      return false;
    }
  }
  return true;
}

bool WriteProjectLibrary(CRunContext& run, const CCellDatabase& db, const LibraryRecord& library) {
  const std::string path = LibraryFilePath(run, library);
  pf::ProjectFileData data;
  // Lines the codec does not model are carried over from the file being replaced. When that file
  // is missing or does not parse, the new one is written without them.
  std::string old;
  if (platform::ReadWholeFile(path, &old)) {
    pf::ProjectFileData previous;
    if (pf::ParseProjectFile(old, pf::ParseOptions::Converter(), &previous, false).ok)
      data.other_lines = std::move(previous.other_lines);
  }
  // A technology file in the library's own folder is written as a bare file name, which
  // ReadProjectLibrary joins to that folder again. With folder "/w/p", "/w/p/a.tf" goes out as
  // "a.tf", while "/w/t/a.tf" keeps its full path.
  std::string tech = library.tech_path;
  if (platform::EqualsNoCase(platform::PathFolderOrDot(platform::NormalizeSeparators(tech)),
                             library.folder))
    tech = platform::PathFileName(platform::NormalizeSeparators(tech));
  data.tech_file = tech;
  for (const auto& lib : db.Chain()) {
    // Leaves out the library being written and the project, so a file never lists itself or the
    // project as a reference.
    if (lib.get() == &library || lib->number == 0) continue;
    pf::LibraryLine line;
    line.number = lib->number;
    line.path = platform::JoinPath(lib->folder, lib->file_name);
    data.libraries.push_back(std::move(line));
  }
  for (const auto& c : library.cells)
    data.cells.push_back({c->name, platform::PathFileName(platform::NormalizeSeparators(c->folder))});
  std::string text, error;
  // A failed format skips the write, so the existing file is not touched. Either step leaves its
  // reason in `error`.
  if (!pf::FormatProjectFile(data, pf::FormatOptions::Converter(), &text, &error) ||
      !platform::AtomicWriteFile(path, text, &error)) {
    run.RunLogError("unable to write the %s library : %s", library.file_name.c_str(), error.c_str());
    return false;
  }
  // A modification time of 0 means that none is known; the file then keeps the time of this write.
  if (run.Values().kind == RunKind::kGdsiiToProject && library.modification_time != 0)
    platform::SetFileTime(path, library.modification_time * 1000000000);
  return true;
}

bool SaveProjectLibrary(CRunContext& run, CCellDatabase& db) {
  LibraryRecord* project = db.Project();
  if (!project) return false;
  // Goes before the write, which lists the folder of each cell.
  if (!MakeCellDirectoryName(run, db, project)) return false;
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Write Library (%s).", project->file_name.c_str());
  return WriteProjectLibrary(run, db, *project);
}

std::vector<std::string> ProjectCellFolders(CRunContext& run, const std::string& project_path,
                                            std::string* project_folder) {
  std::vector<std::string> folders;
  // Returns before `project_folder` is set. The empty list keeps RemoveCellFolders from using it.
  if (project_path.size() < 5) return folders;
  std::string path = run.ResolvePath(project_path);
  // Completes the name as NewLibraryRecord does, so "adder" finds the same "adder.prj" that a load
  // would open.
  if (!platform::EndsWithNoCase(path, ".prj") && !platform::EndsWithNoCase(path, ".lib")) path += ".prj";
  *project_folder = platform::PathFolderOrDot(path);
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return folders;
  pf::ProjectFileData data;
  if (!pf::ParseProjectFile(text, pf::ParseOptions::Converter(), &data, false).ok || !data.has_common) return folders;
  for (const pf::CellLine& c : data.cells) {
    if (c.folder.empty()) continue;
    std::string error;
    if (!pf::CheckCellFolder(*project_folder, c.folder, &error)) {
      run.RunLogWarning("the cell folder of %s is not removed: %s", c.name.c_str(), error.c_str());
      continue;
    }
    // A listed folder that is gone (deleted by hand) is nothing to remove: the import may make a new
    // folder of that name, which must stay.
    if (!platform::FolderExists(platform::JoinPath(*project_folder, c.folder))) continue;
    folders.push_back(c.folder);
  }
  return folders;
}

// With a null `written` no folder counts as in use and the whole list is up for removal. A folder
// that fails its check or cannot be removed is logged, and the loop goes on with the next.
void RemoveCellFolders(CRunContext& run, const std::string& project_folder, const std::vector<std::string>& folders,
                       const LibraryRecord* written) {
  for (const std::string& f : folders) {
    bool ours = false;
    // Compares last path parts without regard to case, so "cells\INV" in the list matches a cell
    // stored in "inv". A match in doubt keeps the folder.
    if (written)
      for (const auto& c : written->cells)
        ours = ours || platform::EqualsNoCase(platform::PathFileName(platform::NormalizeSeparators(c->folder)),
                                              platform::PathFileName(platform::NormalizeSeparators(f)));
    if (ours) continue;  // a folder this run wrote its cell into
    std::string error;
    // Checked again just before the deletion, since the list comes from the caller and may have
    // been made well before this point.
    if (!pf::CheckCellFolder(project_folder, f, &error)) {
      run.RunLogWarning("%s", error.c_str());
      continue;
    }
    if (!platform::RemoveFolderTree(project_folder, platform::JoinPath(project_folder, f), &error))
      run.RunLogWarning("%s", error.c_str());
  }
}

// Passes no written library, so it must run before new cells are written: a new cell folder that
// the project file already lists would be deleted too.
void RemoveProjectCellFolders(CRunContext& run, const std::string& project_path) {
  std::string folder;
  const std::vector<std::string> folders = ProjectCellFolders(run, project_path, &folder);
  RemoveCellFolders(run, folder, folders);
}

// --- property texts ---

PinProperties ParsePinProperties(std::string_view text) {
  PinProperties out;
  std::vector<std::string> tokens;
  CTokenizer t(text);
  std::string tok;
  while (t.Next(&tok)) tokens.push_back(tok);
  // Works on triples of key, "=" and value. For the tokens foo, termName, =, A, direction, =,
  // InputOutput it passes over foo, sets the name to A and the direction to 3. A key and "=" at
  // the very end give an empty value. The step of 2 together with the loop's own moves past the
  // triple.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i + 1 >= tokens.size() || tokens[i + 1] != "=") continue;  // a key without "=" is passed over
    const std::string& key = tokens[i];
    const std::string value = i + 2 < tokens.size() ? tokens[i + 2] : std::string();
    if (key == "termName") out.name = value;
    else if (key == "direction") ParseDirectionValue(value, &out.direction);
    else if (key == "accessDir") ParseAccessDirValue(value, &out.access);
    i += 2;
  }
  return out;
}

// Adds to the bits already in `bits`, unlike ParseAccessDirValue, so the caller starts from 0.
// Both words may occur in one value: "InputOutput" gives 3.
void ParseDirectionValue(std::string_view value, uint8_t* bits) {
  std::string v = platform::ToUpperAscii(value);
  if (v.find("INPUT") != std::string::npos) *bits |= 1;
  if (v.find("OUTPUT") != std::string::npos) *bits |= 2;
}

// Reads single letters in any order and case, not words: "LT" and "tl" both give 1 + 8 = 9. An
// empty value clears the bits.
void ParseAccessDirValue(std::string_view value, uint8_t* bits) {
  *bits = 0;
  for (char c : platform::ToUpperAscii(value)) {
    if (c == 'L') *bits |= 1;
    if (c == 'R') *bits |= 2;
    if (c == 'B') *bits |= 4;
    if (c == 'T') *bits |= 8;
  }
}

// False, with `text` unchanged, when neither direction bit is set. Bits 3 give
// "direction=InputOutput", whose value ParseDirectionValue reads back as 3.
bool FormatDirectionProperty(uint8_t bits, std::string* text) {
  if (!(bits & 3)) return false;
  *text = "direction=";
  if (bits & 1) *text += "Input";
  if (bits & 2) *text += "Output";
  return true;
}

// The letters come in the fixed order L, R, B, T, so bits 9 give "accessDir=LT". Without any of
// the four bits the answer is false and `text` stays as it was.
bool FormatAccessDirProperty(uint8_t bits, std::string* text) {
  if (!(bits & 15)) return false;
  *text = "accessDir=";
  if (bits & 1) *text += "L";
  if (bits & 2) *text += "R";
  if (bits & 4) *text += "B";
  if (bits & 8) *text += "T";
  return true;
}

// Sets `name` either way; the answer tells whether the attribute is one of the listed ones. So 101
// gives "GDS101" and true, 7 gives "GDS7" and false.
bool PropertyNameForAttribute(int attribute, std::string* name) {
  switch (attribute) {
    case 100: *name = "instName"; return true;
    case 101: *name = "GDS101"; return true;
    case 104: *name = "dpTermName"; return true;
    default: *name = "GDS" + std::to_string(attribute); return false;
  }
}

int AttributeForPropertyName(std::string_view name) {
  if (platform::EqualsNoCase(name, "instName")) return 100;
  if (platform::EqualsNoCase(name, "dpTermName")) return 104;
  // Other names yield their digits, wherever they stand: "GDS101" gives 101, a name without digits
  // 0. Digits are taken while n is below 100000000, so the result is at most 999999999 and fits an
  // int; further digits are ignored.
  int64_t n = 0;
  for (char c : name)
    if (std::isdigit(static_cast<unsigned char>(c)) && n < 100000000) n = n * 10 + (c - '0');
  return int(n);
}

// Leaves the value alone unless it begins with the key, in any case, followed by "=".
void StripPropertyKey(PropertyRecord* p, std::string_view key) {
  CTokenizer t(p->value);
  std::string first;
  if (!t.Next(&first) || !platform::EqualsNoCase(first, key)) return;
  if (!t.NextIs("=")) return;
  // The cut is at the first "=", so later ones stay in the value, as does a space after it:
  // "instName = a=b" becomes " a=b".
  size_t eq = p->value.find('=');
  p->value = p->value.substr(eq + 1);
}

}  // namespace converter
