/*
 * Writes the polygons of devices, cell instances and nets into the two shape files, with the
 * coordinate lines of the devices and instances. Edges are read from a layer's edge file, sorted
 * so that those of one id lie together, joined into closed rings and put out once per placement of
 * the cell. The files must be opened before a shape is written and finished afterwards. Devices
 * and instances share one sequence number in the run's outputs. The writers succeed without doing
 * anything when shape mode is off or no netlist is open.
 */
#include "engine/netlist/shape_file_output.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/run_context.h"
#include "platform/base/files.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/coordinate_file.h"
#include "engine/netlist/netlist_outputs.h"
#include "geometry/polygon_builder.h"

namespace engine {
namespace sf = formats::shape_files;
namespace {

NetlistOutputs* ShapeOutputs() {
  NetlistOutputs* out = CurrentNetlistOutputs();
  return out && out->shapes && out->netlist.IsOpen() ? out : nullptr;
}

bool StringTooLong(const char* file) {
  LogRunMessage("ERROR> A NAME OR VALUE OF THE '%s' SHAPE FILE IS LONGER THAN %zu BYTES ...", file,
                sf::kMaxStringText);
  MarkRunFailed();
  return false;
}

// The placements a cell's shapes are written under: the identity for the top cell, else every placement
// of the cell in the top cell.
bool CellPlacements(NetlistOutputs& out, std::vector<PlacementRecord>* placements) {
  placements->clear();
  CRunContext& run = CurrentRun();
  const CellRecord* cell = CurrentDeck().RunCell;
  // Without a run cell there is nothing to look up, so the shapes stay in their own coordinates,
  // as for the top cell.
  if (out.cell_is_top || !cell || cell == run.top_cell) {
    PlacementRecord identity{};
    InitIdentityPlacement(&identity);
    placements->push_back(identity);
    return true;
  }
  bool found = false;
  return ReadCellPlacements(cell, placements, &found);
}

// The union of the edges' regions as closed polygons, holes bridged, in the cell's coordinates.
class COutlineBuilder {
 public:
  void Clear() { edges_.Clear(1); }
  void Add(const EdgeRecord& e) {
    // The direction is handed on as the order of the ends, so an edge of direction 2 goes in from
    // its second end to its first.
    if (e.dir == 2) edges_.AddEdge(e.x2, e.y2, e.x1, e.y1);
    else edges_.AddEdge(e.x1, e.y1, e.x2, e.y2);
  }
  std::vector<sf::ShapePolygon> Build() {
    std::vector<BuiltObject> objects;
    builder_.Build(edges_, objects, 0, 0);
    std::vector<sf::ShapePolygon> shapes;
    for (const BuiltObject& o : objects) {
      sf::ShapePolygon ring;
      if (o.kind == kOutlineRectangle) {
        const Rect& b = o.box;
        ring = {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}};
      } else {
        // Corners that are equal to the one before are dropped, since they would count towards the
        // minimum of three below.
        for (const Point& p : o.points)
          if (ring.empty() || !(ring.back() == sf::ShapePoint{p.x, p.y})) ring.push_back({p.x, p.y});
      }
      // The closing point is removed before counting and put back after. A, B, C, A counts three
      // corners and is kept; A, B, A counts two and is dropped. Every ring that leaves here ends
      // on its first point.
      if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
      if (ring.size() < 3) continue;
      ring.push_back(ring.front());
      shapes.push_back(std::move(ring));
    }
    return shapes;
  }

 private:
  BoolEdgeList edges_;
  PolygonBuilder builder_;
};

// Every shape once per placement, each point mapped after rounding.
void PutShapes(std::string* bytes, const std::vector<sf::ShapePolygon>& shapes,
               const std::vector<PlacementRecord>& placements) {
  // Two shapes under three placements give six polygons in the same record.
  for (const PlacementRecord& placement : placements) {
    for (const sf::ShapePolygon& shape : shapes) {
      sf::ShapePolygon mapped(shape.size());
      for (size_t k = 0; k < shape.size(); ++k)
        TransformPoint(shape[k].x, shape[k].y, &mapped[k].x, &mapped[k].y, placement.m);
      sf::PutShape(bytes, mapped);
    }
  }
}

std::string NameInCell(const NetlistOutputs& out, const std::string& name) {
  // Card M3 of a cell INV becomes "M3:INV", which keeps it apart from an M3 of another cell, since
  // card numbers start again in each.
  return out.cell_is_top ? name : name + ":" + out.cell_name;
}

int32_t Round(double v) {
  int32_t out = 0;
  RoundToCoordinate(v, &out);
  return out;
}

// The smallest first end of the edges (x, then y): the location of the device's coordinate line.
void FirstEnd(const EdgeRecord* first, const EdgeRecord* last, int32_t* x, int32_t* y) {
  // The range must hold at least one edge, as `best` is read even when the loop finds nothing
  // smaller.
  const EdgeRecord* best = first;
  for (const EdgeRecord* e = first; e != last; ++e)
    if (e->x1 < best->x1 || (e->x1 == best->x1 && e->y1 < best->y1)) best = e;
  *x = Round(best->x1);
  *y = Round(best->y1);
}

bool ReadEdges(const char* layer, std::vector<EdgeRecord>* edges) {
  edges->clear();
  // A layer without a file is taken as one without edges, not as an error.
  if (!platform::FileExists(WorkDatFilePath(layer))) return true;
  CEdgeBufDiskQ queue(0);
  const int32_t count = ReadEdgeFile(layer, &queue);
  // The count can be negative, which as a size would ask for a huge reserve.
  edges->reserve(size_t(std::max(count, 0)));
  EdgeRecord e;
  while (queue.ReadNext(&e)) edges->push_back(e);
  return !CurrentRun().failed;
}

}  // namespace

// Turns one instance record into single placements, an array into one per element. The card number
// is not set here, though WriteInstanceShapes uses it for the name and the coordinate line.
std::vector<PlacedInstance> ExpandInstanceRecord(const InstanceRecord& record, const CellRecord* child) {
  std::vector<PlacedInstance> placed;
  PlacementRecord placement{};
  LoadPlacementFromRecord(record, &placement);
  const bool array = record.columns > 1 || record.rows > 1;
  if (!array) {
    PlacedInstance p;
    p.placement = placement;
    // A single instance takes its outline from the record's own box; array elements have theirs
    // computed from the child's box.
    std::copy(record.box, record.box + 4, p.outline);
    p.corner_x = record.box[0];
    p.corner_y = record.box[1];
    placed.push_back(p);
    return placed;
  }
  const ArrayDisplacement terms = PlacementMatrixTerms(&placement, record.column_step, record.row_step);
  // A count of zero or less in one direction still means one line of elements, so 4 columns and 0
  // rows give four placements.
  const int32_t columns = std::max(record.columns, 1), rows = std::max(record.rows, 1);
  // Rows run fastest: 2 columns and 2 rows come out as (0,0), (0,1), (1,0), (1,1).
  for (int32_t i = 0; i < columns; ++i) {
    for (int32_t j = 0; j < rows; ++j) {
      PlacedInstance p;
      p.placement = placement;
      ArrayElementOffset(terms, i, j, placement.offset_x, placement.offset_y, &p.placement.offset_x,
                         &p.placement.offset_y);
      // The matrix copied from the array belongs to the array's origin; it must be rebuilt after
      // the offset changes and before the box is mapped.
      BuildPlacementMatrix(&p.placement);
      int32_t box[4] = {0, 0, 0, 0};
      // Without a child cell the box stays at zero and the outline shrinks to the element's
      // origin.
      if (child) std::copy(child->box, child->box + 4, box);
      int32_t mapped[4];
      TransformBox(box, mapped, p.placement.m);
      std::copy(mapped, mapped + 4, p.outline);
      // This is the image of the child's first box corner. Under a rotation or mirroring it need
      // not be the first corner of the mapped outline.
      TransformPoint(box[0], box[1], &p.corner_x, &p.corner_y, p.placement.m);
      placed.push_back(p);
    }
  }
  return placed;
}

bool OpenShapeFiles(NetlistOutputs& out) {
  if (!out.device_shapes.Open(BuildResultFilePath(sf::kDeviceShapeFileName), sf::kDeviceShapeFileName)) {
    LogRunMessage("ERROR> CAN'T CREATE DEVICE SHAPE FILE '%s'", sf::kDeviceShapeFileName);
    return false;
  }
  if (!out.net_shapes.Open(BuildResultFilePath(sf::kNetShapeFileName), sf::kNetShapeFileName)) {
    LogRunMessage("ERROR> CAN'T CREATE NET SHAPE FILE '%s'", sf::kNetShapeFileName);
    return false;
  }
  // The header goes out only when both files are open, the same bytes to each.
  std::string header;
  sf::PutFileHeader(&header);
  out.device_shapes.Append(header);
  out.net_shapes.Append(header);
  return true;
}

bool FinishShapeFiles(NetlistOutputs& out) {
  std::string end;
  sf::PutFileEnd(&end);
  out.device_shapes.Append(end);
  out.net_shapes.Append(end);
  const bool devices = out.device_shapes.Finish();
  // Finish is called on the net file first in this expression, so a failure of the device file
  // does not skip it.
  return out.net_shapes.Finish() && devices;
}

bool WriteDeviceShapes(const char* network, int kind_token, const char* model,
                       const std::vector<DeviceShapeItem>& items) {
  NetlistOutputs* out = ShapeOutputs();
  if (!out || items.empty()) return true;
  std::vector<EdgeRecord> edges;
  if (!ReadEdges(network, &edges)) return false;
  // The binary search below needs the edges in order of their id. `network` is read once for the
  // whole list of items.
  std::stable_sort(edges.begin(), edges.end(), [](const EdgeRecord& a, const EdgeRecord& b) { return a.tag < b.tag; });
  std::vector<PlacementRecord> placements;
  if (!CellPlacements(*out, &placements)) return false;
  COutlineBuilder builder;
  std::string bytes;
  for (const DeviceShapeItem& item : items) {
    EdgeRecord key{};
    key.tag = item.id;
    const auto range = std::equal_range(edges.begin(), edges.end(), key,
                                        [](const EdgeRecord& a, const EdgeRecord& b) { return a.tag < b.tag; });
    // Such an item also gets no coordinate line here and uses up no sequence number.
    if (range.first == range.second) continue;  // no region: the card stands alone
    builder.Clear();
    for (auto e = range.first; e != range.second; ++e) builder.Add(*e);
    sf::DeviceShapeRecord record;
    // This number runs on through the cells and the instances, whereas the one in the name is the
    // device's card number.
    record.number = std::to_string(out->device_sequence);
    record.kind = static_cast<uint16_t>(kind_token);
    record.name = NameInCell(*out, CardPrefix(item.card_kind) + std::to_string(item.number));
    record.model = model ? model : "";
    record.terminals = item.terminals;
    record.parameters = item.parameters;
    if (!sf::PutDeviceRecordHead(&bytes, record)) return StringTooLong(sf::kDeviceShapeFileName);
    PutShapes(&bytes, builder.Build(), placements);
    sf::PutToken(&bytes, sf::kGeometryEnd);
    sf::PutToken(&bytes, sf::kDeviceEnd);
    int32_t x = 0, y = 0;
    // The end pointer is computed from the count, because the end iterator may not be
    // dereferenced.
    FirstEnd(&*range.first, &*range.first + (range.second - range.first), &x, &y);
    // The location is in the cell's own coordinates; the placements apply to the polygons alone.
    WriteDeviceCoordinate(*out, item.card_kind, item.number, x, y);
    ++out->device_sequence;
    // Hands the records on in blocks of about 64 KiB, so that a large device list is not held in
    // memory as a whole.
    if (bytes.size() >= (size_t(1) << 16)) {
      out->device_shapes.Append(bytes);
      bytes.clear();
    }
  }
  out->device_shapes.Append(bytes);
  return !CurrentRun().failed;
}

bool WriteInstanceShapes(const std::vector<PlacedInstance>& instances) {
  NetlistOutputs* out = ShapeOutputs();
  if (!out || instances.empty()) return true;
  std::vector<PlacementRecord> placements;
  if (!CellPlacements(*out, &placements)) return false;
  std::string bytes;
  for (const PlacedInstance& instance : instances) {
    sf::DeviceShapeRecord record;
    record.number = std::to_string(out->device_sequence);
    // The record carries the resistor kind token; the X in the name tells it from a resistor card.
    record.kind = sf::kKindResistor;
    record.name = NameInCell(*out, "X" + std::to_string(instance.number));
    if (!sf::PutDeviceRecordHead(&bytes, record)) return StringTooLong(sf::kDeviceShapeFileName);
    const int32_t* b = instance.outline;
    // Closed by repeating the first corner, like the rings of COutlineBuilder.
    const sf::ShapePolygon ring = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}, {b[0], b[1]}};
    PutShapes(&bytes, {ring}, placements);
    sf::PutToken(&bytes, sf::kGeometryEnd);
    sf::PutToken(&bytes, sf::kDeviceEnd);
    WriteInstanceCoordinate(*out, instance.number, instance.corner_x, instance.corner_y, instance.placement);
    ++out->device_sequence;
  }
  out->device_shapes.Append(bytes);
  return true;
}

bool GenerateNetShapes() {
  NetlistOutputs* out = ShapeOutputs();
  if (!out) return true;
  LogRunMessage(">> CREATE OUTPUT NET SHAPE FILE '%s' ...", sf::kNetShapeFileName);
  CNodeNames names;
  names.Load(kPadLabelFile);
  const std::vector<TextRecord>& labels = names.Labels();
  // A labelled node is drawn under the node its first label is wired to.
  std::unordered_map<int32_t, int32_t> wired;
  // emplace keeps the first entry, so later labels on the same node do not change where it is
  // wired.
  for (const TextRecord& label : labels) wired.emplace(label.node, label.second_node);
  // The used connect layers in list order; every node's edges from all of them.
  std::vector<EdgeRecord> edges;
  for (const ConnectLayerEntry* entry = CurrentRun().settings.connect_layers; entry; entry = entry->next) {
    if (!entry->value) continue;
    std::vector<EdgeRecord> layer;
    if (!ReadEdges(entry->layer, &layer)) return false;
    for (EdgeRecord& e : layer) {
      // Moves the edges to the wired node before the sort. If the first label of node 8 is wired
      // to 3, the edges of 8 are drawn with those of 3. The lookup is a single step and does not
      // follow 3 any further.
      const auto w = wired.find(e.tag);
      if (w != wired.end()) e.tag = w->second;
    }
    edges.insert(edges.end(), layer.begin(), layer.end());
  }
  // Gathers a node's edges from different layers into one run. Being stable, it keeps them in
  // layer list order, which decides the reference point below.
  std::stable_sort(edges.begin(), edges.end(), [](const EdgeRecord& a, const EdgeRecord& b) { return a.tag < b.tag; });
  std::vector<PlacementRecord> placements;
  if (!CellPlacements(*out, &placements)) return false;
  COutlineBuilder builder;
  std::string bytes;
  int32_t record_number = 1;
  for (size_t k = 0; k < edges.size();) {
    const int32_t node = edges[k].tag;
    size_t end = k;
    while (end < edges.size() && edges[end].tag == node) ++end;
    // Edges with a negative id belong to no node and get no record.
    if (node < 0) {
      k = end;
      continue;
    }
    builder.Clear();
    for (size_t e = k; e < end; ++e) builder.Add(edges[e]);
    const std::vector<sf::ShapePolygon> shapes = builder.Build();
    sf::NetShapeRecord record;
    record.node = node;
    // The first edge of the run gives the point, not the smallest as for devices, and it is not
    // mapped through the placements.
    record.reference = {Round(edges[k].x1), Round(edges[k].y1)};
    // One record per distinct label name of the node (case ignored), else one under its name.
    std::vector<std::string> distinct;
    std::unordered_set<std::string> seen;
    for (const TextRecord& label : labels) {
      // Labels on the node and labels wired to it both count, because the edges of both were
      // gathered under it.
      if (label.node != node && label.second_node != node) continue;
      const std::string text = CNodeNames::FieldText(label.name, true);
      if (seen.insert(FoldName(text)).second) distinct.push_back(text);
    }
    // With no name or a single one, Name decides, which gives the number when the node has no
    // label of its own.
    if (distinct.size() < 2) distinct = {names.Name(node)};
    for (const std::string& name : distinct) {
      // A node with the names A and B gives two records with their own numbers and the same
      // polygons.
      record.number = std::to_string(record_number++);
      record.name = NameInCell(*out, name);
      sf::PutToken(&bytes, sf::kNetBegin);
      if (!sf::PutString(&bytes, record.number) || !sf::PutString(&bytes, record.name))
        return StringTooLong(sf::kNetShapeFileName);
      sf::PutInt(&bytes, record.node);
      sf::PutToken(&bytes, sf::kReferencePoint);
      // The reference point goes out as two equal points, four integers in all.
      for (int twice = 0; twice < 2; ++twice) {
        sf::PutInt(&bytes, record.reference.x);
        sf::PutInt(&bytes, record.reference.y);
      }
      sf::PutToken(&bytes, sf::kGeometryBegin);
      PutShapes(&bytes, shapes, placements);
      sf::PutToken(&bytes, sf::kGeometryEnd);
      sf::PutToken(&bytes, sf::kNetTail);
      sf::PutToken(&bytes, sf::kNetEnd);
    }
    if (bytes.size() >= (size_t(1) << 16)) {
      out->net_shapes.Append(bytes);
      bytes.clear();
    }
    k = end;
  }
  out->net_shapes.Append(bytes);
  return true;
}

}  // namespace engine
