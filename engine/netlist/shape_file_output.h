#pragma once
// The records of the net and device shape files (formats/shape_files.h): after the cards of each device
// network one record per device with its terminals, parameters and outline, after a cell's subcircuit
// calls one record per instance, and the GENERATE NET SHAPES step's record per net (one per distinct
// label name). Outlines are the union of a device's or net's edges, every hole joined to the boundary
// below it, so each shape is one closed polygon; a hierarchical cell's shapes are written once per
// placement, mapped into the top cell. Each device's or net's edges are gathered once in memory and swept
// once; the files are written in large blocks, never one file operation per device.
//
// A device's record, coordinate line and card share one number. A device without edges has a card but
// no record and no coordinate line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/layers/layout_records.h"
#include "engine/layers/record_sorts.h"
#include "formats/shape_files.h"

namespace engine {

struct NetlistOutputs;

inline constexpr int kShapeKindTransistor = formats::shape_files::kKindTransistor;
inline constexpr int kShapeKindCapacitor = formats::shape_files::kKindCapacitor;
inline constexpr int kShapeKindDiode = formats::shape_files::kKindDiode;
inline constexpr int kShapeKindResistor = formats::shape_files::kKindResistor;

// One device of a network as its card wrote it.
struct DeviceShapeItem {
  int32_t id = 0;      // the device id its region edges carry
  int card_kind = 0;   // CardKind
  int32_t number = 0;  // the card's number
  std::vector<int32_t> terminals;
  std::vector<std::pair<std::string, std::string>> parameters;
};

// One placed instance (an array element by element) of a cell's subcircuit calls.
struct PlacedInstance {
  PlacementRecord placement{};  // in the coordinates of the cell being written
  int32_t outline[4] = {};      // x1 y1 x2 y2 of the instance's rectangle
  int32_t corner_x = 0, corner_y = 0;  // its coordinate line's point
  int32_t number = 0;           // the X card's number
};

// The placements of one instance record: a single placement with the record's box, or an array's
// elements, columns outer and rows inner, each with the child's box mapped through it.
std::vector<PlacedInstance> ExpandInstanceRecord(const InstanceRecord& record, const CellRecord* child);

// Creates both files and writes their headers. False after "ERROR> CAN'T CREATE DEVICE SHAPE FILE
// 'devshape.1'" or "ERROR> CAN'T CREATE NET SHAPE FILE 'netshape.1'".
bool OpenShapeFiles(NetlistOutputs& out);
// Writes the end tokens and hands both files to the run's commit.
bool FinishShapeFiles(NetlistOutputs& out);

bool WriteDeviceShapes(const char* network, int kind_token, const char* model,
                       const std::vector<DeviceShapeItem>& items);
bool WriteInstanceShapes(const std::vector<PlacedInstance>& instances);
// The GENERATE NET SHAPES step on the current cell.
bool GenerateNetShapes();

}  // namespace engine
