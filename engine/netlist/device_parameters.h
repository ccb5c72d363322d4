#pragma once
// CALCULATE PARAMETER: the geometry of device regions as parameter files for the device network
// builders. Area and perimeter files hold one record per id of the layer, from its smallest to its largest
// id (ids without edges 0); a width file holds one record per pair of the net file that relates a device
// layer to a terminal layer, in the net file's order, with the length of the boundary the terminal region
// shares with the device region.
//
// ".PRM" (the output name, then the suffix "ARE", "PRI" or "WID"): a 32-bit record count, then 16-byte
// records (id, terminal node or 0, value as a double), little-endian. Areas are in square database units,
// perimeters and widths in database units.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ParameterRecord {
  int32_t id;
  int32_t node;  // width files; 0 elsewhere
  double value;
};
static_assert(sizeof(ParameterRecord) == 16, "parameter records are 16 bytes");

inline constexpr char kAreaSuffix[] = "ARE";
inline constexpr char kPerimeterSuffix[] = "PRI";
inline constexpr char kWidthSuffix[] = "WID";

// A missing file reads as 0 records (true); a damaged one is refused after "ERROR> THE '%s' PARAMETER FILE
// IS DAMAGED (...) ..." with the run marked failed.
bool ReadParameterFile(const char* name, const char* suffix, std::vector<ParameterRecord>* records);
bool WriteParameterFile(const char* name, const char* suffix, const std::vector<ParameterRecord>& records);
bool DecodeParameterFile(const std::string& path, std::vector<ParameterRecord>* records, std::string* error);

// ">> GENERATE THE '%s' AREA PARAMETER FILE FROM '%s'": the signed area of every id's boundary
// (counter-clockwise positive; holes subtract themselves).
bool GenerateAreaParameterFile(const char* layer, const char* output);
// ">> GENERATE '%s' PERIMETER PARAMETER FILE FROM '%s' ...": the outline length of the union of every id's
// shapes; seams between shapes of one id do not count, holes do.
bool GeneratePerimeterParameterFile(const char* layer, const char* output);
// ">> GENERATE THE '%s' WIDTH PARAMETER FILE FROM '%s' AND '%s'": for every (device id, node) pair of the
// net file, the length of the terminal region's boundary lying inside the device region or on its
// boundary. A net file that is missing gives an empty width file.
bool GenerateWidthParameterFile(const char* device_layer, const char* terminal_layer, const char* net,
                                const char* output);

}  // namespace engine
