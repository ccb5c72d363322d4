#include "engine/layers/rectilinear_rings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <numeric>
#include <tuple>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/layers/edge_queue.h"
#include "engine/layers/grown_polygons.h"
#include "platform/base/parallel_for.h"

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

// The right ends waiting to be taken, the next first: by x, bottom to top, ends at one point by piece.
class WideRights {
 public:
  bool Empty() const { return heap_.empty(); }
  double FrontX() const { return heap_.front().x; }
  double FrontY() const { return heap_.front().y; }
  void Push(const auto& p, uint32_t k) {
    heap_.push_back(End{p.x2, p.y, k, static_cast<int8_t>(p.dir == 2 ? 1 : -1)});
    std::push_heap(heap_.begin(), heap_.end(), After());
  }
  End PopFront() {
    const End e = heap_.front();
    std::pop_heap(heap_.begin(), heap_.end(), After());
    heap_.pop_back();
    return e;
  }

 private:
  struct After {
    bool operator()(const End& a, const End& b) const {
      if (a.x != b.x) return a.x > b.x;
      if (a.y != b.y) return a.y > b.y;
      return a.piece > b.piece;
    }
  };
  std::vector<End> heap_;
};

// The same order for whole 32-bit coordinates, x and y in one key: a heap entry of 16 bytes and one
// comparison of keys where the wide heap makes two of doubles.
class WholeRights {
 public:
  bool Empty() const { return heap_.empty(); }
  double FrontX() const { return static_cast<double>(static_cast<int64_t>(heap_.front().key >> 32) - kBias); }
  double FrontY() const { return static_cast<double>(static_cast<int64_t>(heap_.front().key & 0xFFFFFFFFu) - kBias); }
  void Push(const auto& p, uint32_t k) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<int64_t>(p.x2) + kBias) << 32) |
                         static_cast<uint64_t>(static_cast<int64_t>(p.y) + kBias);
    heap_.push_back(Entry{key, k, p.dir == 2 ? 1 : -1});
    std::push_heap(heap_.begin(), heap_.end(), After());
  }
  End PopFront() {
    const Entry e = heap_.front();
    const End end{FrontX(), FrontY(), e.piece, static_cast<int8_t>(e.travel)};
    std::pop_heap(heap_.begin(), heap_.end(), After());
    heap_.pop_back();
    return end;
  }

 private:
  static constexpr int64_t kBias = int64_t{1} << 31;
  struct Entry {
    uint64_t key;
    uint32_t piece;
    int32_t travel;
  };
  struct After {
    bool operator()(const Entry& a, const Entry& b) const { return a.key != b.key ? a.key > b.key : a.piece > b.piece; }
  };
  std::vector<Entry> heap_;
};

}  // namespace

namespace {

// Whether v is stored exactly as a 32-bit whole number (a negative zero is not: it would come back
// as a positive one).
bool WholeCoordinate(double v) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
  const int32_t i = static_cast<int32_t>(v);
  return static_cast<double>(i) == v && (i != 0 || !std::signbit(v));
}

}  // namespace

bool CRectilinearRings::Load(CEdgeBufDiskQ* queue, size_t limit, size_t expected) {
  whole_.clear();
  pieces_.clear();
  wide_ = false;
  plain_ = true;
  whole_.reserve(std::min(expected, limit));
  EdgeRecord r;
  double last_x = -std::numeric_limits<double>::infinity(), last_y = last_x;
  bool sound = true;
  while (sound && queue->ReadNext(&r)) {
    sound = r.y1 == r.y2 && r.x1 < r.x2 && (r.dir == 1 || r.dir == 2) && Records() < limit &&
            (r.x1 > last_x || (r.x1 == last_x && r.y1 >= last_y));
    last_x = r.x1, last_y = r.y1;
    if (!sound) break;
    plain_ = plain_ && r.spare == 0 && r.flags == 0 && r.reserved[0] == 0 && r.reserved[1] == 0 &&
             r.reserved[2] == 0 && r.reserved[3] == 0 && r.tag == 0 && r.polygon == 0 && r.aux == 0 && r.seq == 0;
    if (!wide_ && WholeCoordinate(r.x1) && WholeCoordinate(r.x2) && WholeCoordinate(r.y1)) {
      whole_.push_back(WholePiece{static_cast<int32_t>(r.x1), static_cast<int32_t>(r.x2), static_cast<int32_t>(r.y1),
                                  r.dir});
      continue;
    }
    if (!wide_) {
      // The first piece off the whole-number grid: every piece is held as it was read from now on.
      pieces_.reserve(std::max(whole_.capacity(), whole_.size() + 1));
      for (size_t k = 0; k < whole_.size(); ++k) pieces_.push_back(At(k));
      platform::PlainVector<WholePiece>().swap(whole_);
      wide_ = true;
    }
    pieces_.push_back(Piece{r.x1, r.x2, r.y1, r.dir});
  }
  if (sound && !queue->Failed()) return true;
  platform::PlainVector<WholePiece>().swap(whole_);
  platform::PlainVector<Piece>().swap(pieces_);
  wide_ = false;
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

// The right ends wait in a heap from the moment their left end is passed: it holds only the pieces
// that the current x crosses, so it stays small and in the cache, where sorting all the right ends up
// front would take two arrays of every end.
template <class Rights>
void CRectilinearRings::PairEnds(Rights* rights) {
  const size_t n = Records();
  // The ends at one x, bottom to top (left ends come in the layer order, right ends from the heap).
  std::vector<End> at;
  size_t li = 0;
  const double none = std::numeric_limits<double>::infinity();
  while (li < n || !rights->Empty()) {
    const double left_x = li < n ? At(li).x1 : none;
    const double x = std::min(left_x, rights->Empty() ? none : rights->FrontX());
    at.clear();
    for (;;) {
      const Piece p = li < n ? At(li) : Piece{none, none, none, 0};
      const bool left = p.x1 == x;
      const bool right = !rights->Empty() && rights->FrontX() == x;
      if (!left && !right) break;
      if (left && (!right || p.y <= rights->FrontY())) {
        const uint32_t k = static_cast<uint32_t>(li);
        at.push_back(End{x, p.y, k, static_cast<int8_t>(p.dir == 1 ? 1 : -1)});
        rights->Push(p, k);
        ++li;
      } else {
        at.push_back(rights->PopFront());
      }
    }
    const size_t m = at.size();
    if (m % 2) {
      // An odd count of ends: no pairing here means anything.
      for (const End& e : at) odd_[e.piece] = 1;
      odd_count_ = true;
    }
    for (size_t i = 0; i + 1 < m; i += 2) {
      const End& a = at[i];
      const End& b = at[i + 1];
      Union(a.piece, b.piece);
      // A vertical edge runs from where the travel ends to where it starts.
      if (a.travel == b.travel) {
        odd_[a.piece] = odd_[b.piece] = 1;
        uneven_.push_back(Uneven{x, a.piece, a.travel + b.travel});
      }
      // Two edges meeting at a point: which ends pair there is the sweep's to decide.
      if (i + 2 < m && at[i + 2].y == b.y) {
        Union(b.piece, at[i + 2].piece);
        odd_[b.piece] = odd_[at[i + 2].piece] = 1;
      }
    }
  }
}

// Pieces held as whole numbers wait for their right ends in a heap of whole numbers.
void CRectilinearRings::PairAllEnds() {
  if (wide_) {
    WideRights rights;
    PairEnds(&rights);
  } else {
    WholeRights rights;
    PairEnds(&rights);
  }
}

bool CRectilinearRings::OutlineBoxes(platform::PlainVector<GrownBox>* boxes) {
  const size_t n = Records();
  parent_.resize(n);
  std::iota(parent_.begin(), parent_.end(), 0u);
  odd_.assign(n, 0);
  odd_count_ = false;
  uneven_.clear();
  PairAllEnds();
  platform::PlainVector<uint8_t>().swap(odd_);
  // Every parent is a smaller index, so a root comes before the rest of its outline and one pass
  // upward flattens.
  bool closed = !odd_count_;
  if (closed && !uneven_.empty()) {
    for (Uneven& u : uneven_) u.piece = Find(u.piece);
    std::sort(uneven_.begin(), uneven_.end(),
              [](const Uneven& a, const Uneven& b) { return a.x != b.x ? a.x < b.x : a.piece < b.piece; });
    for (size_t i = 0; closed && i < uneven_.size();) {
      int64_t sum = 0;
      size_t j = i;
      for (; j < uneven_.size() && uneven_[j].x == uneven_[i].x && uneven_[j].piece == uneven_[i].piece; ++j)
        sum += uneven_[j].travel;
      closed = sum == 0;
      i = j;
    }
  }
  std::vector<Uneven>().swap(uneven_);
  if (!closed) {
    platform::PlainVector<uint32_t>().swap(parent_);
    return false;
  }
  // Each outline's box at the index its root gets, the roots coming in the pieces' order.
  platform::PlainVector<uint32_t> slot(n);
  for (uint32_t k = 0; k < n; ++k) {
    const Piece p = At(k);
    const uint32_t root = parent_[k] = parent_[parent_[k]];
    if (root == k) {
      slot[k] = static_cast<uint32_t>(boxes->size());
      boxes->push_back(GrownBox{p.x1, p.y, p.x2, p.y});
      continue;
    }
    GrownBox& b = (*boxes)[slot[root]];
    b.left = std::min(b.left, p.x1), b.right = std::max(b.right, p.x2);
    b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
  }
  platform::PlainVector<uint32_t>().swap(parent_);
  return true;
}

void CRectilinearRings::Build(double widen) {
  const size_t n = Records();
  parent_.resize(n);
  std::iota(parent_.begin(), parent_.end(), 0u);
  odd_.assign(n, 0);
  swept_.assign(n, 0);
  spans_.clear();
  widened_meets_.clear();
  swept_boxes_.clear();
  any_swept_ = false;
  PairAllEnds();
  std::vector<Uneven>().swap(uneven_);

  // The outlines, each a run of piece indices in the layer order.
  // Every parent is a smaller index (a union keeps the smaller root), so one pass upward flattens.
  for (uint32_t k = 0; k < n; ++k) parent_[k] = parent_[parent_[k]];
  platform::PlainVector<uint32_t> first(n + 1, 0);
  for (uint32_t k = 0; k < n; ++k) ++first[parent_[k] + 1];
  for (size_t k = 0; k < n; ++k) first[k + 1] += first[k];
  order_.resize(n);
  // Filing moves each outline's start to its end, which is the next outline's start: one shift puts
  // the starts back.
  for (uint32_t k = 0; k < n; ++k) order_[first[parent_[k]]++] = k;
  std::copy_backward(first.begin(), first.end() - 1, first.end());
  first[0] = 0;
  platform::PlainVector<uint32_t> roots;
  platform::PlainVector<GrownBox> boxes;
  platform::PlainVector<uint8_t> doubtful;
  roots.reserve(n / 2), boxes.reserve(n / 2), doubtful.reserve(n / 2);
  for (uint32_t root = 0; root < n; ++root) {
    if (parent_[root] != root) continue;
    const Piece r = At(root);
    GrownBox b{r.x1, r.y, r.x2, r.y};
    uint8_t odd = 0;
    for (uint32_t i = first[root]; i < first[root + 1]; ++i) {
      const Piece p = At(order_[i]);
      b.left = std::min(b.left, p.x1), b.right = std::max(b.right, p.x2);
      b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
      odd |= odd_[order_[i]];
    }
    roots.push_back(root);
    boxes.push_back(b);
    doubtful.push_back(odd);
  }
  platform::PlainVector<uint8_t>().swap(odd_);
  std::vector<char> meets, widened_meets;
  if (widen > 0) {
    BoxesMeetingOthersWidened(boxes.data(), boxes.size(), widen, &meets, &widened_meets);
  } else {
    meets = BoxesMeetingOthers(boxes.data(), boxes.size(), nullptr);
  }
  size_t work = 0;
  spans_.reserve(roots.size());
  for (size_t c = 0; c < roots.size(); ++c) {
    const uint32_t* members = order_.data() + first[roots[c]];
    const size_t count = first[roots[c] + 1] - first[roots[c]];
    if (!doubtful[c] && !meets[c] && OutlineIsCertain(members, count, &work)) {
      spans_.push_back(Span{first[roots[c]], first[roots[c] + 1]});
      if (widen > 0) widened_meets_.push_back(widened_meets[c]);
    } else {
      for (size_t i = 0; i < count; ++i) swept_[members[i]] = 1;
      swept_boxes_.push_back(boxes[c]);
      any_swept_ = true;
    }
  }
  platform::PlainVector<uint32_t>().swap(parent_);
}

// One closed outline (the pairing made it one cycle) whose ends pair without doubt: certain when it
// runs counterclockwise and touches itself nowhere but at the pairs.
bool CRectilinearRings::OutlineIsCertain(const uint32_t* members, size_t n, size_t* work) {
  if (n == 2) {
    const Piece a = At(members[0]);
    const Piece b = At(members[1]);
    const Piece& low = a.y < b.y ? a : b;
    const Piece& high = a.y < b.y ? b : a;
    return low.y < high.y && low.dir == 1 && high.dir == 2 && a.x1 == b.x1 && a.x2 == b.x2;
  }
  if (n < 2 || n > kLongestCertainOutline) return false;
  *work += n * n;
  if (*work > kCrossingTestBudget) return false;
  // Work buffers kept from outline to outline.
  thread_local std::vector<uint32_t> by_height;
  thread_local std::vector<End> ends;
  by_height.assign(members, members + n);
  std::sort(by_height.begin(), by_height.end(), [this](uint32_t a, uint32_t b) {
    const Piece p = At(a);
    const Piece q = At(b);
    return p.y != q.y ? p.y < q.y : p.x1 < q.x1;
  });
  // Counterclockwise: the lowest piece is a bottom side.
  if (At(by_height[0]).dir != 1) return false;
  for (size_t i = 1; i < n; ++i) {
    const Piece p = At(by_height[i - 1]);
    const Piece q = At(by_height[i]);
    if (p.y == q.y && p.x2 > q.x1) return false;
  }
  // The implied vertical edges: the outline's own ends at each x, paired bottom to top (its box meets
  // no other outline's, so no other ends lie between them).
  ends.clear();
  for (size_t i = 0; i < n; ++i) {
    const Piece p = At(members[i]);
    ends.push_back(End{p.x1, p.y, members[i], 0});
    ends.push_back(End{p.x2, p.y, members[i], 0});
  }
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return EndBefore(a, b); });
  for (size_t i = 0; i + 1 < ends.size(); i += 2) {
    const double x = ends[i].x, low = ends[i].y, high = ends[i + 1].y;
    if (low == high) continue;
    for (size_t k = 0; k < n; ++k) {
      const Piece p = At(members[k]);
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
  for (uint32_t i = spans_[k].first; i < spans_[k].end; ++i) {
    const Piece p = At(order_[i]);
    pieces->push_back(SectionPiece{p.y, p.x1, p.x2});
    bottom->push_back(p.dir == 1);
    box[0] = std::min(box[0], p.x1), box[2] = std::max(box[2], p.x2);
    box[1] = std::min(box[1], p.y), box[3] = std::max(box[3], p.y);
  }
}

void CRectilinearRings::PolygonBox(size_t k, double box[4]) const {
  box[0] = box[1] = std::numeric_limits<double>::infinity();
  box[2] = box[3] = -box[0];
  for (uint32_t i = spans_[k].first; i < spans_[k].end; ++i) {
    const Piece p = At(order_[i]);
    box[0] = std::min(box[0], p.x1), box[2] = std::max(box[2], p.x2);
    box[1] = std::min(box[1], p.y), box[3] = std::max(box[3], p.y);
  }
}

EdgeRecord CRectilinearRings::Record(size_t k) const {
  const Piece p = At(k);
  EdgeRecord r{};
  r.dir = static_cast<uint8_t>(p.dir);
  r.x1 = p.x1, r.y1 = p.y, r.x2 = p.x2, r.y2 = p.y;
  return r;
}

void CRectilinearRings::SendToSweep(size_t k) {
  for (uint32_t i = spans_[k].first; i < spans_[k].end; ++i) swept_[order_[i]] = 1;
  any_swept_ = true;
}

bool CLayerPieces::Map(const std::string& path, size_t limit) {
  if (!file_.Open(path) || file_.Size() < 4) return false;
  int32_t count = 0;
  std::memcpy(&count, file_.Data(), 4);
  count_ = count >= 0 ? size_t(count) : 0;
  return count >= 0 && count_ <= limit && file_.Size() == 4 + sizeof(EdgeRecord) * count_;
}

bool CLayerPieces::Sample(size_t samples, double* width, double* height, GrownBox* extent) const {
  if (count_ < 2 || !file_.Data()) return false;
  const size_t step = std::max<size_t>(1, (count_ - 1) / std::max<size_t>(samples, 1));
  double w = 0, h = 0;
  size_t found = 0;
  *extent = GrownBox{RecordAt(0).x1, RecordAt(0).y1, RecordAt(count_ - 1).x2, RecordAt(0).y1};
  for (size_t k = 0; k + 1 < count_; k += step) {
    const EdgeRecord a = RecordAt(k), b = RecordAt(k + 1);
    extent->bottom = std::min(extent->bottom, a.y1), extent->top = std::max(extent->top, b.y1);
    extent->right = std::max(extent->right, b.x2);
    if (a.dir == 1 && b.dir == 2 && a.x1 == b.x1 && a.x2 == b.x2 && a.y1 < b.y1) {
      w += a.x2 - a.x1, h += b.y1 - a.y1;
      ++found;
    }
  }
  if (found == 0) return false;
  *width = w / double(found), *height = h / double(found);
  return true;
}

bool CLayerPieces::Load() {
  pieces_.clear();
  rectangle_bottoms_.clear();
  other_pieces_.clear();
  bool sound = count_ == 0 || file_.Data();
  if (sound) pieces_.resize(count_);
  // Two parts from 65536 pieces, four from 131072: each checks the order within itself and tells its
  // rectangles as if it were the whole layer; the cuts between them are checked after, and a rectangle
  // across one told then.
  const size_t runs = count_ >= (size_t{1} << 17) ? 4 : count_ >= (size_t{1} << 16) ? 2 : 1;
  std::vector<char> run_sound(runs, 0);
  std::vector<platform::PlainVector<uint32_t>> run_bottoms(runs), run_others(runs);
  const auto read = [&](size_t run) {
    const size_t begin = count_ * run / runs, end = count_ * (run + 1) / runs;
    int32_t last_x = std::numeric_limits<int32_t>::min(), last_y = last_x;
    const unsigned char* at = file_.Data() + 4 + sizeof(EdgeRecord) * begin;
    platform::PlainVector<uint32_t>& bottoms = run_bottoms[run];
    platform::PlainVector<uint32_t>& others = run_others[run];
    bottoms.reserve((end - begin) / 2);
    // The piece before, and whether it is the top side of a rectangle told already.
    Piece last{};
    bool last_is_top = false;
    bool ok = true;
    for (size_t k = begin; ok && k < end; ++k, at += sizeof(EdgeRecord)) {
      // Plain: every byte of the record but the direction and the four coordinates is 0.
      uint64_t head, tail[2], bits_x1, bits_y1, bits_x2;
      std::memcpy(&head, at, 8);
      std::memcpy(&bits_x1, at + 8, 8);
      std::memcpy(&bits_y1, at + 16, 8);
      std::memcpy(&bits_x2, at + 24, 8);
      std::memcpy(tail, at + 40, 16);
      const uint64_t dir = head & 0xFF;
      // Whole 32-bit numbers; a negative zero (which the conversion gives back as 0) is refused by its bits.
      constexpr uint64_t kNegativeZero = uint64_t{1} << 63;
      const bool plain = (head >> 8) == 0 && (tail[0] | tail[1]) == 0 && (dir == 1 || dir == 2) &&
                         bits_x1 != kNegativeZero && bits_x2 != kNegativeZero && bits_y1 != kNegativeZero;
#if defined(__SSE2__)
      // Both pairs (x1, y1) and (x2, y2) truncated at once: a number out of the 32-bit range or no number
      // at all truncates to the least one, which converts back to itself only from itself; the second
      // point's y, once whole, equals the first's exactly when their truncations do (0 and -0 alike).
      const __m128d first = _mm_loadu_pd(reinterpret_cast<const double*>(at + 8));
      const __m128d second = _mm_loadu_pd(reinterpret_cast<const double*>(at + 24));
      const __m128i first_whole = _mm_cvttpd_epi32(first), second_whole = _mm_cvttpd_epi32(second);
      const int back = _mm_movemask_pd(_mm_cmpeq_pd(_mm_cvtepi32_pd(first_whole), first)) &
                       _mm_movemask_pd(_mm_cmpeq_pd(_mm_cvtepi32_pd(second_whole), second));
      const int32_t x1 = _mm_cvtsi128_si32(first_whole), y1 = _mm_cvtsi128_si32(_mm_srli_si128(first_whole, 4));
      const int32_t x2 = _mm_cvtsi128_si32(second_whole), y2 = _mm_cvtsi128_si32(_mm_srli_si128(second_whole, 4));
      ok = plain && back == 3 && y1 == y2 && x1 < x2;
      if (!ok) break;
      const Piece p{x1, x2, y1, static_cast<uint32_t>(dir)};
#else
      double x1, y1, x2, y2;
      std::memcpy(&x1, at + 8, 8);
      std::memcpy(&y1, at + 16, 8);
      std::memcpy(&x2, at + 24, 8);
      std::memcpy(&y2, at + 32, 8);
      ok = plain && y1 == y2 && x1 < x2 && WholeCoordinate(x1) && WholeCoordinate(x2) && WholeCoordinate(y1);
      if (!ok) break;
      const Piece p{static_cast<int32_t>(x1), static_cast<int32_t>(x2), static_cast<int32_t>(y1),
                    static_cast<uint32_t>(dir)};
#endif
      ok = p.x1 > last_x || (p.x1 == last_x && p.y >= last_y);
      last_x = p.x1, last_y = p.y;
      static_cast<Piece&>(pieces_[k]) = p;
      // The piece before is told now: the bottom of a rectangle with this one, a top told before, or
      // neither (a top side never starts a rectangle, so the pairs never overlap).
      if (k > begin) {
        const bool rectangle = last.dir == 1 && p.dir == 2 && last.x1 == p.x1 && last.x2 == p.x2 && last.y < p.y;
        if (rectangle) {
          bottoms.push_back(static_cast<uint32_t>(k - 1));
        } else if (!last_is_top) {
          others.push_back(static_cast<uint32_t>(k - 1));
        }
        last_is_top = rectangle;
      }
      last = p;
    }
    if (ok && end > begin && !last_is_top) others.push_back(static_cast<uint32_t>(end - 1));
    run_sound[run] = ok;
  };
  if (sound) platform::ParallelFor(runs, read);
  for (size_t run = 0; sound && run < runs; ++run) {
    sound = run_sound[run] != 0;
    const size_t cut = count_ * run / runs;
    if (sound && run > 0) {
      const Piece &a = pieces_[cut - 1], &b = pieces_[cut];
      sound = b.x1 > a.x1 || (b.x1 == a.x1 && b.y >= a.y);
    }
  }
  if (sound) {
    size_t bottoms = 0, others = 0;
    for (size_t run = 0; run < runs; ++run) bottoms += run_bottoms[run].size(), others += run_others[run].size();
    rectangle_bottoms_.reserve(bottoms + runs);
    other_pieces_.reserve(others);
    for (size_t run = 0; run < runs; ++run) {
      const size_t cut = count_ * run / runs;
      const platform::PlainVector<uint32_t>& these = run_others[run];
      size_t from = 0;
      // A rectangle across the cut: each half told its piece there as a piece of none (the last of the
      // half before, which no top side ends, and the first of this one).
      if (run > 0 && cut > 0 && cut < count_ && RectangleAt(cut - 1)) {
        other_pieces_.pop_back();
        rectangle_bottoms_.push_back(static_cast<uint32_t>(cut - 1));
        from = 1;
      }
      rectangle_bottoms_.insert(rectangle_bottoms_.end(), run_bottoms[run].begin(), run_bottoms[run].end());
      other_pieces_.insert(other_pieces_.end(), these.begin() + std::ptrdiff_t(std::min(from, these.size())), these.end());
    }
  }
  file_.Close();
  if (!sound) {
    platform::PlainVector<UnsetPiece>().swap(pieces_);
    platform::PlainVector<uint32_t>().swap(rectangle_bottoms_);
    platform::PlainVector<uint32_t>().swap(other_pieces_);
  }
  return sound;
}

void CRectilinearRings::LoadPicked(const CLayerPieces& layer, const uint32_t* picked, size_t count) {
  whole_.clear();
  pieces_.clear();
  wide_ = false;
  plain_ = true;
  whole_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const CLayerPieces::Piece& p = layer.At(picked[i]);
    whole_[i] = WholePiece{p.x1, p.x2, p.y, p.dir};
  }
}

void CRectilinearRings::LoadPicked(const CLayerPieces& layer, const std::vector<char>& pick) {
  whole_.clear();
  pieces_.clear();
  wide_ = false;
  plain_ = true;
  size_t n = 0;
  for (size_t k = 0; k < layer.Size(); ++k) n += pick[k] != 0;
  whole_.reserve(n);
  for (size_t k = 0; k < layer.Size(); ++k) {
    if (!pick[k]) continue;
    const CLayerPieces::Piece& p = layer.At(k);
    whole_.push_back(WholePiece{p.x1, p.x2, p.y, p.dir});
  }
}

namespace {

// The outlines of the layer's pieces with the indices `picked` (in the layer order), as CRectilinearRings
// pairs their ends: the boxes of all of them appended to `boxes`, the certain polygons' first. With
// `kept` the outlines are found there, for the caller to read after.
void OutlineBoxesOf(const CLayerPieces& layer, const platform::PlainVector<uint32_t>& picked,
                    platform::PlainVector<GrownBox>* boxes, CRectilinearRings* kept = nullptr) {
  CRectilinearRings own;
  CRectilinearRings& rings = kept ? *kept : own;
  rings.LoadPicked(layer, picked.data(), picked.size());
  if (rings.Records() == 0) return;
  rings.Build();
  double box[4];
  for (size_t k = 0; k < rings.PolygonCount(); ++k) {
    rings.PolygonBox(k, box);
    boxes->push_back(GrownBox{box[0], box[1], box[2], box[3]});
  }
  boxes->insert(boxes->end(), rings.SweptOutlineBoxes().begin(), rings.SweptOutlineBoxes().end());
}

// For each of the `count` rectangles' boxes, the runs of layers starting at `first` (each run by left
// end, no box of run i wider than `widest[i]`): whether it meets a box of `set`, where `skip` does not
// say already that it meets something (those may be told either way). Each set box is compared with the
// boxes of each run whose left ends lie within its reach, found by halving; where those would be many
// more than the boxes, a grid of the set answers each box instead.
std::vector<char> RectanglesMeetingAnyOf(const WholeBox* boxes, const std::vector<size_t>& first, size_t count,
                                         const std::vector<int64_t>& widest, const WholeBox* set, size_t set_count,
                                         const std::vector<char>& skip) {
  const size_t runs = first.size();
  struct Reach {
    uint32_t begin, end;
  };
  std::vector<Reach> reach(set_count * runs);
  size_t checks = 0;
  for (size_t r = 0; r < runs; ++r) {
    const WholeBox* begin = boxes + first[r];
    const WholeBox* end = boxes + (r + 1 < runs ? first[r + 1] : count);
    for (size_t q = 0; q < set_count; ++q) {
      const int64_t from = int64_t{set[q].left} - widest[r];
      const WholeBox* low = std::partition_point(begin, end, [from](const WholeBox& b) { return b.left < from; });
      const WholeBox* high = std::partition_point(low, end, [&](const WholeBox& b) { return b.left <= set[q].right; });
      reach[q * runs + r] = Reach{uint32_t(low - boxes), uint32_t(high - boxes)};
      checks += size_t(high - low);
    }
  }
  if (checks > 4 * count + 4096) return WholeBoxesMeetingAnyOf(boxes, count, set, set_count, &skip);
  std::vector<char> meets(count, 0);
  for (size_t q = 0; q < set_count; ++q) {
    const WholeBox& s = set[q];
    for (size_t r = 0; r < runs; ++r)
      for (uint32_t j = reach[q * runs + r].begin; j < reach[q * runs + r].end; ++j) {
        const WholeBox& b = boxes[j];
        meets[j] |= b.right >= s.left && b.bottom <= s.top && s.bottom <= b.top;
      }
  }
  return meets;
}

}  // namespace

bool FewMeetingsExpected(const CLayerPieces* const* layers, size_t count, double most) {
  if (count == 0) return false;
  double width_sum = 0, height_sum = 0, boxes = 0;
  GrownBox all{};
  for (size_t i = 0; i < count; ++i) {
    double w = 0, h = 0;
    GrownBox e{};
    if (!layers[i]->Sample(1024, &w, &h, &e)) return false;
    width_sum += w, height_sum += h, boxes += double(layers[i]->Count()) / 2;
    all = i == 0 ? e
                 : GrownBox{std::min(all.left, e.left), std::min(all.bottom, e.bottom), std::max(all.right, e.right),
                            std::max(all.top, e.top)};
  }
  // Two boxes meet when their centres are closer than the sum of their half sides in x and in y.
  if (count == 1) width_sum *= 2, height_sum *= 2;
  const double area = (all.right - all.left) * (all.top - all.bottom);
  return area > 0 && boxes * width_sum * height_sum / area <= most;
}

void FindApartRectangles(CLayerPieces* const* layers, size_t count, const GrownBox* fixed, size_t fixed_count,
                         std::vector<char>* apart, bool polygons_too, LeaveOut leave_out) {
  // The rectangles by their bottom pieces (as the layers were loaded) and their boxes, and the boxes of
  // the other pieces' outlines. The layers are independent: each is taken on a thread of its own.
  std::vector<platform::PlainVector<GrownBox>> outline_boxes(count);
  platform::ParallelFor(count, [&](size_t i) { OutlineBoxesOf(*layers[i], layers[i]->OtherPieces(), &outline_boxes[i]); });
  for (size_t i = 0; i < count; ++i) apart[i].assign(layers[i]->Size(), 0);
  std::vector<size_t> first_box(count, 0);
  size_t rectangle_count = 0, outline_count = 0;
  for (size_t i = 0; i < count; ++i) {
    first_box[i] = rectangle_count;
    rectangle_count += layers[i]->RectangleBottoms().size();
    outline_count += outline_boxes[i].size();
  }
  if (rectangle_count == 0) return;
  // Filled once, so left unset until then (every box is written before it is read). The rectangles'
  // boxes are whole; the others are held by the least whole boxes around them, which meet every whole
  // box they meet.
  const size_t box_count = rectangle_count + outline_count + fixed_count;
  const std::unique_ptr<WholeBox[]> boxes(new WholeBox[box_count]);
  // Each layer's rectangles come by left end (the layer order of their bottom pieces); the widest of
  // them, and the extent of all boxes and the sum of their longer sides, which the meeting test needs.
  std::vector<int64_t> widest(count, 0), sides(count, 0);
  std::vector<WholeBox> extents(count);
  platform::ParallelFor(count, [&](size_t i) {
    const platform::PlainVector<uint32_t>& bottoms = layers[i]->RectangleBottoms();
    int64_t most = 0, sum = 0;
    WholeBox e{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (size_t j = 0; j < bottoms.size(); ++j) {
      const WholeBox b = layers[i]->WholeRectangleBox(bottoms[j]);
      boxes[first_box[i] + j] = b;
      const int64_t w = int64_t{b.right} - b.left, h = int64_t{b.top} - b.bottom;
      most = std::max(most, w), sum += std::max(w, h);
      e.left = std::min(e.left, b.left), e.bottom = std::min(e.bottom, b.bottom);
      e.right = std::max(e.right, b.right), e.top = std::max(e.top, b.top);
    }
    widest[i] = most, sides[i] = sum, extents[i] = e;
  });
  size_t at = rectangle_count;
  for (size_t i = 0; i < count; ++i)
    for (const GrownBox& b : outline_boxes[i]) boxes[at++] = WholeBoxAround(b);
  for (size_t k = 0; k < fixed_count; ++k) boxes[at++] = WholeBoxAround(fixed[k]);
  // The boxes from outlines, whole or the whole range, are never turned inside out either.
  int64_t sides_sum = 0;
  WholeBox extent = extents[0];
  for (size_t i = 0; i < count; ++i) {
    sides_sum += sides[i];
    extent.left = std::min(extent.left, extents[i].left), extent.bottom = std::min(extent.bottom, extents[i].bottom);
    extent.right = std::max(extent.right, extents[i].right), extent.top = std::max(extent.top, extents[i].top);
  }
  for (size_t k = rectangle_count; k < box_count; ++k) {
    const WholeBox& b = boxes[k];
    sides_sum += std::max(int64_t{b.right} - b.left, int64_t{b.top} - b.bottom);
    extent.left = std::min(extent.left, b.left), extent.bottom = std::min(extent.bottom, b.bottom);
    extent.right = std::max(extent.right, b.right), extent.top = std::max(extent.top, b.top);
  }
  std::vector<char> meets = WholeBoxesMeetingOthers(boxes.get(), box_count, extent, sides_sum);
  // The second round: the true outlines of everything but the rectangles apart so far. For the
  // polygons too, each layer's outlines are kept with the layer index of every piece they pair.
  std::vector<CRectilinearRings> rings(count);
  std::vector<platform::PlainVector<uint32_t>> picked(count);
  platform::ParallelFor(count, [&](size_t i) {
    // The other pieces and both pieces of every rectangle that meets something, merged in the layer order.
    const platform::PlainVector<uint32_t>& others = layers[i]->OtherPieces();
    const platform::PlainVector<uint32_t>& bottoms = layers[i]->RectangleBottoms();
    const char* met = meets.data() + first_box[i];
    size_t meeting = 0;
    for (size_t j = 0; j < bottoms.size(); ++j) meeting += met[j] != 0;
    platform::PlainVector<uint32_t>& pick = picked[i];
    pick.resize(others.size() + 2 * meeting);
    size_t o = 0, at = 0;
    for (size_t j = 0; j < bottoms.size(); ++j) {
      if (!met[j]) continue;
      const uint32_t k = bottoms[j];
      for (; o < others.size() && others[o] < k; ++o) pick[at++] = others[o];
      pick[at++] = k;
      pick[at++] = k + 1;
    }
    for (; o < others.size(); ++o) pick[at++] = others[o];
    outline_boxes[i].clear();
    OutlineBoxesOf(*layers[i], pick, &outline_boxes[i], &rings[i]);
  });
  // A rectangle apart so far meets none of the first round's boxes, so of the true outlines only those
  // may meet it that are not one rectangle of the layer nor have the box of a first round's outline:
  // `late_set`.
  const auto before = [](const WholeBox& a, const WholeBox& b) {
    return std::tie(a.left, a.bottom, a.right, a.top) < std::tie(b.left, b.bottom, b.right, b.top);
  };
  std::vector<WholeBox> first_round(boxes.get() + rectangle_count, boxes.get() + rectangle_count + outline_count);
  std::sort(first_round.begin(), first_round.end(), before);
  platform::PlainVector<WholeBox> rest, late_set;
  for (size_t i = 0; i < count; ++i) {
    const CRectilinearRings& found = rings[i];
    for (size_t k = 0; k < outline_boxes[i].size(); ++k) {
      rest.push_back(WholeBoxAround(outline_boxes[i][k]));
      if (k < found.PolygonCount() && found.PolygonPieces(k) == 2) {
        const uint32_t a = picked[i][found.PolygonPiece(k, 0)], b = picked[i][found.PolygonPiece(k, 1)];
        if (std::max(a, b) == std::min(a, b) + 1 && layers[i]->RectangleAt(std::min(a, b))) continue;
      }
      if (std::binary_search(first_round.begin(), first_round.end(), rest.back(), before)) continue;
      late_set.push_back(rest.back());
    }
  }
  std::vector<WholeBox>().swap(first_round);
  const std::vector<char> late = RectanglesMeetingAnyOf(boxes.get(), first_box, rectangle_count, widest,
                                                        late_set.data(), late_set.size(), meets);
  platform::PlainVector<WholeBox>().swap(late_set);
  for (size_t i = 0; i < count; ++i) {
    const platform::PlainVector<uint32_t>& bottoms = layers[i]->RectangleBottoms();
    for (size_t j = 0; j < bottoms.size(); ++j)
      if (!meets[first_box[i] + j] && !late[first_box[i] + j]) apart[i][bottoms[j]] = apart[i][bottoms[j] + 1] = 1;
  }
  if (!polygons_too || rest.empty()) return;
  // The second round's outlines are the true ones, and none meets a rectangle apart by now: a certain
  // polygon whose box meets no other of them (of either layer), nor a fixed box, nor a rectangle that
  // met only those outlines (a polygon of its own, which the second round did not pair), stands apart.
  const size_t outlines = rest.size();
  for (size_t k = 0; k < fixed_count; ++k) rest.push_back(WholeBoxAround(fixed[k]));
  for (size_t j = 0; j < rectangle_count; ++j)
    if (!meets[j] && late[j]) rest.push_back(boxes[j]);
  const std::vector<char> near = WholeBoxesMeetingOthers(rest.data(), rest.size());
  for (size_t i = 0, first = 0; i < count && first < outlines; first += outline_boxes[i].size(), ++i)
    for (size_t k = 0; k < rings[i].PolygonCount(); ++k) {
      if (near[first + k]) continue;
      for (size_t j = 0; j < rings[i].PolygonPieces(k); ++j) apart[i][picked[i][rings[i].PolygonPiece(k, j)]] = 1;
    }
  if (leave_out == LeaveOut::kNothingMore || count != 2 || fixed_count != 0 || rings[0].PolygonCount() == 0) return;
  // A certain polygon of the first layer whose box meets no other box of that layer is a ring of its
  // own. Where the second layer's boxes that meet its box share no point with each other, only one
  // outline counts in each of them there (an outline cancels out beyond its box). Its boundary, a
  // closed curve, lies within the second layer only if it lies in those closed boxes, and so in one
  // of them, with its box. It holds a polygon of the second layer only if a part of the second layer
  // lies inside it, apart from its boundary, whose place in one such box is, for a simple outline, all
  // of the outline: its box then holds that box.
  std::vector<WholeBox> own(rest.begin(), rest.begin() + outline_boxes[0].size());
  const size_t own_outlines = own.size();
  for (size_t j = 0; j < first_box[1]; ++j)
    if (!meets[j] && late[j]) own.push_back(boxes[j]);
  struct SecondBox {
    WholeBox box;
    bool simple;  // the box of a certain polygon or of a rectangle
  };
  std::vector<SecondBox> second;
  for (size_t k = 0; k < outline_boxes[1].size(); ++k)
    second.push_back({rest[outline_boxes[0].size() + k], k < rings[1].PolygonCount()});
  for (size_t j = first_box[1]; j < rectangle_count; ++j)
    if (!meets[j] && late[j]) second.push_back({boxes[j], true});
  const std::vector<char> own_near = WholeBoxesMeetingOthers(own.data(), own.size());
  std::sort(second.begin(), second.end(),
            [](const SecondBox& a, const SecondBox& b) { return a.box.left < b.box.left; });
  int64_t second_widest = 0;
  for (const SecondBox& b : second) second_widest = std::max(second_widest, int64_t{b.box.right} - b.box.left);
  // A second layer of a few wide boxes could make every query scan it whole: past a budget of boxes
  // looked at, none of these polygons is marked (leaving one in the sweep is always right).
  const size_t candidates = std::min(own_outlines, rings[0].PolygonCount());
  size_t budget = 32 * (second.size() + candidates);
  std::vector<uint32_t> marked;
  std::vector<WholeBox> met;
  const auto meet = [](const WholeBox& a, const WholeBox& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
  };
  const auto holds = [](const WholeBox& a, const WholeBox& b) {
    return a.left <= b.left && b.right <= a.right && a.bottom <= b.bottom && b.top <= a.top;
  };
  const bool inside = leave_out == LeaveOut::kUncovered;
  for (size_t k = 0; k < candidates; ++k) {
    if (own_near[k]) continue;
    const WholeBox& p = own[k];
    const int64_t from = int64_t{p.left} - second_widest;
    auto it = std::lower_bound(second.begin(), second.end(), from,
                               [](const SecondBox& b, int64_t x) { return int64_t{b.box.left} < x; });
    met.clear();
    bool kept = false;
    for (; it != second.end() && it->box.left <= p.right; ++it) {
      if (budget == 0) return;
      --budget;
      if (!meet(it->box, p)) continue;
      kept = inside ? holds(it->box, p) : !it->simple || holds(p, it->box);
      for (const WholeBox& m : met)
        if (meet(m, it->box)) kept = true;
      if (kept) break;
      met.push_back(it->box);
    }
    if (!kept) marked.push_back(static_cast<uint32_t>(k));
  }
  for (uint32_t k : marked)
    for (size_t j = 0; j < rings[0].PolygonPieces(k); ++j) apart[0][picked[0][rings[0].PolygonPiece(k, j)]] = 1;
}

}  // namespace engine
