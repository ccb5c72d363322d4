/*
 * Turns layer, cell and result names into file paths, and opens, closes and reads the files behind
 * them. The folders are strings in the run context: the report folder is set first, the result and
 * verify folders are derived from it, and the work folder starts at the verify folder and moves as
 * cells are entered and left. Names are escaped into a single path component, and a refused name
 * becomes an empty path that the openers answer with null. Work file paths are built anew at each
 * call, so they follow the work folder of that moment.
 */
#include "engine/layers/work_files.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/layers/edit_texts.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// Writes '%' and two upper-case hex digits, so '/' becomes "%2F".
void AppendEscape(std::string* out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  *out += '%';
  *out += kHex[c >> 4];
  *out += kHex[c & 15];
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string InReport(std::string_view path) {
  return platform::LexicallyNormal(platform::MakeAbsolutePath(ReportDir(), platform::NormalizeSeparators(path)));
}

// folder + "/" + file, or "" when the file name was refused.
std::string In(const std::string& folder, const std::string& file) {
  return file.empty() ? std::string() : platform::JoinPath(folder, file);
}

// An empty name stays empty, so a refusal is not hidden behind an extension.
std::string Suffixed(std::string name, const char* extension) { return name.empty() ? name : name + extension; }

// A mangled name contains no dot, so the folder "INV._00" cannot coincide with a mangled work file
// such as "INV.DAT".
std::string CellWorkFolderName(const char* cell_name) {
  return Suffixed(MangleWorkFileName(cell_name ? cell_name : ""), "._00");
}

}  // namespace

// Letters are folded to upper case, so "m1" and "M1" share one file. A dot becomes '-', which is
// why a real '-' must be escaped: "A.B" gives "A-B" but "A-B" gives "A%2DB". Escaping '%' itself
// keeps escapes distinct from literal text. ".." turns into "--" and cannot climb to the parent
// folder.
std::string MangleWorkFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '-' || c == '%' || c == '/' || c == '\\' || IsControl(c)) AppendEscape(&out, c);
    else if (c == '.') out += '-';
    else out += platform::AsciiUpper(ch);
  }
  // CON is a reserved device name on Windows. The lone '%' at the end cannot clash with another
  // name, because an escape has two digits after it.
  if (out == "CON") out += '%';
  return out;
}

// Unlike MangleWorkFileName this keeps case, dots and hyphens, so "DRC.1" passes unchanged. That
// is why "." and ".." have to be refused here, with an empty result that callers must check for.
std::string EscapeRawFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return std::string();
  std::string out;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '%' || c == '/' || c == '\\' || IsControl(c)) AppendEscape(&out, c);
    else out += ch;
  }
  return out;
}

void SetReportDir(const std::string& path) { CurrentRun().report_dir = platform::LexicallyNormal(path); }

// Needs the report folder to be set already; a base of "." or nothing means that folder itself.
void SetResultDir(const std::string& base, const std::string& cell_directory) {
  const std::string root = base == "." || base.empty() ? ReportDir() : InReport(base);
  CurrentRun().result_dir = platform::JoinPath(root, cell_directory);
}

void SetVerifyDir(const std::string& base, const std::string& cell_directory) {
  SetResultDir(base, cell_directory);
  CRunContext& run = CurrentRun();
  run.verify_dir = platform::JoinPath(run.result_dir, kVerifyFolderName);
  // Setting the verify folder also moves the work folder there, dropping any cell folder entered
  // before.
  run.work_dir = run.verify_dir;
}

const std::string& ReportDir() { return CurrentRun().report_dir; }
const std::string& ResultDir() { return CurrentRun().result_dir; }
const std::string& VerifyDir() { return CurrentRun().verify_dir; }
const std::string& CurrentWorkDir() { return CurrentRun().work_dir; }

// Goes one level below the current work folder, so calls nest: from "VERIFY", the cell "inv" leads
// to "VERIFY/INV._00". Only the string in the run changes, not the process's current folder. The
// saved values must be restored in reverse order.
void EnterCellWorkDir(const char* cell_name, std::string* saved) {
  CRunContext& run = CurrentRun();
  if (saved) *saved = run.work_dir;
  run.work_dir = platform::JoinPath(run.work_dir, CellWorkFolderName(cell_name));
}

// Starts from the verify folder whatever the current nesting, so the cell's folder is always
// directly below it.
void EnterTopCellWorkDir(const char* cell_name, std::string* saved) {
  CRunContext& run = CurrentRun();
  if (saved) *saved = run.work_dir;
  run.work_dir = platform::JoinPath(run.verify_dir, CellWorkFolderName(cell_name));
}

void ResetToVerifyDir(std::string* saved) {
  CRunContext& run = CurrentRun();
  if (saved) *saved = run.work_dir;
  run.work_dir = run.verify_dir;
}

void RestoreWorkDir(const std::string& saved) { CurrentRun().work_dir = saved; }

// The top cell, or no cell, works in the verify folder itself; any other cell gets its own folder
// below it. saved_ keeps the previous work folder.
CCellWorkFolder::CCellWorkFolder(const CellRecord* cell) {
  if (!cell || cell == CurrentRun().top_cell) ResetToVerifyDir(&saved_);
  else EnterTopCellWorkDir(cell->name, &saved_);
}

std::string BuildWorkFilePath(const char* name) {
  return In(CurrentWorkDir(), MangleWorkFileName(name ? name : ""));
}

std::string WorkDatFilePath(const char* name) { return Suffixed(BuildWorkFilePath(name), ".DAT"); }
std::string WorkDbeFilePath(const char* name) { return Suffixed(BuildWorkFilePath(name), ".DBE"); }
std::string WorkTxtFilePath(const char* name) { return Suffixed(BuildWorkFilePath(name), ".TXT"); }
std::string WorkConFilePath(const char* name) { return Suffixed(BuildWorkFilePath(name), ".CON"); }
std::string WorkTrpFilePath(const char* name) { return Suffixed(BuildWorkFilePath(name), ".TRP"); }
std::string WorkPinFilePath(const char* name) { return Suffixed(BuildWorkFilePath(name), ".PIN"); }

// The raw spelling keeps case, so the cells "inv" and "INV" get separate files where the mangled
// builders would give them one.
std::string WorkCelFilePath(const char* name) {
  return Suffixed(In(CurrentWorkDir(), EscapeRawFileName(name ? name : "")), ".CEL");
}

std::string WorkTxtFilePathRaw(const char* name) {
  return Suffixed(In(CurrentWorkDir(), EscapeRawFileName(name ? name : "")), ".TXT");
}

std::string WorkOutFilePath(const char* name) {
  return Suffixed(In(CurrentWorkDir(), EscapeRawFileName(name ? name : "")), ".OUT");
}

std::string BuildResultFilePath(const char* name) { return In(ResultDir(), EscapeRawFileName(name ? name : "")); }

std::string ReportDirFilePath(const char* name) { return In(ReportDir(), EscapeRawFileName(name ? name : "")); }

// The library's directory is resolved against the report folder; a cell whose library is not found
// is looked up directly in the report folder.
std::string BuildCellDirPath(const CellRecord* cell) {
  if (!cell) return std::string();
  const LibraryRecord* lib = FindLibraryByNumber(cell->library_number);
  const std::string folder = InReport(lib ? lib->directory : ".");
  return platform::JoinPath(folder, cell->directory);
}

// Uses the verify folder and not the current work folder, so the path stays the same while a
// cell's folder is entered.
std::string HistoryFilePath(const CellRecord* cell) {
  if (!cell) return std::string();
  const std::string name = EscapeRawFileName(cell->name);
  return name.empty() ? name : platform::JoinPath(VerifyDir(), "9HIS_" + name + ".DAT");
}

// The name is mangled but the suffix keeps its case: "m1" with "_a" gives "M1_a.PRM". A suffix
// that is refused, such as "..", refuses the whole path instead of being dropped, which would lead
// to another file.
std::string WorkPrmFilePath(const char* name, const char* suffix) {
  const std::string base = BuildWorkFilePath(name);
  if (base.empty()) return base;
  std::string tail;
  if (suffix && *suffix) {
    tail = EscapeRawFileName(suffix);
    if (tail.empty()) return tail;
  }
  return base + tail + ".PRM";
}

std::FILE* OpenFileIfNamed(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  return std::fopen(path.c_str(), mode);
}

// Flag 1 clears the read-only attribute even when file is null. The path serves only for this and
// for the message; the close itself needs just the handle.
int CloseFileAndClearReadOnly(std::FILE* file, const std::string& path, int flag) {
  int result = 0;
  if (file) {
    result = std::fclose(file);
    if (result != 0) {
      LogRunMessage("ERROR> CAN NOT CLOSE THE '%s' FILE.", path.c_str());
      MarkRunFailed();
    }
  }
  if (flag == 1 && !path.empty()) result = platform::SetReadOnly(path, false) ? 0 : -1;
  return result;
}

// PathOf is an expression pasted into both functions, where it must use their parameter called
// name. The path is therefore computed again at close, so with flag 1 the work folder must be the
// same as at the open.
#define ENGINE_WORK_FILE_PAIR(Open, Close, PathOf)                                     \
  std::FILE* Open(const char* name, const char* mode) { return OpenFileIfNamed(PathOf, mode); } \
  int Close(std::FILE* file, const char* name, int flag) {                             \
    return CloseFileAndClearReadOnly(file, PathOf, flag);                              \
  }

// Several pairs lead to the same path: the report, netlist, net shape, device shape and coordinate
// files are all name + ".1" in the result folder, so only different names keep them apart.
// OpenFileByPath alone accepts separators in its name.
ENGINE_WORK_FILE_PAIR(OpenWorkGeoFile, CloseWorkGeoFile, Suffixed(BuildWorkFilePath(name), ".GEO"))
ENGINE_WORK_FILE_PAIR(OpenWorkTxtFile, CloseWorkTxtFile, WorkTxtFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenWorkEtxFile, CloseWorkEtxFile, Suffixed(BuildWorkFilePath(name), ".ETX"))
ENGINE_WORK_FILE_PAIR(OpenWorkDatFile, CloseWorkDatFile, WorkDatFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenWorkDbeFile, CloseWorkDbeFile, WorkDbeFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenWorkConFile, CloseWorkConFile, WorkConFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenWorkNetFile, CloseWorkNetFile, Suffixed(BuildWorkFilePath(name), ".NET"))
ENGINE_WORK_FILE_PAIR(OpenWorkTabFile, CloseWorkTabFile, Suffixed(BuildWorkFilePath(name), ".TAB"))
ENGINE_WORK_FILE_PAIR(OpenWorkTrpFile, CloseWorkTrpFile, WorkTrpFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenWorkPinFile, CloseWorkPinFile, WorkPinFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenWorkCelFile, CloseWorkCelFile, WorkCelFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenWorkTxtFileRaw, CloseWorkTxtFileRaw, WorkTxtFilePathRaw(name))
ENGINE_WORK_FILE_PAIR(OpenWorkOutFile, CloseWorkOutFile, WorkOutFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenErrorResultFile, CloseErrorResultFile,
                      BuildResultFilePath((std::string(name ? name : "") + "_bin.1").c_str()))
ENGINE_WORK_FILE_PAIR(OpenReportResultFile, CloseReportResultFile,
                      BuildResultFilePath((std::string(name ? name : "") + ".1").c_str()))
ENGINE_WORK_FILE_PAIR(OpenNetlistOutputFile, CloseNetlistOutputFile,
                      BuildResultFilePath((std::string(name ? name : "") + ".1").c_str()))
ENGINE_WORK_FILE_PAIR(OpenNetShapeFile, CloseNetShapeFile,
                      BuildResultFilePath((std::string(name ? name : "") + ".1").c_str()))
ENGINE_WORK_FILE_PAIR(OpenDeviceShapeFile, CloseDeviceShapeFile,
                      BuildResultFilePath((std::string(name ? name : "") + ".1").c_str()))
ENGINE_WORK_FILE_PAIR(OpenCoordResultFile, CloseCoordResultFile,
                      BuildResultFilePath((std::string(name ? name : "") + ".1").c_str()))
ENGINE_WORK_FILE_PAIR(OpenSummaryFile, CloseSummaryFile, ReportDirFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenRuleReportFile, CloseRuleReportFile, ReportDirFilePath(name))
ENGINE_WORK_FILE_PAIR(OpenFileByPath, CloseFileByPath, (name && *name ? InReport(name) : std::string()))

#undef ENGINE_WORK_FILE_PAIR

std::FILE* OpenWorkPrmFile(const char* name, const char* suffix, const char* mode) {
  return OpenFileIfNamed(WorkPrmFilePath(name, suffix), mode);
}

int CloseWorkPrmFile(std::FILE* file, const char* name, const char* suffix, int flag) {
  return CloseFileAndClearReadOnly(file, WorkPrmFilePath(name, suffix), flag);
}

std::FILE* OpenCellFileByDir(const CellRecord* cell, const char* mode) {
  return cell ? OpenFileIfNamed(platform::JoinPath(BuildCellDirPath(cell), "layout.1"), mode) : nullptr;
}

// Without a cell the path is empty: the file is still closed, but no attribute is changed.
int CloseCellFileByDir(std::FILE* file, const CellRecord* cell, int flag) {
  return CloseFileAndClearReadOnly(file, cell ? platform::JoinPath(BuildCellDirPath(cell), "layout.1") : "", flag);
}

// A missing file means a layer without edit texts and is no error. Since 0 is returned for that,
// for an empty file and for a failure alike, damage and read errors show in the run's failed mark.
int32_t ReadEtxRecords(const char* layer, void** array, int64_t* capacity, ScratchSlot slot) {
  std::FILE* file = OpenWorkEtxFile(layer, "rb");
  if (!file) {
    GrowScratchArray(array, capacity, 0, sizeof(TextRecord), slot);
    return 0;
  }
  const int64_t length = FileLength(file);
  // The file is a bare array of TextRecord without a header, so its length gives the count and a
  // remainder reveals a cut file. The upper limit keeps the count within the int32_t returned.
  const int64_t count = length / int64_t(sizeof(TextRecord));
  if (length % int64_t(sizeof(TextRecord)) != 0 || count > INT32_MAX) {
    std::fclose(file);
    LogRunMessage("ERROR> THE '%s' EDIT TEXT FILE IS DAMAGED: %lld BYTES ARE NO WHOLE NUMBER OF TEXTS.", layer,
                  static_cast<long long>(length));
    MarkRunFailed();
    GrowScratchArray(array, capacity, 0, sizeof(TextRecord), slot);
    return 0;
  }
  if (!GrowScratchArray(array, capacity, count, sizeof(TextRecord), slot)) {
    std::fclose(file);
    return 0;
  }
  const size_t read = count ? std::fread(*array, sizeof(TextRecord), size_t(count), file) : 0;
  std::fclose(file);
  if (read != size_t(count)) {
    LogRunMessage("ERROR> CAN NOT READ THE '%s' EDIT TEXT FILE.", layer);
    MarkRunFailed();
    return 0;
  }
  return static_cast<int32_t>(count);
}

// The layout is a 4-byte signed count in the machine's byte order followed by the records. With
// records of 12 bytes a file of 28 bytes must state (28 - 4) / 12 = 2. record_size must not be 0,
// and *count stays 0 on failure.
bool DecodeRecordCount(const std::string& bytes, size_t record_size, uint64_t* count, std::string* error) {
  *count = 0;
  if (bytes.size() < 4) {
    if (error) *error = "byte 0: the record count is missing";
    return false;
  }
  int32_t n = 0;
  std::memcpy(&n, bytes.data(), 4);
  if (n < 0 || (bytes.size() - 4) % record_size != 0 || uint64_t(n) != (bytes.size() - 4) / record_size) {
    if (error) *error = "byte 0: the count " + std::to_string(n) + " disagrees with the file size " + std::to_string(bytes.size());
    return false;
  }
  *count = uint64_t(n);
  return true;
}

// An empty path or a missing file succeeds without calling decode, so the caller must have set its
// output to the empty state beforehand. Read and decode errors share one string, which ends up in
// the message.
bool ReadCheckedWorkFile(const std::string& path, const char* name, const char* kind,
                         const std::function<bool(const std::string& bytes, std::string* error)>& decode) {
  if (path.empty() || !platform::FileExists(path)) return true;
  std::string bytes, error;
  if (platform::ReadWholeFile(path, &bytes, &error) && decode(bytes, &error)) return true;
  LogRunMessage("ERROR> THE '%s' %s FILE IS DAMAGED (%s) ...", name, kind, error.c_str());
  MarkRunFailed();
  return false;
}

}  // namespace engine
