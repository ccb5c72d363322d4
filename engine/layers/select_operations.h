#pragma once
// The SELECT operations: whole polygons of a layer chosen by their relation to a second layer (INSIDE,
// OUTSIDE, TOUCH, CUT, HOLE, ENCLOSE, OVERLAP), by their vertex count, their edges' angles or as the
// islands beside the largest polygon; COMPLEMENTED and the node (N) form for the relations.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/layers/record_pools.h"

namespace engine {

// Option bits of the LABEL and TEXTED BY forms.
inline constexpr uint32_t kSelectLabelRegionBit = 0x10000;  // LABEL[R]
inline constexpr uint32_t kSelectTextedBit = 0x80000;       // TEXTED (else NOT TEXTED)
// The node texts the plain LABEL form looks its label up in by default: the labels connectivity attached
// to nodes (the step's payload names it).
inline constexpr char kSelectLabelTextTable[] = "9PAD";

struct SelectOperands {
  int32_t option = 0;  // 1 INSIDE ... 7 OVERLAP, 8 VERTEXES, 9 LABEL, 10 ANY ISLAND, 11 ANGLE, 12 TEXTED BY
  std::string source, second, output;
  int32_t low = 0, high = 0;  // count range (0: none), vertex limits, angle
  bool complemented = false;
  bool node_mode = false;
  uint32_t option_bits = 0;
  std::vector<std::string> labels;
  std::string text_table;  // the node texts of the plain LABEL form; empty: kSelectLabelTextTable
};

// The operands of a SELECT step's payload.
SelectOperands SelectOperandsFromPayload(const StepPayload& payload);
// Logs the rule line and runs the option. False when it failed (logged, run marked failed).
bool SelectByRelation(const StepPayload& payload);
bool SelectByOperands(const SelectOperands& operands);

// Codes 1 INSIDE, 2 OUTSIDE, 16 HOLE, and without a range 4 TOUCH, 8 CUT, 32 ENCLOSE, 64 OVERLAP.
bool SelectByRegionRelation(int32_t code, const char* source, const char* second, const char* output,
                            bool complemented, bool node_mode);
// Codes 4 TOUCH, 8 CUT, 32 ENCLOSE and 64 OVERLAP; with a range [low, high] (low 0: none) a polygon is kept
// when the number of distinct second-layer polygons it meets by the relation lies in it.
bool SelectByContactRelation(int32_t code, const char* source, const char* second, const char* output, int32_t low,
                             int32_t high, bool complemented, bool node_mode);
bool SelectByVertexCount(const char* source, const char* output, int32_t lower, int32_t upper, bool complemented);
bool SelectAnyIsland(const char* source, const char* output, bool complemented);
// LABEL: with [R] the polygons of the source holding a text of the source layer named `label`; plain,
// every record of the node the label names in `text_table` (none, with a warning, when it names none).
bool SelectByLabel(const char* source, const char* label, const char* output, const char* text_table,
                   bool complemented, uint32_t option_bits);
// TEXTED BY / NOT TEXTED BY: the polygons holding (or not) one of the listed labels of the second layer's
// text file.
bool SelectByTexts(const SelectOperands& operands);
// 90, 45, -90 or -45.
bool SelectByAngle(const char* source, const char* output, int32_t angle, bool complemented);

}  // namespace engine
