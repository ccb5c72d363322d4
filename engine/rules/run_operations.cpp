#include "engine/rules/run_operations.h"

#include <cstdlib>
#include <string>

#include "engine/checks/length_checks.h"
#include "engine/checks/pair_kernels.h"
#include "engine/checks/relation_edges.h"
#include "engine/checks/spacing_checks.h"
#include "engine/layers/cell_expansion.h"
#include "engine/layers/cell_reader.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/flatten_layer.h"
#include "engine/layers/hcell_choice.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/hcell_tree.h"
#include "engine/netlist/instance_pins.h"
#include "engine/netlist/label_nodes.h"
#include "engine/netlist/nodal_table.h"
#include "engine/netlist/region_numbers.h"
#include "engine/netlist/stamp_layer.h"
#include "engine/netlist/touch_nets.h"
#include "engine/rules/check_statements.h"
#include "engine/rules/edit_text_files.h"
#include "engine/rules/output_layer_files.h"
#include "engine/rules/parsed_rules.h"
#include "engine/rules/rule_state.h"

namespace engine {

bool NotBuiltOperation(std::string_view name) {
  LogRunMessage("ERROR> THE '%s' OPERATION IS NOT BUILT YET .", std::string(name).c_str());
  MarkRunFailed();
  CurrentRuleState().StepLoopStop = true;
  return false;
}

bool StepLoopStopRequested() { return CurrentRuleState().StepLoopStop; }
void ClearStepLoopStop() { CurrentRuleState().StepLoopStop = false; }

CRunOperations& CurrentRunOperations() {
  CRuleState& state = CurrentRuleState();
  if (!state.Operations) state.Operations = std::make_shared<CEngineOperations>();
  return *state.Operations;
}

void InstallRunOperations(std::shared_ptr<CRunOperations> operations) {
  CurrentRuleState().Operations = std::move(operations);
}

void SetSoftCheckStop() { CurrentRuleState().SoftCheckStopFlag = true; }
bool SoftCheckStopRequested() { return CurrentRuleState().SoftCheckStopFlag; }

constexpr char kRunSummaryName[] = "DRC.sum";

// The summary stays open until the run's state goes, which may be after the run scope has ended.
CEngineOperations::~CEngineOperations() {
  if (summary_) std::fclose(summary_);
}

bool CEngineOperations::CreateRunSummary() {
  if (summary_) CloseSummaryFile(summary_, kRunSummaryName, 0);
  summary_ = OpenSummaryFile(kRunSummaryName, "w");
  if (summary_) return true;
  LogRunMessage("ERROR> CAN'T CREATE THE VERIFY'S SUMMARY FILE '%s' ...", kRunSummaryName);
  return false;
}

bool CEngineOperations::GenerateAndLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateAndLayer(a, b, output);
}
bool CEngineOperations::GenerateOrLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateOrLayer(a, b, output);
}
bool CEngineOperations::GenerateNotLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateNotLayer(a, b, output);
}
bool CEngineOperations::GenerateXorLayer(const char* a, const char* b, const char* output) {
  return engine::GenerateXorLayer(a, b, output);
}
bool CEngineOperations::WriteOutputLayerTrapezoids(const char* layer, const char* cell, int32_t number,
                                                   int32_t datatype) {
  return engine::WriteOutputLayerTrapezoids(layer, cell, number, datatype);
}
bool CEngineOperations::WriteOutputLayerEdges(const char* first, const char* second, const char* cell,
                                              int32_t number, int32_t datatype) {
  return engine::WriteOutputLayerEdges(first, second, cell, number, datatype);
}
bool CEngineOperations::WriteOutputLayerTrpFile(const char* layer, const char* cell, int32_t number,
                                                int32_t datatype) {
  return engine::WriteOutputLayerTrpFile(layer, cell, number, datatype) >= 0;
}
namespace {

DistanceRule MakeDistanceRule(int32_t flags, const std::string& options, const char* a, const char* b, int32_t range,
                              double low, double high, const char* out1, const char* out2, const char* message) {
  DistanceRule r;
  r.flags = static_cast<uint32_t>(flags);
  r.options = options.c_str();
  r.a = a;
  r.b = b;
  r.code = range;
  r.limit1 = low;
  r.limit2 = high;
  r.out1 = out1;
  r.out2 = out2;
  r.message = message;
  r.error_width = CurrentDeck().ResolutionSetting;
  return r;
}

}  // namespace

bool CEngineOperations::UseLimitedExtensions(int32_t on) {
  SetUseLimitedExtensions(on != 0);
  return true;
}

bool CEngineOperations::EmptyPairRecords() {
  InitPairList(&PairRecords());
  return true;
}

bool CEngineOperations::ReleasePairRecords() {
  FreePairList(&PairRecords());
  return true;
}

bool CEngineOperations::GenerateRelationEdges(const char* a, const char* b, const char* out_a, const char* out_b,
                                              int32_t mode) {
  return engine::GenerateRelationEdges(a, b, out_a, out_b, mode);
}

bool CEngineOperations::GenerateBoundaryEdges(const char* a, const char* b) { return engine::GenerateBoundaryEdges(a, b); }

bool CEngineOperations::CheckEnclosure(int32_t flags, const char* a, const char* b, int32_t range, double low,
                                       double high, const char* out1, const char* out2, const char*,
                                       const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckEnclosure(MakeDistanceRule(flags, options, a, b, range, low, high, out1, out2, message));
}

bool CEngineOperations::CheckExternal(int32_t flags, const char* a, int32_t range, double low, double high,
                                      const char* out1, const char*, const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckExternal(MakeDistanceRule(flags, options, a, nullptr, range, low, high, out1, nullptr, message));
}

bool CEngineOperations::CheckSpacing(int32_t flags, const char* a, const char* b, int32_t range, double low,
                                     double high, const char* out1, const char* out2, const char*,
                                     const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckSpacing(MakeDistanceRule(flags, options, a, b, range, low, high, out1, out2, message));
}

bool CEngineOperations::CheckIntersect(int32_t flags, const char* a, const char* b, int32_t range, double low,
                                       double high, const char* out1, const char* out2, const char*,
                                       const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckIntersect(MakeDistanceRule(flags, options, a, b, range, low, high, out1, out2, message));
}

bool CEngineOperations::CheckLength(const char* a, int32_t range, double low, double high, const char* out,
                                    const char* message) {
  return engine::CheckLength(a, range, low, high, out, message);
}

bool CEngineOperations::CheckWidth(int32_t flags, const char* a, int32_t range, double low, double high,
                                   const char* out1, const char*, const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckWidth(MakeDistanceRule(flags, options, a, nullptr, range, low, high, out1, nullptr, message));
}

bool CEngineOperations::CheckWidthByLength(int32_t flags, const char* a, int32_t range, double low, double high,
                                           const char* out1, const char*, const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckWidthByLength(uint32_t(flags), options.c_str(), a, range, low, high, out1, message);
}

bool CEngineOperations::SelectLayerByArea(const char* input, const char* output, int32_t range, double low,
                                          double high, const char* message) {
  return engine::SelectLayerByArea(input, output, range, low, high, message);
}
bool CEngineOperations::CopyWorkDatFile(const char* from, const char* to) { return engine::CopyWorkDatFile(from, to); }
bool CEngineOperations::PrepareEditTextFiles() { return engine::GenerateEditTexts(); }
bool CEngineOperations::CopyLayerFile(const char* from, const char* to) { return engine::CopyLayerFile(from, to); }
bool CEngineOperations::IdentifyLayerText(const char* layer, const char* text_layer) {
  return engine::IdentifyLayerText(layer, text_layer);
}
bool CEngineOperations::StampLayer(const char* a, const char* b, const char* c, const char* d) {
  return engine::StampLayer(a, b, c, d);
}

bool CEngineOperations::ResetRegionNumbers() {
  StartRegionNumbering();
  return true;
}
bool CEngineOperations::IdentifyRegions(const char* layer, const char* output) {
  return IdentifyLayerRegions(layer, output);
}
bool CEngineOperations::CreateNodalRelationTable() { return engine::CreateNodalRelationTable(); }
bool CEngineOperations::ConnectLayers(const char* a, const char* b) { return engine::ConnectLayers(a, b); }
bool CEngineOperations::CompressNodes() { return engine::CompressNodes(); }
bool CEngineOperations::ConvertNodes(const char* a, const char* b) { return ConvertLayerNodes(a, b); }
bool CEngineOperations::ConvertPinNodes(const char* pins) { return engine::ConvertPinNodes(pins); }
bool CEngineOperations::CreateNetFile(const char* region, const char* terminal, const char* net) {
  return CreateNetByTouch(region, terminal, net);
}
bool CEngineOperations::InitTextArray() {
  engine::InitTextArray();
  return true;
}
bool CEngineOperations::AttachTextLayer(const char* target, const char* text, const char* unattached,
                                        int32_t source) {
  return engine::AttachTextLayer(target, text, unattached, source);
}
bool CEngineOperations::DisplayUnattachedText(const char* unattached, const char* text) {
  return engine::DisplayUnattachedText(unattached, text);
}
bool CEngineOperations::WriteTextRecords(const char* name) { return WriteAttachedLabels(name); }
bool CEngineOperations::GenerateLabelNodes(const char* texts, const char* pads) {
  return engine::GenerateLabelNodes(texts, pads);
}
bool CEngineOperations::BuildHcellTree(HcellTreeNode** root) { return engine::BuildHcellTree(root); }
bool CEngineOperations::SortPlacementHistory(const CellRecord* cell) { return engine::SortPlacementHistory(cell); }
bool CEngineOperations::UpdateInstancePinsFromComposite() { return engine::UpdateInstancePinsFromComposite(); }
bool CEngineOperations::LoadInstancePins(const char* pins) { return engine::LoadInstancePins(pins); }
// The third operand names the pin shapes again; the connection reads them once.
bool CEngineOperations::ConnectLayerPinsBetweenCells(const char* a, const char* b, const char*) {
  return engine::ConnectLayerPinsBetweenCells(a, b);
}
bool CEngineOperations::UpdateInstancePins(const char* pins) { return engine::UpdateInstancePins(pins); }
bool CEngineOperations::GenerateCellPinEdges(const char* a, const char* b, const char* c) {
  return engine::GenerateCellPinEdges(a, b, c);
}
bool CEngineOperations::LoadTextRecords(const char* name) { return engine::LoadTextRecords(name); }
bool CEngineOperations::WriteUsedTextRecords(const char* name) { return engine::WriteUsedTextRecords(name); }
bool CEngineOperations::ApplyVirtualWiring(const char* a, const char* b) {
  return VirtualWiring(a, b, CurrentRuleSettings().KeepVirtualWires != 0);
}
bool CEngineOperations::ReadCellLayouts() { return engine::ReadCellLayouts(); }
bool CEngineOperations::ChooseHcells() { return engine::ChooseHcells(); }
bool CEngineOperations::ExpandCells() { return engine::ExpandCells(); }
bool CEngineOperations::ResetCheckModeWithoutHcell() { return engine::ResetCheckModeWithoutHcell(); }
bool CEngineOperations::FlattenLayer(const char* input, const char* output) {
  return engine::FlattenLayer(input, output);
}

bool CEngineOperations::ReadCellInstancesOf(const CellRecord* cell) {
  ReleaseCellInstances(cell);
  if (!cell) return false;
  CRunContext& run = CurrentRun();
  InstanceRecord* records = nullptr;
  const int32_t count = engine::ReadCellInstancesOf("9INST", cell->id, &records);
  if (count < 0) return false;
  run.cell_instances = records;
  run.cell_instance_count = count;
  return true;
}

bool CEngineOperations::ReleaseCellInstances(const CellRecord*) {
  CRunContext& run = CurrentRun();
  std::free(run.cell_instances);
  run.cell_instances = nullptr;
  run.cell_instance_count = 0;
  return true;
}

}  // namespace engine
