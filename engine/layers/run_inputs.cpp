#include "engine/layers/run_inputs.h"

#include <cctype>
#include <string>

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

// The project's own cells; a bad folder refuses the project, since every later reader would follow it.
bool AddProjectCells(LibraryRecord* lib, const pf::ProjectFileData& data) {
  for (const pf::CellLine& line : data.cells) {
    if (line.name.empty() || line.folder.empty()) {
      LogRunMessage("WARNING> Invalid CELL entry in LIBRARY '%s'", lib->file_name);
      continue;
    }
    std::string error;
    if (!pf::CheckCellFolder(ReportDir(), line.folder, &error)) {
      LogRunMessage("ERROR> %s", error.c_str());
      return false;
    }
    const std::string name = platform::ToUpperAscii(line.name);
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

bool ReadProjectFile(const std::string& path) {
  LibraryRecord* lib = NewLibraryRecord(path.c_str(), 0);
  if (!lib) {
    LogRunMessage("ERROR> Cannot create LIBRARY.");
    return false;
  }
  auto fail = [lib](bool log_missing) {
    if (log_missing) LogRunMessage("ERROR> LIBRARY '%s' does not exist.", lib->file_name);
    FreeLibraryRecord(lib);
    return false;
  };
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return fail(true);
  pf::ProjectFileData data;
  const pf::ParseResult parsed = pf::ParseProjectFile(text, pf::ParseOptions::Checker(), &data, false);
  if (!data.has_chip) LogRunMessage("WARNING> No [CHIP] section found in LIBRARY '%s'", lib->file_name);
  if (!parsed.ok) {
    LogRunMessage("ERROR> INVALID 'LIB' LINE IN '%s' LIBRARY", lib->file_name);
    return fail(true);
  }
  if (!data.has_tech) {
    LogRunMessage("ERROR> No TECH_FILE line found in LIBRARY '%s'", lib->file_name);
    return fail(true);
  }
  if (data.tech_file.empty()) {
    LogRunMessage("ERROR> INVALID TECH_FILE :INE IN '%s' LIBRARY", lib->file_name);
    return fail(true);
  }
  StrCopyN(lib->tech_path, data.tech_file.c_str(), sizeof(lib->tech_path) - 1);
  if (!data.has_common) LogRunMessage("WARNING> No [COMMON] section found in LIBRARY '%s'", lib->file_name);
  OpenProjectLibrary(lib);
  if (!AddProjectCells(lib, data)) return false;
  if (!data.libraries.empty())
    LogRunMessage("WARNING> %d REFERENCED LIBRARY LINE(S) IGNORED.",
                  static_cast<int>(data.libraries.size()));
  return true;
}

// The first word of a technology line and the rest behind it.
std::string_view TechWord(std::string_view* cursor) {
  size_t i = 0;
  while (i < cursor->size() && ((*cursor)[i] == ' ' || (*cursor)[i] == '\t' || (*cursor)[i] == '\n')) ++i;
  size_t j = i;
  while (j < cursor->size() && (*cursor)[j] != ' ' && (*cursor)[j] != '\t' && (*cursor)[j] != '\n') ++j;
  std::string_view word = cursor->substr(i, j - i);
  cursor->remove_prefix(j);
  return word;
}

}  // namespace

bool ReadTechnologyLayers(const char* path) {
  if (!path || !*path) return false;
  platform::CLineReader reader;
  if (!reader.Open(ResolveNamedFile(ReportDir(), path))) return false;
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
      section = name == "definition" ? kDefinition : (name == "gds_num" ? kGdsNumber : kIgnored);
      in_section = true;
      continue;
    }
    if (!in_section) continue;
    const std::string layer = platform::ToUpperAscii(first);
    if (section == kDefinition) {
      AddLayerName(layer.c_str());
      MarkLayerFromTechnology(layer.c_str());
    } else if (section == kGdsNumber) {
      const int index = FindLayerIndex(layer.c_str());
      const std::string_view number = TechWord(&cursor);
      size_t digits = 0;
      while (digits < number.size() && std::isdigit(static_cast<unsigned char>(number[digits]))) ++digits;
      if (index < 0 || digits == 0) continue;
      const auto value = platform::ParseInt(number.substr(0, digits));
      if (value) SetLayerGdsNumber(index, static_cast<int16_t>(*value));
    }
  }
  return !reader.Failed();
}

bool OpenRunInputs(const char* project_path, const char* top_cell, const char* rule_path, const char* spice_file,
                   const char* netlist_name) {
  CRunContext& run = CurrentRun();
  run.top_cell_name = top_cell ? top_cell : "";
  std::string path = platform::NormalizeSeparators(project_path ? project_path : "");
  const std::string folder = platform::PathFolder(path);
  if (!folder.empty()) SetReportDir(platform::MakeAbsolutePath(ReportDir(), folder));
  path = platform::MakeAbsolutePath(ReportDir(), path);
  if (!platform::FolderExists(ReportDir())) {
    LogRunMessage("ERROR> THE PROJECT FOLDER '%s' DOES NOT EXIST.", ReportDir().c_str());
    return false;
  }
  if (!platform::EndsWithNoCase(path, ".prj") && !platform::EndsWithNoCase(path, ".lib")) {
    path = platform::ReplaceExtension(path, ".prj");
    if (platform::PathFileName(path) == ".prj") {
      LogRunMessage("ERROR> '%s' LIBRARY NAME CAN NOT HAVE A LIBRARY FILE EXTENSION.", project_path);
      return false;
    }
  }
  LogRunMessage(">> OPENING THE RUN INPUTS: REFERENCED LIBRARIES ARE NOT BUILT YET.");
  if (!ReadProjectFile(path)) return false;
  LibraryRecord* project = OpenLibraries();
  if (!ReadTechnologyLayers(project->tech_path)) {
    LogRunMessage("ERROR> CAN NOT READ THE '%s' TECHNOLOGY FILE.", project->tech_path);
    return false;
  }
  const std::string name = platform::ToUpperAscii(run.top_cell_name);
  run.top_cell_name = name;
  CellRecord* cell = FindCellByName(name.c_str());
  if (!cell) {
    LogRunMessage("ERROR> THE '%s' CELL DOES NOT EXIST.", name.c_str());
    return false;
  }
  if (LastFoundLibrary() != project) {
    LogRunMessage("ERROR> CHECK THE ONLY CELLS IN '%s' LIBRARY.", project->file_name);
    LogRunMessage("           '%s' CELL IS DEFINED IN REFERNECED LIBRARY.", name.c_str());
    return false;
  }
  run.top_cell = cell;
  SetResultDir(".", cell->directory);
  SetVerifyDir(".", cell->directory);
  run.rule_path = rule_path ? rule_path : "";
  if (!FileExists(run.rule_path.c_str())) {
    LogRunMessage("ERROR> THE '%s' RULE FILE DOES NOT EXIST.", run.rule_path.c_str());
    return false;
  }
  run.spice_file.clear();
  if (spice_file && *spice_file) {
    run.spice_file = spice_file;
    if (!FileExists(spice_file)) LogRunMessage("WARNING> THE '%s' SPICE COMMAND FILE DOES NOT EXIST.", spice_file);
  }
  run.netlist_name.clear();
  if (netlist_name && *netlist_name && !platform::EndsWithNoCase(netlist_name, "extract.1"))
    run.netlist_name = netlist_name;
  return true;
}

}  // namespace engine
