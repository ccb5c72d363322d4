#pragma once
// The engine operations the run flow and the step executors call, behind one interface so that a run can be
// driven over a recording double and so that operations still to be built fail by name instead of
// silently. The run's operations default to CEngineOperations; a test or a driver installs its own after
// the deck is read. The operations are listed once, in run_operation_list.h.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <tuple>

#include "engine/layers/layout_records.h"
#include "engine/layers/record_pools.h"
#include "engine/rules/run_operation_list.h"

namespace engine {

// Logs "ERROR> THE '<name>' OPERATION IS NOT BUILT YET .", marks the run failed and asks the step loop to
// stop after the current step. Answers false.
bool NotBuiltOperation(std::string_view name);
// Set by NotBuiltOperation; the step loop reads it after each step.
bool StepLoopStopRequested();
void ClearStepLoopStop();

// Each operation answers false when it failed (it has logged why and, for an operation's own failure,
// marked the run failed). An operation no subclass provides is not built yet (NotBuiltOperation).
class CRunOperations {
 public:
  virtual ~CRunOperations() = default;
#define SUITE_DECLARE_RUN_OPERATION(name, parameters, arguments) \
  virtual bool name parameters {                                 \
    std::ignore = std::forward_as_tuple arguments;               \
    return NotBuiltOperation(#name);                             \
  }
  SUITE_RUN_OPERATIONS(SUITE_DECLARE_RUN_OPERATION)
#undef SUITE_DECLARE_RUN_OPERATION

  // Two boundary payloads of a check step that follow one another: what GenerateBoundaryEdges(a, out_a)
  // and then GenerateBoundaryEdges(b, out_b) do, the second also after a failed first. The engine makes
  // the two merges side by side where it can.
  virtual bool GenerateBoundaryEdgesOfBoth(const char* a, const char* out_a, const char* b, const char* out_b) {
    const bool first = GenerateBoundaryEdges(a, out_a);
    const bool second = GenerateBoundaryEdges(b, out_b);
    return first && second;
  }
};

// The engine's own operations: what is built is called, every other operation reports itself as not built.
class CEngineOperations : public CRunOperations {
 public:
  CEngineOperations() = default;
  ~CEngineOperations() override;
  CEngineOperations(const CEngineOperations&) = delete;
  CEngineOperations& operator=(const CEngineOperations&) = delete;

  // The result files: the summary, the verification error file, the report, the problem-geometry
  // listing and the result GDSII, committed together by CloseVerificationReport.
  bool CreateRunSummary() override;
  bool StartVerificationErrorFile(const char* name) override;
  bool OpenVerificationReport(const char* name) override;
  bool ListProblemGeometry() override;
  bool WriteResultGdsii() override;
  // The error file's last line and close (FinishVerificationErrorFile).
  bool CloseVerificationErrorFile(const char* name) override;
  bool CloseVerificationReport(const char* name) override;
  bool DiscardVerificationFiles() override;
  bool RunErrorCommand(const char* input, const char* output, const char* message) override;
  bool GenerateAndLayer(const char* a, const char* b, const char* output) override;
  bool GenerateOrLayer(const char* a, const char* b, const char* output) override;
  bool GenerateNotLayer(const char* a, const char* b, const char* output) override;
  bool GenerateXorLayer(const char* a, const char* b, const char* output) override;
  bool WriteOutputLayerTrapezoids(const char* layer, const char* cell, int32_t number, int32_t datatype) override;
  bool WriteOutputLayerEdges(const char* first, const char* second, const char* cell, int32_t number,
                             int32_t datatype) override;
  bool WriteOutputLayerTrpFile(const char* layer, const char* cell, int32_t number, int32_t datatype) override;
  bool SelectLayerByArea(const char* input, const char* output, int32_t range, double low, double high,
                         const char* message) override;
  // Sizing, corners, chamfers, face moves, perimeters and relocation of layers.
  bool SizeLayer(const char* input, const char* output, double amount) override;
  bool OctbiasLayer(const char* input, const char* output, double amount) override;
  bool GrowShrinkLayer(const char* input, const char* output, double right, double top, double left,
                       double bottom) override;
  bool CornerLayer(int32_t mode, int32_t flags, const char* input, const char* output, double distance) override;
  bool CheckAngle(const char* input, const char* output, int32_t mode, const char* message) override;
  bool PlengthLayer(const char* input, const char* output, int32_t range, double low, double high,
                    const char* message) override;
  bool RelocateLayer(const char* input, const char* output, double x, double y, double magnification) override;
  bool SelectByRelation(const StepPayload& payload) override;
  bool SoftConnectLayers(const char* upper, const char* lower, const char* error, const char* table) override;
  bool ApplyWindows() override;
  bool GenerateLayerPins(const char* a, const char* b) override;
  bool CopyWorkDatFile(const char* from, const char* to) override;
  bool ReadCellLayouts() override;
  bool ChooseHcells() override;
  bool ExpandCells() override;
  bool ResetCheckModeWithoutHcell() override;
  bool FlattenLayer(const char* input, const char* output) override;
  // The cell's records of the "9INST" table in the current (its parent's) folder, kept in the run until
  // released; a cell without records there has none.
  bool ReadCellInstancesOf(const CellRecord* cell) override;
  bool ReleaseCellInstances(const CellRecord* cell) override;
  // The design-rule checks.
  bool UseLimitedExtensions(int32_t on) override;
  bool EmptyPairRecords() override;
  bool ReleasePairRecords() override;
  bool GenerateRelationEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode) override;
  bool GenerateBoundaryEdges(const char* a, const char* b) override;
  bool GenerateBoundaryEdgesOfBoth(const char* a, const char* out_a, const char* b, const char* out_b) override;
  bool CheckEnclosure(int32_t flags, const char* a, const char* b, int32_t range, double low, double high,
                      const char* out1, const char* out2, const char* ignored, const char* message) override;
  bool CheckExternal(int32_t flags, const char* a, int32_t range, double low, double high, const char* out1,
                     const char* ignored, const char* message) override;
  bool CheckSpacing(int32_t flags, const char* a, const char* b, int32_t range, double low, double high,
                    const char* out1, const char* out2, const char* ignored, const char* message) override;
  bool CheckIntersect(int32_t flags, const char* a, const char* b, int32_t range, double low, double high,
                      const char* out1, const char* out2, const char* ignored, const char* message) override;
  bool CheckLength(const char* a, int32_t range, double low, double high, const char* out,
                   const char* message) override;
  bool CheckWidth(int32_t flags, const char* a, int32_t range, double low, double high, const char* out1,
                  const char* ignored, const char* message) override;
  bool CheckWidthByLength(int32_t flags, const char* a, int32_t range, double low, double high, const char* out1,
                          const char* ignored, const char* message) override;
  bool PrepareEditTextFiles() override;
  bool CopyLayerFile(const char* from, const char* to) override;
  bool IdentifyLayerText(const char* layer, const char* text_layer) override;
  bool StampLayer(const char* a, const char* b, const char* c, const char* d) override;
  // Connectivity.
  bool ResetRegionNumbers() override;
  bool IdentifyRegions(const char* layer, const char* output) override;
  bool CreateNodalRelationTable() override;
  bool ConnectLayers(const char* a, const char* b) override;
  bool CompressNodes() override;
  bool ConvertNodes(const char* a, const char* b) override;
  bool ConvertPinNodes(const char* pins) override;
  bool CreateNetFile(const char* region, const char* terminal, const char* net) override;
  bool InitTextArray() override;
  bool AttachTextLayer(const char* target, const char* text, const char* unattached, int32_t source) override;
  bool DisplayUnattachedText(const char* unattached, const char* text) override;
  // The attached labels are sorted as they are written.
  bool SortTextRecords() override { return true; }
  bool WriteTextRecords(const char* name) override;
  bool GenerateLabelNodes(const char* texts, const char* pads) override;
  bool ApplyVirtualWiring(const char* a, const char* b) override;
  bool SortPlacementHistory(const CellRecord* cell) override;
  bool BuildHcellTree(HcellTreeNode** root) override;
  bool WriteInstanceTables(const HcellTreeNode* root) override;
  bool VisitCellTreeOnce(const HcellTreeNode* root) override;
  bool WritePlacementHistories(const HcellTreeNode* root) override;
  bool GenerateInstancePins(const char* a, const char* b, const char* c) override;
  bool ConnectLayerPinsCompositeToCells(const char* a, const char* b, const char* c, const char* d,
                                        const char* e) override;
  bool UpdateInstancePinsFromComposite() override;
  bool LoadInstancePins(const char* pins) override;
  bool ConnectLayerPinsBetweenCells(const char* a, const char* b, const char* c) override;
  bool UpdateInstancePins(const char* pins) override;
  bool GenerateCellPinEdges(const char* a, const char* b, const char* c) override;
  bool LoadTextRecords(const char* name) override;
  bool WriteUsedTextRecords(const char* name) override;
  // Devices: parameters, networks, merges.
  bool MergeNetFiles(const char* a, const char* b, const char* output) override;
  bool CopyNetFile(const char* from, const char* to) override;
  bool GenerateWidthParameterFile(const char* a, const char* b, const char* c, const char* output) override;
  bool GenerateAreaParameterFile(const char* a, const char* b) override;
  bool GeneratePerimeterParameterFile(const char* a, const char* b) override;
  bool BuildMosNetwork(const char* a, const char* b, const char* c, const char* region, const char* gate) override;
  bool BuildLddNetwork(const char* a, const char* b, const char* c, const char* d, const char* region,
                       const char* t2, const char* t3) override;
  bool BuildCapacitorNetwork(const char* a, const char* b, const char* c, const char* region, double value1,
                             double value2) override;
  bool BuildResistorNetwork(const char* a, const char* b, const char* region, double value) override;
  bool BuildDiodeNetwork(const char* a, const char* b, const char* c, const char* region) override;
  bool BuildBjtNetwork(const char* a, const char* b, const char* c, const char* d, const char* region,
                       const char* t3) override;
  bool BuildElementNetwork(const char* element, int32_t terminals, const char* a, const char* b, const char* c,
                           const char* d, const char* region) override;
  bool MergeSameCapacitors(int32_t mode, const char* a, const char* b, const char* pads) override;
  bool MergeSameDiodes(const char* a, const char* b, const char* pads) override;
  bool CopyDeviceRegionId(const char* region, const char* output) override;
  bool MergeDeviceRegionIds(const char* a, const char* b, const char* output) override;
  // The electrical rule checks and their output.
  bool InitErcModule() override;
  bool SetErcFlags() override;
  bool ResetErcFlags() override;
  bool ReadErcEdgeFile(const char* layer) override;
  bool CheckEconnect(const char* a, int32_t condition, const char* b, const char* pads) override;
  bool CheckNdcount(const char* a, int32_t relation, int32_t count, const char* pads) override;
  bool CheckLconnect(int32_t condition, const char* b, const char* pads) override;
  bool CheckElcount(const char* a, int32_t relation, int32_t count, const char* pads) override;
  bool CheckOpenPath(const char* pads) override;
  bool CheckShortPath(const char* pads) override;
  bool CheckProbe(const char* layer, const char* pads) override;
  bool ResetErcOutput() override;
  bool OpenErcOutput(const char* name) override;
  bool FilterErcEdgeFile(const char* layer, int32_t index) override;
  bool OpenErcTrapezoidFile(const char* layer) override;
  bool MergeErcTrapezoidFile(const char* layer, const char* name, const char* message) override;
  bool WriteErcErrors(const char* name, const char* message) override;
  // PATHCHK, the short-path search and SOFTCHK.
  bool BuildPathCheckNets() override;
  bool CheckPathLevel(int32_t level) override;
  bool InitShortTest() override;
  bool AttachForShortTest(const char* a, const char* b, const char* c) override;
  bool ConnectForShortTest(const char* a, const char* b) override;
  bool TouchForShortTest(const char* layer) override;
  bool FilterShortPathTrapezoids(const char* name, const char* title) override;
  bool GenerateSoftchkLayer(const char* lower, const char* output, const char* upper) override;
  bool GenerateSoftchkOutputCell(const char* a, const char* b) override;
  bool AccumulateSoftConnection(const char* a, const char* b, const char* c, int32_t option) override;
  bool OutputSoftchkCell(const char* lower, const char* layer, int32_t mode, const char* cell, int32_t number,
                         int32_t datatype) override;
  // The extractor's DISPLAY and NET SHAPES steps; each does nothing while no netlist is open.
  bool WriteSubcktHeader(const char* ports, const char* globals) override;
  bool WriteSubcktEnd() override;
  bool WriteSubcircuitCall(const char* instances, const char* pins, const char* labels) override;
  bool WriteMosCards(const char* a, const char* b, const char* c, const char* d) override;
  bool WriteMosCardsWithParams(const char* a, const char* b, const char* c, const char* d, int32_t e,
                               int32_t f) override;
  bool WriteCapacitorCards(const char* a, const char* b, const char* c, const char* d) override;
  bool WriteResistorCards(const char* a, const char* b, const char* c, const char* d) override;
  bool WriteDiodeCards(const char* a, const char* b, const char* c, const char* d) override;
  bool WriteBjtCards(const char* a, const char* b, const char* c, const char* d) override;
  bool WriteElementCards(const char* a, const char* b, const char* c, const char* d) override;
  bool WriteNetShapeFile() override;
  bool PrepareBackAnnotateNet(const char* pads) override;
  bool BackAnnotateNet(const char* a, const char* b) override;
  bool WriteBackAnnotateNetMap(const char* name) override;
};

// The operations of the current run: the installed ones, else the run's CEngineOperations. Reading a deck
// starts a fresh rule state, which drops an installed set: install after the deck is read.
CRunOperations& CurrentRunOperations();
void InstallRunOperations(std::shared_ptr<CRunOperations> operations);

// Set by the soft-check operation when the deck says ABORT-SOFTCHK = YES and its layer has edges; the step
// loop ends after that step.
void SetSoftCheckStop();
bool SoftCheckStopRequested();

}  // namespace engine
