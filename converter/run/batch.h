#pragma once
// The converter's command line and its windowless run. The command line is an argument vector (never
// one string split again): switches "-" or "/" with the value slots, the flags that leave a waiting value
// in place, the class library's switches and the older mode numbers. `-m` with a mode and `-ok` without
// `-autorun` converts without a window: the saved options of the mode's profile section, every project
// cell and layer selected, the input and output checks on standard error, an existing output replaced
// without a question, the log in "tolvane.log" and on standard output. Exit statuses: 0 the run
// succeeded, 1 it failed or was aborted, 2 it was refused before it began.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "converter/run/runners.h"

namespace converter {

struct TolvaneCommandLine {
  int mode = -1;
  std::string project_path, cif_path, gds_path, dxf_path, tech_path, text_path;
  bool case_given = false;
  bool case_sensitive = true;
  bool ok = false;
  bool autorun = false;
  bool no_tech = false;
};

// True when the text is not empty and holds only 0-9 and "-".
bool IsSignedDigitString(std::string_view text);
// The mode of a mode word ("g2m", with case) or an older number (0, 1, 2, 3, 4, 5, 6); `current` for
// anything else.
int ParseConversionMode(std::string_view text, int current);
TolvaneCommandLine ParseTolvaneCommandLine(const std::vector<std::string>& args);

// The refusals of a chopping number outside what the XY records of a GDSII element can hold.
inline constexpr const char* kChoppingTooSmallText = "Chopping Vertex Number should be greater than 3";
inline constexpr const char* kChoppingTooLargeText = "Chopping Vertex Number should be less than 8192";

// The saved options a windowless run reads (the profile sections of each direction, defaults and the
// fix-ups of a save applied; the chopping number as stored, so that the run can refuse it).
struct ConverterOptions {
  bool include_libraries = true;
  bool merge_libraries = true;
  int chopping_number = 200;
  int gds_version = 4;
  bool ignore_group = false;
  int import_version = 1;  // 1: release 5000 cell files, 0: release 2500
  bool ignore_plex = false;
  // The CIF pages: the export's flavour and reference libraries, and per import direction its flavour,
  // circle size, path type index and extensions in micrometres.
  struct CifImport {
    bool standard = true;
    int circle_size = 100;
    int path_type_index = 0;
    double begin_extension = 0, end_extension = 0;
  };
  bool cif_standard = true;
  bool cif_include_libraries = true;
  bool cif_merge_libraries = true;
  CifImport cif_to_project, cif_to_gds;
  int cif_import_version = 1;
  // The DXF pages: DXF units per micrometre of the export, and the import's values (micrometres per DXF
  // unit, degrees, DXF units).
  bool dxf_include_libraries = true;
  bool dxf_merge_libraries = true;
  double dxf_export_units = 1.0;
  int dxf_import_version = 1;
  int dxf_circle_segments = 100;
  double dxf_unit = 1.0;
  int dxf_arc_resolution = 3;
  bool dxf_link = false;
  bool dxf_include_polylines = false;
  double dxf_link_tolerance = 1.0;
};
ConverterOptions ReadConverterOptions();
// Micrometres as database units: times 1000, rounded half away from zero.
int32_t MicronsToDatabaseUnits(double microns);

// Checks of the files a run reads and writes; false after the message on `err`.
enum class FileKind { kCif, kGds, kDxf, kProject, kText };
bool CheckInputFile(FileKind kind, const std::string& path, std::FILE* err);
bool CheckOutputFile(FileKind kind, const std::string& path, std::FILE* err);

// The whole windowless program on `args` (argv[1...]); the exit status.
int RunTolvane(const std::vector<std::string>& args, std::FILE* err);

}  // namespace converter
