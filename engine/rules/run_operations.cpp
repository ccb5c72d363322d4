/*
 * Carries out the steps of a rule run by passing each one from the CRunOperations interface to a
 * free function of the engine, with the outcome returned as a bool. Callers reach it through
 * CurrentRunOperations, which hands out the object held in the rule state and creates a
 * CEngineOperations when none is installed. The adapter methods mainly reorder operands, turn
 * integer settings into bools, or unify differing return conventions. State lives outside the
 * object: two stop flags in the rule state, the pair list behind PairRecords, and the instance
 * array in the run context. The order of steps is therefore up to the caller, and steps that share
 * such state depend on what ran before them.
 */
#include "engine/rules/run_operations.h"

#include <cstdlib>
#include <string>

#include "engine/checks/length_checks.h"
#include "engine/checks/pair_kernels.h"
#include "engine/checks/problem_geometry.h"
#include "engine/checks/relation_edges.h"
#include "engine/checks/result_gdsii.h"
#include "engine/checks/spacing_checks.h"
#include "engine/layers/boundary_walk.h"
#include "engine/layers/cell_expansion.h"
#include "engine/layers/cell_reader.h"
#include "engine/layers/corner_markers.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/flatten_layer.h"
#include "engine/layers/hcell_choice.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_pins.h"
#include "engine/layers/layer_windows.h"
#include "engine/layers/octbias_grow.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/plength_relocate.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/select_operations.h"
#include "engine/layers/soft_connect.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/verification_report.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/back_annotation.h"
#include "engine/netlist/cell_frames.h"
#include "engine/netlist/device_networks.h"
#include "engine/netlist/device_parameters.h"
#include "engine/netlist/erc_checks.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/hcell_tree.h"
#include "engine/netlist/net_merges.h"
#include "engine/netlist/path_check.h"
#include "engine/netlist/shape_file_output.h"
#include "engine/netlist/short_path.h"
#include "engine/netlist/spice_writer.h"
#include "engine/netlist/softchk_outputs.h"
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

// Fails a step that has no implementation: it logs the name, marks the run failed and raises the
// step-loop stop. It always returns false, so an operation can end with a return of this call. The
// view is copied into a std::string because %s needs a terminating zero, which a string_view does
// not guarantee.
bool NotBuiltOperation(std::string_view name) {
  LogRunMessage("ERROR> THE '%s' OPERATION IS NOT BUILT YET .", std::string(name).c_str());
  MarkRunFailed();
  CurrentRuleState().StepLoopStop = true;
  return false;
}

// The flag is sticky: reading it does not reset it, so a loop that is to run again after a stop
// needs ClearStepLoopStop first. The soft-check stop is a separate flag and is not touched by that
// reset.
bool StepLoopStopRequested() { return CurrentRuleState().StepLoopStop; }
void ClearStepLoopStop() { CurrentRuleState().StepLoopStop = false; }

// Creates the default engine on first use, so the returned reference always has an object behind
// it. The rule state owns that object. Fetch the reference again after InstallRunOperations rather
// than keeping it, since the replaced object may already be destroyed.
CRunOperations& CurrentRunOperations() {
  CRuleState& state = CurrentRuleState();
  if (!state.Operations) state.Operations = std::make_shared<CEngineOperations>();
  return *state.Operations;
}

// Takes over a share of the given object and drops the state's share of the previous one, which is
// destroyed if nobody else holds it. Installing a null pointer is a way back to the default,
// because the next CurrentRunOperations call then builds a new CEngineOperations.
void InstallRunOperations(std::shared_ptr<CRunOperations> operations) {
  CurrentRuleState().Operations = std::move(operations);
}

// Raised by GenerateSoftchkLayer when the soft check asks for a stop. It is kept apart from the
// step's own return value, so a step can succeed and still request the stop.
void SetSoftCheckStop() { CurrentRuleState().SoftCheckStopFlag = true; }
bool SoftCheckStopRequested() { return CurrentRuleState().SoftCheckStopFlag; }

CEngineOperations::~CEngineOperations() = default;

// The engine:: prefix is essential wherever a method shares its name with the free function.
// Inside a member function an unqualified name finds the member first, so without the prefix the
// method would call itself without end.
bool CEngineOperations::CreateRunSummary() { return engine::CreateRunSummary(); }
bool CEngineOperations::StartVerificationErrorFile(const char* name) { return engine::StartVerificationErrorFile(name); }
bool CEngineOperations::OpenVerificationReport(const char* name) { return engine::OpenVerificationReport(name); }
bool CEngineOperations::ListProblemGeometry() { return engine::ListProblemGeometry(); }
bool CEngineOperations::WriteResultGdsii() { return engine::WriteResultGdsii(); }
// No prefix is needed here because the free function has a different name, so the lookup goes past
// the class and finds it in the namespace. Adding a member called FinishVerificationErrorFile
// would change which one is called.
bool CEngineOperations::CloseVerificationErrorFile(const char* name) { return FinishVerificationErrorFile(name); }
bool CEngineOperations::CloseVerificationReport(const char* name) { return engine::CloseVerificationReport(name); }
// Returns true regardless of what the discard did, so a caller cannot learn of a failed cleanup
// from this result.
bool CEngineOperations::DiscardVerificationFiles() {
  engine::DiscardVerificationFiles();
  return true;
}
bool CEngineOperations::RunErrorCommand(const char* input, const char* output, const char* message) {
  return engine::RunErrorCommand(input, output, message);
}

// The four Boolean steps share one operand order, both inputs first and the output last. The order
// of the inputs matters for GenerateNotLayer, since A and not B differs from B and not A; AND, OR
// and XOR are symmetric as set operations.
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
// Unlike the trapezoid and edge writers beside it, this one gets a number back, and negative means
// failure. The comparison must stay: a plain conversion to bool would turn 0 into a failure and -1
// into a success, while here 0 gives true and -1 gives false.
bool CEngineOperations::WriteOutputLayerTrpFile(const char* layer, const char* cell, int32_t number,
                                                int32_t datatype) {
  return engine::WriteOutputLayerTrpFile(layer, cell, number, datatype) >= 0;
}
namespace {

// Packs the loose operands of a distance step into the single rule that the check functions take.
// The rule is filled from options.c_str(), so the caller must keep the string alive and unchanged
// while the rule is in use; the check methods do this with a named local that lasts until the
// check returns. One-layer checks pass null for b and out2.
DistanceRule MakeDistanceRule(int32_t flags, const std::string& options, const char* a, const char* b, int32_t range,
                              double low, double high, const char* out1, const char* out2, const char* message) {
  DistanceRule r;
  // The conversion to unsigned keeps the bit pattern, so a flag word with the top bit set
  // survives: -1 becomes 0xFFFFFFFF.
  r.flags = static_cast<uint32_t>(flags);
  r.options = options.c_str();
  r.a = a;
  r.b = b;
  // The range operand is stored as the rule's code, and the two bounds follow as limit1 and
  // limit2. Nothing here checks that low is below high or whether the code needs both of them;
  // they are passed on as given.
  r.code = range;
  r.limit1 = low;
  r.limit2 = high;
  r.out1 = out1;
  r.out2 = out2;
  r.message = message;
  // Taken from the deck that is current at the moment of the call, not from the step. The deck's
  // resolution therefore has to be set before a distance check runs, and a later change only
  // affects rules made after it.
  r.error_width = CurrentDeck().ResolutionSetting;
  return r;
}

}  // namespace

// Any non-zero operand switches the setting on, so 1 and -1 act alike. The setting is not tied to
// this step: it stays in force for later steps until it is set again.
bool CEngineOperations::UseLimitedExtensions(int32_t on) {
  SetUseLimitedExtensions(on != 0);
  return true;
}

// Works on the one list that PairRecords() returns, as ReleasePairRecords does, so the two steps
// affect every user of that list. Neither takes a name, and both report true unconditionally.
bool CEngineOperations::EmptyPairRecords() {
  InitPairList(&PairRecords());
  return true;
}

bool CEngineOperations::ReleasePairRecords() {
  FreePairList(&PairRecords());
  return true;
}

// Both inputs come first here and then both outputs, while GenerateBoundaryEdgesOfBoth pairs each
// input with its own output. All four are plain strings, so operands copied from one call to the
// other in the wrong order still compile.
bool CEngineOperations::GenerateRelationEdges(const char* a, const char* b, const char* out_a, const char* out_b,
                                              int32_t mode) {
  return engine::GenerateRelationEdges(a, b, out_a, out_b, mode);
}

bool CEngineOperations::GenerateBoundaryEdges(const char* a, const char* b) { return engine::GenerateBoundaryEdges(a, b); }

bool CEngineOperations::GenerateBoundaryEdgesOfBoth(const char* a, const char* out_a, const char* b,
                                                    const char* out_b) {
  // The last argument is fixed to true and cannot be chosen by the step; a caller that needs the
  // other behaviour has to go to the free function directly.
  return engine::GenerateBoundaryEdgesOfBoth(a, out_a, b, out_b, true);
}

// A two-layer check with two outputs. The flags reach the check in two forms, as raw bits and as
// the option text derived from them, and both must come from the same value or the rule would
// contradict itself. The unnamed operand before the message is accepted for the interface but not
// used.
bool CEngineOperations::CheckEnclosure(int32_t flags, const char* a, const char* b, int32_t range, double low,
                                       double high, const char* out1, const char* out2, const char*,
                                       const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckEnclosure(MakeDistanceRule(flags, options, a, b, range, low, high, out1, out2, message));
}

// A one-layer check: the second layer and second output of the rule are null, which is how it
// differs from CheckSpacing with its two layers and two outputs. The unnamed operand before the
// message is dropped.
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

// Takes no flags, so there is no option text to build and no DistanceRule. The deck's resolution
// setting is not handed over either, in contrast to the checks that go through MakeDistanceRule.
bool CEngineOperations::CheckLength(const char* a, int32_t range, double low, double high, const char* out,
                                    const char* message) {
  return engine::CheckLength(a, range, low, high, out, message);
}

// Fills the rule in the same one-layer form as CheckExternal, with null for the second layer and
// output; only the function that receives the rule differs.
bool CEngineOperations::CheckWidth(int32_t flags, const char* a, int32_t range, double low, double high,
                                   const char* out1, const char*, const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckWidth(MakeDistanceRule(flags, options, a, nullptr, range, low, high, out1, nullptr, message));
}

// Passes the operands one by one instead of through MakeDistanceRule, so a field added to
// DistanceRule does not reach this check by itself. The named options string must stay in scope
// for the call, because the check gets a pointer into it.
bool CEngineOperations::CheckWidthByLength(int32_t flags, const char* a, int32_t range, double low, double high,
                                           const char* out1, const char*, const char* message) {
  const std::string options = CheckOptionLettersToText(uint32_t(flags));
  return engine::CheckWidthByLength(uint32_t(flags), options.c_str(), a, range, low, high, out1, message);
}

bool CEngineOperations::SelectLayerByArea(const char* input, const char* output, int32_t range, double low,
                                          double high, const char* message) {
  return engine::SelectLayerByArea(input, output, range, low, high, message);
}
bool CEngineOperations::SizeLayer(const char* input, const char* output, double amount) {
  return engine::SizeLayer(input, output, amount);
}
bool CEngineOperations::OctbiasLayer(const char* input, const char* output, double amount) {
  return engine::OctbiasLayer(input, output, amount);
}
// The four amounts run right, top, left, bottom, which is counter-clockwise from the right side.
// They are all doubles, so a swapped pair compiles and silently moves the wrong edges. SizeLayer
// is the form with one amount.
bool CEngineOperations::GrowShrinkLayer(const char* input, const char* output, double right, double top, double left,
                                        double bottom) {
  return engine::GrowShrinkLayer(input, output, right, top, left, bottom);
}
bool CEngineOperations::CornerLayer(int32_t mode, int32_t flags, const char* input, const char* output,
                                    double distance) {
  return engine::CornerLayer(mode, flags, input, output, distance);
}
bool CEngineOperations::CheckAngle(const char* input, const char* output, int32_t mode, const char* message) {
  return engine::CheckAngle(input, output, mode, message);
}
bool CEngineOperations::PlengthLayer(const char* input, const char* output, int32_t range, double low, double high,
                                     const char* message) {
  return engine::PlengthLayer(input, output, range, low, high, message);
}
bool CEngineOperations::RelocateLayer(const char* input, const char* output, double x, double y,
                                      double magnification) {
  return engine::RelocateLayer(input, output, x, y, magnification);
}
// Receives the whole step payload instead of separate operands, so the meaning of its fields is
// settled in the selection code. A change to the payload's layout has to be checked there, not
// only in the methods with unpacked operands.
bool CEngineOperations::SelectByRelation(const StepPayload& payload) { return engine::SelectByRelation(payload); }
bool CEngineOperations::SoftConnectLayers(const char* upper, const char* lower, const char* error, const char* table) {
  return engine::SoftConnectLayers(upper, lower, error, table);
}
bool CEngineOperations::ApplyWindows() { return engine::ApplyWindows(); }
bool CEngineOperations::GenerateLayerPins(const char* a, const char* b) { return engine::GenerateLayerPins(a, b); }
bool CEngineOperations::CopyWorkDatFile(const char* from, const char* to) { return engine::CopyWorkDatFile(from, to); }
bool CEngineOperations::PrepareEditTextFiles() { return engine::GenerateEditTexts(); }
bool CEngineOperations::CopyLayerFile(const char* from, const char* to) { return engine::CopyLayerFile(from, to); }
bool CEngineOperations::IdentifyLayerText(const char* layer, const char* text_layer) {
  return engine::IdentifyLayerText(layer, text_layer);
}
bool CEngineOperations::StampLayer(const char* a, const char* b, const char* c, const char* d) {
  return engine::StampLayer(a, b, c, d);
}

// StartRegionNumbering affects numbering state outside this object, so calling this between two
// IdentifyRegions steps can change the numbers the second one gives. True is returned in every
// case.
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
// Hands the tree back through root. WriteInstanceTables, VisitCellTreeOnce and
// WritePlacementHistories take such a root as read-only input, so the build has to succeed before
// they are called with it.
bool CEngineOperations::BuildHcellTree(HcellTreeNode** root) { return engine::BuildHcellTree(root); }
bool CEngineOperations::WriteInstanceTables(const HcellTreeNode* root) { return engine::WriteInstanceTables(root); }
bool CEngineOperations::VisitCellTreeOnce(const HcellTreeNode* root) { return engine::VisitCellTreeOnce(root); }
bool CEngineOperations::WritePlacementHistories(const HcellTreeNode* root) {
  return engine::WritePlacementHistories(root);
}
bool CEngineOperations::GenerateInstancePins(const char* a, const char* b, const char* c) {
  return engine::GenerateInstancePins(a, b, c);
}
bool CEngineOperations::ConnectLayerPinsCompositeToCells(const char* a, const char* b, const char* c, const char* d,
                                                         const char* e) {
  return engine::ConnectLayerPinsCompositeToCells(a, b, c, d, e);
}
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
// Whether virtual wires are kept comes from the rule settings, not from the step's operands. The
// value is read at each call, and any non-zero number means keep.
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

// Loads the instances of one cell into the run context, replacing those of the cell before it. A
// count of 3 stores the array and 3 and returns true; 0 is also a success, for a cell without
// instances; -1 returns false and leaves the context empty.
bool CEngineOperations::ReadCellInstancesOf(const CellRecord* cell) {
  // Must come before the null test and the read. The old array is then gone on every path, so a
  // failure can never leave the previous cell's instances in place to be taken for this cell's.
  ReleaseCellInstances(cell);
  if (!cell) return false;
  CRunContext& run = CurrentRun();
  InstanceRecord* records = nullptr;
  // The records go into a local pointer first, so the run context is only changed once the count
  // is known to be valid. The count doubles as the status, which is why the test is for negative
  // values and not for zero.
  const int32_t count = engine::ReadCellInstancesOf("9INST", cell->id, &records);
  if (count < 0) return false;
  // Ownership passes to the run context here. ReleaseCellInstances gives the array back with
  // std::free, so the reader must allocate it with malloc or a relative, not with new.
  run.cell_instances = records;
  run.cell_instance_count = count;
  return true;
}

// The cell operand is ignored because the context holds one array at a time; whichever cell it
// belongs to is released, and a null cell is fine. Calling it twice is harmless, as std::free
// accepts null.
bool CEngineOperations::ReleaseCellInstances(const CellRecord*) {
  CRunContext& run = CurrentRun();
  std::free(run.cell_instances);
  // Clearing both fields right after the free prevents a second free on the next call, and keeps
  // the count from describing an array that no longer exists.
  run.cell_instances = nullptr;
  run.cell_instance_count = 0;
  return true;
}

bool CEngineOperations::MergeNetFiles(const char* a, const char* b, const char* output) {
  return engine::MergeNetFiles(a, b, output);
}
bool CEngineOperations::CopyNetFile(const char* from, const char* to) { return engine::CopyNetFile(from, to); }
bool CEngineOperations::GenerateWidthParameterFile(const char* a, const char* b, const char* c, const char* output) {
  return engine::GenerateWidthParameterFile(a, b, c, output);
}
bool CEngineOperations::GenerateAreaParameterFile(const char* a, const char* b) {
  return engine::GenerateAreaParameterFile(a, b);
}
bool CEngineOperations::GeneratePerimeterParameterFile(const char* a, const char* b) {
  return engine::GeneratePerimeterParameterFile(a, b);
}
// The payload's order: gate, source/drain and substrate nets, the network, the source/drain layer.
bool CEngineOperations::BuildMosNetwork(const char* a, const char* b, const char* c, const char* region,
                                        const char* gate) {
  return GenerateMosNetwork(a, b, c, region, gate);
}
// The last two names (the terminal layers of the width files) are implied by the network's name.
bool CEngineOperations::BuildLddNetwork(const char* a, const char* b, const char* c, const char* d,
                                        const char* region, const char*, const char*) {
  return GenerateLddNetwork(a, b, c, d, region);
}
bool CEngineOperations::BuildCapacitorNetwork(const char* a, const char* b, const char* c, const char* region,
                                              double value1, double value2) {
  return GenerateCapacitorNetwork(a, b, c, region, value1, value2);
}
bool CEngineOperations::BuildResistorNetwork(const char* a, const char* b, const char* region, double value) {
  return GenerateResistorNetwork(a, b, region, value);
}
bool CEngineOperations::BuildDiodeNetwork(const char* a, const char* b, const char* c, const char* region) {
  return GenerateDiodeNetwork(a, b, c, region);
}
bool CEngineOperations::BuildBjtNetwork(const char* a, const char* b, const char* c, const char* d,
                                        const char* region, const char* t3) {
  return GenerateBjtNetwork(a, b, c, d, region, t3);
}
// The general form of the network steps: the element name and the number of terminals are
// operands, where the MOS, LDD, capacitor, resistor, diode and BJT steps each have a function of
// their own. The terminal count is not compared here with the names supplied in a to d.
bool CEngineOperations::BuildElementNetwork(const char* element, int32_t terminals, const char* a, const char* b,
                                            const char* c, const char* d, const char* region) {
  return GenerateElementNetwork(element, terminals, a, b, c, d, region);
}
// The first operand is not read.
bool CEngineOperations::MergeSameCapacitors(int32_t, const char* a, const char* b, const char* pads) {
  return engine::MergeSameCapacitors(a, b, pads);
}
bool CEngineOperations::MergeSameDiodes(const char* a, const char* b, const char* pads) {
  return engine::MergeSameDiodes(a, b, pads);
}
bool CEngineOperations::CopyDeviceRegionId(const char* region, const char* output) {
  return GenerateDeviceRegionId(region, output);
}
bool CEngineOperations::MergeDeviceRegionIds(const char* a, const char* b, const char* output) {
  return engine::MergeDeviceRegionIds(a, b, output);
}
bool CEngineOperations::InitErcModule() { return engine::InitErcModule(); }
bool CEngineOperations::SetErcFlags() { return engine::SetErcFlags(); }
bool CEngineOperations::ResetErcFlags() { return engine::ResetErcFlags(); }
bool CEngineOperations::ReadErcEdgeFile(const char* layer) { return engine::ReadErcEdgeFile(layer); }
bool CEngineOperations::CheckEconnect(const char* a, int32_t condition, const char* b, const char* pads) {
  return ErcEconnect(a, condition, b, pads);
}
// Relation and count are neighbouring int32_t operands, as they are in CheckElcount, so swapping
// them gives no compile error. The relation comes first and the number it is compared with second.
bool CEngineOperations::CheckNdcount(const char* a, int32_t relation, int32_t count, const char* pads) {
  return ErcNdcount(a, relation, count, pads);
}
bool CEngineOperations::CheckLconnect(int32_t condition, const char* b, const char* pads) {
  return ErcLconnect(condition, b, pads);
}
bool CEngineOperations::CheckElcount(const char* a, int32_t relation, int32_t count, const char* pads) {
  return ErcElcount(a, relation, count, pads);
}
bool CEngineOperations::CheckOpenPath(const char* pads) { return ErcOpenPath(pads); }
bool CEngineOperations::CheckShortPath(const char* pads) { return ErcShortPath(pads); }
bool CEngineOperations::CheckProbe(const char* layer, const char* pads) { return ErcProbe(layer, pads); }
bool CEngineOperations::ResetErcOutput() { return BeginErcOutput(); }
bool CEngineOperations::OpenErcOutput(const char* name) { return CreateErcOutputFile(name); }
bool CEngineOperations::FilterErcEdgeFile(const char* layer, int32_t index) {
  return engine::FilterErcEdgeFile(layer, index);
}
bool CEngineOperations::OpenErcTrapezoidFile(const char* layer) { return GenerateTrapezoidFile(layer); }
// The message goes with the output's errors, not with each layer.
bool CEngineOperations::MergeErcTrapezoidFile(const char* layer, const char* name, const char*) {
  return MergeTrapezoidFile(layer, name);
}
bool CEngineOperations::WriteErcErrors(const char* name, const char* message) {
  return engine::WriteErcErrors(name, message);
}

bool CEngineOperations::BuildPathCheckNets() { return ErcConstructPathNets(); }
bool CEngineOperations::CheckPathLevel(int32_t level) { return ErcPathchkLevel(level); }
bool CEngineOperations::InitShortTest() { return InitShortCheck(); }
bool CEngineOperations::AttachForShortTest(const char* a, const char* b, const char* c) {
  return AttachForShortCheck(a, b, c);
}
bool CEngineOperations::ConnectForShortTest(const char* a, const char* b) { return ConnectForShortCheck(a, b); }
bool CEngineOperations::TouchForShortTest(const char* layer) { return TouchForShortCheck(layer); }
bool CEngineOperations::FilterShortPathTrapezoids(const char* name, const char* title) {
  return engine::FilterShortPathTrapezoids(name, title);
}
// The payload's order: the soft-connect layer, its soft-connection edges, the derived layer.
bool CEngineOperations::GenerateSoftchkLayer(const char* lower, const char* output, const char* upper) {
  // Starts as false so that the flag below is raised only if the copy sets it.
  bool stop = false;
  const bool ok = SoftchkCopyOutput(lower, output, upper, CurrentRuleSettings().AbortSoftchk != 0, &stop);
  // Only ever raises the flag. A later soft-check step that finds nothing to stop for does not
  // cancel a request made by an earlier one.
  if (stop) SetSoftCheckStop();
  return ok;
}
bool CEngineOperations::GenerateSoftchkOutputCell(const char* a, const char* b) { return SoftchkOutputCell(a, b); }
bool CEngineOperations::AccumulateSoftConnection(const char* a, const char* b, const char* c, int32_t option) {
  return SoftchkSelect(a, b, c, option);
}
// The soft check decides what to write and calls back into the supplied function to write it, so
// its results go through the same trapezoid writer as ordinary output layers.
bool CEngineOperations::OutputSoftchkCell(const char* lower, const char* layer, int32_t mode, const char* cell,
                                          int32_t number, int32_t datatype) {
  // The lambda captures nothing, so it does not depend on this object. Its call needs the engine::
  // prefix, because a lambda inside a member function still finds the member
  // WriteOutputLayerTrapezoids first, and that would require a captured this.
  return SoftchkWriteOutput(lower, layer, mode, cell, number, datatype,
                            [](const char* l, const char* c, int32_t n, int32_t d) {
                              return engine::WriteOutputLayerTrapezoids(l, c, n, d);
                            });
}

// Opens the cell that WriteSubcktEnd closes. In SPICE the lines between a subcircuit's header and
// its end belong to that subcircuit, so the device cards and subcircuit calls of a cell have to be
// written between these two steps.
bool CEngineOperations::WriteSubcktHeader(const char* ports, const char* globals) {
  return BeginSpiceCell(ports, globals);
}
bool CEngineOperations::WriteSubcktEnd() { return EndSpiceCell(); }
bool CEngineOperations::WriteSubcircuitCall(const char* instances, const char* pins, const char* labels) {
  return WriteSubcircuitCalls(instances, pins, labels);
}
bool CEngineOperations::WriteMosCards(const char* a, const char* b, const char* c, const char* d) {
  return engine::WriteMosCards(a, b, c, d);
}
// Goes to the LDD card writer, not to a variant of WriteMosCards. The two extra integers are
// passed through unchanged, and a change made to the plain MOS cards does not carry over to this
// step.
bool CEngineOperations::WriteMosCardsWithParams(const char* a, const char* b, const char* c, const char* d,
                                                int32_t e, int32_t f) {
  return WriteLddCards(a, b, c, d, e, f);
}
bool CEngineOperations::WriteCapacitorCards(const char* a, const char* b, const char* c, const char* d) {
  return engine::WriteCapacitorCards(a, b, c, d);
}
bool CEngineOperations::WriteResistorCards(const char* a, const char* b, const char* c, const char* d) {
  return engine::WriteResistorCards(a, b, c, d);
}
bool CEngineOperations::WriteDiodeCards(const char* a, const char* b, const char* c, const char* d) {
  return engine::WriteDiodeCards(a, b, c, d);
}
bool CEngineOperations::WriteBjtCards(const char* a, const char* b, const char* c, const char* d) {
  return engine::WriteBjtCards(a, b, c, d);
}
bool CEngineOperations::WriteElementCards(const char* a, const char* b, const char* c, const char* d) {
  return engine::WriteElementCards(a, b, c, d);
}
// Takes no operands, so everything the shape output needs must already be in the engine's state
// when this step runs.
bool CEngineOperations::WriteNetShapeFile() { return GenerateNetShapes(); }
bool CEngineOperations::PrepareBackAnnotateNet(const char* pads) { return engine::PrepareBackAnnotateNet(pads); }
bool CEngineOperations::BackAnnotateNet(const char* a, const char* b) { return engine::BackAnnotateNet(a, b); }
bool CEngineOperations::WriteBackAnnotateNetMap(const char* name) { return engine::WriteBackAnnotateNetMap(name); }

}  // namespace engine
