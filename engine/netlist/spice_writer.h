#pragma once
// The extractor's SPICE netlist "EXTRACT.1": a banner with the run's time and date, the include file's
// "%%HEADER" section, one block per cell (children first; a ".SUBCKT" block for every hierarchical cell,
// the top cell's cards last without one), one card per device of the device network files, one "X" card
// per placement of a child cell, count lines closing every network, and the include file's "%%END"
// section. The DISPLAY step writes a cell's block; the same calls drive the coordinate file and, in shape
// mode, the device shape file. Every call does nothing while no netlist is open.
//
// Node fields are label names (first label of the node, ":P"/":G" dropped, no blanks) or node numbers; a
// terminal without a node gets a name of its own, "NC_" + card name + "_" + terminal position, so that
// floating terminals are not joined into one node. A "$" field always follows a blank.

namespace engine {

// Opens "<name>.1" in the result folder (and, in shape mode, "devshape.1" and "netshape.1"), then writes
// the banner and the include file's header section. Any file that cannot be created fails the run.
bool CreateSpiceOutputFile(const char* name);
// Appends the include file's end section and hands the netlist, the coordinate file and the shape files
// to the run's commit. The copy to the output path follows the commit (CopyNetlistToOutputPath).
bool CloseSpiceOutputFile(const char* name);
// After the commit: copies "<name>.1" to the run's output path when one is set.
bool CopyNetlistToOutputPath(const char* name);
bool SpiceOutputIsOpen();

// The DISPLAY step's operations (subtypes 1, 2, 3, 4 to 9 and 11).
bool BeginSpiceCell(const char* ports, const char* globals);
bool EndSpiceCell();
bool WriteSubcircuitCalls(const char* instances, const char* pins, const char* labels);
bool WriteMosCards(const char* network, const char* model, const char* netlist, const char* labels);
// `type1` and `type2` are the element's type characters, -1 for none.
bool WriteLddCards(const char* network, const char* model, const char* netlist, const char* labels, int type1,
                   int type2);
bool WriteCapacitorCards(const char* network, const char* model, const char* netlist, const char* labels);
bool WriteResistorCards(const char* network, const char* model, const char* netlist, const char* labels);
bool WriteDiodeCards(const char* network, const char* model, const char* netlist, const char* labels);
bool WriteBjtCards(const char* network, const char* model, const char* netlist, const char* labels);
// A named element; the model is the element's name.
bool WriteElementCards(const char* network, const char* model, const char* netlist, const char* labels);

}  // namespace engine
