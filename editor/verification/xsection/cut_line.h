#pragma once
// The cut line through the layout and what a step's mask opens along it: the outlines under the line
// (instances flattened), the crossings of one outline with the line, a layer's coverage, its complement
// within the section range, and the openings of a step. Stretch lists are reals in micrometres, sorted,
// alternating start and end.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/verification/xsection/process_definition.h"
#include "geometry/geo_types.h"

class CCell;

enum CutDirection : int { kCutHorizontal = 0, kCutVertical = 1 };

struct CutLine {
  int direction = kCutHorizontal;
  double position = 0;  // um: H (the line y = H) or V (the line x = V)
  // The cut coordinate in database units, truncated toward zero.
  int32_t Coordinate() const { return TruncToInt32(position * 1000); }
};

// One closed outline under the line, in the top cell's coordinates, with its layer's name.
struct CutShape {
  std::string layer;
  std::vector<Point> points;
};

// What the gathering reads of the layer pane.
struct CutLayers {
  const bool* gathered = nullptr;                  // 256 entries: visible and selectable; all when null
  std::function<std::string(int index)> name;       // "" for a layer without a display record
  std::function<void(const std::string& cell)> missing_cell;  // an instance whose cell the project lacks
};

// Every outline of `top` whose box meets the line (bounds included), through instances and arrays to any
// depth, on the layers gathered. Labels give none. A cell is not entered again inside itself; an instance
// whose cell is missing is reported and skipped.
std::vector<CutShape> GatherCutShapes(const CCell& top, const CutLine& line, const CutLayers& layers);

// The crossings (um along the line) of one closed outline (last point = first) with the line, sorted and
// thinned so that consecutive pairs are the stretches inside the outline.
std::vector<double> OutlineCrossings(const Point* points, int count, const CutLine& line);
// The union of the stretches of every shape of layer `name` (case ignored); touching stretches join,
// stretches shorter than 0.0001 um vanish. Empty for an empty name.
std::vector<double> MaskCoverage(const std::vector<CutShape>& shapes, std::string_view name, const CutLine& line);
// The parts of [r0, r1] that `coverage` does not cover.
std::vector<double> MaskComplement(const std::vector<double>& coverage, double r0, double r1);
// Replaces `result` by the stretches covered by both lists.
void IntersectIntervals(std::vector<double>& result, const std::vector<double>& other);
// Where a mask opens along the line within [r0, r1]: where every term opens (empty as soon as one term
// opens nothing).
std::vector<double> MaskOpenings(std::string_view mask, const std::vector<CutShape>& shapes, const CutLine& line,
                                 double r0, double r1, const LayerLookup& is_layer);
