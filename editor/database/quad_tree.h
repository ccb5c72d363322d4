#pragma once
// The spatial index of one layer of a cell (and of its instances): a quad-tree over the cell's plane.
// The tree references objects, never owns them.
//
// Each object is stored once, in the deepest node whose region it overlaps alone among the node's
// children: an object that overlaps two or more children (it crosses a midline) stays in the node
// itself. So a large object costs one slot wherever it lies, queries hand every object out once without
// a per-object mark, and many objects sharing one box cannot multiply. A node holding more than 200
// objects of its own splits while it is shallower than depth 24 (leaves of 128 units under the plane's
// root, finer than any drawn feature, so a dense flat layout still spreads to small leaves); deeper
// nodes just grow. Objects on a midline stay in a node shallower than their size needs (a row along the
// root's x axis stays in the root); a query skips them by the bounds of the node's own objects.
//
// Regions are closed on every side; children share the midlines, so an object touching a midline
// overlaps both sides. Children are ordered 0 upper right, 1 upper left, 2 lower left, 3 lower right.
//
// Walk order, observable by the writer and by pick ties: a node's own objects in slot order, then its
// children 0 to 3. Removal empties a slot in place and insertion fills the first empty slot, so an
// unchanged tree walks the same way every time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/database/item_array.h"
#include "geometry/geo_types.h"
#include "platform/base/small_blocks.h"

class CObj;
class CCell;
class CDbView;
class CDbCellView;
class CDbSettings;
class CTransform;
namespace platform {
class Painter;
}

// Marks objects by id so that a pass over several trees or placements hands each object out once. A new
// pass is one counter step, not a cleared array.
class CIdMarks {
 public:
  void NewPass();
  // True when the id was not yet marked in this pass (and marks it). Negative ids are never marked.
  bool Mark(int32_t id);
  bool IsMarked(int32_t id) const;

 private:
  std::vector<uint32_t> stamps_;
  uint32_t pass_ = 1;
};

// Slot of each object of a tree node that holds many: an open-addressing table keyed by the object, so
// that a node at the depth limit (which may hold hundreds of thousands of objects) removes them one by
// one in constant time without an allocation per entry.
class CSlotIndex {
 public:
  void Put(const CObj* object, int32_t slot);
  // The object's slot, taken out of the table; -1 when absent.
  int32_t Take(const CObj* object);

 private:
  struct Entry {
    const CObj* key = nullptr;  // null: empty
    int32_t slot = -1;
  };
  size_t Home(const CObj* object) const;
  void Rehash(size_t size);
  std::vector<Entry> table_;
  size_t used_ = 0;  // live entries and tombstones
  size_t live_ = 0;
};

// The root region every cell tree starts from.
inline constexpr Rect kQuadTreeRootBox{-1073741824, -1073741824, 1073741823, 1073741823};

// A tree node starts a cache line of its own (see the order of its members).
inline constexpr size_t kNodeAlign = 64;

class alignas(kNodeAlign) CQuadTree {
 public:
  static constexpr int kSplitCount = 200;
  static constexpr int kMaxDepth = 24;

  CQuadTree() = default;
  explicit CQuadTree(const Rect& box)
      : box_(box), cell_shift_x_(CellShift(box.left, box.right)), cell_shift_y_(CellShift(box.bottom, box.top)) {}
  ~CQuadTree();
  CQuadTree(const CQuadTree&) = delete;
  CQuadTree& operator=(const CQuadTree&) = delete;
  // Nodes come from the small blocks in huge pages, beside their slot lists: a window or a descent
  // reads a node or two at every level and the slots of the last, and from the heap each lay on a small
  // page of its own among the program's other allocations, so a walk over a big cell missed the
  // address translation caches at nearly every step.
  static void* operator new(size_t bytes, std::align_val_t) {
    if (void* p = platform::AllocateSmallBlock(bytes)) return p;
    throw std::bad_alloc();
  }
  static void* operator new(size_t bytes, std::align_val_t, const std::nothrow_t&) noexcept {
    return platform::AllocateSmallBlock(bytes);
  }
  static void operator delete(void* p, size_t bytes, std::align_val_t) noexcept {
    platform::FreeSmallBlock(p, bytes);
  }

  const Rect& GetBox() const { return box_; }
  uint8_t IsSplit() const { return children_[0] != nullptr; }
  // Number of objects held in this node itself (not its children).
  int GetCount() const { return count_; }
  int GetNodeCount() const;

  // 1 on success; 0 when the object's box lies wholly outside the node's region (it would be lost: no
  // walk could find it) or memory ran out. No duplicate test.
  int Insert(CObj* object, int depth = 0);
  // Removes the object found through its current box / through `box` (the box it had when inserted).
  // Nothing happens when it is not there.
  void Remove(CObj* object);
  void RemoveWithBox(CObj* object, const Rect& box);
  // Removes the object from slot `slot` of `node` when it still lies there (a node of this tree that
  // WalkSlots handed out), else as RemoveWithBox(object, box) does: the tree ends as a removal through the
  // box leaves it, but a noted place costs neither a descent nor a search of the node's slots.
  void RemoveNoted(CObj* object, const Rect& box, CQuadTree* node, int32_t slot);
  // Asks for the memory a RemoveNoted at this node will read: the node's counts and slot list, then
  // the slot.
  // (Inlined where they are called: a call to a function whose only effect is a prefetch counts as
  // free of effects, and the compiler drops it.)
  [[gnu::always_inline]] void PrefetchSlots() const {
    __builtin_prefetch(&count_);
    __builtin_prefetch(&slots_);
  }
  [[gnu::always_inline]] void PrefetchSlot(int32_t slot) const {
    if (size_t(slot) < slots_.size()) __builtin_prefetch(slots_.data() + slot);
  }
  // Look-ahead for a run of inserts in no order of place (an undo putting back a million objects, a
  // turn filing each object far from the last): each insert's descent waits on its nodes level by level
  // and on the slot it fills, missing the caches at the deep ones. Told each object kDistance inserts
  // before it is inserted, this walks the descents of those still to come a level further at each call,
  // asking for the next node instead of reading it, and at the end for the node's free slot; the insert
  // then starts at the node found (InsertFrom). The trees it was handed must outlive it or be forgotten
  // by Clear.
  class CDescentAhead {
   public:
    static constexpr int kDistance = 12;
    // What was found for an object handed in kDistance calls before.
    struct CFound {
      const CObj* object = nullptr;
      Rect box;  // the object's box when it was handed in
      CQuadTree* tree = nullptr;
      CQuadTree* node = nullptr;  // null: nothing found
      int depth = 0;
    };
    // `object` (null: none) will be inserted into `tree` kDistance calls from now, and the descents
    // pending step a level; returns what was found for the object handed in kDistance calls ago.
    CFound Next(CQuadTree* tree, const CObj* object);
    void Clear();

   private:
    struct CPending : CFound {
      bool at_node = false;  // `node` is the one to place into; its slot is asked for next
      bool done = true;
    };
    CPending pending_[kDistance];
    int oldest_ = 0;
  };
  // Insert(object, 0) for an object whose box, of positive width and height, lies in the region of
  // `node`, a node of this tree at `depth` below it (as CDescentAhead found it): the descent resumes
  // there and the object files exactly as Insert files it.
  int InsertFrom(CObj* object, CQuadTree* node, int depth);
  // Moves the object by (dx, dy) (its own Move) and refiles it: slots, bounds and splits end exactly as
  // Remove, the move and Insert leave them. 0 when the moved object is refused (as Insert refuses): it
  // is then moved back and inserted again.
  int Shift(CObj* object, int32_t dx, int32_t dy);
  // Shift for an object noted at slot `slot` of `node` (a node of this tree that WalkSlots handed out),
  // as RemoveNoted takes it out: the tree ends exactly as Shift leaves it. The moved object goes back
  // into the same node without a descent when a descent through its new box would end there and grow no
  // bounds on its way; an object that left its noted slot since is shifted as Shift does.
  int ShiftNoted(CObj* object, int32_t dx, int32_t dy, CQuadTree* node, int32_t slot);

  // Objects whose kind is in `kind_mask`, whose box overlaps `rect`, that are not selected and not yet
  // marked (when `marks` is given; they are marked), appended to `list` in walk order.
  void Query(const Rect& rect, CObjArray* list, int kind_mask, CIdMarks* marks = nullptr) const;
  // Boxes, polygons, paths and instances not yet marked that touch the region, appended in walk order
  // and marked. With `n` points the region is that polygon (its bounding box prunes); without, `rect`.
  void QueryTouching(const Rect& rect, int n, const Point* pts, CObjArray* list, CIdMarks* marks = nullptr) const;
  // Every object whose box overlaps `rect`, in walk order (no filter).
  template <typename F>
  void ForEachInRect(const Rect& rect, F&& f) const;
  // Every object in walk order.
  template <typename F>
  void ForEach(F&& f) const;
  // Every object of every node whose region overlaps `rect` (objects are not filtered by their boxes:
  // a label's or an instance's origin marker may reach outside the box).
  // Every object that may answer a pick of `rect`: those whose boxes meet it, and the labels and
  // instances of the nodes meeting it (their origin markers may reach outside their boxes).
  template <typename F>
  void ForEachNearRect(const Rect& rect, F&& f) const;
  template <typename F>
  void ForEachInNodes(const Rect& rect, F&& f) const {
    Walk([&](const Rect& node) { return !RectsApart(node, rect); }, f);
  }
  // Every object of the nodes that `wanted` accepts; a rejected node's subtree is skipped.
  template <typename P, typename F>
  void Walk(P&& wanted, F&& f) const;
  // Walk's order with each object's node and slot, `f(object, node, slot)`, and `enter(node)` before a
  // node's objects: where objects lie, for a run of removals by RemoveNoted. Each object's memory is
  // asked for a few slots ahead (objects lie scattered against the tree's order).
  template <typename P, typename E, typename F>
  void WalkSlots(P&& wanted, E&& enter, F&& f);

  // Draws, through `transform` (this tree's cell placed in the view), every object not yet marked whose
  // selection state is `state` (any with `all_states`) and, unless `no_cull`, whose mapped box meets
  // `view_rect` (view frame) and, for other kinds than instances, whose datatype the view's settings show:
  // the view's slim mark, else DrawObject at `level` with `extra`.
  void DrawTransformed(const CDbCellView* view, platform::Painter* dc, const Rect& view_rect, CIdMarks* marks,
                       const CTransform& transform, int level, int no_cull, int state, int all_states,
                       int extra) const;
  // Appends to `cell`'s visible instances every instance not yet marked whose mapped box meets
  // `view_rect` or whose origin square lies in it (unless `no_cull`) and that is not too small to draw.
  void VisitTransformed(const CDbCellView* view, platform::Painter* dc, CCell* cell, const Rect& view_rect,
                        CIdMarks* marks, int level, const CTransform& transform, int no_cull) const;
  // Sets every object under `rect` (rectangle PickTest) / touched by `selecting` (TouchedByObject) whose
  // state differs to `state` through `cell` (CCell::SetObjectSelected: a selected object joins the
  // cell's selection, a deselected one leaves it and is appended to `collect`; a grouped object changes
  // with its whole group). Without a cell only the byte changes and `collect` receives the object.
  // Nothing without the main frame's settings.
  void SelectInRect(const Rect& rect, CObjArray* collect, CCell* cell, int state) const;
  void SelectTouching(const CObj* selecting, CObjArray* collect, CCell* cell, int state) const;

  // Nearest object under the pick area by its own PickTest (pick mode). mode 1: unselected only, 2:
  // selected only, else all. Strictly smaller distances win, so the first met keeps a tie.
  void PickNearest(const CDbView* view, const Rect& area, int mode, CObj** best, int* best_distance,
                   int* selected_hit) const;
  void PickNearestExcept(const CDbView* view, const Rect& area, int mode, CObj** best, int* best_distance,
                         const CObjArray* excluded) const;
  // 1 at the first object whose PickTest (no view) answers 1 / whose TouchedByObject answers 1; `depth`
  // is the descent budget handed to instances.
  int AnyPickHit(const Rect& area, const CDbSettings* settings, int mode, int* distance, int depth) const;
  int AnyOverlap(const CObj* object, const CDbSettings* settings, int depth = -1) const;

  // The tree's shape in words, as the swap image keeps it, so that a swapped-in cell gets back the very
  // tree it had (same walk order) without placing its objects one by one. Per node in walk order: the
  // slot count, each slot's object id (-1 for an emptied slot), then 1 followed by the four children, or
  // 0 for a leaf.
  void AppendShape(std::vector<int32_t>* words) const;
  // Rebuilds a tree over `box` from AppendShape's words starting at `*at` (advanced past them), taking
  // objects by id from `objects` and marking each in `placed` (sized like `objects`). `belongs` says
  // whether an object may live in this tree. Null when the words describe no valid tree of these
  // objects: an unknown, absent or already placed id, an object of another tree, one outside its node's
  // region, a node deeper than the depth limit, or words running out. (A node may keep an object one of
  // its children could hold, when the child ran out of memory at the split: it comes back as it was.)
  template <typename Belongs>
  static std::unique_ptr<CQuadTree> FromShape(const Rect& box, const std::vector<int32_t>& words, size_t* at,
                                              const std::vector<CObj*>& objects, std::vector<uint8_t>* placed,
                                              Belongs&& belongs);

  // Edge search for shrinking a cell box: 1 when an object's side equals `value`; otherwise 0 and the
  // extreme updated (minimum for left and bottom, maximum for right and top).
  int HasLeftAt(int32_t value, int32_t* extreme) const;
  int HasBottomAt(int32_t value, int32_t* extreme) const;
  int HasRightAt(int32_t value, int32_t* extreme) const;
  int HasTopAt(int32_t value, int32_t* extreme) const;

 private:
  // The child that alone holds `box`, or -1 when the box overlaps several children (or none).
  int ChildFor(const Rect& box) const;
  // ChildFor below a node that ChildFor chose: the box lies whole in this node's region, which is
  // valid (a child's region always is), so the midlines alone decide, and the child they pick holds
  // the box whole in turn. A descent tests the region once at its start instead of at every level.
  int ChildHolding(const Rect& box) const;
  // The path of the latest descent from this node (a cell's tree root: inserts and removals start
  // there), so that the next one can resume at its deepest node that holds the box. Nodes are never
  // freed before the tree, so the path stays valid; a node of it that split since is descended from.
  struct CFinger {
    static constexpr int kLength = kMaxDepth + 1;
    CQuadTree* path[kLength];
    int size = 0;
  };
  // Descends from this node to the node that holds `box` (ChildFor's rule), calling `step` on every node
  // of the way, this one first, and keeps the way in `finger`; returns that node and its depth below
  // this one.
  template <typename Step>
  CQuadTree* Descend(const Rect& box, int* depth, Step&& step, std::unique_ptr<CFinger>& finger);
  // The regions of the four children of a node over `box`, in child order.
  static void ChildBoxes(const Rect& box, Rect out[4]);
  template <typename Belongs>
  bool ReadShapeNode(int depth, const std::vector<int32_t>& words, size_t* at, const std::vector<CObj*>& objects,
                     std::vector<uint8_t>* placed, Belongs& belongs);
  int Split(int depth);
  void Place(CObj* object);
  // Places `object` in this node, found at `depth`, and splits the node once it holds too many: what
  // Insert returns (0 when memory ran out).
  int PlaceAndSplit(CObj* object, int depth);
  bool RemoveHere(CObj* object);
  // Empties slot i, which holds `object`, with the bookkeeping of a removal.
  void EmptySlot(size_t i, CObj* object);
  int HasSideAt(int32_t value, int32_t* extreme, int32_t Rect::*side, bool minimum) const;
  void Extend(const Rect& box) {
    extent_ = {std::min(extent_.left, box.left), std::min(extent_.bottom, box.bottom),
               std::max(extent_.right, box.right), std::max(extent_.top, box.top)};
  }

  // A node starts a cache line (kNodeAlign). A descent reads the region and the children of every node
  // on its way, the first line alone; a window also the own objects' bounds and the marker flag, within
  // the second; an insert or a removal at the node the counts (second line), the slot list and its
  // indexes (third).
  Rect box_;
  CQuadTree* children_[4] = {nullptr, nullptr, nullptr, nullptr};
  // Bounds of this node's own objects: grown by every object placed here, never shrunk by a removal.
  Rect own_extent_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  // The bounds of this node's own objects (own_extent_, above) in three parts: the objects across the
  // vertical middle line, those across the horizontal one only, and the others. A split node keeps a row and a column along its middles, whose
  // whole bounds span the node and meet nearly every window in it, while the row and the column
  // themselves stay thin: a window beside both passes the node's own objects by.
  Rect own_across_x_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  Rect own_across_y_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  Rect own_rest_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  // True when some own object may meet `rect` by its bounds (labels and instances aside).
  bool OwnMayMeet(const Rect& rect) const {
    return !RectsApart(own_across_x_, rect) || !RectsApart(own_across_y_, rect) || !RectsApart(own_rest_, rect);
  }
  void ClearOwnExtents() {
    own_extent_ = own_across_x_ = own_across_y_ = own_rest_ = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  }
  // Set once a label or an instance was placed here (never cleared): their origin markers reach
  // outside their boxes, so a node with none answers a window pick by its own extent alone.
  bool own_markers_ = false;
  // The slots' marks split the region into columns and rows of 2^shift units (CellsOf).
  uint8_t cell_shift_x_ = 0, cell_shift_y_ = 0;
  static uint8_t CellShift(int32_t low, int32_t high);
  // The columns of `box`'s left and right and the rows of its bottom and top in this node's region,
  // five bits each from the top; a side beyond the region counts in the first or last one.
  uint32_t CellsOf(const Rect& box) const {
    const auto cell = [](int32_t v, int32_t low, uint8_t shift) {
      return uint32_t(std::clamp<int64_t>((int64_t(v) - low) >> shift, 0, 31));
    };
    return cell(box.left, box_.left, cell_shift_x_) << 15 | cell(box.right, box_.left, cell_shift_x_) << 10 |
           cell(box.bottom, box_.bottom, cell_shift_y_) << 5 | cell(box.top, box_.bottom, cell_shift_y_);
  }
  void ExtendOwn(const CObj* o);
  int count_ = 0;
  int first_free_ = 0;  // no empty slot below this index
  // The slot last emptied: objects leave in runs of neighbouring slots (a selection changed in the
  // order it was placed, or undone in reverse), so the next one is usually beside it.
  int last_removed_ = 0;
  // A slot: the object, and in the pointer's spare bits a coarse mark of where its box lies in the
  // node's region, 32 by 32 cells (the columns and rows of its left, right, bottom and top), so that a
  // window reads only the objects that may meet it without a word more per slot. The mark's upper
  // sixteen bits lie above the address, its lower four in the low bits an object's 16-byte alignment
  // leaves clear, and the top bit says a mark is there: a heap pointer leaves the upper bits clear
  // (user addresses stay below 2^47 on the 64-bit systems this builds for, and never reach the top
  // bit); one that does not, or is not so aligned, is kept plain and unmarked, which every window reads.
  class CSlot {
   public:
    CSlot() = default;
    // `cells` of the object's box as the node's CellsOf gives them.
    CSlot(CObj* object, uint32_t cells) : bits_(reinterpret_cast<uint64_t>(object)) {
      if (object && (bits_ >> kMarkShift) == 0 && (bits_ & kLowBits) == 0)
        bits_ |= uint64_t(1) << 63 | uint64_t(cells >> 4) << kMarkShift | (cells & kLowBits);
    }
    static CSlot Empty() { return {}; }
    CObj* Object() const {
      return reinterpret_cast<CObj*>(int64_t(bits_) < 0 ? bits_ & kPointerBits : bits_);
    }
    operator CObj*() const { return Object(); }
    // A window's cells (CellsOf) set out for telling marks apart (Meets).
    class CWindow {
     public:
      explicit CWindow(uint32_t cells)
          : upper_((cells & 31) << 8 | ((cells >> 10) & 31) << 24),
            lower_(((cells >> 5) & 31) | ((cells >> 15) & 31) << 16) {}

     private:
      friend class CSlot;
      uint32_t upper_;  // the window's top and right, in the bytes its marks' bottom and left go against
      uint32_t lower_;  // the window's bottom and left, in the bytes its marks' top and right go against
    };
    // 1 for a slot whose object may meet the window (an unmarked one may), 0 for an empty slot or one
    // whose box marked lies apart from the window's cells: without a branch, so that a scan over
    // objects that meet the window at random mispredicts nothing.
    uint32_t Meets(const CWindow& window) const {
      const uint32_t mark = uint32_t((bits_ >> (kMarkShift - 4)) & 0xFFFF0) | uint32_t(bits_ & kLowBits);
      // The mark's top, bottom, right and left (five bits each from the bottom) in bytes 0 to 3.
      const uint32_t sides = (mark & 0x1F) | (mark & 0x3E0) << 3 | (mark & 0x7C00) << 6 | (mark & 0xF8000) << 9;
      // Byte by byte: the mark's top against the window's bottom, the window's top against the mark's
      // bottom, the mark's right against the window's left and the window's right against the mark's
      // left, each at least the other where its guard bit survives the subtraction.
      const uint32_t upper = (sides & 0x00FF00FF) | window.upper_;
      const uint32_t lower = (sides & 0xFF00FF00) | window.lower_;
      const uint32_t marked_meets = (((upper | 0x80808080u) - lower) & 0x80808080u) == 0x80808080u;
      return int64_t(bits_) < 0 ? marked_meets : uint32_t(bits_ != 0);
    }

   private:
    static constexpr int kMarkShift = 47;
    static constexpr uint64_t kLowBits = 15;
    static constexpr uint64_t kPointerBits = ((uint64_t(1) << kMarkShift) - 1) & ~kLowBits;
    uint64_t bits_ = 0;
  };
  static_assert(sizeof(CSlot) == sizeof(CObj*), "a slot is one pointer word");
  // The nodes and their slot lists lie together in huge pages (see operator new).
  using SlotList = platform::SmallBlockVector<CSlot>;
  SlotList slots_;  // this node's own objects; null for an emptied slot
  // Every object of `held`, its box asked for a few slots ahead.
  template <typename F>
  static void ForEachSlotPrefetched(const SlotList& held, F&& f);
  // Slot of each object in a node holding many (a node at the depth limit can hold hundreds of
  // thousands), so that removing them one by one stays linear overall.
  void IndexSlots();
  std::unique_ptr<CSlotIndex> slot_of_;
  struct COwnIndex;
  mutable std::unique_ptr<COwnIndex> own_index_;  // below
  // Bounds of the objects of this node and all below it: grown by every insert, never shrunk by a
  // removal (so always an outer bound), and tightened side by side when an edge search has walked the
  // subtree. It lets the cell-box search skip regions whose objects were removed or lie far inside.
  mutable Rect extent_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  std::unique_ptr<CFinger> finger_;
  // The path of the latest removal by Shift: a run of shifts leaves one place for another (an undone move
  // of a row of labels goes back from one pile to the row), so its removals keep a path of their own and
  // its inserts resume on the other.
  std::unique_ptr<CFinger> shift_finger_;

  // A node left with many objects of its own (a row or column along its midlines, which no child can
  // hold, or a leaf at its split count) answers window queries through sorted lists, so a query near
  // one end of a row does not test every object of it. Objects short against the node's height are
  // listed by their bottoms, objects narrow against its width by their lefts; a row along the node's
  // horizontal midline goes by lefts (its bottoms all lie at the midline and tell nothing apart).
  // Built by the first query of a crowded node and kept up by every insert and removal there (a shift
  // of a few hundred entries, far cheaper than the scan it saves); a split drops it. Each entry keeps
  // the box its object was filed with, so the candidates of a window are told apart in the index
  // itself, without a read of every object's scattered memory.
  struct COwnIndex {
    struct Entry {
      int32_t key;   // the bottom (by_bottom) or the left (by_left)
      int32_t slot;  // ~slot once its object has left: the entry stays in place until the list is swept
      int32_t left, bottom, right, top;
      static Entry Of(int32_t key, const Rect& b, int32_t slot) { return {key, slot, b.left, b.bottom, b.right, b.top}; }
      int32_t Slot() const { return slot < 0 ? ~slot : slot; }
      bool Live() const { return slot >= 0; }
      bool Meets(const Rect& r) const { return !(right < r.left || r.right < left || r.top < bottom || top < r.bottom); }
      bool operator<(const Entry& o) const { return key != o.key ? key < o.key : Slot() < o.Slot(); }
    };
    std::vector<Entry> by_bottom;  // objects of at most an eighth of the node's height, by bottom, then slot
    std::vector<Entry> by_left;    // the others of at most an eighth of its width, by left, then slot
    std::vector<int32_t> loose;    // the other slots (large objects, labels, instances), ascending
    int64_t max_height = 0;        // of the by_bottom objects, at least: it only grows
    int64_t max_width = 0;         // of the by_left objects, likewise
    size_t gone = 0;               // entries of objects that left, not yet swept
    bool valid = false;
  };
  // Above the split count: an ordinary leaf is scanned (a few hundred objects at most, read a few
  // ahead) and keeps no index up at every insert and removal, which cost a run of small edits and moves
  // more than its windows gained; rows along a node's middles and piles at the depth limit grow past it.
  static constexpr int kCrowdedNode = 256;
  // The listed objects' largest height (width) against the node's: the share of the node a window's
  // range in a list spans beyond the window itself.
  static constexpr int64_t kOwnListShare = 8;
  void OwnChanged() {
    if (own_index_) own_index_->valid = false;
  }
  enum class OwnList { kByBottom, kByLeft, kLoose };
  // The list of the index an object goes to.
  OwnList ListFor(const CObj* o) const;
  void IndexPlaced(const CObj* o, int32_t slot);
  void IndexRemoved(const CObj* o, int32_t slot);
  // The index of a crowded node, built when due; null when the node is to be scanned.
  const COwnIndex* CrowdedIndex() const;
  // This node's own objects that pass `test` (which must reject every object whose box misses `rect`,
  // unless it is a label or an instance), handed to `f` in slot order.
  template <typename Test, typename F>
  void ForEachOwnMeeting(const Rect& rect, Test&& test, F&& f) const;
  // The objects of this node and the nodes below it that meet `rect`, in slot order node by node; with
  // `kNear` a node holding labels or instances hands all of those on too (their boxes may be empty).
  template <bool kNear, typename F>
  void ForEachWindowFrom(const Rect& rect, F& f) const;
};

#include "editor/database/obj.h"

// The objects of a node lie scattered in memory: a scan of many asks for each one's box a few slots
// ahead, so the box tests do not wait on one memory read after another.
template <typename F>
void CQuadTree::ForEachSlotPrefetched(const SlotList& held, F&& f) {
  constexpr size_t kAhead = 8;
  const size_t n = held.size();
  const CSlot* s = held.data();
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      if (CObj* ahead = s[i + kAhead].Object()) __builtin_prefetch(&ahead->GetBox());
    }
    if (CObj* o = s[i].Object()) f(o);
  }
}

template <typename Test, typename F>
void CQuadTree::ForEachOwnMeeting(const Rect& rect, Test&& test, F&& f) const {
  const auto scan = [&] {
    ForEachSlotPrefetched(slots_, [&](CObj* o) {
      if (test(o)) f(o);
    });
  };
  // A window over all this node's objects (a select of everything) gains nothing from an index, and
  // is not made to build one.
  if (RectInsideRect(own_extent_, rect)) return scan();
  // A label's or an instance's box may change where it lies (its text, its cell) and `test` may take
  // it by its origin marker: only nodes without them are read by their slots' marks. The objects that
  // may meet the window are asked for a batch at a time before the first is looked at; `f` may empty
  // a slot (a grouped member deselected along), never fill one, and a slot emptied since it was met
  // is passed by.
  const auto marked_scan = [&] {
    const CSlot::CWindow window(CellsOf(rect));
    const CSlot* held = slots_.data();
    const size_t n = slots_.size();
    // The slots are asked for at once too: a small node's list is a few lines, each a wait of its own
    // when read in turn.
    constexpr size_t kPerLine = 64 / sizeof(CSlot);
    for (size_t i = 0; i < n; i += kPerLine) __builtin_prefetch(held + i);
    // A run of slots is told apart at a time and the boxes of those that may meet asked for, then the
    // run before it is handed on, its boxes meanwhile on their way.
    constexpr size_t kRun = 32;
    uint32_t met[2][kRun];
    size_t pending[2] = {0, 0};
    const auto hand_on = [&](const uint32_t* list, size_t count) {
      for (size_t k = 0; k < count; ++k) {
        CObj* o = slots_[list[k]].Object();
        if (o && test(o)) f(o);
      }
    };
    int run = 0;
    for (size_t start = 0; start < n; start += kRun) {
      const size_t end = std::min(n, start + kRun);
      uint32_t* list = met[run];
      size_t count = 0;
      for (size_t i = start; i < end; ++i) {
        list[count] = uint32_t(i);
        count += held[i].Meets(window);
      }
      for (size_t k = 0; k < count; ++k) __builtin_prefetch(&held[list[k]].Object()->GetBox());
      run ^= 1;
      hand_on(met[run], pending[run]);
      pending[run ^ 1] = count;
    }
    run ^= 1;
    hand_on(met[run], pending[run]);
  };
  const COwnIndex* index = CrowdedIndex();
  if (!index) return own_markers_ ? scan() : marked_scan();
  // An object meets the rectangle's rows only if its bottom lies within max_height below its top, its
  // columns only if its left lies within max_width left of its right.
  const auto range = [](const std::vector<COwnIndex::Entry>& list, int64_t low, int32_t high) {
    auto first = std::lower_bound(list.begin(), list.end(), low,
                                  [](const COwnIndex::Entry& e, int64_t v) { return e.key < v; });
    auto last = std::upper_bound(first, list.end(), high, [](int32_t v, const COwnIndex::Entry& e) { return v < e.key; });
    return std::make_pair(first, last);
  };
  const auto rows = range(index->by_bottom, int64_t(rect.bottom) - index->max_height, rect.top);
  const auto columns = range(index->by_left, int64_t(rect.left) - index->max_width, rect.right);
  // The entries keep their boxes side by side, so telling the candidates apart costs far less than
  // reading every object of a scan; only a window over nearly all of the node gains nothing from them.
  const size_t candidates = size_t(rows.second - rows.first) + size_t(columns.second - columns.first) + index->loose.size();
  if (candidates * 8 > size_t(count_) * 7) return own_markers_ ? scan() : marked_scan();
  // Slots met, in slot order as the scan hands them out; most windows meet only a few.
  constexpr size_t kInline = 64;
  int32_t inline_hits[kInline];
  std::vector<int32_t> more;
  size_t found = 0;
  const auto hit = [&](int32_t slot) {
    if (found < kInline) {
      inline_hits[found] = slot;
    } else {
      if (found == kInline) more.assign(inline_hits, inline_hits + kInline);
      more.push_back(slot);
    }
    ++found;
  };
  for (auto it = rows.first; it != rows.second; ++it)
    if (it->Live() && it->Meets(rect) && test(slots_[size_t(it->slot)])) hit(it->slot);
  for (auto it = columns.first; it != columns.second; ++it)
    if (it->Live() && it->Meets(rect) && test(slots_[size_t(it->slot)])) hit(it->slot);
  for (int32_t slot : index->loose)
    if (test(slots_[size_t(slot)])) hit(slot);
  int32_t* hits = found > kInline ? more.data() : inline_hits;
  if (!std::is_sorted(hits, hits + found)) std::sort(hits, hits + found);
  // `f` may empty a slot of this node (a grouped member deselected along): the scan skipped those too.
  for (size_t k = 0; k < found; ++k) {
    const int32_t slot = hits[k];
    if (size_t(slot) < slots_.size() && slots_[size_t(slot)]) f(slots_[size_t(slot)]);
  }
}

template <typename F>
void CQuadTree::ForEachInRect(const Rect& rect, F&& f) const {
  ForEachWindowFrom<false>(rect, f);
}

template <bool kNear, typename F>
void CQuadTree::ForEachWindowFrom(const Rect& rect, F& f) const {
  // The last child a window meets is entered by the loop, the others by a call: the same order, and
  // no call for each level of a descent that does not fork.
  for (const CQuadTree* node = this;;) {
    if (kNear && node->own_markers_) {
      node->ForEachOwnMeeting(
          rect, [&](CObj* o) { return (o->GetKind() & (kKindText | kKindInstance)) || !RectsApart(o->GetBox(), rect); },
          f);
    } else if (node->OwnMayMeet(rect)) {
      node->ForEachOwnMeeting(rect, [&](CObj* o) { return !RectsApart(o->GetBox(), rect); }, f);
    }
    if (!node->IsSplit()) return;
    // The children halve the box at its middle (ChildBoxes) and share the middle lines, so a window
    // that meets the box meets a child exactly when it reaches the child's side of both middles; the
    // other children are not read at all. (A window beside the root's region, where only the root's
    // own objects can reach, may enter a child that holds nothing it meets.)
    const Rect& box = node->box_;
    const int32_t mx = int32_t((int64_t(box.left) + box.right) / 2);
    const int32_t my = int32_t((int64_t(box.bottom) + box.top) / 2);
    const bool east = rect.right >= mx, west = rect.left <= mx, north = rect.top >= my, south = rect.bottom <= my;
    const CQuadTree* next = nullptr;
    const auto meets = [&](const CQuadTree* child) {
      if (next) next->ForEachWindowFrom<kNear>(rect, f);
      next = child;
    };
    if (north && east) meets(node->children_[0]);
    if (north && west) meets(node->children_[1]);
    if (south && west) meets(node->children_[2]);
    if (south && east) meets(node->children_[3]);
    if (!next) return;
    node = next;
  }
}

inline void CQuadTree::ExtendOwn(const CObj* o) {
  const Rect& box = o->GetBox();
  const auto grow = [&box](Rect* r) {
    *r = {std::min(r->left, box.left), std::min(r->bottom, box.bottom), std::max(r->right, box.right),
          std::max(r->top, box.top)};
  };
  grow(&own_extent_);
  const int32_t mx = int32_t((int64_t(box_.left) + box_.right) / 2);
  const int32_t my = int32_t((int64_t(box_.bottom) + box_.top) / 2);
  if (box.left <= mx && mx <= box.right)
    grow(&own_across_x_);
  else if (box.bottom <= my && my <= box.top)
    grow(&own_across_y_);
  else
    grow(&own_rest_);
  if (o->GetKind() & (kKindText | kKindInstance)) own_markers_ = true;
}

template <typename F>
void CQuadTree::ForEachNearRect(const Rect& rect, F&& f) const {
  if (RectsApart(box_, rect)) return;
  ForEachWindowFrom<true>(rect, f);
}

template <typename P, typename F>
void CQuadTree::Walk(P&& wanted, F&& f) const {
  if (!wanted(box_)) return;
  for (CObj* o : slots_)
    if (o) f(o);
  if (!IsSplit()) return;
  for (CQuadTree* c : children_) c->Walk(wanted, f);
}

template <typename P, typename E, typename F>
void CQuadTree::WalkSlots(P&& wanted, E&& enter, F&& f) {
  if (!wanted(box_)) return;
  enter(this);
  constexpr size_t kAhead = 8;
  const size_t n = slots_.size();
  const CSlot* s = slots_.data();
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      if (CObj* ahead = s[i + kAhead].Object()) __builtin_prefetch(ahead);
    }
    if (CObj* o = s[i].Object()) f(o, this, int32_t(i));
  }
  if (!IsSplit()) return;
  for (CQuadTree* c : children_) c->WalkSlots(wanted, enter, f);
}

template <typename F>
void CQuadTree::ForEach(F&& f) const {
  for (CObj* o : slots_)
    if (o) f(o);
  if (!IsSplit()) return;
  for (CQuadTree* c : children_) c->ForEach(f);
}

template <typename Belongs>
std::unique_ptr<CQuadTree> CQuadTree::FromShape(const Rect& box, const std::vector<int32_t>& words, size_t* at,
                                                const std::vector<CObj*>& objects, std::vector<uint8_t>* placed,
                                                Belongs&& belongs) {
  std::unique_ptr<CQuadTree> tree(new (std::nothrow) CQuadTree(box));
  if (!tree || !tree->ReadShapeNode(0, words, at, objects, placed, belongs)) return nullptr;
  return tree;
}

template <typename Belongs>
bool CQuadTree::ReadShapeNode(int depth, const std::vector<int32_t>& words, size_t* at,
                              const std::vector<CObj*>& objects, std::vector<uint8_t>* placed, Belongs& belongs) {
  if (*at >= words.size()) return false;
  const int32_t n = words[(*at)++];
  if (n < 0 || size_t(n) > words.size() - *at) return false;
  try {
    slots_.reserve(size_t(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  first_free_ = n;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t id = words[(*at)++];
    if (id == -1) {
      slots_.push_back(CSlot::Empty());
      if (first_free_ == n) first_free_ = i;
      continue;
    }
    if (id < 0 || size_t(id) >= objects.size() || !objects[size_t(id)] || (*placed)[size_t(id)]) return false;
    CObj* o = objects[size_t(id)];
    const Rect& b = o->GetBox();
    // The root takes any object that meets its region (as Insert does); a deeper node only what lies in it.
    if (!belongs(o) || (depth == 0 ? RectsApart(b, box_) : !RectInsideRect(b, box_))) return false;
    (*placed)[size_t(id)] = 1;
    slots_.push_back(CSlot(o, CellsOf(b)));
    Extend(b);
    ExtendOwn(o);
    ++count_;
  }
  if (*at >= words.size()) return false;
  const int32_t split = words[(*at)++];
  if (split == 1) {
    if (depth >= kMaxDepth) return false;
    Rect boxes[4];
    ChildBoxes(box_, boxes);
    for (int i = 0; i < 4; ++i) {
      children_[i] = new (std::nothrow) CQuadTree(boxes[i]);
      if (!children_[i] || !children_[i]->ReadShapeNode(depth + 1, words, at, objects, placed, belongs)) return false;
      if (children_[i]->extent_.left <= children_[i]->extent_.right) Extend(children_[i]->extent_);
    }
  } else if (split != 0) {
    return false;
  }
  IndexSlots();
  return true;
}
