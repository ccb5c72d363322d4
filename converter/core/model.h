#pragma once
// The converter's cell database: a chain of libraries (the project first, then its reference libraries
// in ascending number), each with its cells in file order, each cell with per-layer element lists and
// its instances, arrays and notes. Every reader fills it through the makers and list operations here and
// every writer walks it; a run releases it whole at its end.
//
// Element records come from per-kind pools (blocks of records, a free list), so a read of millions of
// elements makes few heap calls and a release only relinks them. Lists are singly linked and filled at
// the front, so each list holds its elements in the reverse order of adding. A cell keeps list heads only
// for the layers it uses. Names are looked up through a per-library index.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/core/types.h"

namespace converter {

inline constexpr int kMaxLayers = 1000;

struct PropertyRecord {
  std::string name;
  int32_t kind = 48;  // 48..51 as in the cell file
  std::string value;
  uint8_t mark1 = 0, mark2 = 0;  // the cell file's items 15 and 17
  int32_t x = 0, y = 0;
  int32_t size = 1000;
  bool operator==(const PropertyRecord&) const = default;
};
using PropertyList = std::vector<PropertyRecord>;  // in file order

// A point array (closed lists repeat the first point): owned, or cut from the database's point slots,
// which take it back when its element is released.
class CPointList {
 public:
  CPointList() = default;
  ~CPointList() {
    if (owned_) delete[] points_;
  }
  CPointList(const CPointList&) = delete;
  CPointList& operator=(const CPointList&) = delete;
  bool Assign(const CPoint* points, int32_t count);  // an owned copy; false when memory runs out
  void Adopt(std::vector<CPoint>&& points) { Assign(points.data(), int32_t(points.size())); }
  // Copies `count` points into `storage`, which someone else keeps.
  void Place(CPoint* storage, const CPoint* points, int32_t count);
  // Empties the list; the storage it did not own, for its keeper (null otherwise).
  CPoint* Detach();
  void Clear();
  int32_t Count() const { return count_; }
  const CPoint* Data() const { return points_; }
  const CPoint& operator[](int32_t i) const { return points_[i]; }
  const CPoint* begin() const { return points_; }
  const CPoint* end() const { return points_ + count_; }

 private:
  CPoint* points_ = nullptr;
  int32_t count_ = 0;
  bool owned_ = false;
};

// Fields every element record starts with.
struct ElementBase {
  int32_t number = 0;  // 0 until NumberElements
  CBox box;
  int32_t object_id = 0;  // as read from a cell file
  int32_t group = 0;
  int16_t datatype = 0;
  std::unique_ptr<PropertyList> properties;  // null when there are none
  void AddProperty(PropertyRecord p);
};

struct BoundaryElement : ElementBase {
  CPointList points;
  BoundaryElement* next = nullptr;
};

struct PathElement : ElementBase {
  CPointList centre;
  int32_t width = 0;
  CPointList outline;
  uint8_t end_type = 0;  // 0 flush, 1 round, 2 half-width, 4 explicit
  int32_t begin_extension = 0, end_extension = 0;
  PathElement* next = nullptr;
};

struct TextElement : ElementBase {
  int32_t x = 0, y = 0;
  CTransform transform;
  int32_t width = 0;
  uint8_t justification = 0;  // vertical x 4 + horizontal
  uint8_t extra = 0;
  std::vector<std::string> strings;  // the first is the text, further ones further lines
  TextElement* next = nullptr;
};

struct PinElement : ElementBase {
  std::string terminal;
  CPointList points;
  uint8_t direction = 0;  // 1 input, 2 output
  uint8_t access = 0;     // 1 left, 2 right, 4 bottom, 8 top
  int32_t location_x = 0, location_y = 0;
  PinElement* next = nullptr;
};

struct CircleElement : ElementBase {
  CPointList points;
  int32_t edge_count = 0;
  int32_t centre_x = 0, centre_y = 0;
  int32_t inner_radius = 0, outer_radius = 0;
  double start_angle = 0, end_angle = 0;
  CircleElement* next = nullptr;
};

struct EllipseElement : ElementBase {
  CPointList points;
  int32_t edge_count = 0;
  int32_t centre_x = 0, centre_y = 0;
  int32_t radius1 = 0, radius2 = 0;
  double rotation = 0;
  EllipseElement* next = nullptr;
};

struct InstanceElement : ElementBase {
  int32_t cell_number = -1;  // -1 once the instance names its cell
  std::string cell_name;
  CTransform transform;
  InstanceElement* next = nullptr;
};

struct ArrayElement : ElementBase {
  std::string cell_name;
  int32_t columns = 1, rows = 1;
  int32_t x1 = 0, x2 = 0, x3 = 0, y1 = 0, y2 = 0, y3 = 0;  // origin, column corner, row corner
  int32_t column_step = 0, row_step = 0;
  CTransform transform;
  ArrayElement* next = nullptr;
};

// A plain rectangle held compactly: the closed five-point list of an axis-parallel box of positive width
// and height, with no group, properties or object id. A stream of millions of boxes keeps each in these
// 20 bytes rather than a full record and its point list (about 100 bytes, most of a first read's time
// going into fresh pages).
struct BoxRecord {
  CBox box;
  int16_t datatype = 0;
  uint8_t corners = 0;  // the corner the list starts at (0 lower left, then counter-clockwise), + 4 clockwise
  uint8_t spare = 0;
  // The five points the record stands for, closed.
  void Points(CPoint out[5]) const {
    const CPoint c[4] = {{box.left, box.bottom}, {box.right, box.bottom}, {box.right, box.top}, {box.left, box.top}};
    const int start = corners & 3, step = (corners & 4) ? 3 : 1;
    for (int i = 0; i < 4; ++i) out[i] = c[(start + step * i) & 3];
    out[4] = out[0];
  }
  // The record of `points` when they are a plain rectangle's closed list (datatype left 0).
  static bool FromPoints(const CPoint* points, int32_t count, BoxRecord* box);
};

// Compact boxes of one layer: chunks, the newest first, each filled from its start.
struct BoxChunk {
  BoxChunk* next = nullptr;
  int32_t count = 0, capacity = 0;
  BoxRecord* Items() { return reinterpret_cast<BoxRecord*>(this + 1); }
  const BoxRecord* Items() const { return reinterpret_cast<const BoxRecord*>(this + 1); }
};

// The six element lists of one layer in one cell. Its boundaries are either all full records in
// `boundaries` or all compact boxes in `boxes` (a full record added to a layer of boxes turns them into
// full records first), so the list order is the order of adding reversed either way.
struct LayerLists {
  int16_t layer = 0;
  BoxChunk* boxes = nullptr;
  BoundaryElement* boundaries = nullptr;
  PathElement* paths = nullptr;
  TextElement* texts = nullptr;
  PinElement* pins = nullptr;
  CircleElement* circles = nullptr;
  EllipseElement* ellipses = nullptr;
  bool Empty() const { return !boxes && !boundaries && !paths && !texts && !pins && !circles && !ellipses; }
  bool HasBoundaries() const { return boxes || boundaries; }
};

// Calls f(const BoxRecord&) for each compact box of the layer in list order.
template <typename F>
void ForEachBox(const LayerLists& l, F&& f) {
  for (const BoxChunk* c = l.boxes; c; c = c->next)
    for (int32_t i = c->count; i-- > 0;) f(c->Items()[i]);
}

// Calls f(const BoundaryElement&) for each boundary of the layer in list order until it answers false;
// a compact box comes as a scratch record of its five points, valid during the call. False when f did.
template <typename F>
bool ForEachBoundary(const LayerLists& l, F&& f) {
  if (l.boxes) {
    BoundaryElement scratch;
    CPoint points[5], storage[5];
    bool go = true;
    for (const BoxChunk* c = l.boxes; c && go; c = c->next) {
      for (int32_t i = c->count; go && i-- > 0;) {
        const BoxRecord& b = c->Items()[i];
        b.Points(points);
        scratch.points.Place(storage, points, 5);
        scratch.box = b.box;
        scratch.datatype = b.datatype;
        go = f(static_cast<const BoundaryElement&>(scratch));
      }
    }
    scratch.points.Detach();
    return go;
  }
  for (const BoundaryElement* b = l.boundaries; b; b = b->next)
    if (!f(*b)) return false;
  return true;
}

struct LibraryRecord;

struct CellRecord {
  uint8_t written = 0;
  uint8_t has_new_name = 0;
  uint8_t selected = 1;
  uint8_t read = 0;  // its cell file was read in this run
  std::string name;
  std::string new_name;
  std::string folder;
  int16_t library_number = -1;
  int16_t box_done = 0;
  int32_t index = 0;
  CBox box, instance_box, element_box, layer_section_box;
  uint8_t has_instances = 0, has_elements = 0;
  int64_t creation_time = 0, modification_time = 0;
  std::vector<LayerLists> layers;  // ascending layer index, only layers the cell uses
  InstanceElement* instances = nullptr;
  ArrayElement* arrays = nullptr;
  PropertyList notes;
  LibraryRecord* library = nullptr;

  // The lists of `layer`, or null when the cell holds nothing there.
  const LayerLists* Lists(int layer) const;
  LayerLists* ListsFor(int layer);  // created when missing
  // The output name: the new name when one was given.
  const std::string& OutputName() const { return has_new_name ? new_name : name; }
};

struct LibraryRecord {
  std::string folder;     // "." when the path has none
  std::string file_name;  // with ".prj" or ".lib"
  std::string tech_path;
  int16_t number = -1;    // 0 project, >= 1 reference library
  int64_t modification_time = 0, access_time = 0;
  std::vector<std::unique_ptr<CellRecord>> cells;  // in CELL line order
  // First cell of each name under the run's name case (rebuilt when the case changes).
  std::unordered_map<std::string, CellRecord*> name_index;
  int indexed_case = -1;
};

// Name comparison of a run: 0 case sensitive, 1 upper, 2 lower (both compare without regard to case).
enum class NameCase : int { kSensitive = 0, kUpper = 1, kLower = 2 };

class CCellDatabase {
 public:
  CCellDatabase();
  ~CCellDatabase();
  CCellDatabase(const CCellDatabase&) = delete;
  CCellDatabase& operator=(const CCellDatabase&) = delete;

  void SetNameCase(NameCase c) { name_case_ = c; }
  NameCase GetNameCase() const { return name_case_; }

  // --- chain ---
  // A new record for `path` (folder up to the last separator, "." without one; ".prj" appended unless the
  // name ends in ".prj" or ".lib"). Null for an empty path, a negative number or a file name of four
  // characters or fewer. Not yet in the chain.
  static std::unique_ptr<LibraryRecord> NewLibraryRecord(std::string_view path, int number);
  // Makes `library` the project (the chain's head); the old chain is released.
  void SetProject(std::unique_ptr<LibraryRecord> library);
  // Inserts a reference library after the project in ascending number; false without a project or when
  // the number is taken (`error` says which).
  bool BindReferenceLibrary(std::unique_ptr<LibraryRecord> library, std::string* error);
  LibraryRecord* Project() const { return chain_.empty() ? nullptr : chain_.front().get(); }
  const std::vector<std::unique_ptr<LibraryRecord>>& Chain() const { return chain_; }

  // --- cells ---
  // Null for an empty name.
  static std::unique_ptr<CellRecord> NewCellRecord(std::string_view name, std::string_view folder, int number);
  CellRecord* AppendCell(LibraryRecord* library, std::unique_ptr<CellRecord> cell);
  // Takes the cells for which `drop` answers true out of `library` (their elements stay in the pools
  // until the run data is released); answers how many.
  size_t RemoveCells(LibraryRecord* library, const std::function<bool(const CellRecord&)>& drop);
  // Lookups over the chain in order: project first, then the reference libraries.
  CellRecord* FindCell(std::string_view name) const;
  CellRecord* FindProjectCell(std::string_view name) const;
  CellRecord* FindReferenceLibraryCell(std::string_view name, LibraryRecord** library = nullptr) const;
  CellRecord* FindLibraryCell(const LibraryRecord& library, std::string_view name) const;
  CellRecord* FindCellByIndex(int32_t index) const;
  // Library folder, "/", cell folder, "/", "layout.1"; stored folders with "\" are read with "/".
  static std::string CellFilePath(const LibraryRecord* library, const CellRecord& cell);
  // Renames a cell and keeps the index right.
  void RenameCell(CellRecord* cell, std::string_view name);

  // --- element makers (copies of the arrays; null when memory runs out) ---
  BoundaryElement* MakeBoundary(const CPoint* points, int32_t count);
  // Outline count >= 0 copies the given outline; -1 with one centre point takes that point; otherwise
  // the outline is built (PathToBoundary with the run's arc steps) and a failure gives null with
  // `*outline_failed` set. Collinear centre points are dropped first.
  PathElement* MakePath(int end_type, int32_t begin_ext, int32_t end_ext, int32_t width, const CPoint* centre,
                        int32_t count, const CPoint* outline, int32_t outline_count, bool* outline_failed);
  TextElement* MakeText(const CTransform& t, int32_t x, int32_t y, std::string_view text);
  PinElement* MakePin(std::string_view terminal, const CPoint* points, int32_t count);
  CircleElement* MakeCircle(const CPoint* points, int32_t count, int32_t cx, int32_t cy, int32_t inner,
                            int32_t outer, double start, double end);
  EllipseElement* MakeEllipse(const CPoint* points, int32_t count, int32_t cx, int32_t cy, int32_t r1,
                              int32_t r2, double rotation);
  InstanceElement* MakeInstance(std::string_view name, int32_t cell_number, const CTransform& t);
  ArrayElement* MakeArray(std::string_view name, const CTransform& t, int32_t columns, int32_t rows,
                          int32_t column_step, int32_t row_step, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t x3, int32_t y3, bool compute_steps);

  // --- list operations: false for a null cell or element or a layer outside 0..999 ---
  bool AddBoundary(CellRecord* cell, BoundaryElement* e, int layer);
  // A plain rectangle as a compact box (as a full record where the layer holds full records); false
  // for a null cell or a layer outside 0..999, and with `*no_memory` set when memory runs out.
  bool AddBox(CellRecord* cell, const BoxRecord& box, int layer, bool* no_memory);
  // The same into lists a caller found itself (a reader adding millions of boxes keeps their places);
  // false only when memory runs out.
  bool AddBox(LayerLists* lists, const BoxRecord& box);
  // Turns the compact boxes of a layer, or of every layer of a cell, into full records in the same list
  // order (for callers that walk the lists of full records). False when memory runs out.
  bool ExpandBoxes(LayerLists* lists);
  bool ExpandBoxes(CellRecord* cell);
  // Moves the boxes of each layer's newest chunk, where it is less than full, into chunks of smaller
  // sizes that leave fewer than 8 places free, and gives that chunk back for the next cell to fill. A
  // reader that keeps a whole stream calls it as each cell ends, so that the cells hold about the memory
  // their boxes take rather than up to four times as much. The list order stays; false (nothing
  // changed on that layer) when memory runs out.
  bool TrimBoxes(CellRecord* cell);
  bool AddPath(CellRecord* cell, PathElement* e, int layer);
  bool AddText(CellRecord* cell, TextElement* e, int layer);
  bool AddPin(CellRecord* cell, PinElement* e, int layer);
  bool AddCircle(CellRecord* cell, CircleElement* e, int layer);
  bool AddEllipse(CellRecord* cell, EllipseElement* e, int layer);
  bool AddInstance(CellRecord* cell, InstanceElement* e);
  bool AddArray(CellRecord* cell, ArrayElement* e);
  bool RemoveInstance(CellRecord* cell, InstanceElement* e);

  // Returns an element that was made but not added.
  void Free(BoundaryElement* e);
  void Free(PathElement* e);
  void Free(TextElement* e);
  void Free(PinElement* e);
  void Free(CircleElement* e);
  void Free(EllipseElement* e);
  void Free(InstanceElement* e);
  void Free(ArrayElement* e);

  // --- run-wide ---
  // Numbers each project cell's elements from 1: per layer below `layer_count` its boundaries, paths,
  // texts and pins, then instances and arrays. Circles and ellipses keep 0.
  void NumberElements(int layer_count);
  void ReleaseCellElements(CellRecord* cell);
  // Releases every library and every element; the pools keep their blocks.
  void ReleaseRunData();
  // Segments of a full circle for round path ends and circle points (the run's G).
  void SetArcSteps(int steps) { arc_steps_ = steps; }
  int ArcSteps() const { return arc_steps_; }
  // Records held by the pools (in use and free), for tests of the reuse.
  size_t PooledRecords() const;

 private:
  template <typename T>
  class CPool;
  class CPointSlots;
  class CBoxChunks;
  // Fills `list` from the point slots (small counts) or the heap; false when memory runs out.
  bool AssignPoints(CPointList* list, const CPoint* points, int32_t count);
  std::string Folded(std::string_view name) const;
  void Index(LibraryRecord* library, CellRecord* cell) const;
  void EnsureIndex(LibraryRecord* library) const;

  NameCase name_case_ = NameCase::kSensitive;
  int arc_steps_ = 100;
  std::vector<std::unique_ptr<LibraryRecord>> chain_;
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

// Case folding of a run's names: upper or lower for NameCase 1 and 2, unchanged for 0.
std::string ApplyNameCase(std::string_view name, NameCase c);

}  // namespace converter
