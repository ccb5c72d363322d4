#pragma once
// The real-time check engine: the symbol table and the installed rule program (written by the rule
// compiler), the halo, and the run of one job. A job's shapes become merged per-layer outlines, the
// program's steps run over them in order (derived layers, error outputs, perimeter lengths and edge
// checks), and the errors they report are collected into a new list. Only one thread at a time uses an
// engine: the compiler while no worker runs, the worker while it runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/document/rt_drc_errors.h"
#include "editor/verification/rtdrc/rule_program.h"
#include "geometry/bool_edge_list.h"

struct CRtDrcShape;

class CRtDrcEngine {
 public:
  CRtDrcEngine();
  ~CRtDrcEngine();
  CRtDrcEngine(const CRtDrcEngine&) = delete;
  CRtDrcEngine& operator=(const CRtDrcEngine&) = delete;

  // --- symbols and program (the compiler) ---
  // With at least one name: empties the table and adds the names in order, so symbol i is technology
  // layer i. An empty list changes nothing.
  void ResetSymbols(const std::vector<std::string>& layer_names);
  // Appends the name: 1; 0 without change for an empty name, one already present (any case) or a full
  // table of kRtDrcMaxSymbols.
  int AddSymbol(std::string_view name);
  // The number of the name compared without regard to case; -1 for an empty or unknown name.
  int FindSymbol(std::string_view name) const;
  int SymbolCount() const { return int(symbols_.size()); }
  const std::string& Symbol(int index) const { return symbols_[size_t(index)]; }

  // Replaces the installed program; a null program is ignored.
  void InstallProgram(std::unique_ptr<RtDrcProgram> program);
  const RtDrcProgram* Program() const { return program_.get(); }
  // Whether the installed program reads symbol `index` (a layer that a step loads or combines).
  bool ReadsLayer(int index) const { return index >= 0 && index < kRtDrcMaxSymbols && reads_[size_t(index)]; }

  // The halo in database units (0.001 micrometre); 0 when the engine is created.
  int32_t Halo() const { return halo_; }
  void SetHalo(int32_t database_units) { halo_ = database_units; }

  // --- one job (the worker) ---
  // Fills the drawn layers' edge lists with the merged outlines of the shapes (layer 0 to 255) and
  // appends each shape's name to `names` in job order. The shapes are consumed.
  void BuildLayers(std::vector<CRtDrcShape>& shapes, std::vector<std::string>* names);
  // Runs the program over the layers; empties every layer afterwards. Without a program nothing is found.
  int Run();
  // The errors found since the last take (empty when none).
  std::vector<RtDrcError> TakeErrors();

  // The merged edges of symbol `index` (the drawn layers after BuildLayers, derived ones during Run).
  BoolEdgeList& Layer(int index) { return layers_[size_t(index)]; }

  // --- error building (the checks) ---
  void BeginError();
  // Adds a marker segment and grows the box; the name's parts between "&" join the error's names once.
  void AddErrorSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* name);
  void SetErrorLabel(int32_t x, int32_t y, const std::string& message);
  // Numbers the error and appends it to the list.
  void EndError();
  // One segment along the edge, with the message at its (x1, y1).
  void ReportEdge(const BoolEdge& e, const std::string& message);
  // A segment per edge of [first, last), each from (x1, y1) to (x2, y2), the message at the first's start.
  void ReportLoop(const BoolEdge* first, const BoolEdge* last, const std::string& message);

 private:
  void RunBoolean(const RtDrcStep& step);
  void RunErrorOutput(const RtDrcStep& step);
  void RunPerimeter(const RtDrcStep& step);
  void RunCheckStep(const RtDrcStep& step);
  void Load(int layer, BoolEdgeList& operand);
  void Classify();
  void RunEdgePairs(int kind, const RtDrcStep& step);
  void RunLength(const RtDrcStep& step);
  void ClearOperands();

  std::vector<std::string> symbols_;
  std::unordered_map<std::string, int> index_;  // upper-cased name -> number
  std::unique_ptr<RtDrcProgram> program_;
  std::vector<bool> reads_ = std::vector<bool>(size_t(kRtDrcMaxSymbols), false);
  int32_t halo_ = 0;

  std::unique_ptr<BoolEdgeList[]> layers_;  // kRtDrcMaxSymbols lists
  BoolEdgeList a_, b_;
  std::vector<RtDrcError> errors_;
  std::optional<RtDrcError> current_;
  int32_t counter_ = 0;
};

// Rounds half away from zero into the int32 range.
int32_t RtDrcRound(double v);
