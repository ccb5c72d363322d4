/*
 * Runs compiled steps by turning payload records into calls on the current run's operations
 * object. ExecuteStepOfType picks an executor by step type; the executor logs its banner and walks
 * the payload chain, where cell 0 usually selects the operation and the later cells supply its
 * arguments. Small readers convert the cells, so a cell of another kind reads as an empty text or
 * zero instead of stopping the step. Chain order is execution order, and some steps wrap the walk
 * in setup and closing calls that must stay around it.
 */
#include "engine/rules/step_executors.h"

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/rules/run_operations.h"
#include "engine/rules/step_list.h"

namespace engine {
namespace {

// Cell readers: the text of a name cell ("" otherwise), an integer, a real.
const char* C(const StepPayload& p, int n) { return p.cells[n].kind == 1 && p.cells[n].text ? p.cells[n].text : ""; }
// A real cell is truncated toward zero, so 2.9 reads as 2 and -2.9 as -2. A name cell or an empty
// one reads as 0, which callers cannot tell from a stored 0.
int32_t I(const StepPayload& p, int n) {
  const RuleOperand& cell = p.cells[n];
  return cell.kind == 2 ? cell.integer : cell.kind == 4 ? static_cast<int32_t>(cell.real) : 0;
}
// An integer cell is widened, so a stored 3 reads as 3.0; a name or empty cell gives 0.0.
double R(const StepPayload& p, int n) {
  const RuleOperand& cell = p.cells[n];
  return cell.kind == 4 ? cell.real : cell.kind == 2 ? cell.integer : 0.0;
}
// The message, or none when it is empty: operations write verification errors only with a message.
const char* MessageOrNone(const StepPayload& p) { return *PayloadMessage(p) ? p.message : nullptr; }
// Takes the integer without checking the cell's kind, relying on NewStepPayload having stored the
// subtype there as an integer.
int32_t Subtype(const StepPayload& p) { return p.cells[0].integer; }
// Layer numbers and datatypes of these OUTPUT forms are 16-bit values.
int32_t Short(int32_t value) { return static_cast<int16_t>(value); }

// Fetched anew at each use, so no executor keeps a reference to the operations object beyond its
// own step.
CRunOperations& Ops() { return CurrentRunOperations(); }

// Walks the chain with the pump before each payload.
template <class Body>
void ForEachPayload(const StepPayload* first, Body body) {
  // The link is read after the body returns, so an operation must leave the current payload and
  // its next pointer intact. A null first payload means no iterations.
  for (const StepPayload* p = first; p; p = p->next) {
    PumpRunDialogMessages();
    body(*p);
  }
}

// StepBanner gives null for a type outside its table, so a new executor needs an entry there as
// well as in ExecuteStepOfType.
void Banner(int32_t type) { LogStepTitle(StepBanner(type)); }

// Writes a layer to an output cell: cells 1 and 2 hold the names, 3 and 4 the layer number and
// datatype. With short_numbers both wrap to signed 16 bits, so 40000 goes out as -25536 while 100
// is unchanged.
void Output(const StepPayload& p, bool short_numbers) {
  const int32_t number = short_numbers ? Short(I(p, 3)) : I(p, 3);
  const int32_t datatype = short_numbers ? Short(I(p, 4)) : I(p, 4);
  Ops().WriteOutputLayerTrapezoids(C(p, 1), C(p, 2), number, datatype);
}

// The one-operation layer steps: subtype 1 runs the operation, subtype 2 is the OUTPUT form.
template <class Operation>
void LayerStep(int32_t type, const StepPayload* first, bool short_numbers, Operation operation) {
  // Logged before the walk, so the title appears even for a step whose chain is empty.
  Banner(type);
  ForEachPayload(first, [&](const StepPayload& p) {
    // Only steps whose subtype 2 means OUTPUT can use this helper; steps that give 2 another
    // meaning walk the chain themselves.
    if (Subtype(p) == 1) operation(p);
    else if (Subtype(p) == 2) Output(p, short_numbers);
  });
}

}  // namespace

// Covers the same set of types as the switch in ExecuteStepOfType; the two have to be extended
// together.
const char* StepBanner(int32_t type) {
  switch (type) {
    case 1: return "BOOLEAN OPERATION";
    case 2: return "AREA";
    case 7: return "REGION";
    case 8: return "NODAL";
    case 9: return "ID LABEL";
    case 10: return "PRE ATTACH";
    case 11: return "POST ATTACH";
    case 12: return "VIRTUAL WIRING";
    case 14: return "GENERATE CELL PIN";
    case 15: return "SELECT";
    case 16: return "RELOCATE";
    case 17: return "SIZE";
    case 18: return "STAMP";
    case 19: return "FLATTEN";
    case 20: return "CREATE NET";
    case 21: return "MERGE NET";
    case 22: return "CALCULATE PARAMETER";
    case 23: return "GENERATE DEVICE NETWORK";
    case 24: return "MERGE CAP";
    case 25: return "MERGE DIODE";
    case 26: return "DISPLAY";
    case 27: return "ID TEXT";
    case 30: return "ERC CHECK";
    case 31: return "ERC SHTEST";
    case 32: return "GENERATE NET SHAPES";
    case 33: return "PROCESS ERROR COMMANDS";
    case 34: return "PLENGTH";
    case 35: return "GROW/SHRINK";
    case 37: return "CORNER";
    case 38: return "OCTBIAS";
    case 49: return "DESIGN RULE CHECKING";
    case 50: return "ANGLE";
    case 51: return "SCONNECT";
    case 52: return "SOFTCHK";
    case 53: return "BACK-ANNOTATE";
    case 241: return "MERGE THE DEVICE REGION ID";
    default: return nullptr;
  }
}

// Subtype 2 is OR here, so LayerStep does not fit and the output form is subtype 5. Its layer
// number and datatype keep their full 32 bits.
void ExecuteBooleanStep(const StepPayload* first) {
  Banner(1);
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().GenerateAndLayer(C(p, 1), C(p, 2), C(p, 3)); break;
      case 2: Ops().GenerateOrLayer(C(p, 1), C(p, 2), C(p, 3)); break;
      case 3: Ops().GenerateNotLayer(C(p, 1), C(p, 2), C(p, 3)); break;
      case 4: Ops().GenerateXorLayer(C(p, 1), C(p, 2), C(p, 3)); break;
      case 5: Ops().WriteOutputLayerTrapezoids(C(p, 1), C(p, 2), I(p, 3), I(p, 4)); break;
      default: break;
    }
  });
}

// Cell 3 is passed as an integer and cells 4 and 5 as reals. An empty message becomes null, which
// keeps the selection from writing verification errors.
void ExecuteAreaStep(const StepPayload* first) {
  LayerStep(2, first, true, [](const StepPayload& p) {
    Ops().SelectLayerByArea(C(p, 1), C(p, 2), I(p, 3), R(p, 4), R(p, 5), MessageOrNone(p));
  });
}

// The relation is the subtype itself, so SelectByRelation receives the whole payload rather than
// separate cells. Subtypes 1 to 12 are relations and 15 is the output form; 13 and 14 do nothing.
void ExecuteSelectStep(const StepPayload* first) {
  Banner(15);
  ForEachPayload(first, [](const StepPayload& p) {
    const int32_t subtype = Subtype(p);
    if (subtype >= 1 && subtype <= 12) Ops().SelectByRelation(p);
    else if (subtype == 15) Output(p, false);
  });
}

// Three real cells follow the two layer names. The output form keeps full-width numbers.
void ExecuteRelocateStep(const StepPayload* first) {
  LayerStep(16, first, false,
            [](const StepPayload& p) { Ops().RelocateLayer(C(p, 1), C(p, 2), R(p, 3), R(p, 4), R(p, 5)); });
}

void ExecuteSizeStep(const StepPayload* first) {
  LayerStep(17, first, false, [](const StepPayload& p) { Ops().SizeLayer(C(p, 1), C(p, 2), R(p, 3)); });
}

// Unlike the other layer steps, all four arguments are names, so a numeric cell here would arrive
// as an empty text.
void ExecuteStampStep(const StepPayload* first) {
  LayerStep(18, first, false,
            [](const StepPayload& p) { Ops().StampLayer(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); });
}

// No subtype is looked at: every payload in the chain is taken as a flatten, and there is no
// output form.
void ExecuteFlattenStep(const StepPayload* first) {
  Banner(19);
  ForEachPayload(first, [](const StepPayload& p) { Ops().FlattenLayer(C(p, 1), C(p, 2)); });
}

// The message goes with the command payload, so each command in a joined step can carry its own
// text or none.
void ExecuteErrorStep(const StepPayload* first) {
  LayerStep(33, first, true,
            [](const StepPayload& p) { Ops().RunErrorCommand(C(p, 1), C(p, 2), MessageOrNone(p)); });
}

// Uses the same cell layout as the area step: two names, an integer, two reals and an optional
// message.
void ExecutePlengthStep(const StepPayload* first) {
  LayerStep(34, first, true, [](const StepPayload& p) {
    Ops().PlengthLayer(C(p, 1), C(p, 2), I(p, 3), R(p, 4), R(p, 5), MessageOrNone(p));
  });
}

// Cells 3 to 6 carry four separate real amounts, passed on in cell order.
void ExecuteGrowShrinkStep(const StepPayload* first) {
  LayerStep(35, first, false, [](const StepPayload& p) {
    Ops().GrowShrinkLayer(C(p, 1), C(p, 2), R(p, 3), R(p, 4), R(p, 5), R(p, 6));
  });
}

// The two integers come first and push the layer names to cells 3 and 4. An output payload in the
// same step still has its names in cells 1 and 2.
void ExecuteCornerStep(const StepPayload* first) {
  LayerStep(37, first, false,
            [](const StepPayload& p) { Ops().CornerLayer(I(p, 1), I(p, 2), C(p, 3), C(p, 4), R(p, 5)); });
}

void ExecuteOctbiasStep(const StepPayload* first) {
  LayerStep(38, first, false, [](const StepPayload& p) { Ops().OctbiasLayer(C(p, 1), C(p, 2), R(p, 3)); });
}

void ExecuteAngleStep(const StepPayload* first) {
  LayerStep(50, first, true,
            [](const StepPayload& p) { Ops().CheckAngle(C(p, 1), C(p, 2), I(p, 3), MessageOrNone(p)); });
}

// Payloads other than subtype 1 are skipped, so an output form placed in this step would have no
// effect.
void ExecuteSconnectStep(const StepPayload* first) {
  Banner(51);
  ForEachPayload(first, [](const StepPayload& p) {
    if (Subtype(p) == 1) Ops().SoftConnectLayers(C(p, 1), C(p, 2), C(p, 3), C(p, 4));
  });
}

// The numbering reset belongs before the walk; inside the loop, two payloads would both start from
// the same region number.
void ExecuteRegionStep(const StepPayload* first) {
  Banner(7);
  // Region numbers continue across the payloads of one step.
  Ops().ResetRegionNumbers();
  ForEachPayload(first, [](const StepPayload& p) { Ops().IdentifyRegions(C(p, 1), C(p, 2)); });
}

void ExecuteIdLabelStep(const StepPayload* first) {
  Banner(9);
  ForEachPayload(first, [](const StepPayload& p) { Ops().IdentifyLayerText(C(p, 1), C(p, 2)); });
}

// The whole step is a layer file copy; no text is examined here.
void ExecuteIdTextStep(const StepPayload* first) {
  Banner(27);
  ForEachPayload(first, [](const StepPayload& p) { Ops().CopyLayerFile(C(p, 1), C(p, 2)); });
}

// Only the first payload is used. Since AppendRuleStep joins consecutive payloads of one type, two
// of these need a BreakStepJoin between them for both to run.
void ExecutePostAttachStep(const StepPayload* first) {
  Banner(11);
  if (first) Ops().GenerateLabelNodes(C(*first, 1), C(*first, 2));
}

// Also reads just the first payload, so the same joining rule applies as for the post-attach step.
void ExecuteVirtualWiringStep(const StepPayload* first) {
  Banner(12);
  if (first) Ops().ApplyVirtualWiring(C(*first, 1), C(*first, 2));
}

// Pin generation and the loading and writing of text records share one chain. Nothing here
// reorders them, so the payload order must already put a load before whatever needs its records.
void ExecuteCellPinStep(const StepPayload* first) {
  Banner(14);
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().GenerateLayerPins(C(p, 1), C(p, 2)); break;
      case 2: Ops().GenerateCellPinEdges(C(p, 1), C(p, 2), C(p, 3)); break;
      case 3: Ops().LoadTextRecords(C(p, 1)); break;
      case 4: Ops().WriteUsedTextRecords(C(p, 1)); break;
      default: break;
    }
  });
}

void ExecutePreAttachStep(const StepPayload* first) {
  Banner(10);
  // Done even for an empty chain, because the sort and the write after the walk run
  // unconditionally.
  Ops().InitTextArray();
  ForEachPayload(first, [](const StepPayload& p) {
    // Subtype 10 attaches texts and 13 displays the unattached ones, so a display payload has to
    // follow the attaches it reports on.
    if (Subtype(p) == 10) Ops().AttachTextLayer(C(p, 1), C(p, 2), C(p, 3), I(p, 4));
    else if (Subtype(p) == 13) Ops().DisplayUnattachedText(C(p, 1), C(p, 2));
  });
  // Written also when no text landed on a target, so that later steps read a count of 0.
  Ops().SortTextRecords();
  LogRunMessage(">> GENERATE 6PAD.TXT FILE ...");
  // The fixed name links this step to later ones, which have to use the same constant to find the
  // records.
  Ops().WriteTextRecords(kPreAttachWorkLayer);
}

// Builds the node relations first, then converts layers to the resulting nodes. For subtypes 1, 1,
// 2, 2, 3 the calls are two connects, one compression, two layer conversions and one pin
// conversion. A chain with neither subtype 2 nor 3 is never compressed.
void ExecuteNodalStep(const StepPayload* first) {
  Banner(8);
  Ops().CreateNodalRelationTable();
  // Local to the step, so the next nodal step, which creates its own relation table, compresses
  // again.
  bool compressed = false;
  // The generator puts every connection before the first conversion, so one compression sees them all.
  auto compress_once = [&compressed] {
    if (compressed) return;
    compressed = true;
    Ops().CompressNodes();
  };
  ForEachPayload(first, [&](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().ConnectLayers(C(p, 1), C(p, 2)); break;
      case 2:
        compress_once();
        Ops().ConvertNodes(C(p, 1), C(p, 2));
        break;
      case 3:
        compress_once();
        Ops().ConvertPinNodes(C(p, 1));
        break;
      // Subtypes 4 to 9 handle pins and do not trigger the compression. A subtype 4 or 8
      // connection placed after a conversion would therefore come too late for it.
      case 4: Ops().ConnectLayerPinsCompositeToCells(C(p, 1), C(p, 2), C(p, 3), C(p, 4), C(p, 5)); break;
      case 5: Ops().GenerateInstancePins(C(p, 1), C(p, 2), C(p, 3)); break;
      case 6: Ops().UpdateInstancePinsFromComposite(); break;
      case 7: Ops().LoadInstancePins(C(p, 1)); break;
      case 8: Ops().ConnectLayerPinsBetweenCells(C(p, 1), C(p, 2), C(p, 3)); break;
      case 9: Ops().UpdateInstancePins(C(p, 1)); break;
      default: break;
    }
  });
}

void ExecuteCreateNetStep(const StepPayload* first) {
  Banner(20);
  ForEachPayload(first, [](const StepPayload& p) { Ops().CreateNetFile(C(p, 1), C(p, 2), C(p, 3)); });
}

// Merging takes three names and copying two; the subtype decides, not whether the third cell is
// empty.
void ExecuteMergeNetStep(const StepPayload* first) {
  Banner(21);
  ForEachPayload(first, [](const StepPayload& p) {
    if (Subtype(p) == 1) Ops().MergeNetFiles(C(p, 1), C(p, 2), C(p, 3));
    else if (Subtype(p) == 2) Ops().CopyNetFile(C(p, 1), C(p, 2));
  });
}

// The width form needs four names, while area and perimeter need only two.
void ExecuteParameterStep(const StepPayload* first) {
  Banner(22);
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().GenerateWidthParameterFile(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      case 2: Ops().GenerateAreaParameterFile(C(p, 1), C(p, 2)); break;
      case 3: Ops().GeneratePerimeterParameterFile(C(p, 1), C(p, 2)); break;
      default: break;
    }
  });
}

// The subtypes are the device kind values that DeviceWord maps to words: 1 MOS, 2 LDD, 4 CAP, 8
// RES, 16 DIO, 32 BJT and 128 for the box element. They are powers of two, so a new kind is not
// simply the next number.
void ExecuteDeviceNetworkStep(const StepPayload* first) {
  Banner(23);
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().BuildMosNetwork(C(p, 1), C(p, 2), C(p, 3), C(p, 4), C(p, 5)); break;
      case 2: Ops().BuildLddNetwork(C(p, 1), C(p, 2), C(p, 3), C(p, 4), C(p, 5), C(p, 6), C(p, 7)); break;
      // Capacitors take two real values after four names, and resistors one real value after three
      // names. Swapping the readers would quietly pass zeros or empty texts.
      case 4: Ops().BuildCapacitorNetwork(C(p, 1), C(p, 2), C(p, 3), C(p, 4), R(p, 5), R(p, 6)); break;
      case 8: Ops().BuildResistorNetwork(C(p, 1), C(p, 2), C(p, 3), R(p, 4)); break;
      case 16: Ops().BuildDiodeNetwork(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      case 32: Ops().BuildBjtNetwork(C(p, 1), C(p, 2), C(p, 3), C(p, 4), C(p, 5), C(p, 6)); break;
      case 128:
        Ops().BuildElementNetwork(C(p, 1), I(p, 2), C(p, 3), C(p, 4), C(p, 5), C(p, 6), C(p, 7));
        break;
      default: break;  // PAD has no network
    }
  });
}

// Cell 1 is an integer here, and the subtype is not checked, so every payload is merged.
void ExecuteMergeCapStep(const StepPayload* first) {
  Banner(24);
  ForEachPayload(first, [](const StepPayload& p) { Ops().MergeSameCapacitors(I(p, 1), C(p, 2), C(p, 3), C(p, 4)); });
}

void ExecuteMergeDiodeStep(const StepPayload* first) {
  Banner(25);
  ForEachPayload(first, [](const StepPayload& p) { Ops().MergeSameDiodes(C(p, 1), C(p, 2), C(p, 3)); });
}

// Writes the netlist text in payload order. The executor does not enforce that the header comes
// first and the end line last; the chain has to be built that way.
void ExecuteDisplayStep(const StepPayload* first) {
  Banner(26);
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().WriteSubcktHeader(C(p, 1), C(p, 2)); break;
      case 2: Ops().WriteSubcktEnd(); break;
      case 3: Ops().WriteSubcircuitCall(C(p, 1), C(p, 2), C(p, 3)); break;
      case 4: Ops().WriteMosCards(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      case 5: Ops().WriteMosCardsWithParams(C(p, 1), C(p, 2), C(p, 3), C(p, 4), I(p, 5), I(p, 6)); break;
      case 6: Ops().WriteCapacitorCards(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      case 7: Ops().WriteResistorCards(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      case 8: Ops().WriteDiodeCards(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      case 9: Ops().WriteBjtCards(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      case 11: Ops().WriteElementCards(C(p, 1), C(p, 2), C(p, 3), C(p, 4)); break;
      default: break;
    }
  });
}

// Layer generation, accumulation and output are separate payloads run in chain order. The numbers
// of subtype 4 are passed at full width, not cut to 16 bits.
void ExecuteSoftchkStep(const StepPayload* first) {
  Banner(52);
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().GenerateSoftchkLayer(C(p, 1), C(p, 2), C(p, 3)); break;
      case 2: Ops().GenerateSoftchkOutputCell(C(p, 1), C(p, 2)); break;
      case 3: Ops().AccumulateSoftConnection(C(p, 1), C(p, 2), C(p, 3), I(p, 4)); break;
      case 4: Ops().OutputSoftchkCell(C(p, 1), C(p, 2), I(p, 3), C(p, 4), I(p, 5), I(p, 6)); break;
      default: break;
    }
  });
}

// Collects the flagged shapes of every layer read at the start of the step into one output. It
// walks again from the first payload and stops at the first one that is not subtype 1: for
// subtypes 1, 1, 5, 10 the output covers two layers, and a subtype 1 payload after the 5 would be
// left out.
void WriteErcOutput(const StepPayload* first, const StepPayload& output) {
  const char* name = C(output, 1);
  Ops().ResetErcOutput();
  Ops().OpenErcOutput(name);
  for (const StepPayload* p = first; p && Subtype(*p) == 1; p = p->next) {
    PumpRunDialogMessages();
    // The filter has to run before the trapezoid file of the same layer is opened and merged into
    // the output.
    Ops().FilterErcEdgeFile(C(*p, 1), I(*p, 2));
    Ops().OpenErcTrapezoidFile(C(*p, 1));
    Ops().MergeErcTrapezoidFile(C(*p, 1), name, PayloadMessage(output));
    LogRunMessage(" ");
  }
  // PayloadMessage turns a null message into an empty text, so this test also covers a payload
  // without one, and output.message is non-null when passed.
  if (*PayloadMessage(output)) Ops().WriteErcErrors(name, output.message);
  // A layer number of -1 stands for an OUTPUT clause without one, and no layer is written then. An
  // unset cell reads as 0 and would be written, so the -1 must be stored explicitly.
  if (I(output, 3) != -1) Ops().WriteOutputLayerTrpFile(name, C(output, 2), I(output, 3), I(output, 4));
}

// Module setup happens once, then edge files are read, flags set and checks run in chain order. A
// chain holding nothing but reads never sets the flags.
void ExecuteErcCheckStep(const StepPayload* first) {
  Banner(30);
  Ops().InitErcModule();
  bool flags_set = false;
  ForEachPayload(first, [&](const StepPayload& p) {
    // The leading READ THE EDGE FILE payloads are all read before the flags are set, once.
    if (Subtype(p) != 1 && !flags_set) {
      // Set before the current payload runs, so even the first check sees the flags. A later reset
      // by subtype 12 does not make this run again.
      flags_set = true;
      Ops().SetErcFlags();
    }
    switch (Subtype(p)) {
      case 1: Ops().ReadErcEdgeFile(C(p, 1)); break;
      case 2: Ops().CheckEconnect(C(p, 1), I(p, 2), C(p, 3), C(p, 4)); break;
      case 3: Ops().CheckNdcount(C(p, 1), I(p, 2), I(p, 3), C(p, 4)); break;
      case 4: Ops().CheckLconnect(I(p, 1), C(p, 2), C(p, 3)); break;
      case 5: Ops().CheckElcount(C(p, 1), I(p, 2), I(p, 3), C(p, 4)); break;
      case 6: Ops().CheckOpenPath(C(p, 1)); break;
      case 7: Ops().CheckShortPath(C(p, 1)); break;
      case 8: Ops().CheckProbe(C(p, 1), C(p, 2)); break;
      case 9: Ops().CheckPathLevel(I(p, 1)); break;
      // Passes the start of the chain and not just this payload, because the output needs the edge
      // files read there.
      case 10: WriteErcOutput(first, p); break;
      case 12: Ops().ResetErcFlags(); break;
      case 14: Ops().BuildPathCheckNets(); break;
      default: break;
    }
  });
}

// The setup runs once, so the attach, connect and touch payloads of one step build on each other
// before subtype 4 filters the result.
void ExecuteErcShortTestStep(const StepPayload* first) {
  Banner(31);
  Ops().InitShortTest();
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      case 1: Ops().AttachForShortTest(C(p, 1), C(p, 2), C(p, 3)); break;
      case 2: Ops().ConnectForShortTest(C(p, 1), C(p, 2)); break;
      case 3: Ops().TouchForShortTest(C(p, 1)); break;
      // The message arrives as an empty text when there is none, not as null as in the layer
      // checks.
      case 4: Ops().FilterShortPathTrapezoids(C(p, 1), PayloadMessage(p)); break;
      default: break;
    }
  });
}

// The chain is ignored: the step does one write whatever its payloads hold.
void ExecuteNetShapesStep(const StepPayload*) {
  Banner(32);
  Ops().WriteNetShapeFile();
}

void ExecuteBackAnnotateStep(const StepPayload* first) {
  Banner(53);
  ForEachPayload(first, [](const StepPayload& p) {
    switch (Subtype(p)) {
      // Uses the fixed pad work layer and ignores the payload's cells; only subtype 2 takes names
      // from the payload.
      case 1: Ops().PrepareBackAnnotateNet(kPadWorkLayer); break;
      case 2: Ops().BackAnnotateNet(C(p, 1), C(p, 2)); break;
      case 3: Ops().WriteBackAnnotateNetMap("NETMAP"); break;
      default: break;
    }
  });
}

// Subtype 1 copies one source and subtype 2 merges, which takes a third name.
void ExecuteRegionIdMergeStep(const StepPayload* first) {
  Banner(241);
  ForEachPayload(first, [](const StepPayload& p) {
    if (Subtype(p) == 1) Ops().CopyDeviceRegionId(C(p, 1), C(p, 2));
    else if (Subtype(p) == 2) Ops().MergeDeviceRegionIds(C(p, 1), C(p, 2), C(p, 3));
  });
}

// Runs the spacing, width, enclosure and similar checks. Pair records are emptied before each
// payload and released after it, so no check sees another's pairs.
void ExecuteDrcStep(const StepPayload* first) {
  Banner(49);
  CRunOperations& ops = Ops();
  // Starts from a known setting; the cases that switch it on put it back to 0, so payload order
  // does not affect the measuring.
  ops.UseLimitedExtensions(0);
  // A boundary payload followed by another makes both boundary files in one operation (side by side
  // where the engine can); the second payload then only has its pair records and scratch handled.
  const StepPayload* made = nullptr;
  ForEachPayload(first, [&ops, &made](const StepPayload& p) {
    ops.EmptyPairRecords();
    // These locals follow the layout of the check subtypes. Subtypes 1, 8 and 16 hold names in
    // some of these cells, where the integer and real readers just give 0, and read their own
    // cells below.
    const int32_t flags = I(p, 1);
    const char* a = C(p, 2);
    const char* b = C(p, 3);
    const int32_t range = I(p, 4);
    const double low = R(p, 5);
    const double high = R(p, 6);
    const char* message = MessageOrNone(p);
    switch (Subtype(p)) {
      case 1: ops.GenerateRelationEdges(C(p, 1), C(p, 2), C(p, 3), C(p, 4), I(p, 5)); break;
      case 2: ops.CheckEnclosure(flags, a, b, range, low, high, C(p, 7), C(p, 8), C(p, 9), message); break;
      case 3: {
        // Only EXT with H and WIDTH measure with the limited extensions.
        const bool limited = (flags & 0x100) != 0;
        if (limited) ops.UseLimitedExtensions(1);
        // There is no second layer argument here, so cell 3 is not used, and only cells 7 and 8
        // are passed as further names.
        ops.CheckExternal(flags, a, range, low, high, C(p, 7), C(p, 8), message);
        if (limited) ops.UseLimitedExtensions(0);
        break;
      }
      case 4:
      // Both subtypes make the identical call, so any difference between them has to be carried by
      // the flags and the other cells.
      case 64: ops.CheckSpacing(flags, a, b, range, low, high, C(p, 7), C(p, 8), C(p, 9), message); break;
      case 5: ops.CheckIntersect(flags, a, b, range, low, high, C(p, 7), C(p, 8), C(p, 9), message); break;
      case 6: ops.CheckLength(a, range, low, high, C(p, 7), message); break;
      case 7:
        // Bit 0x400 selects the width-by-length check, which runs without the limited extensions.
        // With the bit clear, as in flags 0x100, the plain width check runs with them on.
        if (flags & 0x400) {
          ops.CheckWidthByLength(flags, a, range, low, high, C(p, 7), C(p, 8), message);
        } else {
          ops.UseLimitedExtensions(1);
          ops.CheckWidth(flags, a, range, low, high, C(p, 7), C(p, 8), message);
          ops.UseLimitedExtensions(0);
        }
        break;
      // Has three names before the numbers, so these sit in cells 4 and 5, one further than in the
      // trapezoid output, and are cut to 16 bits.
      case 8: ops.WriteOutputLayerEdges(C(p, 1), C(p, 2), C(p, 3), Short(I(p, 4)), Short(I(p, 5))); break;
      case 16:
        // With three boundary payloads in a row, the first makes its own files and the second's,
        // the second is skipped here, and the third has no follower and is made alone. Leaving by
        // break and not by return keeps the cleanup below running.
        if (&p == made) break;
        if (p.next && Subtype(*p.next) == 16) {
          made = p.next;
          ops.GenerateBoundaryEdgesOfBoth(C(p, 1), C(p, 2), C(*p.next, 1), C(*p.next, 2));
        } else {
          ops.GenerateBoundaryEdges(C(p, 1), C(p, 2));
        }
        break;
      default: break;
    }
    FreeScratchArrays();
    ops.ReleasePairRecords();
  });
}

// True means only that an executor exists for the type; whether its operations succeeded is not
// reported here.
bool ExecuteStepOfType(int32_t type, const StepPayload* first) {
  switch (type) {
    case 1: ExecuteBooleanStep(first); return true;
    case 2: ExecuteAreaStep(first); return true;
    case 7: ExecuteRegionStep(first); return true;
    case 8: ExecuteNodalStep(first); return true;
    case 9: ExecuteIdLabelStep(first); return true;
    case 10: ExecutePreAttachStep(first); return true;
    case 11: ExecutePostAttachStep(first); return true;
    case 12: ExecuteVirtualWiringStep(first); return true;
    case 14: ExecuteCellPinStep(first); return true;
    case 15: ExecuteSelectStep(first); return true;
    case 16: ExecuteRelocateStep(first); return true;
    case 17: ExecuteSizeStep(first); return true;
    case 18: ExecuteStampStep(first); return true;
    case 19: ExecuteFlattenStep(first); return true;
    case 20: ExecuteCreateNetStep(first); return true;
    case 21: ExecuteMergeNetStep(first); return true;
    case 22: ExecuteParameterStep(first); return true;
    case 23: ExecuteDeviceNetworkStep(first); return true;
    case 24: ExecuteMergeCapStep(first); return true;
    case 25: ExecuteMergeDiodeStep(first); return true;
    case 26: ExecuteDisplayStep(first); return true;
    case 27: ExecuteIdTextStep(first); return true;
    case 30: ExecuteErcCheckStep(first); return true;
    case 31: ExecuteErcShortTestStep(first); return true;
    case 32: ExecuteNetShapesStep(first); return true;
    case 33: ExecuteErrorStep(first); return true;
    case 34: ExecutePlengthStep(first); return true;
    case 35: ExecuteGrowShrinkStep(first); return true;
    case 37: ExecuteCornerStep(first); return true;
    case 38: ExecuteOctbiasStep(first); return true;
    case 49: ExecuteDrcStep(first); return true;
    case 50: ExecuteAngleStep(first); return true;
    case 51: ExecuteSconnectStep(first); return true;
    case 52: ExecuteSoftchkStep(first); return true;
    case 53: ExecuteBackAnnotateStep(first); return true;
    case 241: ExecuteRegionIdMergeStep(first); return true;
    default: return false;
  }
}

}  // namespace engine
