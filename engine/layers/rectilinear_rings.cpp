#include "engine/layers/rectilinear_rings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/layers/edge_queue.h"
#include "engine/layers/grown_polygons.h"

namespace engine {
namespace {

// An outline longer than this goes to the sweep: its self-crossing test is quadratic.
constexpr size_t kLongestCertainOutline = 512;
// The quadratic tests' total work over all outlines.
constexpr size_t kCrossingTestBudget = size_t{1} << 26;

struct End {
  double x, y;
  uint32_t piece;
  // +1 where the outline's travel starts (the left end of a bottom side, the right end of a top side),
  // -1 where it ends.
  int8_t travel;
};

bool EndBefore(const End& a, const End& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

// The order in which right ends are taken at one x: bottom to top, ends at one point by piece.
bool EndAfter(const End& a, const End& b) {
  if (a.x != b.x) return a.x > b.x;
  if (a.y != b.y) return a.y > b.y;
  return a.piece > b.piece;
}

}  // namespace

bool CRectilinearRings::Load(CEdgeBufDiskQ* queue, size_t limit, size_t expected) {
  pieces_.clear();
  pieces_.reserve(std::min(expected, limit));
  EdgeRecord r;
  double last_x = -std::numeric_limits<double>::infinity(), last_y = last_x;
  bool sound = true;
  while (sound && queue->ReadNext(&r)) {
    sound = r.y1 == r.y2 && r.x1 < r.x2 && (r.dir == 1 || r.dir == 2) && pieces_.size() < limit &&
            (r.x1 > last_x || (r.x1 == last_x && r.y1 >= last_y));
    last_x = r.x1, last_y = r.y1;
    if (sound) pieces_.push_back(Piece{r.x1, r.x2, r.y1, r.dir});
  }
  if (sound && !queue->Failed()) return true;
  platform::LargeVector<Piece>().swap(pieces_);
  return false;
}

uint32_t CRectilinearRings::Find(uint32_t a) {
  while (parent_[a] != a) {
    parent_[a] = parent_[parent_[a]];
    a = parent_[a];
  }
  return a;
}

void CRectilinearRings::Union(uint32_t a, uint32_t b) {
  a = Find(a), b = Find(b);
  if (a != b) parent_[std::max(a, b)] = std::min(a, b);
}

void CRectilinearRings::Build() {
  const size_t n = pieces_.size();
  parent_.resize(n);
  std::iota(parent_.begin(), parent_.end(), 0u);
  odd_.assign(n, 0);
  swept_.assign(n, 0);
  members_.clear();
  polygon_first_.assign(1, 0);
  any_swept_ = false;
  // The right ends wait in a heap from the moment their left end is passed: it holds only the pieces
  // that the current x crosses, so it stays small and in the cache, where sorting all the right ends
  // up front would take two arrays of every end.
  std::vector<End> rights;
  // The ends at one x, bottom to top (left ends come in the layer order, right ends from the heap).
  std::vector<End> at;
  size_t li = 0;
  const double none = std::numeric_limits<double>::infinity();
  while (li < n || !rights.empty()) {
    const double x = std::min(li < n ? pieces_[li].x1 : none, rights.empty() ? none : rights.front().x);
    at.clear();
    for (;;) {
      const bool left = li < n && pieces_[li].x1 == x;
      const bool right = !rights.empty() && rights.front().x == x;
      if (!left && !right) break;
      if (left && (!right || pieces_[li].y <= rights.front().y)) {
        const Piece& p = pieces_[li];
        const uint32_t k = static_cast<uint32_t>(li);
        at.push_back(End{x, p.y, k, static_cast<int8_t>(p.dir == 1 ? 1 : -1)});
        rights.push_back(End{p.x2, p.y, k, static_cast<int8_t>(p.dir == 2 ? 1 : -1)});
        std::push_heap(rights.begin(), rights.end(), EndAfter);
        ++li;
      } else {
        at.push_back(rights.front());
        std::pop_heap(rights.begin(), rights.end(), EndAfter);
        rights.pop_back();
      }
    }
    const size_t m = at.size();
    if (m % 2) {
      // An odd count of ends: no pairing here means anything.
      for (const End& e : at) odd_[e.piece] = 1;
    }
    for (size_t i = 0; i + 1 < m; i += 2) {
      const End& a = at[i];
      const End& b = at[i + 1];
      Union(a.piece, b.piece);
      // A vertical edge runs from where the travel ends to where it starts.
      if (a.travel == b.travel) odd_[a.piece] = odd_[b.piece] = 1;
      // Two edges meeting at a point: which ends pair there is the sweep's to decide.
      if (i + 2 < m && at[i + 2].y == b.y) {
        Union(b.piece, at[i + 2].piece);
        odd_[b.piece] = odd_[at[i + 2].piece] = 1;
      }
    }
  }
  std::vector<End>().swap(rights);
  std::vector<End>().swap(at);

  // The outlines, each a run of piece indices in the layer order.
  // Every parent is a smaller index (a union keeps the smaller root), so one pass upward flattens.
  for (uint32_t k = 0; k < n; ++k) parent_[k] = parent_[parent_[k]];
  platform::LargeVector<uint32_t> first(n + 1, 0);
  for (uint32_t k = 0; k < n; ++k) ++first[parent_[k] + 1];
  for (size_t k = 0; k < n; ++k) first[k + 1] += first[k];
  platform::LargeVector<uint32_t> order(n);
  {
    platform::LargeVector<uint32_t> fill(first.begin(), first.end() - 1);
    for (uint32_t k = 0; k < n; ++k) order[fill[parent_[k]]++] = k;
  }
  platform::LargeVector<uint32_t> roots;
  platform::LargeVector<GrownBox> boxes;
  platform::LargeVector<uint8_t> doubtful;
  roots.reserve(n / 2), boxes.reserve(n / 2), doubtful.reserve(n / 2);
  for (uint32_t root = 0; root < n; ++root) {
    if (parent_[root] != root) continue;
    GrownBox b{pieces_[root].x1, pieces_[root].y, pieces_[root].x2, pieces_[root].y};
    uint8_t odd = 0;
    for (uint32_t i = first[root]; i < first[root + 1]; ++i) {
      const Piece& p = pieces_[order[i]];
      b.left = std::min(b.left, p.x1), b.right = std::max(b.right, p.x2);
      b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
      odd |= odd_[order[i]];
    }
    roots.push_back(root);
    boxes.push_back(b);
    doubtful.push_back(odd);
  }
  platform::LargeVector<uint8_t>().swap(odd_);
  const std::vector<char> meets = BoxesMeetingOthers(boxes.data(), boxes.size(), nullptr);
  size_t work = 0;
  for (size_t c = 0; c < roots.size(); ++c) {
    const uint32_t* members = order.data() + first[roots[c]];
    const size_t count = first[roots[c] + 1] - first[roots[c]];
    if (!doubtful[c] && !meets[c] && OutlineIsCertain(members, count, &work)) {
      members_.insert(members_.end(), members, members + count);
      polygon_first_.push_back(static_cast<uint32_t>(members_.size()));
    } else {
      for (size_t i = 0; i < count; ++i) swept_[members[i]] = 1;
      any_swept_ = true;
    }
  }
  platform::LargeVector<uint32_t>().swap(parent_);
}

// One closed outline (the pairing made it one cycle) whose ends pair without doubt: certain when it
// runs counterclockwise and touches itself nowhere but at the pairs.
bool CRectilinearRings::OutlineIsCertain(const uint32_t* members, size_t n, size_t* work) {
  if (n == 2) {
    const Piece& a = pieces_[members[0]];
    const Piece& b = pieces_[members[1]];
    const Piece& low = a.y < b.y ? a : b;
    const Piece& high = a.y < b.y ? b : a;
    return low.y < high.y && low.dir == 1 && high.dir == 2 && a.x1 == b.x1 && a.x2 == b.x2;
  }
  if (n < 2 || n > kLongestCertainOutline) return false;
  *work += n * n;
  if (*work > kCrossingTestBudget) return false;
  std::vector<uint32_t> by_height(members, members + n);
  std::sort(by_height.begin(), by_height.end(), [this](uint32_t a, uint32_t b) {
    const Piece& p = pieces_[a];
    const Piece& q = pieces_[b];
    return p.y != q.y ? p.y < q.y : p.x1 < q.x1;
  });
  // Counterclockwise: the lowest piece is a bottom side.
  if (pieces_[by_height[0]].dir != 1) return false;
  for (size_t i = 1; i < n; ++i) {
    const Piece& p = pieces_[by_height[i - 1]];
    const Piece& q = pieces_[by_height[i]];
    if (p.y == q.y && p.x2 > q.x1) return false;
  }
  // The implied vertical edges: the outline's own ends at each x, paired bottom to top (its box meets
  // no other outline's, so no other ends lie between them).
  std::vector<End> ends;
  ends.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const Piece& p = pieces_[members[i]];
    ends.push_back(End{p.x1, p.y, members[i], 0});
    ends.push_back(End{p.x2, p.y, members[i], 0});
  }
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return EndBefore(a, b); });
  for (size_t i = 0; i + 1 < ends.size(); i += 2) {
    const double x = ends[i].x, low = ends[i].y, high = ends[i + 1].y;
    if (low == high) continue;
    for (size_t k = 0; k < n; ++k) {
      const Piece& p = pieces_[members[k]];
      if (p.x1 < x && x < p.x2 && low <= p.y && p.y <= high) return false;
    }
  }
  return true;
}

void CRectilinearRings::Polygon(size_t k, std::vector<SectionPiece>* pieces, std::vector<uint8_t>* bottom,
                                double box[4]) const {
  pieces->clear();
  bottom->clear();
  box[0] = box[1] = std::numeric_limits<double>::infinity();
  box[2] = box[3] = -box[0];
  for (uint32_t i = polygon_first_[k]; i < polygon_first_[k + 1]; ++i) {
    const Piece& p = pieces_[members_[i]];
    pieces->push_back(SectionPiece{p.y, p.x1, p.x2});
    bottom->push_back(p.dir == 1);
    box[0] = std::min(box[0], p.x1), box[2] = std::max(box[2], p.x2);
    box[1] = std::min(box[1], p.y), box[3] = std::max(box[3], p.y);
  }
}

void CRectilinearRings::SendToSweep(size_t k) {
  for (uint32_t i = polygon_first_[k]; i < polygon_first_[k + 1]; ++i) swept_[members_[i]] = 1;
  any_swept_ = true;
}

}  // namespace engine
