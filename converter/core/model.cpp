/*
 * Keeps a run's cells and the shapes in them in memory. The Make methods take a record from a pool
 * and fill it, and the Add methods link it at the front of a cell's list, so the lists run newest
 * first; releasing a record puts it back in its pool for reuse. Plain rectangles stay packed in
 * box chunks until a boundary joins the same layer, when they become boundary records. Cells
 * belong to libraries, libraries to a chain headed by the project, and names are found through a
 * per-library index built on demand. SetProject comes before BindReferenceLibrary, which refuses
 * an empty chain.
 */
#include "converter/core/model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "converter/core/values.h"
#include "converter/geometry/path_outline.h"
#include "platform/base/large_memory.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

// --- point lists and properties ---

bool CPointList::Assign(const CPoint* points, int32_t count) {
  // The old storage goes before the copy, so `points` must not lie in this list's own array. A
  // count of zero or less leaves an empty list and succeeds; a failed allocation leaves it empty
  // and returns false.
  Clear();
  if (count <= 0) return true;
  points_ = new (std::nothrow) CPoint[size_t(count)];
  if (!points_) return false;
  std::copy(points, points + count, points_);
  count_ = count;
  owned_ = true;
  return true;
}

// Puts the points in storage the list does not own: `owned_` stays false after Clear, and Detach
// later hands the pointer back instead of deleting it. The storage needs room for `count` points.
void CPointList::Place(CPoint* storage, const CPoint* points, int32_t count) {
  Clear();
  std::copy(points, points + count, storage);
  points_ = storage;
  count_ = count;
}

// Empties the list. A heap array is deleted and null returned; placed storage is returned, since
// its provider alone can take it back.
CPoint* CPointList::Detach() {
  CPoint* kept = owned_ ? nullptr : points_;
  if (owned_) delete[] points_;
  points_ = nullptr;
  count_ = 0;
  owned_ = false;
  return kept;
}

// For a placed list this just forgets the pointer; the slot gets back to its free list through
// CPointSlots::Give.
void CPointList::Clear() { Detach(); }

// The property list is made at the first property, so an element without properties carries a null
// pointer.
void ElementBase::AddProperty(PropertyRecord p) {
  if (!properties) properties = std::make_unique<PropertyList>();
  properties->push_back(std::move(p));
}

// --- compact boxes ---

bool BoxRecord::FromPoints(const CPoint* p, int32_t count, BoxRecord* r) {
  // A box outline has four corners and a fifth point equal to the first. On false `r` is left
  // untouched, and the caller can keep the shape as a boundary.
  if (count != 5 || !(p[4] == p[0])) return false;
  // The corners of a box of some width and height in turn: each step moves along one axis, by more
  // than nothing, the axes alternating, and the fourth step closes the list.
  const bool x_first = p[1].y == p[0].y && p[1].x != p[0].x && p[2].x == p[1].x && p[2].y != p[1].y &&
                       p[3].y == p[2].y && p[3].x == p[0].x;
  const bool y_first = p[1].x == p[0].x && p[1].y != p[0].y && p[2].y == p[1].y && p[2].x != p[1].x &&
                       p[3].x == p[2].x && p[3].y == p[0].y;
  if (!x_first && !y_first) return false;
  const CBox b{std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x),
               std::max(p[0].y, p[2].y)};
  // Numbers the corners 0 left bottom, 1 right bottom, 2 right top, 3 left top.
  const auto at = [&](const CPoint& q) { return q.y == b.bottom ? (q.x == b.left ? 0 : 1) : (q.x == b.right ? 2 : 3); };
  const int start = at(p[0]);
  r->box = b;
  r->datatype = 0;
  // The low two bits hold the starting corner, and 4 is added when the list goes round the other
  // way, so the point order survives packing. From (0,0) by (10,0) the value is 0; from (10,5) by
  // (10,0) the start is 2 and the next corner 1 instead of 3, which gives 2 | 4 = 6.
  r->corners = uint8_t(start | (at(p[1]) == ((start + 1) & 3) ? 0 : 4));
  r->spare = 0;
  return true;
}

// --- pools ---

// Point arrays of 1 to kSlotPoints points in slots of their exact size, one free list per size, cut
// from pool blocks: no heap call and no heap header per list. Longer lists go to the heap.
class CCellDatabase::CPointSlots {
 public:
  static constexpr int32_t kSlotPoints = 16;

  // `count` must be 1 to 16, as it picks the size entry directly. An empty free list is refilled
  // with a whole new block; null means the block could not be had.
  CPoint* Take(int32_t count) {
    Size& s = sizes_[size_t(count - 1)];
    if (!s.free) {
      size_t n = 0;
      const size_t bytes = size_t(count) * sizeof(CPoint);
      char* base = static_cast<char*>(s.blocks.Add(bytes, &n));
      if (!base) return nullptr;
      // Linked from the last slot to the first, so slots are handed out in rising address order.
      for (size_t i = n; i-- > 0;) Link(base + i * bytes, &s.free);
    }
    void* slot = s.free;
    // A free slot keeps the link to the next one in its own first bytes, so a one-point slot must
    // be at least as large as a pointer. The link is copied with memcpy because a slot need not be
    // aligned for a pointer.
    std::memcpy(&s.free, slot, sizeof(void*));
    return static_cast<CPoint*>(slot);
  }
  // Takes the list's storage back when it came from here.
  void Give(CPointList* list) {
    // Read before Detach, which sets the count to zero; the count tells which free list the slot
    // belongs to. Heap lists come back from Detach as null and are skipped.
    const int32_t count = list->Count();
    CPoint* storage = list->Detach();
    if (storage && count >= 1 && count <= kSlotPoints) Link(storage, &sizes_[size_t(count - 1)].free);
  }

 private:
  struct Size {
    void* free = nullptr;
    platform::CPoolBlocks blocks{64, platform::CPoolBlocks::Pages::kAvailable};
  };
  static void Link(void* slot, void** head) {
    std::memcpy(slot, head, sizeof(void*));
    *head = slot;
  }
  Size sizes_[kSlotPoints];
};

// Records in blocks, handed out from a free list threaded through their `next` links. A released record
// gives its point lists back, is destroyed and built afresh in place, so it comes back with its
// defaults.
template <typename T>
class CCellDatabase::CPool {
 public:
  explicit CPool(CPointSlots* slots) : slots_(slots) {}
  // Records on the free list are constructed objects too, so the whole of each block is destroyed,
  // in use or not.
  ~CPool() {
    for (size_t b = 0; b < blocks_.Count(); ++b) {
      T* records = static_cast<T*>(blocks_.Data(b));
      for (size_t i = 0; i < blocks_.Items(b); ++i) records[i].~T();
    }
  }
  // Hands out a record with default values and no successor. A new block is constructed in full at
  // once, and its records are threaded so that the lowest address comes out first.
  T* Take() {
    if (!free_) {
      size_t n = 0;
      T* records = static_cast<T*>(blocks_.Add(sizeof(T), &n));
      if (!records) return nullptr;
      for (size_t i = n; i-- > 0;) {
        T* t = new (records + i) T();
        t->next = free_;
        free_ = t;
      }
      records_ += n;
    }
    T* t = free_;
    free_ = t->next;
    t->next = nullptr;
    return t;
  }
  // The record must already be out of its cell's list, since `next` is overwritten here. Points go
  // back first, while the lists still exist; destroying the record then frees its strings and
  // other heap data, and the rebuilt one waits on the free list.
  void Give(T* t) {
    ReturnPoints(t);
    t->~T();
    new (t) T();
    t->next = free_;
    free_ = t;
  }
  // Gives back a whole list.
  void GiveList(T* head) {
    while (head) {
      // Saved first, because Give relinks the record into the free list.
      T* next = head->next;
      Give(head);
      head = next;
    }
  }
  // Counts the records constructed so far, whether handed out or free, so it does not fall when
  // elements are released.
  size_t Records() const { return records_; }

 private:
  void ReturnPoints(T* t) {
    // A path has two point lists, centre line and outline. Other types are recognised by a
    // `points` member, and a type without one has nothing to hand back. A new element type with
    // differently named lists needs its own branch here.
    if constexpr (std::is_same_v<T, PathElement>) {
      slots_->Give(&t->centre);
      slots_->Give(&t->outline);
    } else if constexpr (requires { t->points; }) {
      slots_->Give(&t->points);
    }
  }

  CPointSlots* slots_;
  platform::CPoolBlocks blocks_{64, platform::CPoolBlocks::Pages::kAvailable};
  T* free_ = nullptr;
  size_t records_ = 0;
};

// Box chunks of a few capacities, a free list each: a layer's chunks grow fourfold from 8 boxes to 2048,
// so a layer of a few boxes stays small and one of millions takes a chunk in 2048.
class CCellDatabase::CBoxChunks {
 public:
  static constexpr int kClasses = 5;
  // Classes 0 to 4 give 8, 32, 128, 512 and 2048 boxes.
  static int32_t Capacity(int c) { return int32_t(8) << (2 * c); }
  // The class of the chunk after `head` (the first one without).
  static int NextClass(const BoxChunk* head) {
    if (!head) return 0;
    int c = 0;
    while (c + 1 < kClasses && Capacity(c) < head->capacity) ++c;
    // One class above the head's, held at the largest: a head of 32 stops the loop at class 1 and
    // gives class 2, 128 boxes; a head of 2048 gives 2048 again.
    return std::min(c + 1, kClasses - 1);
  }

  BoxChunk* Take(int c) {
    Class& k = classes_[c];
    if (!k.free) {
      size_t n = 0;
      // Header and boxes share one piece of the block, the boxes directly in the room after the
      // header. The capacity is written once here and stays with the chunk through its reuse.
      const size_t bytes = sizeof(BoxChunk) + size_t(Capacity(c)) * sizeof(BoxRecord);
      char* base = static_cast<char*>(k.blocks.Add(bytes, &n));
      if (!base) return nullptr;
      for (size_t i = n; i-- > 0;) {
        auto* chunk = new (base + i * bytes) BoxChunk();
        chunk->capacity = Capacity(c);
        chunk->next = k.free;
        k.free = chunk;
      }
    }
    BoxChunk* chunk = k.free;
    k.free = chunk->next;
    chunk->next = nullptr;
    // GiveList leaves the old count in place, so a reused chunk has to be emptied here.
    chunk->count = 0;
    return chunk;
  }
  // The smallest class that holds `capacity` boxes: 128 gives 2. The value must not exceed 2048,
  // or the result is no valid class.
  static int ClassOf(int32_t capacity) {
    int c = 0;
    while (Capacity(c) < capacity) ++c;
    return c;
  }
  void GiveList(BoxChunk* head) {
    while (head) {
      BoxChunk* next = head->next;
      const int c = ClassOf(head->capacity);
      head->next = classes_[c].free;
      classes_[c].free = head;
      head = next;
    }
  }

 private:
  struct Class {
    BoxChunk* free = nullptr;
    platform::CPoolBlocks blocks{64, platform::CPoolBlocks::Pages::kAvailable};
  };
  Class classes_[kClasses];
};

// The pools set up each block whole as they take it, and an import fills millions of records at once:
// their large blocks take the pages the system has free rather than wait for it to make huge ones.
struct CCellDatabase::Pools {
  CPointSlots slots;
  CBoxChunks chunks;  // first: the pools give their points back to it until they are gone
  CPool<BoundaryElement> boundaries{&slots};
  CPool<PathElement> paths{&slots};
  CPool<TextElement> texts{&slots};
  CPool<PinElement> pins{&slots};
  CPool<CircleElement> circles{&slots};
  CPool<EllipseElement> ellipses{&slots};
  CPool<InstanceElement> instances{&slots};
  CPool<ArrayElement> arrays{&slots};
  // Outlines of the run's paths, with the scratch lists of MakePath.
  CPathOutliner outliner;
  // Kept between calls so that their memory is reused; MakePath overwrites both, so nothing in
  // them lasts beyond one call.
  std::vector<CPoint> line, built;
};

// Lists of 1 to 16 points go to a pool slot, longer and empty ones through the list's own Assign.
// The list should be a fresh one, as Place drops a slot it already held without returning it to
// the pool.
bool CCellDatabase::AssignPoints(CPointList* list, const CPoint* points, int32_t count) {
  if (count < 1 || count > CPointSlots::kSlotPoints) return list->Assign(points, count);
  CPoint* slot = pools_->slots.Take(count);
  if (!slot) return false;
  list->Place(slot, points, count);
  return true;
}

CCellDatabase::CCellDatabase() : pools_(std::make_unique<Pools>()) {}
// The cells' elements live in pool memory, so they are handed back while the pools still exist.
CCellDatabase::~CCellDatabase() { ReleaseRunData(); }

size_t CCellDatabase::PooledRecords() const {
  const Pools& p = *pools_;
  return p.boundaries.Records() + p.paths.Records() + p.texts.Records() + p.pins.Records() +
         p.circles.Records() + p.ellipses.Records() + p.instances.Records() + p.arrays.Records();
}

// --- cells ---

const LayerLists* CellRecord::Lists(int layer) const {
  // `layers` is kept sorted by layer number, which this binary search relies on. Null means the
  // cell has nothing on that layer.
  auto it = std::lower_bound(layers.begin(), layers.end(), layer,
                             [](const LayerLists& l, int v) { return l.layer < v; });
  return it != layers.end() && it->layer == layer ? &*it : nullptr;
}

// Inserts a missing layer at its sorted place. That can move the vector's contents, so a
// LayerLists pointer from an earlier call must not be used after this one.
LayerLists* CellRecord::ListsFor(int layer) {
  auto it = std::lower_bound(layers.begin(), layers.end(), layer,
                             [](const LayerLists& l, int v) { return l.layer < v; });
  if (it != layers.end() && it->layer == layer) return &*it;
  LayerLists lists;
  lists.layer = int16_t(layer);
  return &*layers.insert(it, lists);
}

std::string ApplyNameCase(std::string_view name, NameCase c) {
  switch (c) {
    case NameCase::kUpper: return platform::ToUpperAscii(name);
    case NameCase::kLower: return platform::ToLowerAscii(name);
    default: return std::string(name);
  }
}

// Makes the index key. Outside the case-sensitive mode "NAND2" and "nand2" share the key "nand2",
// even when names are written in upper case.
std::string CCellDatabase::Folded(std::string_view name) const {
  return name_case_ == NameCase::kSensitive ? std::string(name) : platform::ToLowerAscii(name);
}

void CCellDatabase::Index(LibraryRecord* library, CellRecord* cell) const {
  library->name_index.emplace(Folded(cell->name), cell);  // the first of a name stays
}

void CCellDatabase::EnsureIndex(LibraryRecord* library) const {
  // `indexed_case` records the name mode the index was built for, and -1 marks it stale. A change
  // of mode therefore leads to a rebuild at the next look-up.
  if (library->indexed_case == int(name_case_)) return;
  library->name_index.clear();
  library->name_index.reserve(library->cells.size());
  for (const auto& c : library->cells) Index(library, c.get());
  library->indexed_case = int(name_case_);
}

std::unique_ptr<LibraryRecord> CCellDatabase::NewLibraryRecord(std::string_view path, int number) {
  if (path.empty() || number < 0) return nullptr;
  std::string folder, name;
  std::string normal = platform::NormalizeSeparators(path);
  folder = platform::PathFolderOrDot(normal);
  name = platform::PathFileName(normal);
  // Tested before an extension is added, so a bare ".prj" is refused while "a.lib" passes as it
  // stands.
  if (name.size() <= 4) return nullptr;
  if (!platform::EndsWithNoCase(name, ".prj") && !platform::EndsWithNoCase(name, ".lib")) name += ".prj";
  auto lib = std::make_unique<LibraryRecord>();
  lib->folder = folder;
  lib->file_name = name;
  lib->number = int16_t(number);
  return lib;
}

// Releases the whole chain, reference libraries included, so pointers to earlier cells and
// elements are dead afterwards. A null library leaves no project open.
void CCellDatabase::SetProject(std::unique_ptr<LibraryRecord> library) {
  ReleaseRunData();
  if (library) chain_.push_back(std::move(library));
}

// Keeps the project first and the reference libraries behind it in rising number order: binding 3
// to a chain of 0, 2, 5 gives 0, 2, 3, 5. A number already in the chain, the project's own
// included, is refused, and the passed library is then destroyed with its cells.
bool CCellDatabase::BindReferenceLibrary(std::unique_ptr<LibraryRecord> library, std::string* error) {
  if (chain_.empty()) {
    if (error) *error = "no library is currently opened";
    return false;
  }
  size_t at = chain_.size();
  for (size_t i = 0; i < chain_.size(); ++i) {
    if (chain_[i]->number == library->number) {
      if (error)
        *error = platform::StrFormat("%d reference library number in %s library is already being used",
                                     int(library->number), chain_[0]->file_name.c_str());
      return false;
    }
    // Notes the first larger number but lets the loop run on, since every number has to be checked
    // for a duplicate.
    if (i > 0 && chain_[i]->number > library->number && at == chain_.size()) at = i;
  }
  for (auto& c : library->cells) c->library = library.get();
  chain_.insert(chain_.begin() + long(at), std::move(library));
  return true;
}

std::unique_ptr<CellRecord> CCellDatabase::NewCellRecord(std::string_view name, std::string_view folder,
                                                         int number) {
  if (name.empty()) return nullptr;
  auto cell = std::make_unique<CellRecord>();
  cell->name = std::string(name);
  cell->folder = std::string(folder);
  cell->library_number = int16_t(number);
  return cell;
}

CellRecord* CCellDatabase::AppendCell(LibraryRecord* library, std::unique_ptr<CellRecord> cell) {
  if (!library || !cell) return nullptr;
  CellRecord* c = cell.get();
  c->library = library;
  library->cells.push_back(std::move(cell));
  // A current index takes the new cell at once; a stale one is left for the next look-up to
  // rebuild. A second cell of the same name is stored, but look-ups still find the first.
  if (library->indexed_case == int(name_case_)) Index(library, c);
  return c;
}

// The cell records are destroyed, but their elements are not handed to the pools here;
// ReleaseCellElements does that. The index still points at the removed cells until it is rebuilt,
// which is why it must be marked stale.
size_t CCellDatabase::RemoveCells(LibraryRecord* library, const std::function<bool(const CellRecord&)>& drop) {
  if (!library) return 0;
  const size_t removed = std::erase_if(library->cells, [&](const std::unique_ptr<CellRecord>& c) { return drop(*c); });
  if (removed) library->indexed_case = -1;  // the name index is rebuilt at the next look-up
  return removed;
}

CellRecord* CCellDatabase::FindLibraryCell(const LibraryRecord& library, std::string_view name) const {
  // The index is brought up to date even through a const library, so a look-up can write. Two
  // threads must not search a library at the same time while its index is stale.
  auto* lib = const_cast<LibraryRecord*>(&library);
  EnsureIndex(lib);
  auto it = lib->name_index.find(Folded(name));
  return it == lib->name_index.end() ? nullptr : it->second;
}

// Searches in chain order, so a project cell hides a cell of the same name in a reference library,
// and a lower library number comes before a higher one.
CellRecord* CCellDatabase::FindCell(std::string_view name) const {
  for (const auto& lib : chain_)
    if (CellRecord* c = FindLibraryCell(*lib, name)) return c;
  return nullptr;
}

CellRecord* CCellDatabase::FindProjectCell(std::string_view name) const {
  return chain_.empty() ? nullptr : FindLibraryCell(*chain_[0], name);
}

CellRecord* CCellDatabase::FindReferenceLibraryCell(std::string_view name, LibraryRecord** library) const {
  for (const auto& lib : chain_) {
    // The project is told by its number 0, not by its place in the chain. `*library` is set on
    // success and otherwise left as it was.
    if (lib->number == 0) continue;
    if (CellRecord* c = FindLibraryCell(*lib, name)) {
      if (library) *library = lib.get();
      return c;
    }
  }
  return nullptr;
}

// Walks through the cells of the whole chain, so its cost grows with their number; the first cell
// with that index is returned.
CellRecord* CCellDatabase::FindCellByIndex(int32_t index) const {
  for (const auto& lib : chain_)
    for (const auto& c : lib->cells)
      if (c->index == index) return c.get();
  return nullptr;
}

std::string CCellDatabase::CellFilePath(const LibraryRecord* library, const CellRecord& cell) {
  std::string folder = platform::NormalizeSeparators(cell.folder);
  if (library && !library->folder.empty()) return platform::JoinPath(library->folder, folder, "layout.1");
  return platform::JoinPath(folder, "layout.1");
}

void CCellDatabase::RenameCell(CellRecord* cell, std::string_view name) {
  cell->name = std::string(name);
  // The whole index is rebuilt, not just this entry, because the old name may have hidden a later
  // cell of the same name.
  if (cell->library) cell->library->indexed_case = -1;
}

// --- makers ---

namespace {

// The smallest box around the points, or a default box when there are none.
CBox PointsBox(const CPoint* p, int32_t n) {
  if (n <= 0) return CBox();
  CBox b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int32_t i = 1; i < n; ++i) GrowBox(b, p[i].x, p[i].y);
  return b;
}

}  // namespace

// The new record belongs to no cell yet: the caller passes it to AddBoundary or gives it back with
// Free. Null means memory ran out, and the half-made record has then already gone back to its
// pool.
BoundaryElement* CCellDatabase::MakeBoundary(const CPoint* points, int32_t count) {
  BoundaryElement* e = pools_->boundaries.Take();
  if (!e) return nullptr;
  if (!AssignPoints(&e->points, points, count)) {
    pools_->boundaries.Give(e);
    return nullptr;
  }
  e->box = PointsBox(points, count);
  return e;
}

// Stores the centre line without its collinear points, then the outline: the caller's when
// `outline_count` is zero or more, otherwise one built from the width, ends and arc steps. On
// null, `outline_failed` tells an outline that could not be built (true) from a lack of memory
// (false).
PathElement* CCellDatabase::MakePath(int end_type, int32_t begin_ext, int32_t end_ext, int32_t width,
                                     const CPoint* centre, int32_t count, const CPoint* outline,
                                     int32_t outline_count, bool* outline_failed) {
  if (outline_failed) *outline_failed = false;
  PathElement* e = pools_->paths.Take();
  if (!e) return nullptr;
  std::vector<CPoint>& line = pools_->line;
  line.assign(centre, centre + std::max(count, 0));
  RemoveCollinearPoints(&line);
  e->end_type = uint8_t(end_type);
  e->begin_extension = begin_ext;
  e->end_extension = end_ext;
  e->width = width;
  bool ok = AssignPoints(&e->centre, line.data(), int32_t(line.size()));
  if (ok && outline_count >= 0) {
    ok = AssignPoints(&e->outline, outline, outline_count);
  } else if (ok && line.size() == 1) {
    // A centre line of one point has no direction to build from, so that point is its outline.
    ok = AssignPoints(&e->outline, line.data(), 1);
  } else if (ok) {
    PathShape shape{line.data(), int32_t(line.size()), width, end_type, begin_ext, end_ext, arc_steps_};
    std::vector<CPoint>& built = pools_->built;
    if (!pools_->outliner.Build(shape, &built)) {
      if (outline_failed) *outline_failed = true;
      ok = false;
    } else {
      ok = AssignPoints(&e->outline, built.data(), int32_t(built.size()));
    }
  }
  if (!ok) {
    pools_->paths.Give(e);
    return nullptr;
  }
  // Taken from the outline rather than the centre line, so it covers the path's width and ends.
  e->box = PointsBox(e->outline.Data(), e->outline.Count());
  return e;
}

TextElement* CCellDatabase::MakeText(const CTransform& t, int32_t x, int32_t y, std::string_view text) {
  TextElement* e = pools_->texts.Take();
  if (!e) return nullptr;
  e->transform = t;
  e->transform.angle = ReduceAngle(t.angle);
  e->x = x;
  e->y = y;
  e->strings.emplace_back(text);
  // Just the anchor point; the extent of the drawn text is not included.
  e->box = CBox{x, y, x, y};
  return e;
}

PinElement* CCellDatabase::MakePin(std::string_view terminal, const CPoint* points, int32_t count) {
  PinElement* e = pools_->pins.Take();
  if (!e) return nullptr;
  e->terminal = std::string(terminal);
  if (!AssignPoints(&e->points, points, count)) {
    pools_->pins.Give(e);
    return nullptr;
  }
  e->box = PointsBox(points, count);
  // The first point serves as the pin's location; with no points the location keeps its default.
  if (count > 0) {
    e->location_x = points[0].x;
    e->location_y = points[0].y;
  }
  return e;
}

CircleElement* CCellDatabase::MakeCircle(const CPoint* points, int32_t count, int32_t cx, int32_t cy,
                                         int32_t inner, int32_t outer, double start, double end) {
  CircleElement* e = pools_->circles.Take();
  if (!e) return nullptr;
  if (!AssignPoints(&e->points, points, count)) {
    pools_->circles.Give(e);
    return nullptr;
  }
  // The arc step setting in force now, not the number of points passed in. The points come ready
  // from the caller and are not checked against the centre, radii or angles.
  e->edge_count = arc_steps_;
  e->centre_x = cx;
  e->centre_y = cy;
  e->inner_radius = inner;
  e->outer_radius = outer;
  e->start_angle = start;
  e->end_angle = end;
  e->box = PointsBox(points, count);
  return e;
}

EllipseElement* CCellDatabase::MakeEllipse(const CPoint* points, int32_t count, int32_t cx, int32_t cy,
                                           int32_t r1, int32_t r2, double rotation) {
  EllipseElement* e = pools_->ellipses.Take();
  if (!e) return nullptr;
  if (!AssignPoints(&e->points, points, count)) {
    pools_->ellipses.Give(e);
    return nullptr;
  }
  e->edge_count = arc_steps_;
  e->centre_x = cx;
  e->centre_y = cy;
  e->radius1 = r1;
  e->radius2 = r2;
  e->rotation = rotation;
  e->box = PointsBox(points, count);
  return e;
}

InstanceElement* CCellDatabase::MakeInstance(std::string_view name, int32_t cell_number, const CTransform& t) {
  InstanceElement* e = pools_->instances.Take();
  if (!e) return nullptr;
  e->cell_name = std::string(name);
  e->cell_number = cell_number;
  e->transform = t;
  e->transform.angle = ReduceAngle(t.angle);
  return e;
}

ArrayElement* CCellDatabase::MakeArray(std::string_view name, const CTransform& t, int32_t columns, int32_t rows,
                                       int32_t column_step, int32_t row_step, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, int32_t x3, int32_t y3, bool compute_steps) {
  ArrayElement* e = pools_->arrays.Take();
  if (!e) return nullptr;
  e->cell_name = std::string(name);
  e->transform = t;
  e->transform.angle = ReduceAngle(t.angle);
  e->columns = columns;
  e->rows = rows;
  e->column_step = column_step;
  e->row_step = row_step;
  e->x1 = x1, e->y1 = y1, e->x2 = x2, e->y2 = y2, e->x3 = x3, e->y3 = y3;
  // Works on the record alone, so the counts, points and transform must be stored before this
  // call.
  if (compute_steps) ArrayStepsFromPoints(e);
  return e;
}

// --- lists ---

namespace {

template <typename T>
void PushFront(T*& head, T* e) {
  e->next = head;
  head = e;
}

bool LayerOk(int layer) { return layer >= 0 && layer < kMaxLayers; }

}  // namespace

// Packed boxes on the layer are turned into boundaries first, so that the new element lands in
// front of them in one list. On false `e` is not linked and still belongs to the caller.
bool CCellDatabase::AddBoundary(CellRecord* c, BoundaryElement* e, int layer) {
  if (!c || !e || !LayerOk(layer)) return false;
  LayerLists* l = c->ListsFor(layer);
  if (l->boxes && !ExpandBoxes(l)) return false;
  PushFront(l->boundaries, e);
  return true;
}

// `no_memory` must not be null: it tells a bad cell or layer, which also returns false, from a
// lack of memory.
bool CCellDatabase::AddBox(CellRecord* c, const BoxRecord& box, int layer, bool* no_memory) {
  *no_memory = false;
  if (!c || !LayerOk(layer)) return false;
  if (AddBox(c->ListsFor(layer), box)) return true;
  *no_memory = true;
  return false;
}

// Fills the newest chunk, and takes a larger one when it is full. A layer that already has
// boundaries gets the box as a boundary record, so through AddBox and AddBoundary a layer holds
// packed boxes or boundaries, not both.
bool CCellDatabase::AddBox(LayerLists* l, const BoxRecord& box) {
  BoxChunk* head = l->boxes;
  if (head && head->count < head->capacity) {
    head->Items()[head->count++] = box;
    return true;
  }
  if (l->boundaries) {
    CPoint p[5];
    box.Points(p);
    BoundaryElement* e = MakeBoundary(p, 5);
    if (!e) return false;
    e->datatype = box.datatype;
    PushFront(l->boundaries, e);
    return true;
  }
  BoxChunk* fresh = pools_->chunks.Take(CBoxChunks::NextClass(head));
  if (!fresh) return false;
  fresh->next = head;
  l->boxes = fresh;
  fresh->Items()[fresh->count++] = box;
  return true;
}

// Boxes run oldest first inside a chunk, but chunks newest first. Ten boxes lie as chunk 9-10
// before chunk 1-8; pushing 1 to 8 and then 9 and 10 gives the list 10 down to 1, as if they had
// been added singly. The layer is changed at the very end, so a failure leaves it as it was.
bool CCellDatabase::ExpandBoxes(LayerLists* l) {
  if (!l->boxes) return true;
  std::vector<const BoxChunk*> chunks;
  for (const BoxChunk* c = l->boxes; c; c = c->next) chunks.push_back(c);
  // Oldest first, each pushed in front: the list comes out in the boxes' own order.
  BoundaryElement* head = l->boundaries;
  for (size_t k = chunks.size(); k-- > 0;) {
    for (int32_t i = 0; i < chunks[k]->count; ++i) {
      const BoxRecord& b = chunks[k]->Items()[i];
      CPoint p[5];
      b.Points(p);
      BoundaryElement* e = MakeBoundary(p, 5);
      if (!e) {
        // Nothing changes: what was made goes back.
        while (head != l->boundaries) {
          BoundaryElement* next = head->next;
          pools_->boundaries.Give(head);
          head = next;
        }
        return false;
      }
      e->datatype = b.datatype;
      PushFront(head, e);
    }
  }
  l->boundaries = head;
  pools_->chunks.GiveList(l->boxes);
  l->boxes = nullptr;
  return true;
}

// Cuts the unused room in a layer's newest chunk, the one that may be partly filled. A head of
// 2048 with 300 boxes is replaced by chunks of 128, 128, 32, 8 and 8, the last holding 4. On false
// the layer at hand is unchanged and those before it stay trimmed.
bool CCellDatabase::TrimBoxes(CellRecord* cell) {
  if (!cell) return false;
  CBoxChunks& pool = pools_->chunks;
  for (LayerLists& l : cell->layers) {
    BoxChunk* head = l.boxes;
    // With fewer than 8 places unused, smaller chunks would gain nothing.
    if (!head || head->capacity - head->count < CBoxChunks::Capacity(0)) continue;
    // Smaller chunks, largest first, each filled whole, then one of the smallest for the rest: oldest
    // first, so the newest is at the front as the head was.
    BoxChunk* front = head->next;
    BoxChunk* made = nullptr;  // the new chunks, newest first, until they are all there
    const BoxRecord* from = head->Items();
    // AddBox puts a box in a chunk as soon as it links it, so this is at least 1 and the loop
    // makes at least one chunk; the relinking below depends on that.
    int32_t left = head->count;
    for (int c = CBoxChunks::ClassOf(head->capacity); left > 0;) {
      while (c > 0 && CBoxChunks::Capacity(c) > left) --c;
      BoxChunk* chunk = pool.Take(c);
      if (!chunk) {
        pool.GiveList(made);
        return false;
      }
      const int32_t n = std::min(left, chunk->capacity);
      std::memcpy(chunk->Items(), from, size_t(n) * sizeof(BoxRecord));
      chunk->count = n;
      from += n;
      left -= n;
      chunk->next = made;
      made = chunk;
    }
    // The new chunks lie before the old head's successor, in the same order.
    BoxChunk* last = made;
    while (last->next) last = last->next;
    last->next = front;
    // Cut off before it is returned, or GiveList would also take the older chunks that are still
    // in the layer.
    head->next = nullptr;
    pool.GiveList(head);
    l.boxes = made;
  }
  return true;
}

// Stops at the first layer that cannot be expanded. Earlier layers are then boundaries and later
// ones still packed, both valid forms, so a repeated call carries on with the rest.
bool CCellDatabase::ExpandBoxes(CellRecord* cell) {
  if (!cell) return false;
  for (LayerLists& l : cell->layers)
    if (!ExpandBoxes(&l)) return false;
  return true;
}
// As with the Add methods below, true passes the record to the cell and false leaves it with the
// caller. The link is inside the record, so it can be in one list at a time.
bool CCellDatabase::AddPath(CellRecord* c, PathElement* e, int layer) {
  if (!c || !e || !LayerOk(layer)) return false;
  PushFront(c->ListsFor(layer)->paths, e);
  return true;
}
bool CCellDatabase::AddText(CellRecord* c, TextElement* e, int layer) {
  if (!c || !e || !LayerOk(layer)) return false;
  PushFront(c->ListsFor(layer)->texts, e);
  return true;
}
bool CCellDatabase::AddPin(CellRecord* c, PinElement* e, int layer) {
  if (!c || !e || !LayerOk(layer)) return false;
  PushFront(c->ListsFor(layer)->pins, e);
  return true;
}
bool CCellDatabase::AddCircle(CellRecord* c, CircleElement* e, int layer) {
  if (!c || !e || !LayerOk(layer)) return false;
  PushFront(c->ListsFor(layer)->circles, e);
  return true;
}
bool CCellDatabase::AddEllipse(CellRecord* c, EllipseElement* e, int layer) {
  if (!c || !e || !LayerOk(layer)) return false;
  PushFront(c->ListsFor(layer)->ellipses, e);
  return true;
}
bool CCellDatabase::AddInstance(CellRecord* c, InstanceElement* e) {
  if (!c || !e) return false;
  PushFront(c->instances, e);
  return true;
}
bool CCellDatabase::AddArray(CellRecord* c, ArrayElement* e) {
  if (!c || !e) return false;
  PushFront(c->arrays, e);
  return true;
}

bool CCellDatabase::RemoveInstance(CellRecord* c, InstanceElement* e) {
  if (!c || !e) return false;
  // `p` points at the link that leads to the record, so the head and later records are unlinked
  // alike. An instance not in this cell is not released; one that is found goes back to the pool
  // and must not be used again.
  for (InstanceElement** p = &c->instances; *p; p = &(*p)->next) {
    if (*p == e) {
      *p = e->next;
      pools_->instances.Give(e);
      return true;
    }
  }
  return false;
}

// The Free methods are for records not linked into a cell, such as one an Add method refused.
// Releasing a linked one would lead the cell's list into the pool's free list.
void CCellDatabase::Free(BoundaryElement* e) { if (e) pools_->boundaries.Give(e); }
void CCellDatabase::Free(PathElement* e) { if (e) pools_->paths.Give(e); }
void CCellDatabase::Free(TextElement* e) { if (e) pools_->texts.Give(e); }
void CCellDatabase::Free(PinElement* e) { if (e) pools_->pins.Give(e); }
void CCellDatabase::Free(CircleElement* e) { if (e) pools_->circles.Give(e); }
void CCellDatabase::Free(EllipseElement* e) { if (e) pools_->ellipses.Give(e); }
void CCellDatabase::Free(InstanceElement* e) { if (e) pools_->instances.Give(e); }
void CCellDatabase::Free(ArrayElement* e) { if (e) pools_->arrays.Give(e); }

// Numbers restart in each project cell and follow list order, newest first within a kind. With 3
// packed boxes and 2 paths on one layer and one instance in the cell, the paths get 4 and 5 and
// the instance 6. Circles and ellipses take no number.
void CCellDatabase::NumberElements(int layer_count) {
  LibraryRecord* project = Project();
  if (!project) return;
  for (const auto& cell : project->cells) {
    int32_t n = 0;
    for (const LayerLists& l : cell->layers) {
      // Layers are sorted, so the rest are beyond the table too; instances and arrays are still
      // numbered after the break.
      if (l.layer >= layer_count) break;
      // Compact boxes keep no number: they take theirs in list order all the same.
      for (const BoxChunk* c = l.boxes; c; c = c->next) n += c->count;
      for (auto* e = l.boundaries; e; e = e->next) e->number = ++n;
      for (auto* e = l.paths; e; e = e->next) e->number = ++n;
      for (auto* e = l.texts; e; e = e->next) e->number = ++n;
      for (auto* e = l.pins; e; e = e->next) e->number = ++n;
    }
    for (auto* e = cell->instances; e; e = e->next) e->number = ++n;
    for (auto* e = cell->arrays; e; e = e->next) e->number = ++n;
  }
}

// Leaves the cell itself in place, empty and ready to be filled again. Pointers to its elements
// and layer lists are dead afterwards.
void CCellDatabase::ReleaseCellElements(CellRecord* cell) {
  if (!cell) return;
  Pools& p = *pools_;
  for (LayerLists& l : cell->layers) {
    p.chunks.GiveList(l.boxes);
    p.boundaries.GiveList(l.boundaries);
    p.paths.GiveList(l.paths);
    p.texts.GiveList(l.texts);
    p.pins.GiveList(l.pins);
    p.circles.GiveList(l.circles);
    p.ellipses.GiveList(l.ellipses);
  }
  cell->layers.clear();
  cell->layers.shrink_to_fit();
  p.instances.GiveList(cell->instances);
  p.arrays.GiveList(cell->arrays);
  cell->instances = nullptr;
  cell->arrays = nullptr;
  cell->notes.clear();
}

// Elements go back before the cells that hold their list heads are destroyed. The pools keep their
// blocks, so the next project reuses that memory.
void CCellDatabase::ReleaseRunData() {
  for (auto& lib : chain_)
    for (auto& cell : lib->cells) ReleaseCellElements(cell.get());
  chain_.clear();
}

}  // namespace converter
