#include "converter/run/batch.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "converter/core/run_context.h"
#include "converter/core/values.h"
#include "converter/run/default_technology.h"
#include "formats/project_file.h"
#include "platform/base/abort_flag.h"
#include "platform/base/command_line.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace converter {

bool IsSignedDigitString(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '-') return false;
  return true;
}

int ParseConversionMode(std::string_view text, int current) {
  if (IsSignedDigitString(text)) {
    // The leading decimal integer, as atoi reads it.
    const std::string s(text);
    const long n = std::strtol(s.c_str(), nullptr, 10);
    static const int older[] = {0, 1, 3, 4, 6, 7, 5};
    return n >= 0 && n <= 6 ? older[n] : current;
  }
  static const char* const words[] = {"m2g", "m2c", "m2d", "g2m", "g2c", "g2x", "c2m", "c2g", "d2m"};
  for (int i = 0; i < 9; ++i)
    if (text == words[i]) return i;
  return current;
}

TolvaneCommandLine ParseTolvaneCommandLine(const std::vector<std::string>& args) {
  static const std::vector<std::string_view> known = {"m",  "p",      "l",  "c",       "g",      "d",
                                                      "t",  "x",      "case", "nocase", "ok",    "autorun",
                                                      "notech", "pt", "dde",  "Embedding", "Automation"};
  TolvaneCommandLine cl;
  bool expect = false;
  int slot = 0;
  for (const platform::CommandWord& w : platform::SplitCommandLine(args, known)) {
    if (w.is_switch) {
      const std::string name = platform::ToLowerAscii(w.text);
      static const char value_switches[] = "mplcgdtx";
      if (name.size() == 1 && std::string_view(value_switches).find(name[0]) != std::string_view::npos) {
        expect = true;
        slot = name[0] == 'm' ? 0 : name[0] == 'p' || name[0] == 'l' ? 1 : name[0] == 'c' ? 2 : name[0] == 'g' ? 3
             : name[0] == 'd' ? 4 : name[0] == 't' ? 5 : 6;
      } else if (name == "case") {
        cl.case_given = true, cl.case_sensitive = true;
      } else if (name == "nocase") {
        cl.case_given = true, cl.case_sensitive = false;
      } else if (name == "ok") {
        cl.ok = true;
      } else if (name == "autorun") {
        cl.autorun = true;
      } else if (name == "notech") {
        cl.no_tech = true;
      } else {
        expect = false;  // any other switch, the class library's included
      }
      continue;
    }
    if (!expect) continue;  // the class library's file name: no effect on a conversion
    expect = false;
    switch (slot) {
      case 0: cl.mode = ParseConversionMode(w.text, cl.mode); break;
      case 1: cl.project_path = w.text; break;
      case 2: cl.cif_path = w.text; break;
      case 3: cl.gds_path = w.text; break;
      case 4: cl.dxf_path = w.text; break;
      case 5: cl.tech_path = w.text; break;
      default: cl.text_path = w.text; break;
    }
  }
  return cl;
}

ConverterOptions ReadConverterOptions() {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
  ConverterOptions o;
  o.include_libraries = profile.GetInt("VantrixToGds", "INCLUDE_LIBRARY", 1) != 0;
  o.merge_libraries = profile.GetInt("VantrixToGds", "MERGE_LIBRARY", 1) == 1;
  o.chopping_number = int(profile.GetInt("VantrixToGds", "CHOPPING_NUMBER", 200));
  const int64_t version = profile.GetInt("VantrixToGds", "GDS_VERSION", 4);
  o.gds_version = version >= 0 && version <= 4 ? int(version) : 4;
  o.ignore_group = profile.GetInt("VantrixToGds", "IGNORE_GROUP", 0) == 1;
  const int64_t db_version = profile.GetInt("GdsToVantrix", "VERSION", 1);
  o.import_version = db_version == 0 || db_version == 1 ? int(db_version) : 1;
  o.ignore_plex = profile.GetInt("GdsToVantrix", "IGNORE_PLEX", 0) == 1;
  o.cif_include_libraries = profile.GetInt("VantrixToCif", "INCLUDE_LIBRARY", 1) != 0;
  o.cif_merge_libraries = profile.GetInt("VantrixToCif", "MERGE_LIBRARY", 1) == 1;
  o.cif_standard = profile.GetInt("VantrixToCif", "CIF_FORMAT", 0) != 1;
  auto cif_import = [&](const char* section) {
    ConverterOptions::CifImport c;
    c.standard = profile.GetInt(section, "CIF_FORMAT", 0) != 1;
    const int64_t circle = profile.GetInt(section, "CIRCLE_SIZE", 100);
    c.circle_size = circle >= 3 && circle <= 10000 ? int(circle) : 200;
    const int64_t type = profile.GetInt(section, "PATH_TYPE", 0);
    c.path_type_index = type >= 0 && type <= 3 ? int(type) : 0;
    c.begin_extension = double(profile.GetInt(section, "BEGIN_EXTENSION", 0)) * 0.001;
    c.end_extension = double(profile.GetInt(section, "END_EXTENSION", 0)) * 0.001;
    return c;
  };
  o.cif_to_project = cif_import("CifToVantrix");
  o.cif_to_gds = cif_import("CifToGds");
  const int64_t cif_version = profile.GetInt("CifToVantrix", "VERSION", 1);
  o.cif_import_version = cif_version == 0 || cif_version == 1 ? int(cif_version) : 1;
  // Doubles are stored as thousandths; a unit or tolerance outside (0, 1000] falls back as a save would.
  auto thousandths = [&](const char* section, const char* key, int64_t fallback, double invalid) {
    const int64_t v = profile.GetInt(section, key, fallback);
    return v > 0 && v <= 1000000 ? double(v) * 0.001 : invalid;
  };
  o.dxf_include_libraries = profile.GetInt("VantrixToDxf", "INCLUDE_LIBRARY", 1) != 0;
  o.dxf_merge_libraries = profile.GetInt("VantrixToDxf", "MERGE_LIBRARY", 1) == 1;
  o.dxf_export_units = thousandths("VantrixToDxf", "UNIT_IN_DXF", 1000, 1.0);
  const int64_t dxf_version = profile.GetInt("DxfToVantrix", "VERSION", 1);
  o.dxf_import_version = dxf_version == 0 || dxf_version == 1 ? int(dxf_version) : 1;
  const int64_t segments = profile.GetInt("DxfToVantrix", "CIRCLE_SEGMENT", 100);
  o.dxf_circle_segments = segments >= 3 && segments <= 10000 ? int(segments) : 200;
  o.dxf_unit = thousandths("DxfToVantrix", "UNIT_IN_DXF", 1000, 1.0);
  const int64_t resolution = profile.GetInt("DxfToVantrix", "ARC_RESOLUTION", 3);
  o.dxf_arc_resolution = resolution >= 1 && resolution <= 100 ? int(resolution) : 3;
  o.dxf_link = profile.GetInt("DxfToVantrix", "LINK_LINE_ARC", 0) == 1;
  o.dxf_include_polylines = profile.GetInt("DxfToVantrix", "LINK_POLYLINE", 0) == 1;
  o.dxf_link_tolerance = thousandths("DxfToVantrix", "LINK_TOLERANCE", 1000, 0.0);
  return o;
}

int32_t MicronsToDatabaseUnits(double microns) {
  return RoundHalfAway(microns * 1000.0);
}

namespace {

const char* KindWord(FileKind kind, bool output) {
  switch (kind) {
    case FileKind::kCif: return "CIF data";
    case FileKind::kGds: return output ? "GDSII data" : "GDS data";
    case FileKind::kDxf: return "DXF data";
    case FileKind::kProject: return "project";
    default: return "TEXT";
  }
}

}  // namespace

bool CheckInputFile(FileKind kind, const std::string& path, std::FILE* err) {
  const platform::PathKind k = platform::GetPathKind(path);
  if (k == platform::PathKind::kFile) return true;
  const char* what = k == platform::PathKind::kMissing ? "doesn't exist" : k == platform::PathKind::kFolder ? "is direcotry" : "is special file";
  std::fprintf(err, "'%s' file %s.\n Cannot open the %s file.\n", path.c_str(), what, KindWord(kind, false));
  return false;
}

bool CheckOutputFile(FileKind kind, const std::string& path, std::FILE* err) {
  if (platform::GetPathKind(path) != platform::PathKind::kFolder) return true;  // new, or replaced without a question
  std::fprintf(err, "'%s' file is direcotry.\n Cannot make the %s file.\n", path.c_str(), KindWord(kind, true));
  return false;
}

namespace {

bool EndsWithAfterOne(const std::string& path, std::string_view ending) {
  return path.size() > ending.size() && platform::EndsWithNoCase(path, ending);
}

int Refuse(std::FILE* err, const std::string& text) {
  std::fprintf(err, "%s\n", text.c_str());
  return 2;
}

// The project's TECH_FILE as the dialog's project change reads it.
std::string ProjectTechnology(const std::string& project_path) {
  std::string text;
  if (!platform::ReadWholeFile(project_path, &text)) return {};
  return std::string(platform::TrimBlanks(formats::project_file::RawTechFileValue(text)));
}

}  // namespace

int RunTolvane(const std::vector<std::string>& args, std::FILE* err) {
  const TolvaneCommandLine cl = ParseTolvaneCommandLine(args);
  if (cl.mode < 0 || cl.mode > 8 || !cl.ok || cl.autorun)
    return Refuse(err, "tolvanepro converts without a window only as: tolvanepro -m MODE <files> -ok (without -autorun); "
                       "the converter dialog is not built yet");
  const ConversionMode mode = ConversionMode(cl.mode);
  switch (mode) {
    case ConversionMode::kProjectToDxf: case ConversionMode::kDxfToProject:
      if (!DxfStepsBuilt()) return Refuse(err, "the DXF conversions are not built yet");
      break;
    default: break;
  }
  const bool import = mode == ConversionMode::kGdsToProject || mode == ConversionMode::kCifToProject ||
                      mode == ConversionMode::kDxfToProject;
  const ConverterOptions o = ReadConverterOptions();

  // What the dialog's Translate button needs before it may be pressed.
  std::string tech = cl.tech_path;
  const bool default_tech = cl.no_tech && import;
  // An import with -notech needs no technology: it makes its own once the checks have passed.
  auto usable_tech = [&] { return default_tech || (EndsWithAfterOne(tech, ".tec") && platform::FileExists(tech)); };
  switch (mode) {
    case ConversionMode::kProjectToGds:
      if (tech.empty()) tech = ProjectTechnology(cl.project_path);
      if (!EndsWithAfterOne(cl.project_path, ".prj") || cl.gds_path.empty() || tech.empty())
        return Refuse(err, "m2g needs -p <project>.prj, -g <GDSII file> and a technology (-t or the project's TECH_FILE)");
      if (o.chopping_number < 4) return Refuse(err, kChoppingTooSmallText);
      if (o.chopping_number > 8191) return Refuse(err, kChoppingTooLargeText);
      if (!CheckInputFile(FileKind::kProject, cl.project_path, err) || !CheckOutputFile(FileKind::kGds, cl.gds_path, err))
        return 2;
      break;
    case ConversionMode::kGdsToProject:
      if (!usable_tech() || cl.gds_path.empty() || !EndsWithAfterOne(cl.project_path, ".prj"))
        return Refuse(err, "g2m needs -g <GDSII file>, -p <project>.prj and an existing -t <technology>.tec");
      if (!CheckInputFile(FileKind::kGds, cl.gds_path, err) || !CheckOutputFile(FileKind::kProject, cl.project_path, err))
        return 2;
      break;
    case ConversionMode::kProjectToCif:
      if (tech.empty()) tech = ProjectTechnology(cl.project_path);
      if (!EndsWithAfterOne(cl.project_path, ".prj") || cl.cif_path.empty() || tech.empty())
        return Refuse(err, "m2c needs -p <project>.prj, -c <CIF file> and a technology (-t or the project's TECH_FILE)");
      if (!CheckInputFile(FileKind::kProject, cl.project_path, err) || !CheckOutputFile(FileKind::kCif, cl.cif_path, err))
        return 2;
      break;
    case ConversionMode::kProjectToDxf:
      if (tech.empty()) tech = ProjectTechnology(cl.project_path);
      if (!EndsWithAfterOne(cl.project_path, ".prj") || cl.dxf_path.empty() || tech.empty())
        return Refuse(err, "m2d needs -p <project>.prj, -d <DXF file> and a technology (-t or the project's TECH_FILE)");
      if (!CheckInputFile(FileKind::kProject, cl.project_path, err) || !CheckOutputFile(FileKind::kDxf, cl.dxf_path, err))
        return 2;
      break;
    case ConversionMode::kDxfToProject:
      if (!usable_tech() || cl.dxf_path.empty() || !EndsWithAfterOne(cl.project_path, ".prj"))
        return Refuse(err, "d2m needs -d <DXF file>, -p <project>.prj and an existing -t <technology>.tec");
      if (!CheckInputFile(FileKind::kDxf, cl.dxf_path, err) || !CheckOutputFile(FileKind::kProject, cl.project_path, err))
        return 2;
      break;
    case ConversionMode::kGdsToCif:
      if (!EndsWithAfterOne(tech, ".tec") || !platform::FileExists(tech) || cl.gds_path.empty() || cl.cif_path.empty())
        return Refuse(err, "g2c needs -g <GDSII file>, -c <CIF file> and an existing -t <technology>.tec");
      if (!CheckInputFile(FileKind::kGds, cl.gds_path, err) || !CheckOutputFile(FileKind::kCif, cl.cif_path, err))
        return 2;
      break;
    case ConversionMode::kCifToProject:
      if (!usable_tech() || cl.cif_path.empty() || !EndsWithAfterOne(cl.project_path, ".prj"))
        return Refuse(err, "c2m needs -c <CIF file>, -p <project>.prj and an existing -t <technology>.tec");
      if (!CheckInputFile(FileKind::kCif, cl.cif_path, err) || !CheckOutputFile(FileKind::kProject, cl.project_path, err))
        return 2;
      break;
    case ConversionMode::kCifToGds:
      if (!EndsWithAfterOne(tech, ".tec") || !platform::FileExists(tech) || cl.cif_path.empty() || cl.gds_path.empty())
        return Refuse(err, "c2g needs -c <CIF file>, -g <GDSII file> and an existing -t <technology>.tec");
      if (o.chopping_number < 4) return Refuse(err, kChoppingTooSmallText);
      if (o.chopping_number > 8191) return Refuse(err, kChoppingTooLargeText);
      if (!CheckInputFile(FileKind::kCif, cl.cif_path, err) || !CheckOutputFile(FileKind::kGds, cl.gds_path, err))
        return 2;
      break;
    case ConversionMode::kGdsToText:
      if (cl.gds_path.empty() || cl.text_path.empty()) return Refuse(err, "g2x needs -g <GDSII file> and -x <text file>");
      if (!CheckInputFile(FileKind::kGds, cl.gds_path, err) || !CheckOutputFile(FileKind::kText, cl.text_path, err))
        return 2;
      break;
    default: return Refuse(err, "this conversion is not built yet");
  }
  if (default_tech) {
    std::string message;
    if (!PrepareDefaultTechnology(cl.project_path, ".", &tech, &message)) return Refuse(err, message);
  }

  CHeadlessRunContext run;
  std::string error;
  if (!run.Start(".", &error)) std::fprintf(err, "%s\n", error.c_str());
  run.Values().name_case = cl.case_given && !cl.case_sensitive ? NameCase::kUpper : NameCase::kSensitive;
  run.Values().write_default_technology = default_tech;
  platform::ClearAbortRequest();
  platform::InstallAbortSignalHandlers();
  bool ok = false;
  try {
    switch (mode) {
      case ConversionMode::kProjectToGds:
        ok = ConvertProjectToGds(run, cl.project_path, cl.gds_path, cl.tech_path, 100, o.include_libraries,
                                 o.merge_libraries, o.gds_version, o.chopping_number, o.ignore_group);
        break;
      case ConversionMode::kGdsToProject: {
        const char* forced = std::getenv("TOLVANE_HIERARCHY_MODE");
        const bool hierarchy = forced ? std::string_view(forced) == "1" : run.IsLowOnMemory(cl.gds_path);
        ok = ConvertGdsToProject(run, cl.gds_path, cl.project_path, tech, 100, o.import_version != 1, hierarchy,
                                 o.ignore_plex);
        break;
      }
      case ConversionMode::kProjectToCif:
        ok = ConvertProjectToCif(run, cl.project_path, cl.cif_path, cl.tech_path, 100, o.cif_include_libraries,
                                 o.cif_merge_libraries, o.cif_standard);
        break;
      case ConversionMode::kProjectToDxf:
        ok = ConvertProjectToDxf(run, cl.project_path, cl.dxf_path, cl.tech_path, 100, "", o.dxf_include_libraries,
                                 o.dxf_merge_libraries, o.dxf_export_units);
        break;
      case ConversionMode::kDxfToProject:
        ok = ConvertDxfToProject(run, cl.dxf_path, cl.project_path, tech, o.dxf_circle_segments, o.dxf_import_version == 0,
                                 o.dxf_link, o.dxf_unit, o.dxf_arc_resolution, o.dxf_include_polylines,
                                 o.dxf_link_tolerance);
        break;
      case ConversionMode::kGdsToCif:
        ok = ConvertGdsToCif(run, cl.gds_path, cl.cif_path, tech, 100);
        break;
      case ConversionMode::kCifToProject: {
        const ConverterOptions::CifImport& c = o.cif_to_project;
        ok = ConvertCifToProject(run, cl.cif_path, cl.project_path, tech, c.circle_size,
                                 CifPathTypeOfIndex(c.path_type_index), MicronsToDatabaseUnits(c.begin_extension),
                                 MicronsToDatabaseUnits(c.end_extension), o.cif_import_version == 0, c.standard);
        break;
      }
      case ConversionMode::kCifToGds: {
        const ConverterOptions::CifImport& c = o.cif_to_gds;
        ok = ConvertCifToGds(run, cl.cif_path, cl.gds_path, tech, c.circle_size, CifPathTypeOfIndex(c.path_type_index),
                             MicronsToDatabaseUnits(c.begin_extension), MicronsToDatabaseUnits(c.end_extension),
                             o.chopping_number, c.standard, o.gds_version);
        break;
      }
      default:
        ok = ConvertGdsToText(run, cl.gds_path, cl.text_path);
        break;
    }
  } catch (const CRunAborted&) {
    ok = false;
  }
  platform::RemoveAbortSignalHandlers();
  return ok ? 0 : 1;
}

}  // namespace converter
