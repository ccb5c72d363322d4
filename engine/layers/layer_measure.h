#pragma once
// What a merged layer edge file holds, for the drivers, the benchmark and the tests: its records, the
// area it encloses (twice the area exactly while the coordinates are integers) and its polygons,
// counted as the rings of a one-layer merge.

#include <cstdint>
#include <string>

namespace engine {

struct LayerMeasure {
  int32_t records = 0;
  bool exact = true;
  __int128 twice_area = 0;  // when exact
  double area = 0;          // always
  int64_t polygons = 0;
};

// False when the file cannot be read or the sweep fails (the run is then marked failed).
bool MeasureLayerEdgeFile(const std::string& path, LayerMeasure* out);
// The area as text: an integer, or one with ".5", or the double when not exact.
std::string LayerAreaText(const LayerMeasure& measure);

}  // namespace engine
