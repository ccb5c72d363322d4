#pragma once
// One cell file rewritten in an older release: read into one in-memory cell by the cell-file codec's
// Release preset, written back in 20xx-compatible record order (instances, arrays, then every layer of
// the project's table in index order with its boundaries, paths, pins and texts), and checked by
// reading the written bytes back. Circles and ellipses become boundaries of their vertices; texts drop
// their font, width and type records; angles are held to a millionth of a degree.

#include <cstdint>
#include <string>
#include <vector>

#include "converter/core/layer_map.h"
#include "formats/cell_file_codec.h"

namespace translators::release {

namespace cf = formats::cell_file;

// The releases the translator writes.
inline constexpr int32_t kRelease5000 = 5000, kRelease4000 = 4000, kRelease3000 = 3000;
// The most layer names a project's table takes, technology and cells together.
inline constexpr int kMaxReleaseLayers = 1000;

struct ReleaseLayerLists {
  std::vector<cf::Element> boundaries, paths, texts, pins;
  bool Empty() const { return boundaries.empty() && paths.empty() && texts.empty() && pins.empty(); }
};

struct ReleaseCell {
  cf::Header header;
  std::vector<ReleaseLayerLists> layers;  // by layer table index
  std::vector<cf::Element> instances, arrays;
  size_t element_count = 0;
  void Clear();
};

// Reads a cell file's bytes. Layers the table lacks are added (the project's table grows); the failure
// text (empty when none) is the codec's or "maximum number of layer is 1000".
bool ReadReleaseCell(const uint8_t* data, size_t size, int32_t target_release, converter::CLayerTable* table,
                     ReleaseCell* cell, std::string* error);
// Encodes the cell in `target_release`. False with `error` on a structural fault.
bool WriteReleaseCell(const ReleaseCell& cell, const converter::CLayerTable& table, int32_t target_release,
                      std::string* bytes, std::string* error);
// Reads `bytes` back with the Release preset and compares every record with the cell: header, kinds,
// counts, ids, names and coordinates. False with `error` naming the first difference.
bool VerifyReleaseCell(const std::string& bytes, const ReleaseCell& cell, const converter::CLayerTable& table,
                       std::string* error);

// An angle held to a millionth of a degree, rounded half away from zero in 64 bits.
double RoundReleaseAngle(double degrees);

}  // namespace translators::release
