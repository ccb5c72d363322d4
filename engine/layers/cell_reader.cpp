/*
 * Turns the layout files of the top cell and of the cells placed below it into the run's records,
 * then works out ids and bounding boxes. ReadCellLayouts drives the work: ReadOneCellLayout lets
 * the codec push one file's objects into a CEngineCellSink, which packs polygons and path outlines
 * as words per layer and hangs texts and placements on the cell as shape records. ReadPlacedCells
 * follows those placement records down, so a cell must be read before its children can be found.
 * Boxes come last, because a parent's box needs the finished boxes of its children.
 */
#include "engine/layers/cell_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/layers/cell_layer_files.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "platform/base/file_io.h"
#include "platform/base/large_memory.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine {
namespace {

namespace cf = formats::cell_file;

// Fills `box` as left, bottom, right, top. An inverted or misordered box becomes the empty box,
// the same filling ComputeCellBox gives a placement before its extent is known.
void SetBox(int32_t box[4], const cf::Box& b, bool inverted, bool empty_pattern) {
  if (inverted || b.left > b.right || b.bottom > b.top) {
    // The warning needs the inverted flag without the empty pattern; a box that merely fails the
    // order test is emptied silently.
    if (inverted && !empty_pattern) LogRunMessage("WARNING> wrong bounding box.");
    box[0] = box[1] = kEmptyBoxMin;
    box[2] = box[3] = kEmptyBoxMax;
    return;
  }
  box[0] = b.left;
  box[1] = b.bottom;
  box[2] = b.right;
  box[3] = b.top;
}

// Null means the tag has no message of its own, and LogCellFileFailure then leaves that link of
// the chain out.
const char* ObjectMessage(uint16_t tag) {
  switch (tag) {
    case cf::kTagBoundary: return "ERROR> Error in reading boundary.";
    case cf::kTagPath: return "ERROR> Error in reading path.";
    case cf::kTagInstance: return "ERROR> Error in reading sref.";
    case cf::kTagArray: return "ERROR> Error in reading aref.";
    case cf::kTagLabel: return "ERROR> Error in reading text.";
    case cf::kTagLayer: return "ERROR> Error in reading layer.";
    case cf::kTagPin: return "ERROR> Error in reading pin.";
    case cf::kTagCircle: return "ERROR> Error in reading circle/arc/donut.";
    case cf::kTagEllipse: return "ERROR> Error in reading ellipse.";
    case cf::kTagInstanceSection: return "ERROR> Error in reading bounding box of instances.";
    case cf::kTagLayerSection: return "ERROR> Error in reading bounding box of objects.";
    default: return nullptr;
  }
}

// rfind from position 0 can match only at the start, so the rest of the text is not searched.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Layers of smaller files grow as they fill: their arrays come from the heap, where room reserved for
// nothing would stay taken.
constexpr uint64_t kReserveFromWords = platform::kLargeArrayBytes / 4;
// 64 Mi words of four bytes, so one layer reserves at most 256 MiB however large the file is.
constexpr uint64_t kReserveAtMostWords = uint64_t(64) << 20;
constexpr size_t kCellReadBlock = size_t(64) << 10;
constexpr size_t kGrowthWords = 2048;

}  // namespace

bool CEngineCellSink::OnHeader(const cf::Header& header) {
  // Worked case: metre_unit 1e-9 over user_unit 0.001 is 1e-6 metre, which gives 1.0 micrometre.
  // The test for a positive user unit guards the division; when it fails, the default of 1.0
  // stays.
  if (header.version >= 2500 && header.has_units && header.user_unit > 0)
    user_unit_ = header.metre_unit / header.user_unit * 1000000.0;
  SetBox(cell_->box, header.box, header.box_inverted, header.box_empty_pattern);
  return true;
}

// Makes the named layer current for the elements that follow. Names are matched in upper case, so
// "Metal" and "METAL" are one layer. On a false return layer_ keeps its former value.
bool CEngineCellSink::OnLayer(std::string_view raw) {
  const std::string name = platform::ToUpperAscii(raw);
  if (name.empty()) return false;
  int index = FindLayerIndex(name.c_str());
  if (index < 0) {
    LogRunMessage("WARNING> Layer '%s' is not defined in technology file. It is created.", name.c_str());
    // AddLayerName tells only whether it worked, so the name is looked up a second time to get its
    // index.
    if (!AddLayerName(name.c_str()) || (index = FindLayerIndex(name.c_str())) < 0) {
      LogRunMessage("ERROR> Layer '%s' can't be created.", name.c_str());
      return false;
    }
    // From here on it is a layer of the layout like the technology's: met again it is found, and it
    // gets its edge file.
    MarkLayerFromTechnology(name.c_str());
  } else if (!(LayerEntry(index)->flags & kLayerFromTechnology)) {
    LogRunMessage(
        "ERROR> Layer '%s' is not defined in technology file. But it is defined rule file as composite layer.",
        name.c_str());
    LogRunMessage("       Layer '%s' must be renamed in rule file.", name.c_str());
    return false;
  }
  layer_ = index;
  return true;
}

// Appends one record to the current layer as kind, id, count, then the x values, then the y
// values. Example: (0,0) (0,0) (10,0) (10,5) with `close` set keeps three points and adds the
// first again, so count is 4, x is 0 10 10 0, y is 0 0 5 0, and the record takes 3 + 2 * 4 = 11
// words.
bool CEngineCellSink::AddGeoRecord(int16_t kind, uint32_t id, const std::vector<cf::Point>& points, bool close) {
  // The layer's list is made with its first record; the next records of the layer find it made.
  if (layer_ != listed_layer_) {
    if (!CellLayerList(cell_, layer_, true)) return false;
    listed_layer_ = layer_;
  }
  // Both arrays are indexed by layer number and grow together. This comes before the references
  // below are taken, since a resize would leave them dangling.
  if (geometry_.size() <= size_t(layer_)) {
    geometry_.resize(size_t(layer_) + 1);
    used_.resize(size_t(layer_) + 1, 0);
  }
  ReadGeoLayer& layer = geometry_[size_t(layer_)];
  size_t& used = used_[size_t(layer_)];
  try {
    const cf::Point* p = points.data();
    const size_t n = points.size();
    // The first point is added only when it differs from the last, so closing never brings in a
    // repeated point.
    const bool closing = close && n > 0 && !(p[0] == p[n - 1]);
    // The capacity is 0 only before the layer's first record, so room is reserved while there is
    // nothing to move.
    if (layer.words.capacity() == 0 && expected_words_ >= kReserveFromWords) {
      // Only address room: where the system refuses it, the array grows as it fills.
      try {
        layer.words.reserve(size_t(std::min(expected_words_, kReserveAtMostWords)));
      } catch (const std::bad_alloc&) {
      }
    }
    // The record is made in place after the layer's used words, room for every point first, then cut
    // to the points kept. The array grows a few thousand words at a time and is cut to the used words
    // when the geometry is handed on: growing it by each record cost a call of its growth per record.
    const size_t at = used;
    // An upper limit: dropped points leave spare words behind the record, which the next one
    // overwrites.
    const size_t room = 3 + 2 * (n + (closing ? 1 : 0));
    if (layer.words.size() - at < room) layer.words.resize(at + std::max(room, kGrowthWords));
    int32_t* w = layer.words.data() + at;
    // A point equal to the last one kept is dropped (RemoveRepeatedPoints): x values, then y values.
    int32_t* x = w + 3;
    int32_t count = 0;
    for (size_t i = 0; i < n; ++i)
      if (count == 0 || !(p[i] == p[i - 1])) x[count++] = p[i].x;  // p[i - 1] equals the last kept
    if (closing) x[count++] = p[0].x;
    // The y values start right after the kept x values, so they need a second pass once count is
    // final. It applies the same test to the same points, and m therefore ends equal to count.
    int32_t* y = x + count;
    int32_t m = 0;
    for (size_t i = 0; i < n; ++i)
      if (m == 0 || !(p[i] == p[i - 1])) y[m++] = p[i].y;
    if (closing) y[m++] = p[0].y;
    w[0] = kind;
    w[1] = static_cast<int32_t>(id);
    w[2] = count;
    used = at + 3 + 2 * size_t(count);
    // The word offset where the record begins; an offset stays valid when the array moves as it
    // grows, which a pointer would not.
    layer.starts.push_back(at);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
  return true;
}

// Cuts each layer's array from its grown size to the words in use. The result points into the
// sink, so the sink must outlive its use.
ReadCellGeometry* CEngineCellSink::Geometry() {
  for (size_t i = 0; i < geometry_.size(); ++i) geometry_[i].words.resize(used_[i]);
  return &geometry_;
}

bool CEngineCellSink::AddPolygon(const cf::Element& e) {
  // A closed triangle already takes four points, its first one repeated at the end; anything
  // shorter refuses the element.
  if (e.points.size() < 4) return false;
  if (!AddGeoRecord(kGeoPolygon, static_cast<uint32_t>(e.id), e.points, false)) return false;
  ++(e.kind == cf::ElementKind::kCircle ? counts_.circles
                                        : e.kind == cf::ElementKind::kEllipse ? counts_.ellipses : counts_.boundaries);
  return true;
}

bool CEngineCellSink::AddPath(const cf::Element& e) {
  // These tests come before the width test, so a path without an outline is refused whatever its
  // width.
  if (e.points.size() < 2 || e.outline.empty()) return false;
  if (e.width < 1) return true;  // not stored and not counted
  // The outline is used as a closed polygon; one stored open is closed as the boundaries are.
  if (!AddGeoRecord(kGeoPathOutline, static_cast<uint32_t>(e.id), e.outline, true)) return false;
  ++counts_.paths;
  return true;
}

// Adds a text to the current layer with the last of the element's strings, in upper case. An
// element without strings still makes a record, with null content.
bool CEngineCellSink::AddText(const cf::Element& e) {
  ShapeRecord* shape = NewTextShape(e.origin.x, e.origin.y);
  if (!shape) return false;
  shape->id = static_cast<uint32_t>(e.id);
  shape->text.content = nullptr;
  if (!e.texts.empty()) {
    const std::string content = platform::ToUpperAscii(e.texts.back());
    // The record needs its own copy, since `content` ends with this block; the extra byte holds
    // the terminating zero.
    shape->text.content = static_cast<char*>(std::malloc(content.size() + 1));
    if (!shape->text.content) {
      FreeShapeData(shape);
      ReportOutOfMemory();
      return false;
    }
    std::memcpy(shape->text.content, content.c_str(), content.size() + 1);
  }
  // Until the cell accepts the shape it belongs to this method, which must free it on failure.
  if (!AddShapeToCell(cell_, shape, layer_)) {
    FreeShapeData(shape);
    return false;
  }
  ++counts_.texts;
  return true;
}

// Stores the child by name only. ReadPlacedCells later looks the name up, so a file may place a
// cell that has not been read yet.
bool CEngineCellSink::AddPlacement(const cf::Element& e) {
  const std::string child = platform::ToUpperAscii(e.cell_name);
  if (child.empty()) return false;
  const cf::Transform& t = e.transform;
  ShapeRecord* shape =
      e.kind == cf::ElementKind::kInstance
          ? NewInstanceShape(child.c_str(), t.magnification, t.reflection ? 1 : 0, t.angle, t.x, t.y)
          : NewArrayShape(child.c_str(), t.magnification, t.reflection ? 1 : 0, t.angle, t.x, t.y, e.columns,
                          e.rows, e.column_spacing, e.row_spacing);
  if (!shape) return false;
  shape->id = static_cast<uint32_t>(e.id);
  AddShapeToCell(cell_, shape, 0);
  ++(e.kind == cf::ElementKind::kInstance ? counts_.instances : counts_.arrays);
  return true;
}

bool CEngineCellSink::OnElement(cf::Element& e) {
  switch (e.kind) {
    case cf::ElementKind::kBoundary:
    case cf::ElementKind::kCircle:
    case cf::ElementKind::kEllipse: return AddPolygon(e);
    case cf::ElementKind::kPath: return AddPath(e);
    case cf::ElementKind::kLabel: return AddText(e);
    case cf::ElementKind::kInstance:
    case cf::ElementKind::kArray: return AddPlacement(e);
    case cf::ElementKind::kPin: return true;  // read and dropped
  }
  return false;
}

// Picks the messages by where reading stopped. A bad path in the body, for instance, logs the path
// message, then the geometry message, then the format message; a body failure with tag 0 logs the
// last one alone.
void LogCellFileFailure(const cf::ReadResult& r) {
  const uint16_t tag = r.record_tag;
  if (!r.in_body) {
    if (tag == cf::kTagVersion) {
      // A failure at the version tag can concern the version or the scale, and only the start of
      // the codec's error text tells them apart.
      if (StartsWith(r.error, "unknown file version")) {
        LogRunMessage("ERROR> Invalid version number. Pradex and/or Brenmo can accept only above V2.0 file format.");
        LogRunMessage("ERROR> Error in reading version.");
      } else {
        LogRunMessage("ERROR> Error in reading scale.");
      }
      LogRunMessage("ERROR> Error in reading header.");
    } else if (tag == cf::kTagProperty) {
      LogRunMessage("ERROR> Error in reading cell property.");
      LogRunMessage("ERROR> Error in reading header.");
    } else if (tag == cf::kTagHeaderStart) {
      LogRunMessage("ERROR> Error in reading header.");
    }
  } else if (tag != 0) {
    if (StartsWith(r.error, "negative magnification")) LogRunMessage("ERROR> Scale factor of transform must be positive.");
    if (const char* object = ObjectMessage(tag)) LogRunMessage("%s", object);
    LogRunMessage("ERROR> Error in reading geometry.");
  }
  LogRunMessage("ERROR> INVALID FORMAT.");
}

bool ReadOneCellLayout(CellRecord* cell, int placed) {
  if (IsDeletedCell(cell->name)) return true;
  platform::CBinaryFileReader reader;
  if (!reader.Open(platform::JoinPath(BuildCellDirPath(cell), "layout.1"))) {
    LogRunMessage("ERROR> CANNOT OPEN THE LAYOUT DATA FILE OF %s ...", cell->directory);
    LogRunMessage("ERROR> CAN NOT OPEN A CELL '%s'.", cell->name);
    return false;
  }
  CEngineCellSink sink(cell);
  // Must precede ReadCellFile, because the reservation is made when a layer's first record
  // arrives.
  sink.ExpectFileBytes(reader.Size());
  formats::CFileByteSource source(&reader);
  // The whole file is read: large blocks, few system calls.
  const size_t block = size_t(std::clamp<uint64_t>(reader.Size(), cf::kReadBlock, kCellReadBlock));
  const cf::ReadResult result = cf::ReadCellFile(&source, cf::ReadOptions::Engine(), &sink, block);
  reader.Close();
  if (!result.ok) {
    LogCellFileFailure(result);
    return false;
  }
  CRunContext& run = CurrentRun();
  run.user_unit = sink.UserUnit();
  // Marks the cell so that later placements of it do not read it again; a refused file returns
  // earlier and leaves it unset.
  cell->read = 1;
  const CellObjectCounts& c = sink.Counts();
  ++run.read_cells;
  // Pins and paths narrower than 1 were never counted by the sink, so they are missing from this
  // total too.
  run.read_shapes += c.boundaries + c.paths + c.texts + c.circles + c.ellipses;
  run.read_placements += c.instances + c.arrays;
  ListCellObjectCounts(cell->name, c.boundaries, c.paths, c.texts, c.instances, c.arrays, c.circles, c.ellipses);
  return WriteCellLayerFiles(cell, placed, sink.Geometry());
}

namespace {

// `path` holds the cells from the top down to `cell`'s parent.
bool ReadPlacedCellsOnPath(CellRecord* cell, std::vector<const CellRecord*>& path) {
  // The path holds just the chain of cells being walked, not the ones already finished, so a cell
  // placed under two different parents is not taken for a cycle.
  path.push_back(cell);
  bool ok = true;
  for (ShapeRecord* s = cell->placements; s && ok; s = s->next) {
    CellRecord* child = FindCellByName(s->placed.child_name);
    if (!child) {
      LogRunMessage(s->kind == kShapeArray ? "ERROR> THERE IS NO ARRAY CELL '%s' IN LIBRARY ..."
                                           : "ERROR> THERE IS NO SINGLE CELL '%s' IN LIBRARY ...",
                    s->placed.child_name);
      ok = false;
      break;
    }
    // This must stand before the `read` test: a cell on the path has been read already, so the
    // loop would be skipped there without an error.
    if (std::find(path.begin(), path.end(), child) != path.end()) {
      LogRunMessage("ERROR> THE CELL '%s' IS PLACED INSIDE ITSELF.", child->name);
      ok = false;
      break;
    }
    // A child that is already read had its own placements followed at that time, so nothing below
    // it is missed.
    if (child->read || IsDeletedCell(child->name)) continue;
    if (!ReadOneCellLayout(child, 1)) {
      LogRunMessage("ERROR> CAN NOT READ A CELL '%s'.", child->name);
      ok = false;
      break;
    }
    ok = ReadPlacedCellsOnPath(child, path);
  }
  path.pop_back();
  return ok;
}

}  // namespace

// `cell` itself must have been read, since the walk starts from its placement list.
bool ReadPlacedCells(CellRecord* cell) {
  std::vector<const CellRecord*> path;
  return ReadPlacedCellsOnPath(cell, path);
}

// Works depth first and once per cell. box_done is set only at the end, so the recursion relies on
// placements without cycles, which ReadPlacedCells enforces.
void ComputeCellBox(CellRecord* cell) {
  if (cell->box_done) return;
  for (ShapeRecord* s = cell->placements; s; s = s->next) {
    PlacedBody& p = s->placed;
    // Starts empty, so a placement skipped below keeps an empty box.
    p.box[0] = p.box[1] = kEmptyBoxMin;
    p.box[2] = p.box[3] = kEmptyBoxMax;
    CellRecord* child = p.child;
    if (!child || !p.placement) continue;
    ComputeCellBox(child);
    // A child without extent adds nothing; transforming its empty box would give meaningless
    // corners.
    if (child->box[0] > child->box[2] || child->box[1] > child->box[3]) continue;
    int32_t box[4] = {child->box[0], child->box[1], child->box[2], child->box[3]};
    if (s->kind == kShapeArray) {
      // A negative step extends the array's extent below the first element.
      auto extend = [](int32_t* low, int32_t* high, int64_t count, int64_t step) {
        // Example: 5 columns with step -100 span -400, so x from 0 to 50 becomes -400 to 50. A
        // count of 0 or 1 spans nothing. The sum is made in 64 bits and then clamped to the 32-bit
        // range.
        const int64_t span = (std::max<int64_t>(count, 1) - 1) * step;
        constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
        if (span < 0) *low = static_cast<int32_t>(std::clamp<int64_t>(*low + span, kMin, kMax));
        else *high = static_cast<int32_t>(std::clamp<int64_t>(*high + span, kMin, kMax));
      };
      extend(&box[0], &box[2], p.columns, p.column_step);
      extend(&box[1], &box[3], p.rows, p.row_step);
    }
    int32_t placed[4];
    // On failure the placement keeps its empty box and the parent does not grow.
    if (!TransformBox(box, placed, p.placement->m)) continue;
    std::memcpy(p.box, placed, sizeof placed);
    ExtendBox(cell->box, placed);
  }
  cell->box_done = 1;
}

void NumberCellsAndBoxes() {
  AssignCellIds();
  // Visits the cells of each open library in list order; children met early are done by recursion
  // and return at once when their turn comes.
  for (LibraryRecord* lib = OpenLibraries(); lib; lib = lib->next)
    for (CellRecord* c = lib->cells; c; c = c->next) ComputeCellBox(c);
}

bool ReadCellLayouts() {
  CRunContext& run = CurrentRun();
  ReleaseKeptCellGeometry();  // what a previous read kept
  ListCells();
  CellRecord* top = run.top_cell;
  if (!top) {
    LogRunMessage("ERROR> THE '%s' CELL DOES NOT EXIST.", run.top_cell_name.c_str());
    return false;
  }
  if (!ReadOneCellLayout(top, 0)) {
    LogRunMessage("ERROR> CAN NOT READ A CELL '%s'.", top->name);
    return false;
  }
  // No message is needed here, since ReadPlacedCells has logged the reason.
  if (!ReadPlacedCells(top)) return false;
  NumberCellsAndBoxes();
  FreeCoordinateArrays();
  // At least one element, because malloc of zero bytes may return null and would look like a
  // failure.
  const int64_t n = std::max<int64_t>(run.largest_point_count, 1);
  run.coordinates_x = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  run.coordinates_y = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  // One array may have been made while the other failed, so both are released together.
  if (!run.coordinates_x || !run.coordinates_y) {
    FreeCoordinateArrays();
    ReportOutOfMemory();
    return false;
  }
  run.coordinates_capacity = n;
  // A placement that leaves the 32-bit plane was refused while the boxes were computed.
  return !run.failed;
}

}  // namespace engine
