#pragma once
// One verification run's state. Everything the engine holds while it runs (folders, log, pools, layer
// table, open libraries, the deck's settings and the counts) lives in one CRunContext, installed as the
// current run of the thread that runs it (CRunScope). The engine's functions keep their plain signatures
// and reach it through CurrentRun(); no engine state is process-wide, and destroying the context frees
// everything the run took.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/layers/cell_name_index.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/device_table.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/layout_records.h"
#include "engine/layers/record_pools.h"
#include "platform/base/file_io.h"
#include "platform/base/memory_status.h"
#include "platform/base/run_log.h"

namespace engine {

// Thrown by the pump when an abort is confirmed; only the run's starter (the dialog's run handler, the
// windowless run) catches it. The engine's own objects release what they hold as it unwinds.
struct CRunAborted {};

class CEdgeBufDiskQ;

// The names and options that tell the programs built on the engine apart: the design rule checker (the
// defaults) and the extractor (ExtractorProgram), which also compiles its own statement set, appends its
// netlist steps and writes the netlist, coordinate and shape files.
struct CRunProgram {
  std::string log_name = "drc.log";         // in the project folder
  std::string rule_report_name = "DRC.REP";  // in the project folder
  std::string summary_name = "DRC.sum";      // in the project folder
  std::string result_base = "DRC";           // "<base>_bin.1" and "<base>.1" in the cell folder
  std::string failed_banner = "* DESIGN RULE CHCEKING HAS FAILED. *";
  std::string technology_rule_key = "DRC_RULE";
  bool extractor = false;
  // The extractor's run options: the SPICE include file, the path the netlist is copied to, the shape
  // files and the passive model names (the deck's SHAPEFILE and NETLIST-FORMAT statements override both).
  std::string include_path;
  std::string output_path;
  bool shapes = false;
  bool passive_models = false;
};

// The extractor's names ("brenmo.log", "BRENMO.REP", "BRENMO.sum", "ERC", "EXTRACTION_RULE").
CRunProgram ExtractorProgram();

// What the starter of a run supplies. Empty members take the defaults named.
struct CRunSetup {
  // Which program runs: the checker unless told otherwise.
  CRunProgram program;
  // Receives every log line with its line end: the dialog's pane, standard output. Default: none.
  std::function<void(std::string_view text)> echo;
  // The memory figures for the queue sizes. Default: platform::GetMemoryStatus.
  std::function<bool(platform::MemoryStatus*)> memory_source;
  // The local time of day as "HH:MM:SS". Default: the clock.
  std::function<std::string()> time_of_day;
  // The local date as "MM/DD/YY". Default: the clock. The report's banner and the result GDSII's dates
  // read the two, so a test that fixes both gets the same bytes every time.
  std::function<std::string()> local_date;
  // Asked once the abort flag is set; true ends the run. Default: true (a batch run asks nobody).
  std::function<bool()> confirm_abort;
  // Replace the rule reader and the run flow (tests, and the stand-ins until those are built).
  std::function<bool()> parse_rule_file;
  std::function<bool()> run_flow;
  // The step generator and the label-text work area, called by the rule reader; empty does nothing
  // until those steps exist (the rule_dump driver lists the parsed deck here).
  std::function<bool()> generate_command_sequence;
  std::function<bool()> prepare_text_work_area;
  // Receives the "path:line: ERROR> ..." lines of the rule reader, without a line end. Default: stderr.
  std::function<void(std::string_view text)> diagnostics;
  // Runs the trapezoid sweep over the queue (a layer's edges), calling `emit` with the four corners
  // (x0 y0 ... x3 y3) of every trapezoid. Default: the engine's trapezoid sweep; empty: none written.
  std::function<bool(CEdgeBufDiskQ& queue, const std::function<void(const int32_t corners[8])>& emit)>
      trapezoid_sweep;
};

// The settings of the deck and the run that the pool set-up and the rule reader reset.
struct RunSettings {
  std::string substrate_layer;
  bool lumpcap = false;
  bool shapefile = false;
  double lambda = 1.0;
  int32_t connect_layer_id_counter = 0;
  std::vector<std::string> text_sequence;
  bool layer_edge_classification = false;
  int check_mode = 0;  // 0 FLAT, 1 CELL, 2 HIER, 3 COMP
  OutputNameEntry* output_names = nullptr;
  ConnectLayerEntry* connect_layers = nullptr;  // the CONNECT-LAYER sequence, in list order
  ContactLayerRecord* contact_layers = nullptr;
  NameEntry* delcel_patterns = nullptr;
  std::vector<std::string> power_nodes;
  std::vector<std::string> ground_nodes;
  std::vector<std::string> edtext_files;   // newest statement first
  std::vector<std::string> hedtext_files;  // newest statement first
};

struct SweepPools;    // the sweep's node and piece pools (sweep_records.cpp)
struct SweepContext;  // the sweep's shared state (sweep_engine.cpp)

struct PendingEdgeHeap {
  EdgeRingRecord** entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

class CRunContext {
 public:
  explicit CRunContext(const CRunSetup& setup = {});
  ~CRunContext();
  CRunContext(const CRunContext&) = delete;
  CRunContext& operator=(const CRunContext&) = delete;

  CRunSetup setup;

  // Folders, absolute: the project's (report), the top cell's (result), its "VERIFY" (run work) and the
  // one the operations work in now.
  std::string report_dir;
  std::string result_dir;
  std::string verify_dir;
  std::string work_dir;
  std::string top_cell_name;
  std::string rule_path;
  // The file and line of the statement the rule reader is on (the HCELL file while one is read); tagged
  // lines are then also shown as "path:line: ERROR> ..." on the diagnostics. Empty outside the reader.
  std::string source_path;
  int64_t source_line = 0;
  std::string spice_file;
  std::string netlist_name;
  int dialect = 0;  // 0 the own rule language, 1 Dracula
  CellRecord* top_cell = nullptr;

  platform::CRunLog run_log;  // drc.log
  std::unique_ptr<platform::CTextFileWriter> rule_report;  // DRC.REP while open

  // Set where a write, rename, allocation or work file fails; the run then ends as failed.
  bool failed = false;
  int32_t display_count = 0;
  int32_t output_count = 0;

  CRecordPools pools;
  CLayerTable layers;
  RunSettings settings;
  DeckState deck;  // the deck's description settings and lists, the current run cell
  DeviceDefinitionTable devices;
  // The rule compiler's state (engine/rules/rule_state.h), made on first use; InitRunPools drops it.
  std::shared_ptr<void> rule_state;
  // The output cell list and the open OUTPUT file (engine/checks/output_cells.cpp), made on first use.
  std::shared_ptr<void> check_outputs;
  // The run's result files while they are written: the verification error file, the report, the summary
  // and the result GDSII (engine/layers/verification_file.cpp), made on first use.
  std::shared_ptr<void> result_files;
  // The report "DRC.1" and the summary "DRC.sum" while they are written, with the report's counters
  // (engine/layers/verification_report.cpp), made on first use.
  std::shared_ptr<void> result_report;
  // The error writers' kept placements of the checked cell and the occurrence marks
  // (engine/layers/check_errors.cpp), made on first use.
  std::shared_ptr<void> check_errors;
  // The connectivity steps' nodal relation table (engine/netlist/nodal_table.h), made on first use.
  std::shared_ptr<void> net_state;
  // The extractor's netlist, coordinate and shape files while they are written
  // (engine/netlist/netlist_outputs.h), made when the netlist is opened.
  std::shared_ptr<void> netlist_outputs;
  // The per-cell polygon records kept for the expansion (engine/layers/cell_layer_files.h), from the
  // cell reader to the end of the expansion.
  std::shared_ptr<void> kept_geometry;
  PendingEdgeHeap pending_edges;
  std::unique_ptr<SweepPools> sweep_pools;  // made at the first sweep allocation
  std::unique_ptr<SweepContext> sweep;      // made at the first sweep
  int32_t polygon_counter = 0;              // the running polygon number of the numbering writers
  int32_t region_counter = 0;               // the REGION writer's counter
  int64_t pending_serial = 0;
  // Bytes held by the buffers of all live edge queues, and the ceiling they share (the free-memory
  // estimate, taken at the first queue buffer; -1 until then).
  int64_t queue_bytes = 0;
  int64_t queue_ceiling = -1;
  std::vector<uint8_t> shape_flags;  // per shape index: bit 2 marks a self-intersecting polygon
  int32_t id_range_min = 0;          // the tag range of the last id range table
  int32_t id_range_max = 0;
  const struct TextRecord* soft_check_labels = nullptr;  // the node merge table of the soft-check output
  int64_t soft_check_label_count = 0;
  double user_unit = 1.0;              // of the cell file read last, in micrometres
  int32_t largest_point_count = 0;     // of the per-cell polygon files, for the scratch arrays
  bool any_hcell = false;              // the HCELL choice marked a cell
  // What the cell reader read: cells, shapes (polygons, paths, texts) and placements.
  int64_t read_cells = 0, read_shapes = 0, read_placements = 0;
  // The placements of the HCELL being checked in its parent (its "9INST" records), while it runs.
  struct InstanceRecord* cell_instances = nullptr;
  int32_t cell_instance_count = 0;
  int32_t* coordinates_x = nullptr;  // the cell reader's shared point buffers
  int32_t* coordinates_y = nullptr;
  int64_t coordinates_capacity = 0;

  LibraryRecord* libraries = nullptr;  // the open-library list, the project first
  LibraryRecord* last_found_library = nullptr;
  // Cells of the open libraries by name, every cell of a name in the order appended.
  CCellNameIndex cells_by_name;
  std::vector<CellRecord*> cells_by_id;  // index id; rebuilt when stale
  bool cells_by_id_stale = true;
};

// The run of this thread; CurrentRun() ends the process with a message when there is none, since every
// engine function needs one. Inline: the sweeps ask for it on every edge.
namespace run_detail {
extern thread_local constinit CRunContext* current_run;
[[noreturn]] void NoCurrentRun();
}  // namespace run_detail
inline CRunContext* CurrentRunOrNull() { return run_detail::current_run; }
inline CRunContext& CurrentRun() {
  CRunContext* run = run_detail::current_run;
  if (!run) [[unlikely]]
    run_detail::NoCurrentRun();
  return *run;
}

class CRunScope {
 public:
  explicit CRunScope(CRunContext& run);
  ~CRunScope();
  CRunScope(const CRunScope&) = delete;
  CRunScope& operator=(const CRunScope&) = delete;

 private:
  CRunContext* previous_;
};

void MarkRunFailed();
// Called by the engine's long loops. One relaxed atomic load while no abort is asked for; once it is,
// the run's confirmation decides: yes throws CRunAborted, no clears the request and the run goes on.
void PumpRunDialogMessages();
// The time of day by the run's clock.
std::string RunTimeOfDay();
// The local date by the run's clock, "MM/DD/YY".
std::string RunLocalDate();

// The case-folded key of the name indexes.
std::string FoldName(std::string_view name);

}  // namespace engine
