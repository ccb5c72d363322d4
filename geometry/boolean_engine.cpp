#include "geometry/boolean_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "geometry/exact_math.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Takes a free element of a pool: a freed one, else the next one of the newest block that was never
// handed out (constructed now), adding a block when that one is used up. `used` counts the newest
// block's items handed out. The order is the one a free list holding each new block's items in
// ascending order behind the freed ones would give, without a pass over every new block.
// Throws std::bad_alloc when no block can be had (the run is then abandoned).
template <class T>
T* TakePooled(platform::CPoolBlocks& blocks, T*& free_list, T* T::*link, size_t& used) {
  static_assert(std::is_trivially_destructible_v<T>, "pool blocks are released without destructors");
  if (free_list) {
    T* taken = free_list;
    free_list = taken->*link;
    return taken;
  }
  if (blocks.Count() == 0 || used == blocks.Items(blocks.Count() - 1)) {
    size_t n = 0;
    if (!blocks.Add(sizeof(T), &n) || n == 0) throw std::bad_alloc();
    used = 0;
  }
  T* taken = static_cast<T*>(blocks.Data(blocks.Count() - 1)) + used++;
  return new (taken) T();
}

// Pools up to this size stay with their engine between runs; larger ones are given back after a run.
constexpr size_t kKeptPoolBytes = size_t(32) << 20;

size_t PoolBytes(const platform::CPoolBlocks& blocks, size_t item_bytes) {
  size_t bytes = 0;
  for (size_t b = 0; b < blocks.Count(); ++b) bytes += blocks.Items(b) * item_bytes;
  return bytes;
}

bool EndsAtOrBefore(const SweepEdge* e, double x) { return e->x2 <= x; }

// The piece's own vertex at column x, when it starts or ends there.
bool VertexAt(const SweepEdge* e, double x, double* y) {
  if (x == e->x1) {
    *y = e->y1;
    return true;
  }
  if (x == e->x2) {
    *y = e->y2;
    return true;
  }
  return false;
}

// Side of (px, py) against the piece's source line: 1 above, -1 below, 0 on it.
int SideOfSource(const SweepEdge* e, double px, double py) {
  return SignOfCross(e->sx2 - e->sx1, e->sy2 - e->sy1, px - e->sx1, py - e->sy1);
}

double SourceHeight(const SweepEdge* e, double x) { return LineHeightAt(e->sx1, e->sy1, e->sx2, e->sy2, x); }

// Height of a slanted piece at column x: its vertex there, else its source line's height. Kept out of
// line so that the cached lookup stays light.
[[gnu::noinline]] double SlantedHeight(const SweepEdge* e, double x) {
  double y;
  return VertexAt(e, x, &y) ? y : SourceHeight(e, x);
}

// Whether a vertex lies off the whole-number grid: a cut at a rounded crossing.
bool OffGrid(double x, double y) { return x != std::trunc(x) || y != std::trunc(y); }

// Sign of height(p) - height(q) at column x, given both heights as computed there. Clearly different
// heights decide at once; near ties go to the vertices and source lines: two vertices by their heights,
// a vertex on the grid against the other's line by the exact side test, two interior points exactly
// on the grid. A vertex off the grid within the roundings of the other's line is on it: the rounded
// crossing stands for a point of its own line and the line it crossed, and any line through that
// point (a side along either) meets it there, on whichever side the rounding put it. Its side would
// set a piece above the crossing's rest that its own rest, placed by slope, goes below.
int HeightSign(const SweepEdge* p, const SweepEdge* q, double x, double py, double qy) {
  // Heights of int32-range lines are within 1e-5 of the truth; horizontal lines give theirs exactly.
  double d = py - qy;
  if (d > 1e-3 || (p->sy1 == p->sy2 && q->sy1 == q->sy2)) return d > 0 ? 1 : (d < 0 ? -1 : 0);
  if (d < -1e-3) return -1;
  // The roundings of the heights, and of a rounded crossing's column, which moves its height along a
  // steep line by the slope times that rounding.
  double tolerance = 4e-15 * (std::fabs(py) + std::fabs(qy) + std::fabs(p->sy1) + std::fabs(q->sy1)) +
                     1e-15 * std::fabs(x) * (std::fabs(p->slope) + std::fabs(q->slope));
  if (py - qy > tolerance) return 1;
  if (qy - py > tolerance) return -1;
  double pv = 0, qv = 0;
  bool pVertex = VertexAt(p, x, &pv), qVertex = VertexAt(q, x, &qv);
  if (pVertex && qVertex) return pv > qv ? 1 : (pv < qv ? -1 : 0);
  if (pVertex) return OffGrid(x, pv) ? 0 : SideOfSource(q, x, pv);
  if (qVertex) return OffGrid(x, qv) ? 0 : -SideOfSource(p, x, qv);
  int s = CompareLineHeightsAt(p->sx1, p->sy1, p->sx2, p->sy2, q->sx1, q->sy1, q->sx2, q->sy2, x);
  if (s != 2) return s;
  return py > qy ? 1 : (py < qy ? -1 : 0);
}

// Whether b follows a in the active list within a few steps (false says nothing more).
bool ListPrecedesNear(const SweepNode* a, const SweepNode* b) {
  constexpr int kSteps = 16;
  const SweepNode* n = a->next;
  for (int i = 0; n && i < kSteps; ++i, n = n->next) {
    if (n == b) return true;
  }
  return false;
}

// Sign of slope(p) - slope(q) of the source lines, exact for integral sources.
int SlopeSign(const SweepEdge* p, const SweepEdge* q) {
  return SignOfCross(p->sy2 - p->sy1, q->sy2 - q->sy1, p->sx2 - p->sx1, q->sx2 - q->sx1);
}

}  // namespace

BooleanEngine::BooleanEngine() = default;

BooleanEngine::~BooleanEngine() {
  // Records still held (pieces of unjoined holes, an abandoned run) may own names.
  FreeRecordNames();
}

void BooleanEngine::SetOperation(int code) {
  code_ = code;
  heap_.SetOperation(code);
}

void BooleanEngine::AppendName(char** target, const char* other) {
  const char* a = *target ? *target : "";
  const char* b = other ? other : "";
  size_t la = std::strlen(a), lb = std::strlen(b);
  char* joined = static_cast<char*>(std::malloc(la + lb + 2));
  if (!joined) return;
  std::memcpy(joined, a, la);
  joined[la] = '&';
  std::memcpy(joined + la + 1, b, lb + 1);
  std::free(*target);
  *target = joined;
}

// ---- pools ----------------------------------------------------------------------------------------

void BooleanEngine::FreeRecordNames() {
  for (size_t b = 0; b < recordBlocks_.Count(); ++b) {
    auto* records = static_cast<SweepEdge*>(recordBlocks_.Data(b));
    // The newest block's items beyond those handed out were never made.
    const size_t made = b + 1 == recordBlocks_.Count() ? recordsUsed_ : recordBlocks_.Items(b);
    for (size_t i = 0; i < made; ++i) {
      std::free(records[i].name);
      records[i].name = nullptr;
    }
  }
}

SweepEdge* BooleanEngine::NewRecord() {
  SweepEdge* e = TakePooled(recordBlocks_, recordFree_, &SweepEdge::chainNext, recordsUsed_);
  *e = SweepEdge{};
  e->serial = ++serialCounter_;
  e->ringNext = e->ringPrev = e;
  return e;
}

void BooleanEngine::FreeRecord(SweepEdge* e) {
  if (e->name) {
    std::free(e->name);
    e->name = nullptr;
  }
  e->node = nullptr;
  e->serial = ++serialCounter_;
  e->chainNext = recordFree_;
  recordFree_ = e;
}

void BooleanEngine::FreeRing(SweepEdge* root) {
  SweepEdge* m = root;
  do {
    SweepEdge* next = m->ringNext;
    FreeRecord(m);
    m = next;
  } while (m != root);
}

SweepNode* BooleanEngine::NewNode() {
  SweepNode* n = TakePooled(nodeBlocks_, nodeFree_, &SweepNode::next, nodesUsed_);
  *n = SweepNode{};
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  n->priority = random_;
  return n;
}

void BooleanEngine::FreeNode(SweepNode* n) {
  n->next = nodeFree_;
  nodeFree_ = n;
}

// ---- active treap -----------------------------------------------------------------------------------

void BooleanEngine::ReplaceChild(SweepNode* parent, SweepNode* from, SweepNode* to) {
  if (!parent) {
    root_ = to;
  } else if (parent->left == from) {
    parent->left = to;
  } else {
    parent->right = to;
  }
}

void BooleanEngine::RotateUp(SweepNode* n) {
  SweepNode* p = n->parent;
  SweepNode* g = p->parent;
  if (p->left == n) {
    p->left = n->right;
    if (n->right) n->right->parent = p;
    n->right = p;
  } else {
    p->right = n->left;
    if (n->left) n->left->parent = p;
    n->left = p;
  }
  p->parent = n;
  n->parent = g;
  ReplaceChild(g, p, n);
  p->size = 1 + SizeOf(p->left) + SizeOf(p->right);
  n->size = 1 + SizeOf(n->left) + SizeOf(n->right);
}

int BooleanEngine::Rank(SweepNode* n) const {
  int r = SizeOf(n->left);
  while (n->parent) {
    if (n == n->parent->right) r += SizeOf(n->parent->left) + 1;
    n = n->parent;
  }
  return r;
}

[[gnu::always_inline]] inline void BooleanEngine::UnlinkNode(SweepNode* n) {
  while (n->left && n->right) {
    SweepNode* c = n->left->priority > n->right->priority ? n->left : n->right;
    RotateUp(c);
  }
  SweepNode* child = n->left ? n->left : n->right;
  SweepNode* p = n->parent;
  if (child) child->parent = p;
  ReplaceChild(p, n, child);
  for (SweepNode* a = p; a; a = a->parent) --a->size;
  if (n->prev) n->prev->next = n->next; else bottom_ = n->next;
  if (n->next) n->next->prev = n->prev; else top_ = n->prev;
}

void BooleanEngine::RemoveNode(SweepNode* n) {
  UnlinkNode(n);
  FreeNode(n);
}

void BooleanEngine::DetachNode(SweepNode* n) {
  UnlinkNode(n);
  n->left = n->right = nullptr;
  n->size = 1;
}

// Places a gathered node before the first active node that lies above it, never before the node
// gathered just before it in this column.
void BooleanEngine::InsertGathered(SweepNode* node, SweepNode* afterNode) {
  // Most often (the top of a box after its bottom) the node belongs right after the one gathered
  // before it: the next active node lies above it. That is where the search below ends too.
  if (afterNode && (!afterNode->next || Order(afterNode->next->edge, node->edge, curX_) == 1)) {
    InsertAfter(node, afterNode);
  } else {
    SearchInsert(node, afterNode);
  }
  if (repeatedColumn_) SettleAmongTied(node, afterNode);
}

// Among the pieces at one point of the column the tie rules are no order: a piece ending there goes
// below a piece starting there or above it by their directions alone, while starting pieces go by
// slope, so an end can have to lie above one start and below another that lies below the first; and
// pieces passing through the point are ordered as they come from the left, where those that cross
// there still lie the other way round (they are cut there and come back as starts in a repeated
// column). The search then ends on whichever side of a piece that the nodes it meets decide. What
// must hold is the order of the pieces that go on right of the column from the point, by which the
// windings there are counted; ends and passing pieces only pair the boundary's pieces at the point
// or wait for their cut. So a gathered node is compared with the pieces at its point that started
// there in an earlier sweep of the column, each placed so before it, and when one of them lies on its
// wrong side it is placed again: above the last of them below it, then over the ends that lie below
// it by the tie rules (never below the node gathered before it in this sweep, which the sorted order
// of the gathering puts there).
void BooleanEngine::SettleAmongTied(SweepNode* node, SweepNode* afterNode) {
  SweepEdge* e = node->edge;
  const double x = curX_;
  const double y = ColumnY(e);
  auto tied = [&](SweepNode* m) { return HeightSign(m->edge, e, x, ColumnY(m->edge), y) == 0; };
  auto settled = [&](SweepNode* m) { return !m->edge->startsHere && m->edge->x1 == x && m->edge->x2 > x; };
  SweepNode* groupBottom = node;
  bool misplaced = false;
  for (SweepNode* m = node->prev; m && m != afterNode && tied(m); m = m->prev) {
    groupBottom = m;
    misplaced = misplaced || (settled(m) && Order(m->edge, e, x) == 1);
  }
  for (SweepNode* m = node->next; m && !misplaced && tied(m); m = m->next) {
    misplaced = settled(m) && Order(m->edge, e, x) == 2;
  }
  if (!misplaced) return;
  SweepNode* place = groupBottom == node ? node->prev : groupBottom->prev;
  SweepNode* first = groupBottom == node ? node->next : groupBottom;
  DetachNode(node);
  bool endsBelow = true;
  for (SweepNode* m = first; m && tied(m); m = m->next) {
    if (settled(m)) {
      if (Order(m->edge, e, x) == 1) break;
      place = m;
      endsBelow = true;
    } else if (endsBelow && m->edge->x2 <= x && Order(m->edge, e, x) == 2) {
      place = m;
    } else {
      endsBelow = false;
    }
  }
  if (place) {
    InsertAfter(node, place);
  } else {
    InsertFirst(node);
  }
}

void BooleanEngine::InsertFirst(SweepNode* node) {
  SweepNode* parent = root_;
  while (parent && parent->left) parent = parent->left;
  node->parent = parent;
  if (parent) {
    parent->left = node;
  } else {
    root_ = node;
  }
  for (SweepNode* a = parent; a; a = a->parent) ++a->size;
  node->prev = nullptr;
  node->next = bottom_;
  if (bottom_) bottom_->prev = node; else top_ = node;
  bottom_ = node;
  while (node->parent && node->priority > node->parent->priority) RotateUp(node);
}

void BooleanEngine::SearchInsert(SweepNode* node, SweepNode* afterNode) {
  int afterRank = afterNode ? Rank(afterNode) : -1;
  SweepNode* cur = root_;
  SweepNode* parent = nullptr;
  SweepNode* pred = nullptr;
  SweepNode* succ = nullptr;
  bool left = false;
  int base = 0;
  while (cur) {
    int r = base + SizeOf(cur->left);
    left = r > afterRank && Order(cur->edge, node->edge, curX_) == 1;
    parent = cur;
    if (left) {
      succ = cur;
      cur = cur->left;
    } else {
      pred = cur;
      base = r + 1;
      cur = cur->right;
    }
  }
  node->parent = parent;
  if (!parent) {
    root_ = node;
  } else if (left) {
    parent->left = node;
  } else {
    parent->right = node;
  }
  for (SweepNode* a = parent; a; a = a->parent) ++a->size;
  node->prev = pred;
  node->next = succ;
  if (pred) pred->next = node; else bottom_ = node;
  if (succ) succ->prev = node; else top_ = node;
  while (node->parent && node->priority > node->parent->priority) RotateUp(node);
}

void BooleanEngine::InsertAfter(SweepNode* node, SweepNode* after) {
  SweepNode* parent = after;
  bool left = false;
  if (after->right) {
    parent = after->right;
    while (parent->left) parent = parent->left;
    left = true;
  }
  node->parent = parent;
  if (left) {
    parent->left = node;
  } else {
    parent->right = node;
  }
  for (SweepNode* a = parent; a; a = a->parent) ++a->size;
  node->prev = after;
  node->next = after->next;
  if (after->next) after->next->prev = node; else top_ = node;
  after->next = node;
  while (node->parent && node->priority > node->parent->priority) RotateUp(node);
}

// ---- records ----------------------------------------------------------------------------------------

void BooleanEngine::FillColumnY(SweepEdge* e) {
  e->columnStamp = columnCounter_;
  e->columnY = e->sy1 == e->sy2 ? e->sy1 : SlantedHeight(e, curX_);
}

void BooleanEngine::PushEnd(SweepEdge* e) {
  ends_.push_back({e->x2, e->serial, e});
  std::push_heap(ends_.begin(), ends_.end(),
                 [](const EndEvent& a, const EndEvent& b) { return a.x > b.x; });
}

double BooleanEngine::NextEndX() {
  auto later = [](const EndEvent& a, const EndEvent& b) { return a.x > b.x; };
  while (!ends_.empty()) {
    const EndEvent& top = ends_.front();
    if (top.edge->serial == top.serial && top.edge->node && top.edge->x2 == top.x) return top.x;
    std::pop_heap(ends_.begin(), ends_.end(), later);
    ends_.pop_back();
  }
  return kNone;
}

SweepEdge* BooleanEngine::CutTail(SweepEdge* e, double x, double y) {
  SweepEdge* r = NewRecord();
  r->x1 = x;
  r->y1 = y;
  r->x2 = e->x2;
  r->y2 = e->y2;
  r->direction = e->direction;
  r->mark = e->mark;
  r->sourceId = e->sourceId;
  r->operand = e->operand;
  r->slope = e->slope;
  r->sx1 = e->sx1;
  r->sy1 = e->sy1;
  r->sx2 = e->sx2;
  r->sy2 = e->sy2;
  r->nameBase = e->nameBase;
  if (keepNames_) r->name = CopyEdgeName(e->name);
  e->x2 = x;
  e->y2 = y;
  return r;
}

SweepEdge* BooleanEngine::SplitOff(SweepEdge* e, double x, double y) {
  SweepEdge* r = CutTail(e, x, y);
  r->classCode = e->classCode;
  r->startsHere = 1;
  r->columnY = y;
  r->columnStamp = columnCounter_;
  return r;
}

void BooleanEngine::RestartPiece(SweepEdge* e, double x, double y) {
  e->x1 = x;
  e->y1 = y;
  e->inOutput = 1;
  e->startsHere = 1;
  e->loopSize = 1;
  e->closedCount = 0;
  e->ringNext = e->ringPrev = e;
  e->loopParent = nullptr;
  e->chainNext = nullptr;
}

SweepEdge* BooleanEngine::MakeFromList(const BoolEdge& b, int operand) {
  SweepEdge* e = NewRecord();
  e->x1 = b.x1;
  e->y1 = b.y1;
  e->x2 = b.x2;
  e->y2 = b.y2;
  e->direction = b.direction;
  e->mark = b.mark;
  e->sourceId = b.sourceId;
  e->operand = static_cast<uint8_t>(operand);
  e->slope = (b.y2 - b.y1) / (b.x2 - b.x1);
  e->sx1 = b.x1;
  e->sy1 = b.y1;
  e->sx2 = b.x2;
  e->sy2 = b.y2;
  if (keepNames_) e->name = CopyEdgeName(b.name);
  e->nameBase = b.name ? static_cast<uint32_t>(std::strlen(b.name)) : 0;
  return e;
}

// ---- loop sets --------------------------------------------------------------------------------------

SweepEdge* BooleanEngine::FindRoot(SweepEdge* e) {
  SweepEdge* r = e;
  while (r->loopParent) r = r->loopParent;
  while (e != r) {
    SweepEdge* next = e->loopParent;
    e->loopParent = r;
    e = next;
  }
  return r;
}

void BooleanEngine::Union(SweepEdge* a, SweepEdge* b) {
  if (!a || !b) return;
  SweepEdge* ra = FindRoot(a);
  SweepEdge* rb = FindRoot(b);
  if (ra == rb) return;
  bool aHangs = ra->x1 > rb->x1 || (ra->x1 == rb->x1 && ra->y1 >= rb->y1);
  SweepEdge* child = aHangs ? ra : rb;
  SweepEdge* parent = aHangs ? rb : ra;
  parent->loopSize += child->loopSize;
  parent->closedCount += child->closedCount;
  child->loopSize = 0;
  child->closedCount = 0;
  child->loopParent = parent;
  SweepEdge* an = ra->ringNext;
  SweepEdge* bn = rb->ringNext;
  ra->ringNext = bn;
  bn->ringPrev = ra;
  rb->ringNext = an;
  an->ringPrev = rb;
}

SweepEdge* BooleanEngine::CountClosed(SweepEdge* piece) {
  SweepEdge* root = FindRoot(piece);
  ++root->closedCount;
  return root->closedCount == root->loopSize ? root : nullptr;
}

void BooleanEngine::Link(SweepEdge* record, int endsHere, int startsHere) {
  int ep0 = endParity_, sp0 = startParity_;
  if (endsHere) endParity_ = endParity_ == 1 ? 2 : 1;
  if (startsHere) {
    if (startParity_ == 1) {
      startParity_ = 2;
      pendingStart_ = record;
    } else {
      startParity_ = 1;
      Union(pendingStart_, record);
    }
  }
  if (endsHere && startsHere) return;
  int oddBefore = (ep0 == 2) + (sp0 == 2);
  int oddAfter = (endParity_ == 2) + (startParity_ == 2);
  if (oddBefore == 0 && oddAfter == 1) {
    pending_ = record;
  } else if (oddBefore == 1 && (oddAfter == 0 || oddAfter == 2)) {
    if (pending_) {
      Union(pending_, record);
      if (sp0 == 2) record->chainNext = pending_;
      if (ep0 == 2) pending_->chainNext = record;
    }
    pending_ = nullptr;
  } else if (oddBefore == 2 && oddAfter == 1) {
    pending_ = record;
  }
}

void BooleanEngine::ClassifyLinked(SweepNode* node, double x, int target) {
  SweepEdge* e = node->edge;
  int d = e->direction == 1 ? 1 : -1;
  int& own = e->operand == 2 ? w2_ : w1_;
  auto state = [&] { return Sign(w1_) + Sign(w2_); };
  auto inOutput = [&](int before, int ownBefore) {
    int after = state();
    bool transition = (before == target - 1 && after == target) || (before == target && after == target - 1);
    return (ownBefore == 0 || own == 0) && transition;
  };
  if (e->startsHere) {
    int before = state(), ownBefore = own;
    own += d;
    e->inOutput = inOutput(before, ownBefore);
    if (e->inOutput) Link(e, 0, 1);
    return;
  }
  if (EndsAtOrBefore(e, x)) {
    RetireLinked(node, e);
    return;
  }
  bool was = e->inOutput;
  int before = state(), ownBefore = own;
  own += d;
  bool now = inOutput(before, ownBefore);
  if (!was && now) {
    RestartPiece(e, x, ColumnY(e));
    Link(e, 0, 1);
  } else if (was && !now) {
    CloseAtColumn(node, e, x);
  } else if (was && now) {
    Link(e, 1, 1);
  }
}

SweepEdge* BooleanEngine::CloseAtColumn(SweepNode* node, SweepEdge* e, double x) {
  SweepEdge* rest = SplitOff(e, x, ColumnY(e));
  node->edge = rest;
  rest->node = node;
  e->node = nullptr;
  PushEnd(rest);
  Link(e, 1, 0);
  ClosePiece(e);
  return rest;
}

void BooleanEngine::RetireLinked(SweepNode* node, SweepEdge* e) {
  node->edge = nullptr;
  e->node = nullptr;
  if (e->inOutput) {
    Link(e, 1, 0);
    ClosePiece(e);
  } else {
    FreeRecord(e);
  }
}

void BooleanEngine::ClassifyXor(SweepNode* node, double x) {
  SweepEdge* e = node->edge;
  if (!e->startsHere && EndsAtOrBefore(e, x)) {
    RetireLinked(node, e);
    return;
  }
  auto inside = [&] { return Sign(w1_) != Sign(w2_); };
  if (!groupOpen_) groupInside_ = inside();
  (e->operand == 2 ? w2_ : w1_) += e->direction == 1 ? 1 : -1;
  groupOpen_ = CoincidentAbove(node, x);
  const bool now = !groupOpen_ && groupInside_ != inside();
  const uint8_t side = inside() ? 1 : 2;
  if (e->startsHere) {
    e->inOutput = now;
    if (now) {
      e->outDirection = side;
      Link(e, 0, 1);
    }
    return;
  }
  const bool was = e->inOutput;
  if (was && now && e->outDirection == side) {
    Link(e, 1, 1);
    return;
  }
  if (was) {
    // Leaves the result here, or stays on its boundary with the result turned to its other side (an
    // edge of the other operand crosses at this column): the piece so far is closed.
    e = CloseAtColumn(node, e, x);
  }
  if (now) {
    RestartPiece(e, x, ColumnY(e));
    e->outDirection = side;
    Link(e, 0, 1);
  }
}

bool BooleanEngine::SameHeight(SweepEdge* a, SweepEdge* b) {
  const double ay = ColumnY(a), by = ColumnY(b);
  return ay == by || (code_ == 3 && HeightSign(a, b, curX_, ay, by) == 0);
}

bool BooleanEngine::CoincidentAbove(SweepNode* node, double x) {
  SweepEdge* e = node->edge;
  for (SweepNode* m = node->next; m; m = m->next) {
    SweepEdge* q = m->edge;
    if (!q) continue;
    if (HeightSign(e, q, x, ColumnY(e), ColumnY(q)) != 0) return false;
    if (!q->startsHere && EndsAtOrBefore(q, x)) continue;  // takes no part right of the column
    return SlopeSign(e, q) == 0;
  }
  return false;
}

// ---- the sweep --------------------------------------------------------------------------------------

void BooleanEngine::SetOperands(BoolEdgeList* first, BoolEdgeList* second) {
  firstRecords_ = first ? first->GetData() : nullptr;
  firstCount_ = first ? first->GetSize() : 0;
  secondRecords_ = second ? second->GetData() : nullptr;
  secondCount_ = second ? second->GetSize() : 0;
  firstNext_ = secondNext_ = 0;
}

void BooleanEngine::AbandonRun() {
  // Out of memory: forget every record and node of the run and start the pools afresh.
  FreeRecordNames();
  recordBlocks_.Release();
  nodeBlocks_.Release();
  recordFree_ = nullptr;
  nodeFree_ = nullptr;
  recordsUsed_ = nodesUsed_ = 0;
  root_ = bottom_ = top_ = nullptr;
  heap_.Clear();
  ends_.clear();
}

void BooleanEngine::Run() {
  random_ = 0x9E3779B9u;
  runFirstColumn_ = columnCounter_;
  root_ = bottom_ = top_ = nullptr;
  ends_.clear();
  heap_.Clear();
  pending_ = pendingStart_ = nullptr;
  w1_ = w2_ = 0;
  groupOpen_ = false;
  endParity_ = startParity_ = 1;
  unlimitUndersize_ = 0;
  if (postMode_ == 1 && settings_) {
    unlimitUndersize_ = settings_->GetProfileInt("OptionSizeSelection", "UnlimitUndersize", 0) == 1 &&
                        settings_->GetProfileInt("SizeOperation", "UnlimitUndersize", 0) != 0;
  }
  try {
    for (;;) {
      double start = kNone;
      if (firstNext_ < firstCount_) start = firstRecords_[firstNext_].x1;
      if (secondNext_ < secondCount_) start = std::min(start, secondRecords_[secondNext_].x1);
      if (!heap_.Empty()) start = std::min(start, heap_.Top()->x1);
      double end = NextEndX();
      if (start == kNone && end == kNone) break;
      bool gather = start <= end;
      ProcessColumn(gather ? start : end, gather);
    }
  } catch (const std::bad_alloc&) {
    AbandonRun();
  }
  // A well-formed run leaves nothing behind; return what a malformed input may leave.
  while (bottom_) {
    SweepNode* n = bottom_;
    bottom_ = n->next;
    if (n->edge && !n->edge->inOutput) FreeRecord(n->edge);
    FreeNode(n);
  }
  root_ = top_ = nullptr;
  while (!heap_.Empty()) FreeRecord(heap_.Pop());
  ends_.clear();
  // Every record is free now. A run that needed a very large pool (one region of hundreds of thousands
  // of pieces) gives its blocks back: the memory then serves the next engine's pool and arrays (the
  // builder that follows, above all) while its pages are still there, instead of lying idle here.
  if (PoolBytes(recordBlocks_, sizeof(SweepEdge)) > kKeptPoolBytes) {
    // Freed records hold no names, and a run that keeps none gave none out: only a naming run needs
    // the pass over the whole pool that makes sure.
    if (keepNames_) FreeRecordNames();
    recordBlocks_.Release();
    recordFree_ = nullptr;
    recordsUsed_ = 0;
  }
  if (PoolBytes(nodeBlocks_, sizeof(SweepNode)) > kKeptPoolBytes) {
    nodeBlocks_.Release();
    nodeFree_ = nullptr;
    nodesUsed_ = 0;
  }
}

bool BooleanEngine::SecondOperandFirst(const BoolEdge& a, const BoolEdge& b) const {
  if (a.y1 != b.y1) return b.y1 < a.y1;
  double sa = (a.y2 - a.y1) / (a.x2 - a.x1), sb = (b.y2 - b.y1) / (b.x2 - b.x1);
  if (sa != sb) return sb < sa;
  if (code_ == 16) return true;
  if (code_ == 2) return a.direction != 1;
  return a.direction == 1;
}

bool BooleanEngine::ListEdgeFirst(const BoolEdge& l, const SweepEdge& h) const {
  if (l.x1 != h.x1) return l.x1 < h.x1;
  if (l.y1 != h.y1) return l.y1 < h.y1;
  double sl = (l.y2 - l.y1) / (l.x2 - l.x1);
  if (sl != h.slope) return sl < h.slope;
  return code_ == 2 ? l.direction == 1 : l.direction == 2;
}

void BooleanEngine::GatherStarts(double x) {
  gathered_.clear();
  for (;;) {
    const BoolEdge* c1 = firstNext_ < firstCount_ && firstRecords_[firstNext_].x1 == x
                             ? &firstRecords_[firstNext_] : nullptr;
    const BoolEdge* c2 = secondNext_ < secondCount_ && secondRecords_[secondNext_].x1 == x
                             ? &secondRecords_[secondNext_] : nullptr;
    SweepEdge* h = !heap_.Empty() && heap_.Top()->x1 == x ? heap_.Top() : nullptr;
    if (!c1 && !c2 && !h) break;
    const BoolEdge* list = c1;
    int operand = 1;
    if (c1 && c2 && SecondOperandFirst(*c1, *c2)) list = c2, operand = 2;
    if (!c1) list = c2, operand = 2;
    SweepEdge* taken;
    if (list && (!h || ListEdgeFirst(*list, *h))) {
      taken = MakeFromList(*list, operand);
      if (operand == 1) ++firstNext_; else ++secondNext_;
    } else {
      taken = heap_.Pop();
    }
    taken->startsHere = 1;
    taken->loopSize = 1;
    taken->closedCount = 0;
    taken->ringNext = taken->ringPrev = taken;
    taken->chainNext = nullptr;
    taken->loopParent = nullptr;
    taken->inOutput = 0;
    gathered_.push_back(taken);
  }
}

int BooleanEngine::Order(SweepEdge* p, SweepEdge* q, double x) {
  if (int s = HeightSign(p, q, x, ColumnY(p), ColumnY(q))) return s > 0 ? 1 : 2;
  if (code_ != 16) {
    if (p->x2 == x && q->x1 == x) {
      bool rule = p->direction == 1 && q->direction == 2;
      if (code_ == 2) return rule ? 2 : 1;
      return rule ? 1 : 2;
    }
    if (p->x1 == x && q->x2 == x) return p->direction == 2 && q->direction == 1 ? 2 : 1;
  }
  if (int s = SlopeSign(p, q)) return s > 0 ? 1 : 2;
  if (code_ == 16) {
    if (p->operand != q->operand) return p->operand == 1 ? 1 : 2;
    return p->direction == 1 ? 2 : 1;
  }
  if (code_ == 2) return p->direction == 1 ? 2 : 1;
  return p->direction == 1 ? 1 : 2;
}

void BooleanEngine::ProcessColumn(double x, bool gather) {
  // Only a repeated sweep of a column holds pieces started at its points before (see SettleAmongTied).
  repeatedColumn_ = x == curX_ && columnCounter_ != runFirstColumn_;
  curX_ = x;
  const uint32_t column = ++columnCounter_;
  touched_.clear();
  auto touch = [&](SweepNode* node, int sign) {
    SweepEdge* e = node->edge;
    node->touchStamp = column;
    int d = (e->direction == 1 ? 1 : -1) * sign;
    node->delta1 = static_cast<int8_t>(e->operand == 2 ? 0 : d);
    node->delta2 = static_cast<int8_t>(e->operand == 2 ? d : 0);
    e->touchStamp = column;
    touched_.push_back(node);
  };
  if (gather) {
    GatherStarts(x);
    SweepNode* previous = nullptr;
    for (SweepEdge* e : gathered_) {
      SweepNode* node = NewNode();
      node->edge = e;
      e->node = node;
      e->columnY = e->y1;
      e->columnStamp = column;
      InsertGathered(node, previous);
      previous = node;
      touch(node, 1);
      PushEnd(e);
    }
  }
  auto later = [](const EndEvent& a, const EndEvent& b) { return a.x > b.x; };
  while (!ends_.empty() && ends_.front().x <= x) {
    EndEvent ev = ends_.front();
    std::pop_heap(ends_.begin(), ends_.end(), later);
    ends_.pop_back();
    SweepEdge* e = ev.edge;
    if (e->serial != ev.serial || !e->node || e->x2 != ev.x || e->touchStamp == column) continue;
    touch(e->node, -1);
  }
  if (touched_.empty()) return;
  if (touched_.size() > 1 && !fullScan_) {
    // Bottom-to-top order of the touched nodes: the list's order, which a stretch walks (in any other
    // order a later stretch would run into nodes an earlier one classified). Heights that differ
    // clearly mostly give it; a few steps along the list confirm it. Near ties, and a list whose order
    // the heights contradict (pieces narrower than the columns can cut, crossings rounded onto a
    // column), take the ranks in the treap.
    std::sort(touched_.begin(), touched_.end(),
              [this](SweepNode* a, SweepNode* b) { return ColumnY(a->edge) < ColumnY(b->edge); });
    bool clear = true;
    for (size_t i = 1; i < touched_.size() && clear; ++i) {
      clear = ColumnY(touched_[i]->edge) - ColumnY(touched_[i - 1]->edge) >= 1e-3 &&
              ListPrecedesNear(touched_[i - 1], touched_[i]);
    }
    if (!clear) {
      ranked_.clear();
      for (SweepNode* t : touched_) ranked_.push_back({Rank(t), t});
      std::sort(ranked_.begin(), ranked_.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = 0; i < ranked_.size(); ++i) touched_[i] = ranked_[i].second;
    }
  }

  // Only the stretches around the touched nodes are classified. A stretch ends once the windings are
  // back to what the nodes above it hold, the start-parity pairing is closed and the next node is not
  // at the same height (same-height records take part in each other's tie rules). A stretch begins
  // at the touched node, lowered over same-height records and, when the point below is inside the
  // result, to the output piece bounding it from below. Untouched nodes between stretches keep their
  // windings, output state and neighbours, so the column gives what a walk over all nodes would.
  ranges_.clear();
  auto processed = [column](const SweepNode* m) { return m->processedStamp == column; };
  int acc1 = 0, acc2 = 0;
  for (SweepNode* t : touched_) {
    if (processed(t)) continue;
    SweepNode* lo = fullScan_ ? bottom_ : t;
    while (lo->prev && !processed(lo->prev) && SameHeight(lo->prev->edge, lo->edge)) lo = lo->prev;
    if (lo->prev && !processed(lo->prev) && lo->prev->edge->parity) {
      lo = lo->prev;
      while (lo->prev && !processed(lo->prev) && !lo->edge->inOutput) lo = lo->prev;
      // The symmetric difference outputs the top of a coincident run: start below the whole run.
      if (code_ == 3) {
        while (lo->prev && !processed(lo->prev) && SameHeight(lo->prev->edge, lo->edge)) lo = lo->prev;
      }
    }
    if (!lo->prev || !processed(lo->prev)) {
      SweepNode* below = lo->prev;
      w1_ = below ? below->edge->winding1 : 0;
      w2_ = below ? below->edge->winding2 : 0;
      groupOpen_ = false;
      endParity_ = startParity_ = 1;
      pending_ = pendingStart_ = nullptr;
      acc1 = acc2 = 0;
      ranges_.push_back({below, lo});
    }
    bool passedTouched = false;
    for (SweepNode* n = lo; n;) {
      SweepNode* next = n->next;
      double y = ColumnY(n->edge);
      if (n == t) passedTouched = true;
      if (n->touchStamp == column) acc1 += n->delta1, acc2 += n->delta2;
      Classify(n, x);
      n->processedStamp = column;
      if (SweepEdge* e = n->edge) {
        e->winding1 = w1_;
        e->winding2 = w2_;
        e->parity = startParity_ == 2;
      }
      ranges_.back().last = n;
      if (!fullScan_ && passedTouched && acc1 == 0 && acc2 == 0 && startParity_ == 1 &&
          (!next || ColumnY(next->edge) != y) && !(code_ == 3 && groupOpen_)) {
        break;
      }
      n = next;
    }
  }

  for (const Range& r : ranges_) {
    SweepNode* above = r.last->next;
    SweepNode* first = r.below ? r.below->next : bottom_;
    for (SweepNode* n = first; n != above;) {
      SweepNode* next = n->next;
      if (!n->edge) {
        RemoveNode(n);
      } else if (n->edge->x2 <= x) {
        PushEnd(n->edge);  // shortened to this column: handled at a repeated column
      }
      n = next;
    }
    for (SweepNode* n = r.below ? r.below : bottom_; n; n = n->next) {
      if (n != r.below && n->prev) TestCrossing(n->edge, n->prev->edge, x);
      if (n != above && n->next) TestCrossing(n->edge, n->next->edge, x);
      n->edge->startsHere = 0;
      if (n == above) break;
    }
  }
}

// Pieces that are neighbours in column x are cut where they cross at or right of it. Whether and where
// they meet is decided on their source lines: the order at x against the order where the first of them
// ends (a vertex there, so a side test), exactly for integral sources. A vertex of one lying on the
// other cuts the other there; a proper crossing cuts both at the one rounded crossing point.
void BooleanEngine::TestCrossing(SweepEdge* p, SweepEdge* q, double x) {
  if (!p || !q) return;
  // Pieces of crossing lines that share an end meet nowhere else; pieces of one line that share an end
  // still overlap, and the longer is cut where the shorter starts (a side running back along itself,
  // cut at a rounded crossing, else passes that point whole and later leaves it at its own rounding).
  const bool sharedEnd = (p->x1 == q->x1 && p->y1 == q->y1) || (p->x2 == q->x2 && p->y2 == q->y2);
  if (p->sy1 == p->sy2 && q->sy1 == q->sy2 && p->sy1 != q->sy1) return;  // two horizontals apart
  double pdx = p->sx2 - p->sx1, pdy = p->sy2 - p->sy1, qdx = q->sx2 - q->sx1, qdy = q->sy2 - q->sy1;
  if (SignOfCross(pdx, pdy, qdx, qdy) == 0) {
    if (sharedEnd && pdy == 0) return;
    // Parallel: only overlapping pieces of one line meet, and each is cut where the other starts.
    if (SideOfSource(p, q->sx1, q->sy1) != 0) return;
    if (q->x1 < p->x1 && p->x1 < q->x2) {
      SplitAt(p, q, x, p->x1, p->y1);
    } else if (p->x1 < q->x1 && q->x1 < p->x2) {
      SplitAt(p, q, x, q->x1, q->y1);
    }
    return;
  }
  if (sharedEnd) return;
  double end = std::min(p->x2, q->x2);
  if (end < x) return;
  int atColumn = HeightSign(p, q, x, ColumnY(p), ColumnY(q));
  if (atColumn == 0) {
    // They meet in this column: at a vertex of one, or where both pass through one point.
    double v;
    if (VertexAt(p, x, &v) || VertexAt(q, x, &v)) {
      SplitAt(p, q, x, x, v);
    } else {
      SplitAt(p, q, x, x, ColumnY(p));
    }
    return;
  }
  // Order where the first of them ends: that piece's end vertex against the other's line.
  int atEnd;
  double ex, ey;
  if (p->x2 == end && q->x2 == end) {
    atEnd = p->y2 > q->y2 ? 1 : (p->y2 < q->y2 ? -1 : 0);
    ex = end, ey = p->y2;
  } else if (p->x2 == end) {
    atEnd = SideOfSource(q, p->x2, p->y2);
    ex = p->x2, ey = p->y2;
  } else {
    atEnd = -SideOfSource(p, q->x2, q->y2);
    ex = q->x2, ey = q->y2;
  }
  if (atEnd == atColumn) return;
  if (atEnd == 0) {
    SplitAt(p, q, x, ex, ey);
    return;
  }
  double cx, cy;
  if (pdy == 0) {
    cy = p->sy1;
    cx = q->sx1 + (cy - q->sy1) * qdx / qdy;
  } else if (qdy == 0) {
    cy = q->sy1;
    cx = p->sx1 + (cy - p->sy1) * pdx / pdy;
  } else {
    LineCrossing(p->sx1, p->sy1, p->sx2, p->sy2, q->sx1, q->sy1, q->sx2, q->sy2, &cx, &cy);
  }
  // Rounding may carry the point out of the stretch where the order changes: keep it in.
  if (cx >= end) {
    SplitAt(p, q, x, ex, ey);
    return;
  }
  if (cx < x) cx = x;
  SplitAt(p, q, x, cx, cy);
}

void BooleanEngine::SplitAt(SweepEdge* p, SweepEdge* q, double x, double cx, double cy) {
  if (cx < x) return;
  for (SweepEdge* e : {p, q}) {
    if (!(e->x1 < cx && cx < e->x2)) continue;
    SweepEdge* r = CutTail(e, cx, cy);
    PushEnd(e);
    heap_.Push(r);
  }
}
