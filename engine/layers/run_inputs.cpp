/*
 * Opens what a run reads: the project file with the libraries it references, the technology file's
 * layers and the top cell. OpenRunInputs drives the order, because each step needs the one before:
 * the report folder resolves the relative paths, the project names the technology file, and the
 * top cell is looked up in the opened libraries and gives the result folder. Library records are
 * filled first and joined to the open list only after the project has been read completely.
 * Problems are logged where they are found; some only warn and skip the entry, others end the
 * opening with false.
 */
#include "engine/layers/run_inputs.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "formats/project_file.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine {
namespace {

namespace pf = formats::project_file;

// The first word of a technology line and the rest behind it.
std::string_view TechWord(std::string_view* cursor) {
  // The word is a view into the caller's text, so that text must outlive it; at the end of the
  // line the word is empty.
  size_t i = 0;
  while (i < cursor->size() && ((*cursor)[i] == ' ' || (*cursor)[i] == '\t' || (*cursor)[i] == '\n')) ++i;
  size_t j = i;
  while (j < cursor->size() && (*cursor)[j] != ' ' && (*cursor)[j] != '\t' && (*cursor)[j] != '\n') ++j;
  std::string_view word = cursor->substr(i, j - i);
  cursor->remove_prefix(j);
  return word;
}

// A library's cells; a bad folder refuses the library, since every later reader would follow it. The
// folders are checked against the library's own folder, where they lie.
bool AddLibraryCells(LibraryRecord* lib, const pf::ProjectFileData& data) {
  const std::string folder = platform::MakeAbsolutePath(ReportDir(), lib->directory);
  for (const pf::CellLine& line : data.cells) {
    if (line.name.empty() || line.folder.empty()) {
      LogRunMessage("WARNING> Invalid CELL entry in LIBRARY '%s'", lib->file_name);
      // An incomplete entry costs only that cell, whereas a refused folder below ends the whole
      // library.
      continue;
    }
    std::string error;
    if (!pf::CheckCellFolder(folder, line.folder, &error)) {
      LogRunMessage("ERROR> %s", error.c_str());
      return false;
    }
    const std::string name = platform::ToUpperAscii(line.name);
    // Names are folded to upper case before the lookup, so with two entries "Inv" and "INV" the
    // first one stays and the second is dropped without a message.
    if (FindCellInLibrary(name.c_str(), lib)) continue;
    CellRecord* cell = NewCellRecord(name.c_str(), line.folder.c_str(), 1, lib->number);
    if (!cell) {
      LogRunMessage("WARNING> Invalid CELL entry in LIBRARY '%s'", lib->file_name);
      continue;
    }
    AppendCellToLibrary(lib, cell);
  }
  return true;
}

// The word and the number of a LIB or PRJ line the parser refused, for the message that says why.
void LogRefusedLibraryLine(const std::string& text, int64_t line_number, const char* file_name) {
  std::string line;
  int64_t n = 0;
  // The bound includes text.size(), so an empty last line after a final newline is counted too;
  // line numbers start at 1.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (++n == line_number) {
      line = text.substr(at, end - at);
      break;
    }
    at = end + 1;
  }
  std::string_view cursor = line;
  const std::string word(TechWord(&cursor));
  const auto number = platform::ParseInt(TechWord(&cursor));
  // "LIB 0 a.prj" gets the message about the number, while "LIB x a.prj" has no number to parse
  // and is reported as an invalid line.
  if (number && *number < 1)
    LogRunMessage("ERROR> The number assigned to the reference library must be greater than zero.");
  else
    LogRunMessage("ERROR> INVALID '%s' LINE IN '%s' LIBRARY", word.c_str(), file_name);
}

// A LIB or PRJ path as the file to open: a backslash read as '/', relative to the project folder, ".prj" added
// unless it names a ".lib" or ".prj", and a name not found as spelled looked up without case.
std::string LibraryFilePath(const std::string& path) {
  std::string file = platform::NormalizeSeparators(path);
  // The extension is appended, not exchanged: "libs\std.v2" becomes "libs/std.v2.prj".
  if (!platform::EndsWithNoCase(file, ".prj") && !platform::EndsWithNoCase(file, ".lib")) file += ".prj";
  return ResolveNamedFile(ReportDir(), file);
}

// ReadProjectFile logs its own "does not exist" line for kUnreadable but not for kRefused, so the
// choice of value decides what the user sees.
enum class LibraryRead { kRead, kUnreadable, kRefused };

// Reads one project or library file into `lib`. The project (number 0) collects the libraries it
// references into `pending`, read last first; a referenced library's own references are not followed.
// kUnreadable leaves the "does not exist" line to the caller; kRefused has said why.
LibraryRead ReadLibraryFile(LibraryRecord* lib, std::vector<LibraryRecord*>* pending) {
  std::string path = lib->directory;
  path = path.empty() ? lib->file_name : platform::JoinPath(path, lib->file_name);
  std::string text;
  if (!platform::ReadWholeFile(platform::MakeAbsolutePath(ReportDir(), path), &text)) return LibraryRead::kUnreadable;
  pf::ProjectFileData data;
  const pf::ParseResult parsed = pf::ParseProjectFile(text, pf::ParseOptions::Checker(), &data, false);
  if (!data.has_chip) LogRunMessage("WARNING> No [CHIP] section found in LIBRARY '%s'", lib->file_name);
  if (!parsed.ok) {
    LogRefusedLibraryLine(text, parsed.line, lib->file_name);
    return LibraryRead::kUnreadable;
  }
  if (data.has_tech && data.tech_file.empty()) {
    LogRunMessage("ERROR> INVALID TECH_FILE :INE IN '%s' LIBRARY", lib->file_name);
    return LibraryRead::kUnreadable;
  }
  for (const pf::LibraryLine& line : data.libraries) {
    // Only the project has number 0, so the recursion below goes one level deep and libraries that
    // reference each other cannot loop.
    if (lib->number >= 1) {
      LogRunMessage("WARNING> Referenced LIBRARY '%s' references another LIBRARY '%s'.", lib->file_name,
                    line.path.c_str());
      LogRunMessage("CELLs in multi-level referenced LIBRARY are not accessible.");
      continue;
    }
    // An empty path and a record that cannot be made end the same way, and both stop the project,
    // unlike a reference that cannot be read.
    LibraryRecord* referenced = line.path.empty() ? nullptr : NewLibraryRecord(LibraryFilePath(line.path).c_str(), line.number);
    if (!referenced) {
      LogRunMessage("ERROR> Cannot create LIBRARY.");
      return LibraryRead::kUnreadable;
    }
    if (ReadLibraryFile(referenced, pending) != LibraryRead::kRead) {
      LogRunMessage("WARNING> LIBRARY '%s' does not exist.", referenced->file_name);
      // The record is not in the pending list yet, so it has to be released here.
      FreeLibraryRecord(referenced);
      continue;
    }
    // Inserting at the front turns the LIB lines A, B, C into C, B, A, which is the order they are
    // bound in later.
    pending->insert(pending->begin(), referenced);
  }
  // Referenced libraries pass this check as well, so one without a TECH_FILE line is skipped with
  // a warning by the project's loop.
  if (!data.has_tech) {
    LogRunMessage("ERROR> No TECH_FILE line found in LIBRARY '%s'", lib->file_name);
    return LibraryRead::kUnreadable;
  }
  StrCopyN(lib->tech_path, data.tech_file.c_str(), sizeof(lib->tech_path) - 1);
  if (!data.has_common) LogRunMessage("WARNING> No [COMMON] section found in LIBRARY '%s'", lib->file_name);
  return AddLibraryCells(lib, data) ? LibraryRead::kRead : LibraryRead::kRefused;
}

bool ReadProjectFile(const std::string& path) {
  LibraryRecord* lib = NewLibraryRecord(path.c_str(), 0);
  if (!lib) {
    LogRunMessage("ERROR> Cannot create LIBRARY.");
    return false;
  }
  std::vector<LibraryRecord*> pending;
  // Until they are bound, the referenced libraries belong to this list, and every early return has
  // to release them.
  auto free_pending = [&pending] {
    for (LibraryRecord* p : pending) FreeLibraryRecord(p);
    pending.clear();
  };
  const LibraryRead read = ReadLibraryFile(lib, &pending);
  if (read != LibraryRead::kRead) {
    if (read == LibraryRead::kUnreadable) LogRunMessage("ERROR> LIBRARY '%s' does not exist.", lib->file_name);
    FreeLibraryRecord(lib);
    free_pending();
    return false;
  }
  // The project goes in before the others because OpenRunInputs takes the head of the open list as
  // the project. From here on the list holds the record, so the failure path below does not free
  // it.
  OpenProjectLibrary(lib);
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!BindLibrary(pending[i])) {
      LogRunMessage("ERROR> Error binding LIBRARY '%s'.", pending[i]->file_name);
      // Entries before i are already bound and must not be freed. If the third of four fails, the
      // first two leave the vector and the last two are released.
      pending.erase(pending.begin(), pending.begin() + long(i));
      free_pending();
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadTechnologyLayers(const char* path) {
  if (!path || !*path) return false;
  platform::CLineReader reader;
  if (!reader.Open(ResolveNamedFile(ReportDir(), path))) return false;
  // Cleared only after the file has opened, so a missing file leaves the earlier table in place.
  ClearLayerTable();
  enum { kIgnored, kDefinition, kGdsNumber } section = kIgnored;
  bool in_section = false;
  std::string line;
  while (reader.ReadLine(&line)) {
    std::string_view cursor = line;
    const std::string_view first = TechWord(&cursor);
    if (first.empty() || first[0] == '#') continue;
    if (first[0] == '%') {
      const std::string_view name = TechWord(&cursor);
      // The section name is the word after the one starting with '%', so "% definition" is
      // recognised but "%definition" is not; lines of other sections are ignored.
      section = name == "definition" ? kDefinition : (name == "gds_num" ? kGdsNumber : kIgnored);
      in_section = true;
      continue;
    }
    // Lines ahead of the first section heading carry no meaning here and are passed over.
    if (!in_section) continue;
    const std::string layer = platform::ToUpperAscii(first);
    if (section == kDefinition) {
      AddLayerName(layer.c_str());
      MarkLayerFromTechnology(layer.c_str());
    } else if (section == kGdsNumber) {
      // A number is taken only for a layer the table already has, so the definition section must
      // come before gds_num.
      const int index = FindLayerIndex(layer.c_str());
      const std::string_view number = TechWord(&cursor);
      // Only leading digits count: "12;" gives 12, while "-3" has none and leaves the layer
      // without a number from this line.
      size_t digits = 0;
      while (digits < number.size() && std::isdigit(static_cast<unsigned char>(number[digits]))) ++digits;
      if (index < 0 || digits == 0) continue;
      const auto value = platform::ParseInt(number.substr(0, digits));
      if (value) SetLayerGdsNumber(index, static_cast<int16_t>(*value));
    }
  }
  return !reader.Failed();
}

namespace {

// The output path names the result folder's "EXTRACT.1" (the case of its file name ignored).
bool NamesResultNetlist(const char* path) {
  const std::string target = ResolveNamedFile(ReportDir(), path);
  std::error_code error;
  // Canonical paths make different spellings of one folder, through "..", or a symbolic link,
  // compare equal; the weak form also accepts parts that do not exist yet.
  const std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::path(target).parent_path(), error);
  const std::filesystem::path result = std::filesystem::weakly_canonical(ResultDir(), error);
  return folder == result && platform::EqualsNoCase(std::filesystem::path(target).filename().string(), "EXTRACT.1");
}

}  // namespace

bool OpenRunInputs(const char* project_path, const char* top_cell, const char* rule_path, const char* spice_file,
                   const char* netlist_name) {
  CRunContext& run = CurrentRun();
  run.top_cell_name = top_cell ? top_cell : "";
  std::string path = platform::NormalizeSeparators(project_path ? project_path : "");
  const std::string folder = platform::PathFolder(path);
  // Set before anything is read, since library, technology and netlist names are all resolved
  // against this folder.
  if (!folder.empty()) SetReportDir(platform::MakeAbsolutePath(ReportDir(), folder));
  path = platform::MakeAbsolutePath(ReportDir(), path);
  if (!platform::FolderExists(ReportDir())) {
    LogRunMessage("ERROR> THE PROJECT FOLDER '%s' DOES NOT EXIST.", ReportDir().c_str());
    return false;
  }
  if (!platform::EndsWithNoCase(path, ".prj") && !platform::EndsWithNoCase(path, ".lib")) {
    // Here an extension is replaced, so "chip.old" opens "chip.prj"; a path without a file name is
    // left with the bare extension and refused.
    path = platform::ReplaceExtension(path, ".prj");
    if (platform::PathFileName(path) == ".prj") {
      LogRunMessage("ERROR> '%s' LIBRARY NAME CAN NOT HAVE A LIBRARY FILE EXTENSION.", project_path);
      return false;
    }
  }
  if (!ReadProjectFile(path)) return false;
  LibraryRecord* project = OpenLibraries();
  // The layers come from the project's technology file alone; those named by referenced libraries
  // are not read here.
  if (!ReadTechnologyLayers(project->tech_path)) {
    LogRunMessage("ERROR> CAN NOT READ THE '%s' TECHNOLOGY FILE.", project->tech_path);
    return false;
  }
  // Cells were stored under upper-case names, so the lookup needs the same folding.
  const std::string name = platform::ToUpperAscii(run.top_cell_name);
  run.top_cell_name = name;
  CellRecord* cell = FindCellByName(name.c_str());
  if (!cell) {
    LogRunMessage("ERROR> THE '%s' CELL DOES NOT EXIST.", name.c_str());
    return false;
  }
  // Depends on the lookup just above, so no other cell search may come between the two.
  if (LastFoundLibrary() != project) {
    LogRunMessage("ERROR> CHECK THE ONLY CELLS IN '%s' LIBRARY.", project->file_name);
    LogRunMessage("           '%s' CELL IS DEFINED IN REFERNECED LIBRARY.", name.c_str());
    return false;
  }
  run.top_cell = cell;
  // The result folder must be set before the netlist name is examined below, because
  // NamesResultNetlist compares against it.
  SetResultDir(".", cell->directory);
  SetVerifyDir(".", cell->directory);
  run.rule_path = rule_path ? rule_path : "";
  // A null rule path is accepted and leaves the run without a rule file; a given one has to exist.
  if (rule_path && !FileExists(run.rule_path.c_str())) {
    LogRunMessage("ERROR> THE '%s' RULE FILE DOES NOT EXIST.", run.rule_path.c_str());
    return false;
  }
  run.spice_file.clear();
  if (spice_file && *spice_file) {
    run.spice_file = spice_file;
    // A missing SPICE file only warns, and its name is still kept for the run.
    if (!FileExists(spice_file)) LogRunMessage("WARNING> THE '%s' SPICE COMMAND FILE DOES NOT EXIST.", spice_file);
  }
  run.netlist_name.clear();
  // A copy onto the netlist itself is no copy; any other name, "myextract.1" too, is one.
  if (netlist_name && *netlist_name && !NamesResultNetlist(netlist_name)) run.netlist_name = netlist_name;
  return true;
}

}  // namespace engine
