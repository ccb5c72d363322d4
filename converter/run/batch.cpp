/*
 * Turns an argument vector into one conversion and runs it without a window. RunTolvane drives the
 * path: ParseTolvaneCommandLine fills a TolvaneCommandLine, that becomes a ConversionRequest,
 * EnabledButtons and CheckBeforeRun decide whether the run may begin, and RunConversion hands the
 * request to the runner of its mode. The mode number from 0 to 8 ties the pieces together: the
 * mode words, the button rules, the file table and the needs texts are laid out by it, so a change
 * of the numbering must reach all of them. The default technology is reserved only after the
 * checks, so a run they refuse leaves no empty file behind.
 */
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
  // The minus sign counts at any position, so "5-3" passes here and takes the numeric branch of
  // ParseConversionMode.
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '-') return false;
  return true;
}

int ParseConversionMode(std::string_view text, int current) {
  if (IsSignedDigitString(text)) {
    // The leading decimal integer, as atoi reads it.
    const std::string s(text);
    // strtol stops at the first character that does not continue the number: "5-3" gives 5, which
    // the table below turns into mode 7. A number too large for a long is clamped, so it still
    // falls outside 0 to 6 and keeps `current`.
    const long n = std::strtol(s.c_str(), nullptr, 10);
    // The older numbering has another order: 2 becomes 3 (g2m), 4 becomes 6 (c2m) and 6 becomes 5
    // (g2x). Modes 2 (m2d) and 8 (d2m) have no older number and can be given only as words.
    static const int older[] = {0, 1, 3, 4, 6, 7, 5};
    return n >= 0 && n <= 6 ? older[n] : current;
  }
  // The position in this list is the mode number that the other tables are indexed by. The
  // comparison is exact, so "G2M" is not a mode and keeps `current`.
  static const char* const words[] = {"m2g", "m2c", "m2d", "g2m", "g2c", "g2x", "c2m", "c2g", "d2m"};
  for (int i = 0; i < 9; ++i)
    if (text == words[i]) return i;
  return current;
}

// A small state machine over the words: a value switch sets `expect` and `slot`, and the next
// plain word fills that slot. The known flags leave `expect` alone, so "-p -ok chip.prj" still
// stores chip.prj as the project path.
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
        // A value switch that follows another before any value just replaces the slot: "-g -p
        // a.prj" fills the project path and leaves the GDSII path empty.
        expect = true;
        // -p and -l share slot 1, so the later of the two wins.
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
        // Ending the wait here keeps a word that belongs to an unrelated switch from landing in an
        // earlier slot: in "-p -dde name" the word is dropped.
        expect = false;  // any other switch, the class library's included
      }
      continue;
    }
    if (!expect) continue;  // the class library's file name: no effect on a conversion
    // A switch takes one word; plain words after it are skipped until the next value switch.
    expect = false;
    switch (slot) {
      // The mode found so far is passed as `current`, so an unknown word after a second -m does
      // not undo the first.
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

int32_t MicronsToDatabaseUnits(double microns) {
  return RoundHalfAway(microns * 1000.0);
}

namespace {

// The words complete the "Cannot open the ..." and "Cannot make the ..." texts. `output` matters
// for GDSII alone, which is worded differently in the two.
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

void CStreamFileCheckUi::Refuse(const std::string& text) { std::fprintf(err_, "%s\n", text.c_str()); }

bool CStreamFileCheckUi::AskYesNo(const std::string& text) {
  std::fprintf(err_, "%s\n(answered No: no one to ask)\n", text.c_str());
  return false;
}

bool CheckInputFile(FileKind kind, const std::string& path, CFileCheckUi& ui) {
  const platform::PathKind k = platform::GetPathKind(path);
  if (k == platform::PathKind::kFile) return true;
  const char* what = k == platform::PathKind::kMissing ? "doesn't exist" : k == platform::PathKind::kFolder ? "is direcotry" : "is special file";
  ui.Refuse("'" + path + "' file " + what + ".\n Cannot open the " + KindWord(kind, false) + " file.");
  return false;
}

// Decides from what is at `path` now, before the run starts; the file itself is not touched. With
// CStreamFileCheckUi the questions answer themselves No, so an existing output under -ok -autorun
// ends in a false return and exit status 2.
bool CheckOutputFile(FileKind kind, const std::string& path, bool ok, bool autorun, CFileCheckUi& ui) {
  const platform::PathKind k = platform::GetPathKind(path);
  // A new output needs no question, so -autorun makes a difference only when the file is already
  // there.
  if (k == platform::PathKind::kMissing) return true;
  if (k != platform::PathKind::kFile) {
    // A FIFO or socket would be replaced by the run's rename: refused like a folder.
    ui.Refuse("'" + path + "' file " + (k == platform::PathKind::kFolder ? "is direcotry" : "is special file") +
              ".\n Cannot make the " + KindWord(kind, true) + " file.");
    return false;
  }
  if (ok && !autorun) return true;
  if (!ui.AskYesNo("'Do you want to overwrite " + path + "' file?")) return false;
  // Replacing a project takes two Yes answers; a No to either one keeps the old project.
  if (kind == FileKind::kProject &&
      !ui.AskYesNo("This will remove PROJECT permanently. The removed file cannot be restored. \n Do you really delete Project?"))
    return false;
  return true;
}

// The strict comparison asks for at least one character before the ending: "a.prj" passes and a
// bare ".prj" does not. The ending is compared without regard to case, so "A.PRJ" passes too.
bool EndsWithAfterOne(const std::string& path, std::string_view ending) {
  return path.size() > ending.size() && platform::EndsWithNoCase(path, ending);
}

// Works on the page fields and on file existence alone, without starting anything. The dialog's
// buttons and RunTolvane share these rules: the windowless run reads only `translate` and refuses
// when it is false. A mode outside 0 to 8 leaves all three buttons off.
RunButtons EnabledButtons(int mode, const PageState& p) {
  RunButtons b;
  const bool project = EndsWithAfterOne(p.project, ".prj");
  const bool tech_file = EndsWithAfterOne(p.tech, ".tec") && platform::FileExists(p.tech);
  // A default technology stands in for an existing file in the three imports only; g2c and c2g
  // test `tech_file` itself and so need a real one.
  const bool import_tech = tech_file || p.default_technology;
  switch (mode) {
    case 0: case 1: case 2:
      b.cells = project && !p.merge;
      b.layers = mode == 2 ? EndsWithAfterOne(p.tech, ".tec") && platform::FileExists(p.project) : tech_file;
      // An export is judged by its filled fields. Whether the project file exists is left to
      // CheckInputFile, which can say what is wrong with it. m2c asks for no technology here,
      // while m2g and m2d do.
      b.translate = project && (mode == 0 ? !p.gds.empty() && !p.tech.empty()
                                : mode == 1 ? !p.cif.empty()
                                            : !p.dxf.empty() && !p.tech.empty() && (!p.top_cell.empty() || !p.needs_top_cell));
      break;
    case 3: case 6: case 8:
      // With a default technology there are no layers to choose from before the import, because
      // its file is still empty.
      b.layers = tech_file && !p.default_technology;
      b.translate = import_tech && project && !(mode == 3 ? p.gds : mode == 6 ? p.cif : p.dxf).empty();
      break;
    case 4: case 7:
      b.layers = tech_file;
      b.translate = tech_file && !p.gds.empty() && !p.cif.empty();
      break;
    case 5:
      b.translate = !p.gds.empty() && !p.text.empty();
      break;
    default: break;
  }
  return b;
}

// Goes from the cheapest check to the one that may ask the user: the number, the input, then the
// output. Because the first refusal ends it, nobody is asked about overwriting a file for a run
// that could not start anyway.
bool CheckBeforeRun(const ConversionRequest& r, bool ok, bool autorun, CFileCheckUi& ui) {
  const ConversionMode mode = r.mode;
  // Both modes are tested against m2g_chopping because RunMode passes that same setting to both
  // writers. The accepted range is 4 to 8191, both ends included. g2m and the other modes do not
  // use the number and are not held up by it.
  if (mode == ConversionMode::kProjectToGds || mode == ConversionMode::kCifToGds) {
    if (r.settings.m2g_chopping < 4) {
      ui.Refuse(kChoppingTooSmallText);
      return false;
    }
    if (r.settings.m2g_chopping > 8191) {
      ui.Refuse(kChoppingTooLargeText);
      return false;
    }
  }
  // Per mode: what it reads and what it writes.
  using P = std::string ConversionRequest::*;
  struct Files {
    FileKind in;
    P in_path;
    FileKind out;
    P out_path;
  };
  using R = ConversionRequest;
  // One row for each mode number, in the order of the mode words. The paths are pointers to
  // members, so the static table serves every request and `r.*f.in_path` picks the string of the
  // one at hand.
  static const Files kFiles[9] = {
      {FileKind::kProject, &R::project_path, FileKind::kGds, &R::gds_path},
      {FileKind::kProject, &R::project_path, FileKind::kCif, &R::cif_path},
      {FileKind::kProject, &R::project_path, FileKind::kDxf, &R::dxf_path},
      {FileKind::kGds, &R::gds_path, FileKind::kProject, &R::project_path},
      {FileKind::kGds, &R::gds_path, FileKind::kCif, &R::cif_path},
      {FileKind::kGds, &R::gds_path, FileKind::kText, &R::text_path},
      {FileKind::kCif, &R::cif_path, FileKind::kProject, &R::project_path},
      {FileKind::kCif, &R::cif_path, FileKind::kGds, &R::gds_path},
      {FileKind::kDxf, &R::dxf_path, FileKind::kProject, &R::project_path},
  };
  // The mode is used as an index below, so kNone and anything else outside the table must leave
  // first.
  if (int(mode) < 0 || int(mode) > 8) return false;
  const Files& f = kFiles[int(mode)];
  return CheckInputFile(f.in, r.*f.in_path, ui) && CheckOutputFile(f.out, r.*f.out_path, ok, autorun, ui);
}

namespace {

// Translates the option values of the settings page into the runner's arguments. The literal 100
// is the number of circle segments for the modes whose settings hold none. The tests against 0 or
// 1 fix where an unexpected value falls: include is on for anything but 0, merge only for 1.
bool RunMode(CRunContext& run, const ConversionRequest& r) {
  const ConverterSettings& o = r.settings;
  switch (r.mode) {
    case ConversionMode::kProjectToGds:
      return ConvertProjectToGds(run, r.project_path, r.gds_path, r.tech_path, 100, o.m2g_include != 0, o.m2g_merge == 1,
                                 o.m2g_version, o.m2g_chopping, o.m2g_ignore_group == 1);
    case ConversionMode::kGdsToProject: {
      // When the variable is set it decides alone: "1" selects the hierarchy read and any other
      // value, the empty one included, the whole-file read. The memory test is made only when it
      // is not set.
      const char* forced = std::getenv("TOLVANE_HIERARCHY_MODE");
      const bool hierarchy = forced ? std::string_view(forced) == "1" : run.IsLowOnMemory(r.gds_path);
      return ConvertGdsToProject(run, r.gds_path, r.project_path, r.tech_path, 100, o.g2m_version != 1, hierarchy,
                                 o.g2m_ignore_plex == 1);
    }
    case ConversionMode::kProjectToCif:
      return ConvertProjectToCif(run, r.project_path, r.cif_path, r.tech_path, 100, o.m2c_include != 0, o.m2c_merge == 1,
                                 o.m2c_format != 1);
    case ConversionMode::kProjectToDxf:
      return ConvertProjectToDxf(run, r.project_path, r.dxf_path, r.tech_path, 100, r.top_cell, o.m2d_include != 0,
                                 o.m2d_merge == 1, o.m2d_units);
    case ConversionMode::kDxfToProject:
      return ConvertDxfToProject(run, r.dxf_path, r.project_path, r.tech_path, o.d2m_segments, o.d2m_version == 0,
                                 o.d2m_link == 1, o.d2m_unit, o.d2m_arc_resolution, o.d2m_polylines == 1, o.d2m_tolerance);
    case ConversionMode::kGdsToCif:
      return ConvertGdsToCif(run, r.gds_path, r.cif_path, r.tech_path, 100);
    case ConversionMode::kCifToProject:
      return ConvertCifToProject(run, r.cif_path, r.project_path, r.tech_path, o.c2m_circle,
                                 CifPathTypeOfIndex(o.c2m_path_type), MicronsToDatabaseUnits(o.c2m_begin),
                                 MicronsToDatabaseUnits(o.c2m_end), o.c2m_version == 0, o.c2m_format != 1);
    case ConversionMode::kCifToGds:
      // The chopping number and the GDSII version come from the m2g options, so changing those
      // changes this mode too.
      return ConvertCifToGds(run, r.cif_path, r.gds_path, r.tech_path, o.c2g_circle, CifPathTypeOfIndex(o.c2g_path_type),
                             MicronsToDatabaseUnits(o.c2g_begin), MicronsToDatabaseUnits(o.c2g_end), o.m2g_chopping,
                             o.c2g_format != 1, o.m2g_version);
    case ConversionMode::kGdsToText:
      return ConvertGdsToText(run, r.gds_path, r.text_path);
    default: return false;
  }
}

}  // namespace

bool RunConversion(CRunContext& run, const ConversionRequest& r) {
  // Set before the runner starts: ConfigureDatabase copies the name case into the run's database,
  // and the imports look at the second flag when they save.
  run.Values().name_case = r.name_case;
  run.Values().write_default_technology = r.default_technology;
  // The selection lives in the request: the run forgets it when it ends, aborted or not.
  struct Forget {
    RunValues& v;
    ~Forget() { v.selection = nullptr; }
  } forget{run.Values()};
  // Only a pointer is stored, so the request must outlive the run. The guard above is already in
  // place, and a CRunAborted passing through clears the pointer as well.
  run.Values().selection = r.selection.cells_given || r.selection.layers_given ? &r.selection : nullptr;
  return RunMode(run, r);
}

std::string ProjectTechnology(const std::string& project_path) {
  std::string text;
  // An unreadable project gives the same empty text as one without the entry; m2g and m2d are then
  // refused with their needs text.
  if (!platform::ReadWholeFile(project_path, &text)) return {};
  return std::string(platform::TrimBlanks(formats::project_file::RawTechFileValue(text)));
}

namespace {

// Returns the "refused" status, so that a caller can report and leave in one statement.
int Refuse(std::FILE* err, const std::string& text) {
  std::fprintf(err, "%s\n", text.c_str());
  return 2;
}

// What a windowless run of each mode needs on its command line.
const char* const kModeNeeds[9] = {
    "m2g needs -p <project>.prj, -g <GDSII file> and a technology (-t or the project's TECH_FILE)",
    "m2c needs -p <project>.prj and -c <CIF file>",
    "m2d needs -p <project>.prj, -d <DXF file> and a technology (-t or the project's TECH_FILE)",
    "g2m needs -g <GDSII file>, -p <project>.prj and an existing -t <technology>.tec (or -notech)",
    "g2c needs -g <GDSII file>, -c <CIF file> and an existing -t <technology>.tec",
    "g2x needs -g <GDSII file> and -x <text file>",
    "c2m needs -c <CIF file>, -p <project>.prj and an existing -t <technology>.tec (or -notech)",
    "c2g needs -c <CIF file>, -g <GDSII file> and an existing -t <technology>.tec",
    "d2m needs -d <DXF file>, -p <project>.prj and an existing -t <technology>.tec (or -notech)"};

}  // namespace

const char* TolvaneUsageText() {
  return "usage without a display: tolvanepro -m MODE <files> -ok [-autorun] [-case|-nocase] [-notech]\n"
         "  MODE: m2g m2c m2d g2m g2c g2x c2m c2g d2m; files: -p project.prj -g file.gds -c file.cif -d file.dxf\n"
         "  -t technology.tec -x listing.txt; the conversion dialog needs a display";
}

int RunTolvane(const std::vector<std::string>& args, std::FILE* err) {
  const TolvaneCommandLine cl = ParseTolvaneCommandLine(args);
  // The mode is still -1 when -m is absent or its word is unknown, so both cases print the usage,
  // as a missing -ok does.
  if (cl.mode < 0 || cl.mode > 8 || !cl.ok) return Refuse(err, TolvaneUsageText());
  const ConversionMode mode = ConversionMode(cl.mode);
  const bool import = mode == ConversionMode::kGdsToProject || mode == ConversionMode::kCifToProject ||
                      mode == ConversionMode::kDxfToProject;
  ConversionRequest r;
  r.mode = mode;
  r.settings = LoadConverterSettings();
  FixConverterSettings(&r.settings, true);
  // Upper case needs an explicit -nocase; without either flag names stay case sensitive.
  r.name_case = cl.case_given && !cl.case_sensitive ? NameCase::kUpper : NameCase::kSensitive;
  r.project_path = cl.project_path;
  r.gds_path = cl.gds_path;
  r.cif_path = cl.cif_path;
  r.dxf_path = cl.dxf_path;
  r.text_path = cl.text_path;
  r.tech_path = mode == ConversionMode::kGdsToText ? "" : cl.tech_path;
  // -notech on an export or a GDSII/CIF conversion has no effect.
  r.default_technology = cl.no_tech && import;
  // What the dialog's Translate button needs before it may be pressed. An export without -t takes the
  // project's technology, as the dialog's project change does; an import with -notech needs none.
  PageState page;
  page.project = r.project_path, page.gds = r.gds_path, page.cif = r.cif_path, page.dxf = r.dxf_path;
  page.text = r.text_path;
  page.tech = r.tech_path;
  // The project's technology goes into the page only, to satisfy the button rule. The request
  // keeps its empty path, and the runner takes the technology from the project it loads.
  if (int(mode) <= 2 && page.tech.empty()) page.tech = ProjectTechnology(r.project_path);
  page.default_technology = r.default_technology;
  page.needs_top_cell = false;  // the project's one top cell
  if (!EnabledButtons(int(mode), page).translate) return Refuse(err, kModeNeeds[int(mode)]);

  CStreamFileCheckUi ui(err);
  if (!CheckBeforeRun(r, cl.ok, cl.autorun, ui)) return 2;
  if (r.default_technology) {
    std::string message;
    // Overwrites the request's technology path with the reserved name, so under -notech a path
    // given with -t is not used by the import.
    if (!PrepareDefaultTechnology(r.project_path, ".", &r.tech_path, &message)) return Refuse(err, message);
  }

  CHeadlessRunContext run;
  std::string error;
  if (!run.Start(".", &error)) std::fprintf(err, "%s\n", error.c_str());
  // Cleared before the handlers go in, so a request left from earlier cannot stop this run, and
  // one that arrives through the handlers is not wiped out.
  platform::ClearAbortRequest();
  platform::InstallAbortSignalHandlers();
  bool ok = false;
  try {
    ok = RunConversion(run, r);
  } catch (const CRunAborted&) {
    ok = false;
  }
  platform::RemoveAbortSignalHandlers();
  // By now tech_path names the reserved file. The same "." as at the reservation makes the
  // relative name lead to the same place.
  if (!ok && r.default_technology) ReleaseDefaultTechnology(r.tech_path, ".");
  return ok ? 0 : 1;
}

}  // namespace converter
