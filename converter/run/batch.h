#pragma once
// The converter's command line and its windowless run. The command line is an argument vector (never
// one string split again): switches "-" or "/" with the value slots, the flags that leave a waiting value
// in place, the class library's switches and the older mode numbers. Without a display, `-m` with a mode
// and `-ok` converts without a window: the saved options of the mode's profile section, every project
// cell and layer selected, the input and output checks on standard error, an existing output replaced
// without a question under `-ok` alone and refused under `-ok -autorun` (whose questions answer No), the
// log in "tolvane.log" and on standard output. Exit statuses: 0 the run
// succeeded, 1 it failed or was aborted, 2 it was refused before it began.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "converter/core/run_selection.h"
#include "converter/run/runners.h"
#include "converter/run/settings.h"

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

// Micrometres as database units: times 1000, rounded half away from zero.
int32_t MicronsToDatabaseUnits(double microns);

// What one run is given: its mode, the paths of its page and the options of every page.
struct ConversionRequest {
  ConversionMode mode = ConversionMode::kNone;
  std::string project_path, gds_path, cif_path, dxf_path, text_path, tech_path, top_cell;
  ConverterSettings settings;
  NameCase name_case = NameCase::kSensitive;
  // The technology was prepared empty: the import writes the layers it meets into it.
  bool default_technology = false;
  // The dialog's cell and layer checks (none given: every cell and layer).
  RunSelection selection;
};
// Calls the runner of the request's mode with the options of its page; CRunAborted passes through.
bool RunConversion(CRunContext& run, const ConversionRequest& request);

// Where the file checks report and ask: the windowless form writes the texts on standard error and
// answers every question No; the dialog shows boxes.
class CFileCheckUi {
 public:
  virtual ~CFileCheckUi() = default;
  virtual void Refuse(const std::string& text) = 0;
  // A Yes/No question whose default is No; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
};
class CStreamFileCheckUi : public CFileCheckUi {
 public:
  explicit CStreamFileCheckUi(std::FILE* err) : err_(err) {}
  void Refuse(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;

 private:
  std::FILE* err_;
};

// Checks of the files a run reads and writes; false after the refusal. An input must be a regular file.
// An output may be new; a folder or a special file is refused; an existing file is replaced without a
// question only when `ok` is set and `autorun` is not, else after "overwrite?" (and, for a project, a
// second question about removing the old one).
enum class FileKind { kCif, kGds, kDxf, kProject, kText };
bool CheckInputFile(FileKind kind, const std::string& path, CFileCheckUi& ui);
bool CheckOutputFile(FileKind kind, const std::string& path, bool ok, bool autorun, CFileCheckUi& ui);

bool EndsWithAfterOne(const std::string& path, std::string_view ending);

// The page fields that decide which of the dialog's Cells, Layers and Translate may be pressed.
struct PageState {
  std::string project, gds, cif, dxf, text, tech, top_cell;
  bool merge = false;
  bool default_technology = false;
  bool needs_top_cell = true;  // the DXF export names its top cell (a windowless run takes the only one)
};
struct RunButtons {
  bool cells = false, layers = false, translate = false;
};
RunButtons EnabledButtons(int mode, const PageState& page);

// The checks the Translate button makes before a run: the chopping number of the GDSII writers, the
// input file, the output file. False after the refusal.
bool CheckBeforeRun(const ConversionRequest& request, bool ok, bool autorun, CFileCheckUi& ui);

// The project's TECH_FILE as the dialog's project change reads it (empty when none).
std::string ProjectTechnology(const std::string& project_path);

// The text printed when no display is there and the command line asks for no windowless run.
const char* TolvaneUsageText();

// The whole windowless program on `args` (argv[1...]); the exit status.
int RunTolvane(const std::vector<std::string>& args, std::FILE* err);

}  // namespace converter
