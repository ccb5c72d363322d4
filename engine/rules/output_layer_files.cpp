/*
 * Writes the shapes of an OUTPUT clause to its file from one of three sources: edges swept into
 * trapezoids, plain edges, or a finished trapezoid file. The public functions log a header, open
 * the output file, send shapes through WriteOutputShape and close the file again. WriteOutputShape
 * takes no file argument, so shapes must fall between a successful open and its close. Work-file
 * coordinates that arrive as doubles pass through ToCoordinate first.
 */
#include "engine/rules/output_layer_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/checks/output_cells.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

constexpr uint32_t kOutputQueueNumber = 90;
constexpr size_t kTrpRecordBytes = 72;

void LogOutputHeader(const char* cell_name, int layer_number, int datatype) {
  LogRunMessage(" ");
  LogRunMessage("  * OUTPUT ...");
  LogRunMessage("    CNAME '%s'", cell_name ? cell_name : "");
  LogRunMessage("    LNUM '%d', DNUM '%d'...", layer_number, datatype);
}

// Half away from zero, clamped into the coordinate range.
int32_t ToCoordinate(double value) {
  const double rounded = RoundHalfAway(value);
  // The tests are negated so that a NaN also lands here and gives the minimum, since casting it
  // would be undefined. A value of 3e9 becomes 2147483647 below.
  if (!(rounded > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(rounded < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

double ReadDoubleLittleEndian(const unsigned char* bytes) {
  uint64_t bits = 0;
  // Starting at byte 7, the most significant, makes the result independent of the host's byte
  // order.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool Given(const char* name) { return name && *name; }

}  // namespace

bool WriteOutputLayerTrapezoids(const char* layer, const char* cell_name, int layer_number, int datatype) {
  LogOutputHeader(cell_name, layer_number, datatype);
  if (!OpenOutputLayerFile(cell_name, layer_number)) return false;
  CEdgeBufDiskQ queue(kOutputQueueNumber);
  ReadEdgeFile(layer, &queue);
  bool swept = true;
  // Without a sweep the output file is still opened and closed, with no shapes, and swept stays
  // true.
  const auto& sweep = CurrentRun().setup.trapezoid_sweep;
  if (sweep) {
    swept = sweep(queue, [](const int32_t corners[8]) { WriteOutputShape(4, corners); });
  }
  queue.Reset();
  // The close stands first in the &&, so it also runs after a failed sweep.
  return CloseOutputLayerFile() && swept;
}

bool WriteOutputLayerEdges(const char* first_layer, const char* second_layer, const char* cell_name,
                           int layer_number, int datatype) {
  LogOutputHeader(cell_name, layer_number, datatype);
  if (!OpenOutputLayerFile(cell_name, layer_number)) return false;
  CEdgeBufDiskQ queue(kOutputQueueNumber);
  for (const char* layer : {first_layer, second_layer}) {
    if (!Given(layer)) continue;
    ReadEdgeFileDbe(layer, &queue);
    EdgeRecord edge;
    while (queue.ReadNext(&edge)) {
      const int32_t points[4] = {ToCoordinate(edge.x1), ToCoordinate(edge.y1), ToCoordinate(edge.x2),
                                 ToCoordinate(edge.y2)};
      WriteOutputShape(2, points);
    }
    // The same queue serves both layers, so it is reset before the second one is read.
    queue.Reset();
  }
  return CloseOutputLayerFile();
}

int WriteOutputLayerTrpFile(const char* layer, const char* cell_name, int layer_number, int datatype) {
  LogOutputHeader(cell_name, layer_number, datatype);
  std::FILE* input = OpenWorkTrpFile(layer, "rb");
  if (!input) return 0;
  unsigned char count_bytes[4];
  if (std::fread(count_bytes, 1, sizeof count_bytes, input) != sizeof count_bytes) {
    CloseWorkTrpFile(input, layer, 0);
    return 0;
  }
  const uint32_t count = static_cast<uint32_t>(count_bytes[0]) | (static_cast<uint32_t>(count_bytes[1]) << 8) |
                         (static_cast<uint32_t>(count_bytes[2]) << 16) | (static_cast<uint32_t>(count_bytes[3]) << 24);
  if (!OpenOutputLayerFile(cell_name, layer_number)) {
    CloseWorkTrpFile(input, layer, 0);
    return 0;
  }
  // A file shorter than its count ends the copy at its last whole record.
  static constexpr int kCornerOrder[8] = {0, 1, 2, 3, 6, 7, 4, 5};
  unsigned char record[kTrpRecordBytes];
  for (uint32_t i = 0; i < count; ++i) {
    if (std::fread(record, 1, sizeof record, input) != sizeof record) break;
    int32_t corners[8];
    // Swaps the last two corners: (0,0) (10,0) (0,5) (10,5) comes out as (0,0) (10,0) (10,5)
    // (0,5), which runs around the outline.
    for (int k = 0; k < 8; ++k) corners[k] = ToCoordinate(ReadDoubleLittleEndian(record + 8 * kCornerOrder[k]));
    WriteOutputShape(4, corners);
  }
  CloseWorkTrpFile(input, layer, 0);
  return CloseOutputLayerFile() ? 1 : 0;
}

}  // namespace engine
