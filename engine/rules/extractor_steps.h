#pragma once
// The steps the extractor appends after the closing steps of the command sequence: per cell the DISPLAY
// step that writes the netlist (the cell begin with the port and global labels, one payload per element
// of the deck, the subcircuit calls, the cell end); the NET SHAPES step when shapes are on; the
// BACK-ANNOTATE step when the deck declared a BACK-ANNOTATE-NET pair, its pairs last statement first.

#include <string>

#include "engine/layers/device_table.h"

namespace engine {

// False when a payload could not be allocated (the generator stops appending).
bool GenerateExtractorSteps();
bool GenerateDisplaySteps();
bool GenerateNetShapesStep();
bool GenerateBackAnnotateSteps();

// The model name of an element: its own name for a named element; else the MODEL of the element's kind
// and two type characters, else the MODEL of its kind declared last, else empty.
std::string ElementModelName(const DeviceDefinition& element);

}  // namespace engine
