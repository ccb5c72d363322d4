/*
 * Expands a caller's macro X once per engine operation, so that declarations, forwarding calls and
 * stubs can be generated from the same entries. The second argument is the typed parameter list
 * and the third the same names without types; the two must agree in number and order. Their
 * parentheses keep the inner commas from splitting the macro argument. No entry gives a return
 * type, so X has to supply one for the whole list. The order of the entries is only the order of
 * expansion: RunFlow decides when the stages are called.
 */
#pragma once
// Every engine operation the run flow's stages and the step executors call, once: X(name, parameters,
// arguments). The operations interface, the engine's not-built defaults, the test double and the null
// operations of the benchmark are all made from this one list, so they cannot drift apart. Names are
// layer or work-layer names; a null message means "no message" (no verification errors are written).

// Stages of the run flow.
#define SUITE_RUN_STAGE_OPERATIONS(X)                                                     \
  X(CreateRunSummary, (), ())                                                             \
  X(ReadCellLayouts, (), ())                                                              \
  X(StartVerificationErrorFile, (const char* name), (name))                               \
  X(OpenVerificationReport, (const char* name), (name))                                   \
  X(ListProblemGeometry, (), ())                                                          \
  X(ChooseHcells, (), ())                                                                 \
  X(ExpandCells, (), ())                                                                  \
  X(ResetCheckModeWithoutHcell, (), ())                                                   \
  X(ApplyWindows, (), ())                                                                 \
  X(BuildHcellTree, (HcellTreeNode * *root), (root))                                      \
  X(WriteInstanceTables, (const HcellTreeNode* root), (root))                             \
  X(VisitCellTreeOnce, (const HcellTreeNode* root), (root))                               \
  X(WritePlacementHistories, (const HcellTreeNode* root), (root))                         \
  X(PrepareEditTextFiles, (), ())                                                         \
  X(ReadCellInstancesOf, (const CellRecord* cell), (cell))                                \
  X(ReleaseCellInstances, (const CellRecord* cell), (cell))                               \
  X(SortPlacementHistory, (const CellRecord* cell), (cell))                               \
  X(WriteResultGdsii, (), ())                                                             \
  X(CloseVerificationErrorFile, (const char* name), (name))                               \
  X(CloseVerificationReport, (const char* name), (name))                                  \
  X(DiscardVerificationFiles, (), ())

// Layer operations and result files.
#define SUITE_RUN_LAYER_OPERATIONS(X)                                                                      \
  X(GenerateAndLayer, (const char* a, const char* b, const char* output), (a, b, output))                  \
  X(GenerateOrLayer, (const char* a, const char* b, const char* output), (a, b, output))                   \
  X(GenerateNotLayer, (const char* a, const char* b, const char* output), (a, b, output))                  \
  X(GenerateXorLayer, (const char* a, const char* b, const char* output), (a, b, output))                  \
  X(WriteOutputLayerTrapezoids, (const char* layer, const char* cell, int32_t number, int32_t datatype),   \
    (layer, cell, number, datatype))                                                                       \
  X(WriteOutputLayerEdges,                                                                                 \
    (const char* first, const char* second, const char* cell, int32_t number, int32_t datatype),           \
    (first, second, cell, number, datatype))                                                               \
  X(WriteOutputLayerTrpFile, (const char* layer, const char* cell, int32_t number, int32_t datatype),      \
    (layer, cell, number, datatype))                                                                       \
  X(SelectLayerByArea,                                                                                     \
    (const char* input, const char* output, int32_t range, double low, double high, const char* message),  \
    (input, output, range, low, high, message))                                                            \
  X(SelectByRelation, (const StepPayload& payload), (payload))                                             \
  X(RelocateLayer, (const char* input, const char* output, double x, double y, double magnification),     \
    (input, output, x, y, magnification))                                                                  \
  X(SizeLayer, (const char* input, const char* output, double amount), (input, output, amount))            \
  X(StampLayer, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))                \
  X(FlattenLayer, (const char* input, const char* output), (input, output))                                \
  X(RunErrorCommand, (const char* input, const char* output, const char* message), (input, output, message)) \
  X(PlengthLayer,                                                                                          \
    (const char* input, const char* output, int32_t range, double low, double high, const char* message),  \
    (input, output, range, low, high, message))                                                            \
  X(GrowShrinkLayer,                                                                                       \
    (const char* input, const char* output, double right, double top, double left, double bottom),         \
    (input, output, right, top, left, bottom))                                                             \
  X(CornerLayer, (int32_t mode, int32_t flags, const char* input, const char* output, double distance),    \
    (mode, flags, input, output, distance))                                                                \
  X(OctbiasLayer, (const char* input, const char* output, double amount), (input, output, amount))         \
  X(CheckAngle, (const char* input, const char* output, int32_t mode, const char* message),               \
    (input, output, mode, message))                                                                        \
  X(SoftConnectLayers, (const char* upper, const char* lower, const char* error, const char* table),       \
    (upper, lower, error, table))                                                                          \
  X(IdentifyLayerText, (const char* layer, const char* text_layer), (layer, text_layer))                   \
  X(CopyWorkDatFile, (const char* from, const char* to), (from, to))                                      \
  X(CopyLayerFile, (const char* from, const char* to), (from, to))

// Design-rule checks. Two GenerateBoundaryEdges in one, GenerateBoundaryEdgesOfBoth, is the interface's
// own, made of two of these calls unless a set of operations does it otherwise.
#define SUITE_RUN_CHECK_OPERATIONS(X)                                                                       \
  X(UseLimitedExtensions, (int32_t on), (on))                                                               \
  X(EmptyPairRecords, (), ())                                                                               \
  X(ReleasePairRecords, (), ())                                                                             \
  X(GenerateRelationEdges, (const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode), \
    (a, b, out_a, out_b, mode))                                                                             \
  X(GenerateBoundaryEdges, (const char* a, const char* b), (a, b))                                          \
  X(CheckEnclosure,                                                                                         \
    (int32_t flags, const char* a, const char* b, int32_t range, double low, double high, const char* out1, \
     const char* out2, const char* ignored, const char* message),                                           \
    (flags, a, b, range, low, high, out1, out2, ignored, message))                                          \
  X(CheckExternal,                                                                                          \
    (int32_t flags, const char* a, int32_t range, double low, double high, const char* out1,                \
     const char* ignored, const char* message),                                                             \
    (flags, a, range, low, high, out1, ignored, message))                                                   \
  X(CheckSpacing,                                                                                           \
    (int32_t flags, const char* a, const char* b, int32_t range, double low, double high, const char* out1, \
     const char* out2, const char* ignored, const char* message),                                           \
    (flags, a, b, range, low, high, out1, out2, ignored, message))                                          \
  X(CheckIntersect,                                                                                         \
    (int32_t flags, const char* a, const char* b, int32_t range, double low, double high, const char* out1, \
     const char* out2, const char* ignored, const char* message),                                           \
    (flags, a, b, range, low, high, out1, out2, ignored, message))                                          \
  X(CheckLength, (const char* a, int32_t range, double low, double high, const char* out, const char* message), \
    (a, range, low, high, out, message))                                                                    \
  X(CheckWidth,                                                                                             \
    (int32_t flags, const char* a, int32_t range, double low, double high, const char* out1,                \
     const char* ignored, const char* message),                                                             \
    (flags, a, range, low, high, out1, ignored, message))                                                   \
  X(CheckWidthByLength,                                                                                     \
    (int32_t flags, const char* a, int32_t range, double low, double high, const char* out1,                \
     const char* ignored, const char* message),                                                             \
    (flags, a, range, low, high, out1, ignored, message))

// Connectivity, texts, devices, netlist cards, soft checks, ERC and back-annotation.
#define SUITE_RUN_NET_OPERATIONS(X)                                                                          \
  X(ResetRegionNumbers, (), ())                                                                              \
  X(IdentifyRegions, (const char* layer, const char* output), (layer, output))                               \
  X(CreateNodalRelationTable, (), ())                                                                        \
  X(ConnectLayers, (const char* a, const char* b), (a, b))                                                   \
  X(CompressNodes, (), ())                                                                                   \
  X(ConvertNodes, (const char* a, const char* b), (a, b))                                                    \
  X(ConvertPinNodes, (const char* pins), (pins))                                                             \
  X(ConnectLayerPinsCompositeToCells,                                                                        \
    (const char* a, const char* b, const char* c, const char* d, const char* e), (a, b, c, d, e))            \
  X(GenerateInstancePins, (const char* a, const char* b, const char* c), (a, b, c))                          \
  X(UpdateInstancePinsFromComposite, (), ())                                                                 \
  X(LoadInstancePins, (const char* pins), (pins))                                                            \
  X(ConnectLayerPinsBetweenCells, (const char* a, const char* b, const char* c), (a, b, c))                  \
  X(UpdateInstancePins, (const char* pins), (pins))                                                          \
  X(InitTextArray, (), ())                                                                                   \
  X(AttachTextLayer, (const char* target, const char* text, const char* unattached, int32_t source),         \
    (target, text, unattached, source))                                                                      \
  X(DisplayUnattachedText, (const char* unattached, const char* text), (unattached, text))                   \
  X(SortTextRecords, (), ())                                                                                 \
  X(WriteTextRecords, (const char* name), (name))                                                            \
  X(GenerateLabelNodes, (const char* texts, const char* pads), (texts, pads))                                \
  X(ApplyVirtualWiring, (const char* a, const char* b), (a, b))                                              \
  X(GenerateLayerPins, (const char* a, const char* b), (a, b))                                               \
  X(GenerateCellPinEdges, (const char* a, const char* b, const char* c), (a, b, c))                          \
  X(LoadTextRecords, (const char* name), (name))                                                             \
  X(WriteUsedTextRecords, (const char* name), (name))                                                        \
  X(CreateNetFile, (const char* region, const char* terminal, const char* net), (region, terminal, net))      \
  X(MergeNetFiles, (const char* a, const char* b, const char* output), (a, b, output))                       \
  X(CopyNetFile, (const char* from, const char* to), (from, to))                                             \
  X(GenerateWidthParameterFile, (const char* a, const char* b, const char* c, const char* output),           \
    (a, b, c, output))                                                                                       \
  X(GenerateAreaParameterFile, (const char* a, const char* b), (a, b))                                       \
  X(GeneratePerimeterParameterFile, (const char* a, const char* b), (a, b))                                  \
  X(BuildMosNetwork, (const char* a, const char* b, const char* c, const char* region, const char* gate),    \
    (a, b, c, region, gate))                                                                                 \
  X(BuildLddNetwork,                                                                                         \
    (const char* a, const char* b, const char* c, const char* d, const char* region, const char* t2,         \
     const char* t3),                                                                                        \
    (a, b, c, d, region, t2, t3))                                                                            \
  X(BuildCapacitorNetwork,                                                                                   \
    (const char* a, const char* b, const char* c, const char* region, double value1, double value2),         \
    (a, b, c, region, value1, value2))                                                                       \
  X(BuildResistorNetwork, (const char* a, const char* b, const char* region, double value),                  \
    (a, b, region, value))                                                                                   \
  X(BuildDiodeNetwork, (const char* a, const char* b, const char* c, const char* region), (a, b, c, region))  \
  X(BuildBjtNetwork,                                                                                         \
    (const char* a, const char* b, const char* c, const char* d, const char* region, const char* t3),        \
    (a, b, c, d, region, t3))                                                                                \
  X(BuildElementNetwork,                                                                                     \
    (const char* element, int32_t terminals, const char* a, const char* b, const char* c, const char* d,     \
     const char* region),                                                                                    \
    (element, terminals, a, b, c, d, region))                                                                \
  X(MergeSameCapacitors, (int32_t mode, const char* a, const char* b, const char* pads), (mode, a, b, pads))  \
  X(MergeSameDiodes, (const char* a, const char* b, const char* pads), (a, b, pads))                         \
  X(CopyDeviceRegionId, (const char* region, const char* output), (region, output))                          \
  X(MergeDeviceRegionIds, (const char* a, const char* b, const char* output), (a, b, output))                \
  X(WriteSubcktHeader, (const char* a, const char* b), (a, b))                                               \
  X(WriteSubcktEnd, (), ())                                                                                  \
  X(WriteSubcircuitCall, (const char* a, const char* b, const char* c), (a, b, c))                           \
  X(WriteMosCards, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))               \
  X(WriteMosCardsWithParams,                                                                                 \
    (const char* a, const char* b, const char* c, const char* d, int32_t e, int32_t f), (a, b, c, d, e, f))  \
  X(WriteCapacitorCards, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))         \
  X(WriteResistorCards, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))          \
  X(WriteDiodeCards, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))             \
  X(WriteBjtCards, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))               \
  X(WriteElementCards, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))           \
  X(WriteNetShapeFile, (), ())                                                                               \
  X(GenerateSoftchkLayer, (const char* lower, const char* output, const char* upper), (lower, output, upper)) \
  X(GenerateSoftchkOutputCell, (const char* a, const char* b), (a, b))                                       \
  X(AccumulateSoftConnection, (const char* a, const char* b, const char* c, int32_t option), (a, b, c, option)) \
  X(OutputSoftchkCell,                                                                                       \
    (const char* lower, const char* layer, int32_t mode, const char* cell, int32_t number, int32_t datatype), \
    (lower, layer, mode, cell, number, datatype))                                                            \
  X(InitErcModule, (), ())                                                                                   \
  X(SetErcFlags, (), ())                                                                                     \
  X(ResetErcFlags, (), ())                                                                                   \
  X(ReadErcEdgeFile, (const char* layer), (layer))                                                           \
  X(CheckEconnect, (const char* a, int32_t condition, const char* b, const char* pads), (a, condition, b, pads)) \
  X(CheckNdcount, (const char* a, int32_t relation, int32_t count, const char* pads), (a, relation, count, pads)) \
  X(CheckLconnect, (int32_t condition, const char* b, const char* pads), (condition, b, pads))               \
  X(CheckElcount, (const char* a, int32_t relation, int32_t count, const char* pads), (a, relation, count, pads)) \
  X(CheckOpenPath, (const char* pads), (pads))                                                               \
  X(CheckShortPath, (const char* pads), (pads))                                                              \
  X(CheckProbe, (const char* layer, const char* pads), (layer, pads))                                        \
  X(CheckPathLevel, (int32_t level), (level))                                                                \
  X(BuildPathCheckNets, (), ())                                                                              \
  X(ResetErcOutput, (), ())                                                                                  \
  X(OpenErcOutput, (const char* name), (name))                                                               \
  X(FilterErcEdgeFile, (const char* layer, int32_t index), (layer, index))                                   \
  X(OpenErcTrapezoidFile, (const char* layer), (layer))                                                      \
  X(MergeErcTrapezoidFile, (const char* layer, const char* name, const char* message), (layer, name, message)) \
  X(WriteErcErrors, (const char* name, const char* message), (name, message))                                \
  X(InitShortTest, (), ())                                                                                   \
  X(AttachForShortTest, (const char* a, const char* b, const char* c), (a, b, c))                            \
  X(ConnectForShortTest, (const char* a, const char* b), (a, b))                                             \
  X(TouchForShortTest, (const char* layer), (layer))                                                         \
  X(FilterShortPathTrapezoids, (const char* name, const char* title), (name, title))                         \
  X(PrepareBackAnnotateNet, (const char* pads), (pads))                                                      \
  X(BackAnnotateNet, (const char* a, const char* b), (a, b))                                                 \
  X(WriteBackAnnotateNetMap, (const char* name), (name))

// Joins the four groups, in this order, for users that need the full set. With X(name, params,
// args) defined as `virtual bool name params = 0;`, the SizeLayer entry becomes `virtual bool
// SizeLayer (const char* input, const char* output, double amount) = 0;`, and `ops.name args`
// becomes `ops.SizeLayer (input, output, amount)`. An operation belongs in exactly one group,
// since a name listed in two would be declared twice in the same class. HcellTreeNode, CellRecord
// and StepPayload must be declared wherever the expanded parameter lists are compiled. Each line
// but a macro's last needs its closing backslash, or the list ends there.
#define SUITE_RUN_OPERATIONS(X)   \
  SUITE_RUN_STAGE_OPERATIONS(X)   \
  SUITE_RUN_LAYER_OPERATIONS(X)   \
  SUITE_RUN_CHECK_OPERATIONS(X)   \
  SUITE_RUN_NET_OPERATIONS(X)
