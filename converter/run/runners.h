#pragma once
// The conversion runners: each stores the run values its readers and writers consult, chains the
// project, technology, reader and writer steps of its mode, releases the run's data and writes its
// success or failure line. Paths are resolved against the run's work folder; the process's current
// folder is never changed. A confirmed abort (CRunAborted) leaves a runner after its clean-up without
// any line: nothing is committed, an older output stays as it was.
//
// Keeping good files: an import writes new cell folders beside the old project's, then the ".prj", and
// removes the old project's cell folders only then; a failed import removes what it made. A GDSII export
// replaces its target only when it succeeded.

#include <string>

#include "converter/core/run_context.h"

namespace converter {

// The modes of the converter, numbered as its dialog's radios and the command line number them.
enum class ConversionMode : int {
  kNone = -1,
  kProjectToGds = 0,
  kProjectToCif = 1,
  kProjectToDxf = 2,
  kGdsToProject = 3,
  kGdsToCif = 4,
  kGdsToText = 5,
  kCifToProject = 6,
  kCifToGds = 7,
  kDxfToProject = 8,
  kMessage = 9,
};

// The success and failure lines of a mode's run.
const char* RunSuccessLine(ConversionMode mode);
const char* RunFailureLine(ConversionMode mode);

// `tech_path` may be empty: the project's TECH_FILE is used.
bool ConvertProjectToGds(CRunContext& run, const std::string& project_path, const std::string& gds_path,
                         const std::string& tech_path, int circle_segments, bool include, bool merge,
                         int version_index, int chopping_number, bool ignore_group);
bool ConvertGdsToProject(CRunContext& run, const std::string& gds_path, const std::string& project_path,
                         const std::string& tech_path, int circle_segments, bool older_release, bool hierarchy_mode,
                         bool ignore_plex);
bool ConvertGdsToText(CRunContext& run, const std::string& gds_path, const std::string& text_path);

// The path type of the CIF pages' list index: 1 and 2 as they are, 3 gives type 4, anything else 0.
int CifPathTypeOfIndex(int index);
// `standard`: the Standard flavour (10 nm per CIF unit), else Cadence (1 nm). Extensions are in database
// units and kept for path type 4 only. A CIF into GDSII writes the HEADER of `version_index` and the CIF
// file's name as its LIBNAME.
bool ConvertProjectToCif(CRunContext& run, const std::string& project_path, const std::string& cif_path,
                         const std::string& tech_path, int circle_segments, bool include, bool merge, bool standard);
bool ConvertGdsToCif(CRunContext& run, const std::string& gds_path, const std::string& cif_path,
                     const std::string& tech_path, int circle_segments);
bool ConvertCifToProject(CRunContext& run, const std::string& cif_path, const std::string& project_path,
                         const std::string& tech_path, int circle_segments, int path_type, int32_t begin_extension,
                         int32_t end_extension, bool older_release, bool standard);
bool ConvertCifToGds(CRunContext& run, const std::string& cif_path, const std::string& gds_path,
                     const std::string& tech_path, int circle_segments, int path_type, int32_t begin_extension,
                     int32_t end_extension, int chopping_number, bool standard, int version_index);

// `dxf_scale`: DXF units per micrometre. An empty `top_cell` takes the project's one top cell (the
// command line names none); several fail the run naming them.
bool ConvertProjectToDxf(CRunContext& run, const std::string& project_path, const std::string& dxf_path,
                         const std::string& tech_path, int circle_segments, const std::string& top_cell, bool include,
                         bool merge, double dxf_scale);
// `dxf_unit`: micrometres per DXF unit; `link_tolerance` in DXF units; `arc_resolution` in degrees.
bool ConvertDxfToProject(CRunContext& run, const std::string& dxf_path, const std::string& project_path,
                         const std::string& tech_path, int circle_segments, bool older_release, bool link,
                         double dxf_unit, int arc_resolution, bool include_polylines, double link_tolerance);

// Whether the CIF and DXF steps exist in this build.
bool CifStepsBuilt();
bool DxfStepsBuilt();

}  // namespace converter
