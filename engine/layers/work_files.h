#pragma once
// The run's folders and every file name of the engine. Four folders: the report folder (the project's,
// absolute), the result folder of the top cell, the run's work folder "VERIFY" below it, and the current
// work folder, which moves into "<cell>._00" while a hierarchical cell is processed. The process's
// current folder is never used or changed.
//
// Names in files: a layer or cell name becomes a file name through MangleWorkFileName, one-to-one for
// names that differ other than in case (layers are looked up without case, so one layer has one file):
// ASCII letters upper-cased; '-', '%', '/', '\' and control characters become "%XX"; then '.' becomes
// '-', and "CON" gets a "%". Raw names (placement tables, output lists, named texts, history files) keep
// their spelling but escape '/', '\', '%' and control characters, and "", "." and ".." are refused (the
// builder gives "", and an empty path never opens). So no name from a deck or a project leaves the folder.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "engine/layers/layout_records.h"
#include "engine/layers/record_pools.h"

namespace engine {

std::string MangleWorkFileName(std::string_view name);
// The raw form; "" for a refused name.
std::string EscapeRawFileName(std::string_view name);

// Folder setters and getters.
void SetReportDir(const std::string& path);
// base + "/" + cell directory; base "." stands for the report folder.
void SetResultDir(const std::string& base, const std::string& cell_directory);
// The result folder + "/VERIFY", which also becomes the current work folder.
void SetVerifyDir(const std::string& base, const std::string& cell_directory);
const std::string& ReportDir();
const std::string& ResultDir();
const std::string& VerifyDir();
const std::string& CurrentWorkDir();

// Work folder moves; each saves the current work folder into `saved` first.
void EnterCellWorkDir(const char* cell_name, std::string* saved);
void EnterTopCellWorkDir(const char* cell_name, std::string* saved);
void ResetToVerifyDir(std::string* saved);
void RestoreWorkDir(const std::string& saved);
// While it lives, the current work folder is the cell's own: the run work folder for the top cell, its
// "<cell>._00" folder there for an HCELL.
class CCellWorkFolder {
 public:
  explicit CCellWorkFolder(const CellRecord* cell);
  ~CCellWorkFolder() { RestoreWorkDir(saved_); }
  CCellWorkFolder(const CCellWorkFolder&) = delete;
  CCellWorkFolder& operator=(const CCellWorkFolder&) = delete;

 private:
  std::string saved_;
};

// Path builders.
std::string BuildWorkFilePath(const char* name);
std::string WorkDatFilePath(const char* name);
std::string WorkDbeFilePath(const char* name);
std::string WorkTxtFilePath(const char* name);
std::string WorkConFilePath(const char* name);
std::string WorkTrpFilePath(const char* name);
std::string WorkPinFilePath(const char* name);
std::string WorkCelFilePath(const char* name);
std::string WorkTxtFilePathRaw(const char* name);
std::string WorkOutFilePath(const char* name);
std::string BuildResultFilePath(const char* name);
std::string ReportDirFilePath(const char* name);
// The cell's folder in its own library's folder.
std::string BuildCellDirPath(const CellRecord* cell);
// "<run work folder>/9HIS_<cell name>.DAT".
std::string HistoryFilePath(const CellRecord* cell);

// Opens `path` with a C file mode; null for an empty path (nothing tried).
std::FILE* OpenFileIfNamed(const std::string& path, const char* mode);
// Closes; `flag` 1 also makes the path writable. The result of the last system call (0 on success); a
// failed close marks the run failed.
int CloseFileAndClearReadOnly(std::FILE* file, const std::string& path, int flag);

// The open and close family: each open takes a name and a C file mode, each close the file, the same
// name and the read-only flag.
std::FILE* OpenWorkGeoFile(const char* name, const char* mode);
int CloseWorkGeoFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkTxtFile(const char* name, const char* mode);
int CloseWorkTxtFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkEtxFile(const char* name, const char* mode);
int CloseWorkEtxFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkDatFile(const char* name, const char* mode);
int CloseWorkDatFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkDbeFile(const char* name, const char* mode);
int CloseWorkDbeFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkConFile(const char* name, const char* mode);
int CloseWorkConFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkNetFile(const char* name, const char* mode);
int CloseWorkNetFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkTabFile(const char* name, const char* mode);
int CloseWorkTabFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkTrpFile(const char* name, const char* mode);
int CloseWorkTrpFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkPinFile(const char* name, const char* mode);
int CloseWorkPinFile(std::FILE* file, const char* name, int flag);
// The mangled name, the suffix as given (escaped like a raw name), ".PRM".
std::FILE* OpenWorkPrmFile(const char* name, const char* suffix, const char* mode);
int CloseWorkPrmFile(std::FILE* file, const char* name, const char* suffix, int flag);
std::string WorkPrmFilePath(const char* name, const char* suffix);
std::FILE* OpenWorkCelFile(const char* name, const char* mode);
int CloseWorkCelFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkTxtFileRaw(const char* name, const char* mode);
int CloseWorkTxtFileRaw(std::FILE* file, const char* name, int flag);
std::FILE* OpenWorkOutFile(const char* name, const char* mode);
int CloseWorkOutFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenErrorResultFile(const char* name, const char* mode);  // name + "_bin.1"
int CloseErrorResultFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenReportResultFile(const char* name, const char* mode);  // name + ".1"
int CloseReportResultFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenNetlistOutputFile(const char* name, const char* mode);
int CloseNetlistOutputFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenNetShapeFile(const char* name, const char* mode);
int CloseNetShapeFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenDeviceShapeFile(const char* name, const char* mode);
int CloseDeviceShapeFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenCoordResultFile(const char* name, const char* mode);
int CloseCoordResultFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenSummaryFile(const char* name, const char* mode);
int CloseSummaryFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenRuleReportFile(const char* name, const char* mode);
int CloseRuleReportFile(std::FILE* file, const char* name, int flag);
std::FILE* OpenFileByPath(const char* path, const char* mode);  // against the report folder
int CloseFileByPath(std::FILE* file, const char* path, int flag);
std::FILE* OpenCellFileByDir(const CellRecord* cell, const char* mode);  // the cell's "layout.1"
int CloseCellFileByDir(std::FILE* file, const CellRecord* cell, int flag);

// Reads the layer's ".ETX" file whole into the scratch slot; the count of 84-byte records. A file that
// cannot be opened gives 0; a size that is not a whole number of records is refused (logged, the run
// marked failed, 0).
int32_t ReadEtxRecords(const char* layer, void** array, int64_t* capacity, ScratchSlot slot);

// The work files of fixed-size records after a 32-bit count: the record count of `bytes`, false with
// `error` ("byte 0: ...") when the count is missing, negative or disagrees with the size.
bool DecodeRecordCount(const std::string& bytes, size_t record_size, uint64_t* count, std::string* error);
// Reads the work file at `path` through `decode` (bytes, error). A missing file is empty (true, nothing
// decoded). A damaged one gives false after "ERROR> THE '<name>' <kind> FILE IS DAMAGED (<error>) ..."
// with the run marked failed.
bool ReadCheckedWorkFile(const std::string& path, const char* name, const char* kind,
                         const std::function<bool(const std::string& bytes, std::string* error)>& decode);

}  // namespace engine
