#pragma once
// What every step of a conversion run is handed: the run's values, its log, the abort check, a
// throttled progress hook and the memory test. The headless context writes the log file "tolvane.log"
// in the run's work folder and standard output; the recording context keeps the lines for tests. No
// dialog state lives here, so every program that converts can link it.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/core/model.h"
#include "platform/base/run_log.h"

namespace converter {

struct RunSelection;

// The run kinds, numbered as the runners number them.
enum class RunKind : int {
  kNone = 0,
  kProjectToGdsii = 1,
  kProjectToCif = 2,
  kGdsiiToProject = 3,
  kGdsiiToCif = 4,
  kCifToProject = 5,
  kCifToGdsii = 6,
  kGdsiiDump = 7,
  kProjectToDxf = 8,
  kDxfToProject = 9,
};

// The values a runner sets and the readers and writers read.
struct RunValues {
  RunKind kind = RunKind::kNone;
  NameCase name_case = NameCase::kSensitive;
  bool include_reference_libraries = false;
  bool merge_reference_libraries = false;
  int gdsii_version_index = 0;
  int chopping_number = 200;
  bool ignore_group = false;
  bool standard_cif = true;
  int circle_segments = 100;  // G
  int cif_path_type = 0;
  int32_t cif_begin_extension = 0, cif_end_extension = 0;
  bool older_release = false;  // cell files in release 2500
  // An import whose technology was prepared empty: it writes the layers it met into that file after the
  // cell files and before the project file.
  bool write_default_technology = false;
  bool ignore_plex = false;
  double dxf_scale = 1.0;
  double dxf_unit_nm = 1.0;
  bool dxf_link = false;
  int dxf_arc_resolution = 0;
  bool dxf_include_polylines = false;
  double dxf_link_tolerance_nm = 0;
  std::string dxf_top_cell;
  std::string input_path, output_path;
  // The dialog's cell and layer checks for this run (null: every cell and layer, as a fresh fill gives).
  const RunSelection* selection = nullptr;
  // Every relative path of the run is resolved against this absolute folder; the process's current
  // folder is never changed.
  std::string work_folder;
};

// Thrown by CheckAbortRequest; the runner catches it, logs the abort and releases the run's data.
class CRunAborted : public std::exception {
 public:
  const char* what() const noexcept override { return "conversion aborted"; }
};

class CRunContext {
 public:
  CRunContext();
  virtual ~CRunContext();
  CRunContext(const CRunContext&) = delete;
  CRunContext& operator=(const CRunContext&) = delete;

  RunValues& Values() { return values_; }
  const RunValues& Values() const { return values_; }

  // One log line each, of any length; errors and warnings get "[Error] " and "[Warning] " before them.
  void RunLogMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void RunLogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void RunLogWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogLine(std::string_view text);
  // Lets the log gather the lines of a long per-item loop and write them in large pieces until it is
  // turned off (the log file's forms; others write each line as it comes).
  virtual void SetLogBatching(bool) {}

  // Ends the run with CRunAborted when the process-wide abort flag is set and ConfirmAbort agrees; when it
  // does not, the flag is cleared and the run goes on. One relaxed load while no abort is asked for.
  void CheckAbortRequest();
  // Called between records and elements: runs the progress hook at most every 50 ms and checks the abort
  // flag there, so a loop may call it for every record at almost no cost.
  void Progress();
  void SetProgressHook(std::function<void()> hook) { hook_ = std::move(hook); }
  // True when `path` names a file and less than twice its size of memory is free.
  bool IsLowOnMemory(const std::string& path) const;
  // A path of the run resolved against the work folder.
  std::string ResolvePath(std::string_view path) const;

 protected:
  // Receives every line, prefix included. `text` may be empty.
  virtual void WriteLine(std::string_view text) = 0;
  // Asked on the run's thread once the abort flag is set; the windowless forms never ask.
  virtual bool ConfirmAbort() { return true; }

 private:
  RunValues values_;
  std::function<void()> hook_;
  int64_t last_progress_ms_ = 0;
  uint32_t calls_ = 0;
};

// Log file plus standard output. The log is "tolvane.log" in the work folder, emptied by Start.
class CHeadlessRunContext : public CRunContext {
 public:
  // Opens the log for a run in `work_folder` (absolute, or made absolute against the current folder).
  // False when the log cannot be made; the run may go on with standard output only.
  bool Start(const std::string& work_folder, std::string* error = nullptr);
  const std::string& LogPath() const { return log_.Path(); }
  void SetEcho(bool on) { echo_ = on; }
  void SetLogBatching(bool on) override { log_.SetBatching(on); }

 protected:
  void WriteLine(std::string_view text) override;

 private:
  platform::CRunLog log_;
  bool echo_ = true;
};

// Keeps every line (tests).
class CRecordingRunContext : public CRunContext {
 public:
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 protected:
  void WriteLine(std::string_view text) override { lines_.emplace_back(text); }

 private:
  std::vector<std::string> lines_;
};

inline constexpr const char* kRunLogName = "tolvane.log";

}  // namespace converter
