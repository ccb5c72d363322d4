#include "geometry/bool_edge_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "geometry/bool_event_heap.h"
#include "geometry/exact_math.h"
#include "geometry/grid_round.h"
#include "platform/base/large_memory.h"

char* CopyEdgeName(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

namespace {

void CopyFields(BoolEdge& to, const BoolEdge& from) {
  to.x1 = from.x1;
  to.y1 = from.y1;
  to.x2 = from.x2;
  to.y2 = from.y2;
  to.mark = from.mark;
  to.sourceId = from.sourceId;
  to.classCode = from.classCode;
  to.direction = from.direction;
}

}  // namespace

BoolEdge::~BoolEdge() { std::free(name); }

BoolEdge::BoolEdge(BoolEdge&& other) noexcept {
  CopyFields(*this, other);
  name = other.name;
  other.name = nullptr;
}

BoolEdge& BoolEdge::operator=(BoolEdge&& other) noexcept {
  // The moved-from record takes this one's old name, so sorting moves no allocations around.
  CopyFields(*this, other);
  std::swap(name, other.name);
  return *this;
}

BoolEdge BoolEdge::Clone() const {
  BoolEdge copy;
  CopyFields(copy, *this);
  return copy;
}

void BoolEdge::SetName(const char* text) {
  std::free(name);
  name = CopyEdgeName(text);
}

int BoolEdge::SharesEndPoint(const BoolEdge& o) const {
  bool a = (x1 == o.x1 && y1 == o.y1) || (x1 == o.x2 && y1 == o.y2);
  bool b = (x2 == o.x1 && y2 == o.y1) || (x2 == o.x2 && y2 == o.y2);
  return a || b ? 1 : 0;
}

int BoolEdge::OrientationSign(double a, double b, double c, double d) {
  int s = SignOfCross(a, b, c, d);
  return s > 0 ? 0 : (s < 0 ? 1 : 2);
}

int BoolEdge::ProjectionsOverlap(const BoolEdge& o) const {
  double dx = x2 - x1, dy = y2 - y1;
  // -(d . v) = (-dy, dx) x (v.x, v.y) with the normal (-dy, dx): cross(-dy, dx; vx, vy) negated below.
  auto sign = [&](double px, double py, double qx, double qy) {
    // -(dx * (qx - px) + dy * (qy - py)) as a*d - b*c with a = -dx, d = qx - px, b = dy, c = qy - py.
    return OrientationSign(-dx, dy, qy - py, qx - px);
  };
  int s[4] = {sign(x1, y1, o.x1, o.y1), sign(x1, y1, o.x2, o.y2), sign(x2, y2, o.x1, o.y1),
              sign(x2, y2, o.x2, o.y2)};
  bool allPositive = s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0;
  bool allNegative = s[0] == 1 && s[1] == 1 && s[2] == 1 && s[3] == 1;
  return allPositive || allNegative ? 0 : 1;
}

namespace {

struct Traversal {
  double sx, sy, ex, ey;
};

Traversal TraversalOf(const BoolEdge& e) {
  if (e.direction == 2) return {e.x2, e.y2, e.x1, e.y1};
  return {e.x1, e.y1, e.x2, e.y2};
}

// Turn at the shared vertex: u leaves the vertex along the later edge, t back along the earlier one.
int AcuteTurn(const BoolEdge& self, const BoolEdge& other, int wantSign) {
  Traversal a = TraversalOf(self), b = TraversalOf(other);
  double ux, uy, tx, ty;
  if (a.sx == b.ex && a.sy == b.ey) {
    ux = a.ex - a.sx;
    uy = a.ey - a.sy;
    tx = b.sx - a.sx;
    ty = b.sy - a.sy;
  } else if (a.ex == b.sx && a.ey == b.sy) {
    ux = b.ex - a.ex;
    uy = b.ey - a.ey;
    tx = a.sx - a.ex;
    ty = a.sy - a.ey;
  } else {
    return 0;
  }
  double cross = ux * ty - uy * tx;
  double dot = ux * tx + uy * ty;
  if (dot <= 0) return 0;
  return (wantSign > 0 ? cross > 0 : cross < 0) ? 1 : 0;
}

}  // namespace

int BoolEdge::IsAcuteLeftTurn(const BoolEdge& other) const { return AcuteTurn(*this, other, 1); }
int BoolEdge::IsAcuteRightTurn(const BoolEdge& other) const { return AcuteTurn(*this, other, -1); }

BoolEdgeList::~BoolEdgeList() { Reset(); }

void BoolEdgeList::Reset() {
  for (int i = 0; i < constructed_; ++i) data_[i].~BoolEdge();
  // Lists of many records live in large blocks: millions of edges fill a huge page at a time.
  platform::FreeLargeArray(data_, size_t(capacity_) * sizeof(BoolEdge));
  data_ = nullptr;
  count_ = capacity_ = constructed_ = 0;
  growStep_ = 10;
}

int BoolEdgeList::Clear(int freeNames) {
  int old = count_;
  if (freeNames) {
    for (int i = 0; i < count_; ++i) {
      std::free(data_[i].name);
      data_[i].name = nullptr;
    }
  }
  count_ = 0;
  growStep_ = 10;
  return old;
}

void BoolEdgeList::ReserveHint(int n) {
  if (capacity_ < n) growStep_ = n - capacity_;
}

bool BoolEdgeList::Grow(int newCapacity) {
  if (newCapacity <= capacity_) return true;
  auto* fresh = static_cast<BoolEdge*>(platform::AllocateLargeArray(size_t(newCapacity) * sizeof(BoolEdge)));
  if (!fresh) return false;
  for (int i = 0; i < constructed_; ++i) {
    new (&fresh[i]) BoolEdge(std::move(data_[i]));
    data_[i].~BoolEdge();
  }
  platform::FreeLargeArray(data_, size_t(capacity_) * sizeof(BoolEdge));
  data_ = fresh;
  capacity_ = newCapacity;
  return true;
}

void BoolEdgeList::ConstructUpTo(int n) {
  for (; constructed_ < n; ++constructed_) new (&data_[constructed_]) BoolEdge();
}

bool BoolEdgeList::Reserve(int n) {
  if (capacity_ - count_ >= n) return true;
  return Grow(count_ + growStep_ + n);
}

BoolEdge* BoolEdgeList::Slot() {
  if (count_ == capacity_) {
    // Geometric growth (a quarter of the capacity at least) so that long lists copy each record a
    // bounded number of times; a reserve hint is used once.
    int step = std::max(growStep_, capacity_ / 4);
    if (!Grow(capacity_ + step)) return nullptr;
    growStep_ = 10;
  }
  if (count_ == constructed_) ConstructUpTo(count_ + 1);
  return &data_[count_++];
}

void BoolEdgeList::AddEdge(double x1, double y1, double x2, double y2) {
  // Computed ends a few ulps off an integer would make slivers no column of the sweep can hold.
  x1 = OnGrid(x1), y1 = OnGrid(y1), x2 = OnGrid(x2), y2 = OnGrid(y2);
  if (x1 == x2) return;
  BoolEdge* e = Slot();
  if (!e) return;
  if (x1 < x2) {
    e->x1 = x1, e->y1 = y1, e->x2 = x2, e->y2 = y2, e->direction = 1;
  } else {
    e->x1 = x2, e->y1 = y2, e->x2 = x1, e->y2 = y1, e->direction = 2;
  }
  e->mark = 0;
  std::free(e->name);
  e->name = nullptr;
}

void BoolEdgeList::AddNamedEdge(double x1, double y1, double x2, double y2, const char* name) {
  int before = count_;
  AddEdge(x1, y1, x2, y2);
  if (count_ != before) data_[count_ - 1].name = CopyEdgeName(name);
}

void BoolEdgeList::AddMarkedEdge(double x1, double y1, double x2, double y2, int direction) {
  int before = count_;
  AddEdge(x1, y1, x2, y2);
  if (count_ != before) data_[count_ - 1].mark = data_[count_ - 1].direction == direction ? 0 : -1;
}

int BoolEdgeList::AddResultEdge(double x1, double y1, double x2, double y2, int sourceId,
                                const char* name) {
  if (x1 == x2 && y1 == y2) return 1;
  BoolEdge* e = Slot();
  if (!e) return 0;
  bool keep = x1 < x2 || (x1 == x2 && y1 < y2);
  if (keep) {
    e->x1 = x1, e->y1 = y1, e->x2 = x2, e->y2 = y2, e->direction = 1;
  } else {
    e->x1 = x2, e->y1 = y2, e->x2 = x1, e->y2 = y1, e->direction = 2;
  }
  e->mark = 0;
  e->sourceId = sourceId;
  e->classCode = 0;
  std::free(e->name);
  e->name = CopyEdgeName(name);
  return 1;
}

void BoolEdgeList::AddSweepEdge(const SweepEdge& p) {
  if (p.x1 == p.x2) return;
  BoolEdge* e = Slot();
  if (!e) return;
  e->x1 = p.x1, e->y1 = p.y1, e->x2 = p.x2, e->y2 = p.y2;
  e->direction = p.direction;
  e->mark = p.mark;
  e->sourceId = p.sourceId;
  e->classCode = p.classCode;
  std::free(e->name);
  e->name = CopyEdgeName(p.name);
}

void BoolEdgeList::AddCopy(const BoolEdge& edge) {
  BoolEdge* e = Slot();
  if (!e) return;
  CopyFields(*e, edge);
  std::free(e->name);
  e->name = CopyEdgeName(edge.name);
}

void BoolEdgeList::CopyFrom(const BoolEdgeList& other) {
  Clear(1);
  if (!Reserve(other.count_)) return;
  ConstructUpTo(count_ + other.count_);
  for (int i = 0; i < other.count_; ++i) {
    BoolEdge& e = data_[count_++];
    CopyFields(e, other.data_[i]);
    // Each list owns its names: a shared pointer would be freed twice, since records beyond a list's
    // count keep theirs until they are reused or destroyed.
    std::free(e.name);
    e.name = CopyEdgeName(other.data_[i].name);
  }
}

void BoolEdgeList::TakeFrom(BoolEdgeList& other) {
  Clear(1);
  AppendTake(other);
}

void BoolEdgeList::AppendTake(BoolEdgeList& other) {
  if (!Reserve(other.count_)) return;
  ConstructUpTo(count_ + other.count_);
  for (int i = 0; i < other.count_; ++i) data_[count_++] = std::move(other.data_[i]);
}

void BoolEdgeList::AppendFiltered(const BoolEdgeList& other, int horizontalOut) {
  for (int i = 0; i < other.count_; ++i) {
    const BoolEdge& e = other.data_[i];
    if (horizontalOut ? e.y1 != e.y2 : e.x1 != e.x2) AddCopy(e);
  }
}

void BoolEdgeList::Sort() {
  if (count_ < 2) return;
  std::sort(data_, data_ + count_, [](const BoolEdge& a, const BoolEdge& b) {
    if (a.sourceId != b.sourceId) return a.sourceId < b.sourceId;
    if (a.x1 != b.x1) return a.x1 < b.x1;
    if (a.y1 != b.y1) return a.y1 < b.y1;
    double sa = a.x1 == a.x2 ? 0 : EdgeSlope(a), sb = b.x1 == b.x2 ? 0 : EdgeSlope(b);
    if (sa != sb) return sa < sb;
    return a.direction < b.direction;
  });
}
