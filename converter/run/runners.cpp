/*
 * Holds one runner for each conversion mode, each a fixed chain: store the options in the run's
 * values, configure a database from them, read the technology's layer map, apply the layer
 * selection, read the input and write the output; the text dump skips the technology. RunChain
 * closes the chains with the release of the run's data and the success or failure line. The
 * project imports also keep a CMadeFolders, which removes the new cell folders unless the project
 * file was saved, and they delete the old project's cell folders only after that. The values must
 * be stored before ConfigureDatabase, which reads them.
 */
#include "converter/run/runners.h"

#include "converter/cif/cif_reader.h"
#include "converter/cif/cif_writer.h"
#include "converter/core/cell_files.h"
#include "converter/dxf/dxf_reader.h"
#include "converter/dxf/dxf_writer.h"
#include "converter/core/hierarchy.h"
#include "converter/core/layer_map.h"
#include "converter/core/model.h"
#include "converter/core/project_files.h"
#include "converter/core/run_selection.h"
#include "converter/gdsii/gds_reader.h"
#include "converter/gdsii/gds_text_dump.h"
#include "converter/gdsii/gds_writer.h"
#include "converter/run/default_technology.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

#include <unordered_set>

namespace converter {

// The text for the end of a run in the log; an unknown mode gives an empty line rather than a null
// pointer, so the result can be printed as it is.
const char* RunSuccessLine(ConversionMode mode) {
  switch (mode) {
    case ConversionMode::kProjectToGds: return "!! Succeed in converting the Vantrix file to GDS.";
    case ConversionMode::kProjectToCif: return "!! Succeed in converting the Vantrix file to CIF.";
    case ConversionMode::kProjectToDxf: return "!! Succeed in converting the Vantrix file to DXF.";
    case ConversionMode::kGdsToProject: return "!! Succeed in converting the GDS file to Vantrix.";
    case ConversionMode::kGdsToCif: return "!! Succeed in converting the GDS file to CIF.";
    case ConversionMode::kGdsToText: return "!! Succeed in converting the GDS file to TEXT.";
    case ConversionMode::kCifToProject: return "!! Succeed in converting the CIF file to Vantrix.";
    case ConversionMode::kCifToGds: return "!! Succeed in converting the CIF file to GDS.";
    case ConversionMode::kDxfToProject: return "!! Succeed in converting the DXF file to Vantrix.";
    default: return "";
  }
}

const char* RunFailureLine(ConversionMode mode) {
  switch (mode) {
    case ConversionMode::kProjectToGds: return "<< Error >> Fail to convert the Vantrix file to GDS.";
    case ConversionMode::kProjectToCif: return "<< Error >> Fail to convert the Vantrix file to CIF.";
    case ConversionMode::kProjectToDxf: return "<< Error >> Fail to convert the Vantrix file to DXF.";
    case ConversionMode::kGdsToProject: return "<< Error >> Fail to convert the GDS file to Vantrix.";
    case ConversionMode::kGdsToCif: return "<< Error >> Fail to convert the GDS file to CIF.";
    case ConversionMode::kGdsToText: return "<< Error >> Fail to convert the GDS file to TEXT.";
    case ConversionMode::kCifToProject: return "<< Error >> Fail to convert the CIF file to Vantrix.";
    case ConversionMode::kCifToGds: return "<< Error >> Fail to convert the CIF file to GDS.";
    // The trailing blank belongs to the text. RunChain adds another one when the DXF file was read
    // but the project could not be saved, and the two endings differ only in that.
    case ConversionMode::kDxfToProject: return "<< Error >> Fail to convert the DXF file to Vantrix. ";
    default: return "";
  }
}

namespace {

// The end of every runner: the run's data released, then its line. An abort releases and rethrows.
template <typename Chain>
bool RunChain(CRunContext& run, CCellDatabase& db, ConversionMode mode, Chain&& chain, const bool* failed_late = nullptr) {
  bool ok = false;
  try {
    ok = chain();
  } catch (const CRunAborted&) {
    // Releases here as well, since the normal release below is skipped by the exception. No result
    // line is logged for an aborted run; RunTolvane turns the exception into status 1.
    db.ReleaseRunData();
    throw;
  }
  db.ReleaseRunData();
  // An import that read its file but could not save the project says so with a second blank.
  const std::string failure = std::string(RunFailureLine(mode)) + (failed_late && *failed_late ? " " : "");
  // The flag behind `failed_late` is read after the chain has run, so the chain may still set it.
  run.RunLogMessage("%s", ok ? RunSuccessLine(mode) : failure.c_str());
  return ok;
}

// The cell folders an import made, removed again unless the import completed.
class CMadeFolders {
 public:
  explicit CMadeFolders(CRunContext& run) : run_(run) {}
  ~CMadeFolders() {
    // Also reached when an abort unwinds the runner, so the new folders go in that case too.
    if (committed_) return;
    for (const std::string& f : folders_) {
      std::string error;
      // A destructor has no result to return, so a folder that cannot be removed is only logged as
      // a warning and the others are still tried.
      if (!platform::RemoveFolderTree(root_, platform::JoinPath(root_, f), &error)) run_.RunLogWarning("%s", error.c_str());
    }
    // Set only by MakeRoot when the folder was missing before. A project folder that was already
    // there is never removed as a whole, only the cell folders listed above.
    if (!created_root_.empty()) {
      std::string error;
      const std::string parent = platform::PathFolderOrDot(created_root_);
      if (!platform::RemoveFolderTree(parent, created_root_, &error)) run_.RunLogWarning("%s", error.c_str());
    }
  }
  // The project's folder, made when it is missing (and removed again with the rest).
  bool MakeRoot(const std::string& folder) {
    if (platform::FolderExists(folder)) return true;
    std::string error;
    if (!platform::CreateFolders(folder, &error)) {
      run_.RunLogError("%s", error.c_str());
      return false;
    }
    // Recorded after the creation succeeded, so the destructor has nothing of the kind to remove
    // after a failure here.
    created_root_ = folder;
    return true;
  }
  // Copies the folder names instead of keeping the records, because RunChain releases the
  // database's data before this object is destroyed. To be called even when making the cell
  // folders failed halfway, so that the ones already made are removed.
  void Track(const LibraryRecord& project) {
    root_ = run_.ResolvePath(project.folder);
    for (const auto& cell : project.cells)
      if (!cell->folder.empty()) folders_.push_back(cell->folder);
  }
  // Call this once the project file is written: from then on the new folders belong to a saved
  // project.
  void Commit() { committed_ = true; }

 private:
  CRunContext& run_;
  std::string root_;
  std::vector<std::string> folders_;
  std::string created_root_;
  bool committed_ = false;
};

// Carries the project through the untyped context pointer of ReadCellsByHierarchy to
// WriteHierarchyCell.
struct HierarchyWrite {
  const LibraryRecord* project;
};

// Called by the hierarchy read to write one cell. The layer count is tested for every cell,
// because the table can grow as cells are read; the first cell that goes over the limit fails the
// import. `fatal` is only there to satisfy WriteLayoutCell, and the result rests on its return
// value.
bool WriteHierarchyCell(void* context, CRunContext& run, CCellDatabase&, CLayerTable& table, CellRecord* cell) {
  const auto* h = static_cast<const HierarchyWrite*>(context);
  bool fatal = false;
  return CheckImportLayerCount(run, table) && WriteLayoutCell(run, table, *h->project, *cell, &fatal);
}

// Resets the two reference library flags, so a runner that wants them must set them after this
// call. Of the remaining options nothing is reset here; each runner stores those it uses.
void StoreCommon(RunValues& v, RunKind kind, int circle_segments, const std::string& input_path,
                 const std::string& output_path) {
  v.kind = kind;
  v.include_reference_libraries = false;
  v.merge_reference_libraries = false;
  v.circle_segments = circle_segments;
  v.input_path = input_path;
  v.output_path = output_path;
}

// Reads circle_segments from the values, so it has to follow StoreCommon; the name case was set by
// RunConversion.
void ConfigureDatabase(CCellDatabase& db, const RunValues& v) {
  db.SetNameCase(v.name_case);
  db.SetArcSteps(v.circle_segments);
}

// An import's project record: its folder and its technology, both resolved
// against the run's folder (a relative TECH_FILE is the project folder's).
bool StartImportProject(CRunContext& run, CCellDatabase& db, const std::string& project_path,
                        const std::string& tech_path) {
  auto record = CCellDatabase::NewLibraryRecord(run.ResolvePath(project_path), 0);
  if (!record) {
    run.RunLogError("unable to create an library");
    return false;
  }
  // The technology is resolved against the run's folder here, before the record moves into the
  // database; `record` is empty after the move.
  record->tech_path = run.ResolvePath(tech_path);
  db.SetProject(std::move(record));
  return true;
}

}  // namespace

// Loads the libraries and the layer map before the output is opened, so a project that cannot be
// read does not touch an existing GDSII file. Unlike the other runners it does this part outside
// RunChain, and therefore releases the data and logs the failure line by hand.
bool ConvertProjectToGds(CRunContext& run, const std::string& project_path, const std::string& gds_path,
                         const std::string& tech_path, int circle_segments, bool include, bool merge,
                         int version_index, int chopping_number, bool ignore_group) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kProjectToGdsii, circle_segments, project_path, gds_path);
  v.include_reference_libraries = include;
  v.merge_reference_libraries = merge;
  v.gdsii_version_index = version_index;
  v.chopping_number = chopping_number;
  v.ignore_group = ignore_group;
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  // The order of the two tests matters: with an empty tech_path the technology comes from the
  // project, which exists only after the first call succeeded.
  if (!LoadProjectLibraries(run, db, project_path) ||
      !ReadTechLayerMap(run, tech_path.empty() ? db.Project()->tech_path : tech_path, &table)) {
    db.ReleaseRunData();
    run.RunLogMessage("%s", RunFailureLine(ConversionMode::kProjectToGds));
    return false;
  }
  ApplyLayerSelection(run, &table);
  // A merge takes cells from several libraries into one output, so their names are made unique;
  // without it the cells to export are selected instead.
  if (merge) MakeUniqueCellName(run, db);
  else SelectExportCells(run, db);
  CGdsExport x(run, db, table);
  if (!x.Open(gds_path)) {
    db.ReleaseRunData();
    return false;
  }
  return RunChain(run, db, ConversionMode::kProjectToGds, [&] {
    // The header, the cells and the end of the library follow each other in the output; the first
    // step that fails stops the rest.
    return x.WriteLibraryHeader(version_index, GdsLibraryName(project_path, v.name_case)) && x.StreamLayoutCells() &&
           x.Finish();
  });
}

// Two ways lead to the same end. The whole-file read puts the input into the database and then
// writes the cells; the hierarchy mode reads the file once for its structure and then again cell
// by cell, writing each as it comes. Both make the cell folders before writing and meet again at
// the abort check, after which the project file is saved.
bool ConvertGdsToProject(CRunContext& run, const std::string& gds_path, const std::string& project_path,
                         const std::string& tech_path, int circle_segments, bool older_release, bool hierarchy_mode,
                         bool ignore_plex) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kGdsiiToProject, circle_segments, gds_path, project_path);
  v.ignore_plex = ignore_plex;
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  // Declared outside the chain, so its clean-up runs after RunChain has logged the result or
  // passed an abort on.
  CMadeFolders made(run);
  return RunChain(run, db, ConversionMode::kGdsToProject, [&] {
    if (!StartImportProject(run, db, project_path, tech_path)) return false;
    LibraryRecord* project = db.Project();
    if (!ReadTechLayerMap(run, tech_path, &table)) return false;
    ApplyLayerSelection(run, &table);
    if (!made.MakeRoot(run.ResolvePath(project->folder))) return false;
    std::string old_folder;
    // The old project file is the source of this list and is replaced further down, so it must be
    // read now. The folders are not touched until the new project is saved.
    const std::vector<std::string> old_cells = ProjectCellFolders(run, project_path, &old_folder);
    if (hierarchy_mode) {
      run.RunLogMessage("!! Making hierarchy Information now.");
      GdsHierarchy hierarchy;
      double scale = 1.0;
      if (!ReadGdsHierarchy(run, db, table, gds_path, &hierarchy, &scale)) return false;
      run.RunLogMessage("!! Succeed in making hierarchy Information.");
      const bool folders = MakeCellDirectoryName(run, db, project);
      // Tracked before the result is looked at: a failure can leave some folders already made.
      made.Track(*project);
      if (!folders) return false;
      v.older_release = older_release;
      WriteLayerMappingReport(run, table);
      HierarchyWrite context{project};
      if (!ReadCellsByHierarchy(run, db, table, gds_path, hierarchy, scale, WriteHierarchyCell, &context)) return false;
      // In this mode the cells were written one at a time by the callback, so they are synced and
      // verified together here, before the project file refers to them.
      if (!SyncLayoutCells(run, *project) || !VerifyLayoutCells(run, *project)) return false;
    } else {
      // The count is tested after the read, when the table has its final layers, and before any
      // cell folder is made.
      if (!ReadGdsFile(run, db, table, gds_path) || !CheckImportLayerCount(run, table)) return false;
      const bool folders = MakeCellDirectoryName(run, db, project);
      made.Track(*project);
      if (!folders) return false;
      v.older_release = older_release;
      if (!WriteLayoutCells(run, db, table)) return false;
    }
    run.CheckAbortRequest();  // nothing is committed after an abort
    // Comes after the input is read, since only then are the layers it brought in the table, and
    // before the project file, so a saved project does not point at an empty technology.
    if (v.write_default_technology && !WriteDefaultTechnology(run, tech_path, table)) return false;
    run.RunLogMessage("%s", "");
    run.RunLogMessage("++ Write Library (%s).", project->file_name.c_str());
    if (!WriteProjectLibrary(run, db, *project)) return false;
    // The order of these two steps protects the user's data: before the save a failure removes the
    // new folders and keeps the old ones, after it the old ones go.
    made.Commit();
    RemoveCellFolders(run, old_folder, old_cells, project);
    return true;
  });
}

// Reads the GDSII file with a dump attached and makes no project, so it needs neither a technology
// nor a layer selection.
bool ConvertGdsToText(CRunContext& run, const std::string& gds_path, const std::string& text_path) {
  RunValues& v = run.Values();
  // Passes the stored number of circle segments back in, which leaves it unchanged; this mode has
  // no setting for it.
  StoreCommon(v, RunKind::kGdsiiDump, v.circle_segments, gds_path, text_path);
  CCellDatabase db;
  CLayerTable table;
  return RunChain(run, db, ConversionMode::kGdsToText, [&] {
    CGdsTextDump dump;
    std::string error;
    if (!dump.Create(run.ResolvePath(text_path), &error)) {
      run.RunLogError("%s", error.c_str());
      return false;
    }
    const bool ok = ReadGdsFile(run, db, table, gds_path, &dump);
    // The dump is closed whether or not the read succeeded. A close that fails makes the run fail
    // even after a good read, because the text may then be incomplete.
    if (!dump.Close()) {
      run.RunLogError("unable to write the %s text file.", text_path.c_str());
      if (!dump.Error().empty()) run.RunLogMessage("%s", dump.Error().c_str());
      return false;
    }
    return ok;
  });
}

// --- CIF ---

namespace {

// The end of an import that read its file into the database: cell folders beside the old project's,
// the cell files, the project file, and only then the old project's cell folders removed.
bool SaveImportedProject(CRunContext& run, CCellDatabase& db, const CLayerTable& table, CMadeFolders& made,
                         const std::string& project_path, const std::string& tech_path, bool older_release) {
  LibraryRecord* project = db.Project();
  // The layer count comes first, so an import that is too large fails before it makes a folder.
  if (!CheckImportLayerCount(run, table) || !made.MakeRoot(run.ResolvePath(project->folder))) return false;
  std::string old_folder;
  // Has to come before WriteProjectLibrary, which replaces the file this list is read from.
  const std::vector<std::string> old_cells = ProjectCellFolders(run, project_path, &old_folder);
  const bool folders = MakeCellDirectoryName(run, db, project);
  // Tracked before the result is tested, so that folders from a partly failed call are removed as
  // well.
  made.Track(*project);
  if (!folders) return false;
  run.Values().older_release = older_release;
  if (!WriteLayoutCells(run, db, table)) return false;
  run.CheckAbortRequest();  // nothing is committed after an abort
  if (run.Values().write_default_technology && !WriteDefaultTechnology(run, tech_path, table)) return false;
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Write Library (%s).", project->file_name.c_str());
  if (!WriteProjectLibrary(run, db, *project)) return false;
  // From here the new folders stay; the old project's are removed only now that the saved file no
  // longer needs them.
  made.Commit();
  RemoveCellFolders(run, old_folder, old_cells, project);
  return true;
}

// Only path type 4 has extensions of its own; for the others they are stored as 0, so a number
// left in the settings cannot lengthen a path.
void StoreCifPath(RunValues& v, int path_type, int32_t begin_extension, int32_t end_extension) {
  v.cif_path_type = path_type;
  v.cif_begin_extension = path_type == 4 ? begin_extension : 0;
  v.cif_end_extension = path_type == 4 ? end_extension : 0;
}

// The empty library an import into GDSII or CIF reads into, with the run's technology.
void SetDefaultLibrary(CRunContext& run, CCellDatabase& db, const std::string& tech_path) {
  // The name "default" stands where an import has its project path; nothing is saved under it by
  // the runners that call this.
  auto record = CCellDatabase::NewLibraryRecord("default", 0);
  record->tech_path = run.ResolvePath(tech_path);
  db.SetProject(std::move(record));
}

}  // namespace

// The list index and the path type part ways at 3: the fourth entry means type 4, the one with its
// own extensions. An index outside the list gives type 0.
int CifPathTypeOfIndex(int index) {
  switch (index) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
  }
}

bool ConvertProjectToCif(CRunContext& run, const std::string& project_path, const std::string& cif_path,
                         const std::string& tech_path, int circle_segments, bool include, bool merge, bool standard) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kProjectToCif, circle_segments, project_path, cif_path);
  v.include_reference_libraries = include;
  v.merge_reference_libraries = merge;
  v.standard_cif = standard;
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  return RunChain(run, db, ConversionMode::kProjectToCif, [&] {
    // The libraries come first because an empty tech_path falls back on the technology of the
    // project just loaded.
    if (!LoadProjectLibraries(run, db, project_path) ||
        !ReadTechLayerMap(run, tech_path.empty() ? db.Project()->tech_path : tech_path, &table))
      return false;
    ApplyLayerSelection(run, &table);
    if (merge) MakeUniqueCellName(run, db);
    else SelectExportCells(run, db);
    // Called without reading the layouts here first, unlike the DXF export, which needs them to
    // find its top cell.
    return StreamCifFile(run, db, table, cif_path);
  });
}

bool ConvertGdsToCif(CRunContext& run, const std::string& gds_path, const std::string& cif_path,
                     const std::string& tech_path, int circle_segments) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kGdsiiToCif, circle_segments, gds_path, cif_path);
  // This mode has no format option, so the CIF it writes is the standard form.
  v.standard_cif = true;
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  return RunChain(run, db, ConversionMode::kGdsToCif, [&] {
    // The database gets a library to read into, as there is no project on either side of this
    // conversion.
    SetDefaultLibrary(run, db, tech_path);
    if (!ReadTechLayerMap(run, tech_path, &table)) return false;
    ApplyLayerSelection(run, &table);
    return ReadGdsFile(run, db, table, gds_path) && WriteCifFile(run, db, table, cif_path);
  });
}

// Only the read is particular to CIF; from the database on, SaveImportedProject does the same
// steps as for DXF. The table is passed on after the read, with any layers the input added.
bool ConvertCifToProject(CRunContext& run, const std::string& cif_path, const std::string& project_path,
                         const std::string& tech_path, int circle_segments, int path_type, int32_t begin_extension,
                         int32_t end_extension, bool older_release, bool standard) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kCifToProject, circle_segments, cif_path, project_path);
  StoreCifPath(v, path_type, begin_extension, end_extension);
  v.standard_cif = standard;
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  CMadeFolders made(run);
  return RunChain(run, db, ConversionMode::kCifToProject, [&] {
    if (!StartImportProject(run, db, project_path, tech_path)) return false;
    if (!ReadTechLayerMap(run, tech_path, &table)) return false;
    ApplyLayerSelection(run, &table);
    // The input is read completely before the project's folder is touched, so a file that cannot
    // be read leaves the old project as it was.
    if (!ReadCifFile(run, db, table, cif_path)) return false;
    return SaveImportedProject(run, db, table, made, project_path, tech_path, older_release);
  });
}

bool ConvertCifToGds(CRunContext& run, const std::string& cif_path, const std::string& gds_path,
                     const std::string& tech_path, int circle_segments, int path_type, int32_t begin_extension,
                     int32_t end_extension, int chopping_number, bool standard, int version_index) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kCifToGdsii, circle_segments, cif_path, gds_path);
  StoreCifPath(v, path_type, begin_extension, end_extension);
  v.standard_cif = standard;
  v.chopping_number = chopping_number;
  // Kept in the values and also handed to WriteGdsFile below; both have to carry the same index.
  v.gdsii_version_index = version_index;
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  return RunChain(run, db, ConversionMode::kCifToGds, [&] {
    SetDefaultLibrary(run, db, tech_path);
    if (!ReadTechLayerMap(run, tech_path, &table)) return false;
    ApplyLayerSelection(run, &table);
    // With no project to take a name from, the library is named after the CIF file.
    return ReadCifFile(run, db, table, cif_path) && WriteGdsFile(run, db, table, gds_path, version_index, GdsLibraryName(cif_path, v.name_case));
  });
}

bool CifStepsBuilt() { return true; }

// --- DXF ---

namespace {

// The project cell no other project cell places; empty (after an error line) when there is none or more.
std::string SingleTopCell(CRunContext& run, const CCellDatabase& db) {
  // Names are folded to the run's case both here and in the lookup below, so that without case
  // sensitivity a cell "INV" placed as "inv" counts as placed.
  std::unordered_set<std::string> placed;
  for (const auto& c : db.Project()->cells) {
    for (const InstanceElement* in = c->instances; in; in = in->next) placed.insert(ApplyNameCase(in->cell_name, db.GetNameCase()));
    for (const ArrayElement* a = c->arrays; a; a = a->next) placed.insert(ApplyNameCase(a->cell_name, db.GetNameCase()));
  }
  // If A places B and C, both are in the set and A alone is left. A project whose cells all place
  // each other in a ring leaves none, and two unrelated cells leave two; both cases end in the
  // error below.
  std::vector<std::string> tops;
  for (const auto& c : db.Project()->cells)
    if (!placed.count(ApplyNameCase(c->name, db.GetNameCase()))) tops.push_back(c->name);
  if (tops.size() == 1) return tops[0];
  std::string names;
  for (const std::string& t : tops) names += (names.empty() ? "" : ", ") + t;
  // The names are listed so that the user can see which cells compete.
  run.RunLogError("the project has %zu top cells (%s): the DXF export needs one", tops.size(), names.c_str());
  return {};
}

}  // namespace

// Differs from the other exports in needing one top cell, which is taken from the request or, when
// that is empty, found from the placements. The cells are therefore read before the selection
// step.
bool ConvertProjectToDxf(CRunContext& run, const std::string& project_path, const std::string& dxf_path,
                         const std::string& tech_path, int circle_segments, const std::string& top_cell, bool include,
                         bool merge, double dxf_scale) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kProjectToDxf, circle_segments, project_path, dxf_path);
  v.include_reference_libraries = include;
  v.merge_reference_libraries = merge;
  v.dxf_scale = dxf_scale;
  v.dxf_top_cell = ApplyNameCase(top_cell, v.name_case);
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  return RunChain(run, db, ConversionMode::kProjectToDxf, [&] {
    if (!LoadProjectLibraries(run, db, project_path) ||
        !ReadTechLayerMap(run, tech_path.empty() ? db.Project()->tech_path : tech_path, &table))
      return false;
    ApplyLayerSelection(run, &table);
    // SingleTopCell walks the instances and arrays of the cells, so the layouts have to be in
    // memory by then.
    if (!ReadLayoutCells(run, db, table)) return false;
    // A name from the request is used as given; the search runs only when it is empty, and its own
    // failure has already logged the reason.
    if (v.dxf_top_cell.empty() && (v.dxf_top_cell = SingleTopCell(run, db)).empty()) return false;
    if (merge) {
      MakeUniqueCellName(run, db);
    } else {
      SelectExportCells(run, db);
      if (CellRecord* top = db.FindCell(v.dxf_top_cell)) {
        // Marks the top cell and the cells below it even when the cell selection left them out,
        // since the drawing starts from the top cell.
        top->selected = 1;
        MarkCellTree(run, db, top);
      }
    }
    return WriteDxfFile(run, db, table, dxf_path);
  });
}

bool ConvertDxfToProject(CRunContext& run, const std::string& dxf_path, const std::string& project_path,
                         const std::string& tech_path, int circle_segments, bool older_release, bool link,
                         double dxf_unit, int arc_resolution, bool include_polylines, double link_tolerance) {
  RunValues& v = run.Values();
  StoreCommon(v, RunKind::kDxfToProject, circle_segments, dxf_path, project_path);
  // The unit is given in micrometres and stored in nanometres: a unit of 2 becomes 2000.
  v.dxf_unit_nm = dxf_unit * 1000.0;
  v.dxf_link = link;
  v.dxf_arc_resolution = arc_resolution;
  v.dxf_include_polylines = include_polylines;
  // The tolerance is given in drawing units, so it is scaled by the unit as well: a unit of 2 and
  // a tolerance of 0.5 give 1000 nm.
  v.dxf_link_tolerance_nm = dxf_unit * link_tolerance * 1000.0;
  CCellDatabase db;
  ConfigureDatabase(db, v);
  CLayerTable table;
  CMadeFolders made(run);
  // Tells RunChain how far the chain got. It must live outside the lambda, because RunChain looks
  // at it after the lambda has returned.
  bool read = false;
  return RunChain(
      run, db, ConversionMode::kDxfToProject,
      [&] {
        if (!StartImportProject(run, db, project_path, tech_path)) return false;
        if (!ReadTechLayerMap(run, tech_path, &table)) return false;
        ApplyLayerSelection(run, &table);
        if (!ReadDxfFile(run, db, table, dxf_path)) return false;
        // Set between the read and the save: a failure from here on is reported as one of saving,
        // with the second blank in the failure line.
        read = true;
        // Uses the layer count after the read, since the drawing may have added layers to those of
        // the technology.
        db.NumberElements(table.LayerCount());
        return SaveImportedProject(run, db, table, made, project_path, tech_path, older_release);
      },
      &read);
}

bool DxfStepsBuilt() { return true; }

}  // namespace converter
