#pragma once
// The merged polygons of a rectilinear layer found without the merge sweep, where that is certain.
//
// A layer of horizontal pieces (vertical edges implied) is read whole. At each x the piece ends are
// taken bottom to top and paired two by two: each pair is an implied vertical edge, and a pair joins its
// two pieces into one outline. An outline is handed over as a merged polygon of its own only when that
// is certain: one closed outline that touches and crosses nothing of itself, runs counterclockwise (its
// lowest piece is a bottom side), and whose box shares no point with another outline's box. Everything
// else (holes and what holds them, outlines meeting at a point, overlaps, a raw layer's clusters) is
// left to the merge sweep, which then sees exactly those pieces: an outline kept apart by its box is
// never part of another polygon, so the sweep rings the rest as it would have ringed the whole layer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/boundary_walk.h"
#include "engine/layers/edge_record.h"
#include "engine/layers/grown_polygons.h"
#include "platform/base/large_memory.h"
#include "platform/base/mapped_file.h"

namespace engine {

class CEdgeBufDiskQ;
class CLayerPieces;

class CRectilinearRings {
 public:
  // Reads the queue to its end (room for `expected` pieces is made first). False, with nothing kept, when a record is not a horizontal piece left
  // end first with a direction of 1 or 2, when the records are not in the layer order (x1, then y1), or
  // when there are more than `limit`.
  bool Load(CEdgeBufDiskQ* queue, size_t limit, size_t expected = 0);
  // Takes the pieces of `layer` that have `pick` set, in the layer order (as Load would read their
  // records; the layer holds plain whole-number pieces only).
  void LoadPicked(const CLayerPieces& layer, const std::vector<char>& pick);
  // The same for the pieces with the `count` indices `picked`, in increasing order.
  void LoadPicked(const CLayerPieces& layer, const uint32_t* picked, size_t count);

  // Pairs the ends and sorts the outlines into the certain ones and the rest. With `widen` > 0 it also
  // tells, of each certain polygon, whether its box widened by `widen` on every side meets the widened
  // box of another outline, certain or not (WidenedMeets): what a growth by that amount asks before it
  // writes a grown polygon alone. The outlines left to the sweep count with their whole box, which holds
  // every polygon the sweep makes of them.
  void Build(double widen = 0);

  // The boxes of the outlines the pairing makes (as Build pairs the ends), appended to `boxes` by
  // their first pieces, without telling the certain ones. False when the outlines may not be closed:
  // where an x holds an odd count of ends, or where the ends one outline pairs at an x do not start
  // as much of its travel as they end. Each outline of a true answer then cancels out beyond its box
  // (its pieces that a vertical line crosses run as much one way as the other), so a region near
  // no outline's box holds nothing of them.
  bool OutlineBoxes(platform::PlainVector<GrownBox>* boxes);

  // The certain polygons one by one: the pieces (as SectionPiece: y, x1, x2, with `bottom` telling
  // each piece's side) and the box (left, bottom, right, top).
  size_t PolygonCount() const { return spans_.size(); }
  void Polygon(size_t k, std::vector<SectionPiece>* pieces, std::vector<uint8_t>* bottom, double box[4]) const;

  bool WidenedMeets(size_t k) const { return widened_meets_[k] != 0; }
  // A certain polygon's pieces as indices of their records in the queue's order.
  size_t PolygonPieces(size_t k) const { return spans_[k].end - spans_[k].first; }
  size_t PolygonPiece(size_t k, size_t i) const { return order_[spans_[k].first + i]; }
  // A certain polygon's box (left, bottom, right, top), as Polygon gives it.
  void PolygonBox(size_t k, double box[4]) const;
  // Hands a certain polygon back to the sweep.
  void SendToSweep(size_t k);
  // For the record with this index in the queue's order: whether the sweep is to see it.
  bool Swept(size_t record) const { return swept_[record] != 0; }
  bool AnySwept() const { return any_swept_; }
  // The boxes of the outlines Build left to the sweep, each holding every polygon the sweep makes of
  // its outline (a polygon handed back by SendToSweep keeps its own box, PolygonBox).
  const platform::PlainVector<GrownBox>& SweptOutlineBoxes() const { return swept_boxes_; }
  size_t Records() const { return wide_ ? pieces_.size() : whole_.size(); }
  // Whether every record read held nothing but its direction and ends (every other field 0): Record
  // then gives each back as it was read, without a second reading.
  bool Plain() const { return plain_; }
  EdgeRecord Record(size_t k) const;

 private:
  struct Piece {
    double x1, x2, y;
    uint32_t dir;
  };
  // A piece whose coordinates are whole 32-bit numbers (every layer read from a layout): half the
  // room, which for millions of pieces is tens of megabytes less to fill.
  struct WholePiece {
    int32_t x1, x2, y;
    uint32_t dir;
  };
  Piece At(size_t k) const {
    if (wide_) return pieces_[k];
    const WholePiece& w = whole_[k];
    return Piece{static_cast<double>(w.x1), static_cast<double>(w.x2), static_cast<double>(w.y), w.dir};
  }
  template <class Rights>
  void PairEnds(Rights* rights);
  void PairAllEnds();
  uint32_t Find(uint32_t a);
  void Union(uint32_t a, uint32_t b);
  bool OutlineIsCertain(const uint32_t* members, size_t n, size_t* work);

  // The pieces in the layer order: whole while every one read so far is, else all as read.
  platform::PlainVector<WholePiece> whole_;
  platform::PlainVector<Piece> pieces_;
  bool wide_ = false;
  bool plain_ = true;
  platform::PlainVector<uint32_t> parent_;
  // The pairing's doubts about closed outlines (OutlineBoxes): an odd count of ends at an x, and each
  // pair of ends that both start or both end the travel, with its x, a piece and the travel's sum.
  bool odd_count_ = false;
  struct Uneven {
    double x;
    uint32_t piece;
    int32_t travel;
  };
  std::vector<Uneven> uneven_;
  platform::PlainVector<uint8_t> odd_;          // per piece: an end of it was paired in doubt
  platform::PlainVector<uint8_t> swept_;        // per piece
  // The pieces outline by outline (each outline's in the layer order), and where each certain
  // polygon's run of them starts and ends.
  platform::PlainVector<uint32_t> order_;
  struct Span {
    uint32_t first, end;
  };
  platform::PlainVector<Span> spans_;
  platform::PlainVector<uint8_t> widened_meets_;  // per certain polygon, after Build(widen > 0)
  platform::PlainVector<GrownBox> swept_boxes_;
  bool any_swept_ = false;
};

// One stored layer's horizontal pieces, read from a mapping of its file, in the layer order; its
// rectangles are found by their two pieces: a bottom side followed at once in the layer order by a top
// side with the same two ends.
class CLayerPieces {
 public:
  struct Piece {
    int32_t x1, x2, y;
    uint32_t dir;
  };

  // Maps the layer file at `path`, which a queue has opened (and so checked) already. False when it
  // cannot be mapped or holds more than `limit` records.
  bool Map(const std::string& path, size_t limit);
  // The mapped layer's record count.
  size_t Count() const { return count_; }
  // From about `samples` record pairs spread over the mapped layer: the mean width and height of the
  // rectangles among them and the layer's extent (x from its first and last pieces, which the layer
  // order puts at its two ends; y from the samples). False when no sampled pair is a rectangle.
  bool Sample(size_t samples, double* width, double* height, GrownBox* extent) const;
  // Reads the mapped layer and lets the mapping go. False when a record is not a plain horizontal
  // piece (direction and ends, every other field 0) with whole 32-bit coordinates, left end first, in the
  // layer order: a queue then reads the layer as it is, with its own refusals. A large layer is read
  // in two halves on two threads. The rectangles are told as the pieces are read.
  bool Load();
  // After Load: the bottom pieces k of the rectangles (RectangleAt(k)), and every piece of none, each in
  // the layer order. No two rectangles share a piece: a bottom side never is a top side.
  const platform::PlainVector<uint32_t>& RectangleBottoms() const { return rectangle_bottoms_; }
  const platform::PlainVector<uint32_t>& OtherPieces() const { return other_pieces_; }

  size_t Size() const { return pieces_.size(); }
  const Piece& At(size_t k) const { return pieces_[k]; }
  // The piece's record as it was read.
  EdgeRecord Record(size_t k) const {
    const Piece& p = pieces_[k];
    EdgeRecord r{};
    r.dir = static_cast<uint8_t>(p.dir);
    r.x1 = p.x1, r.y1 = p.y, r.x2 = p.x2, r.y2 = p.y;
    return r;
  }
  // Whether pieces k and k + 1 are the bottom and the top side of one rectangle.
  bool RectangleAt(size_t k) const {
    if (k + 1 >= pieces_.size()) return false;
    const Piece& a = pieces_[k];
    const Piece& b = pieces_[k + 1];
    return a.dir == 1 && b.dir == 2 && a.x1 == b.x1 && a.x2 == b.x2 && a.y < b.y;
  }
  GrownBox RectangleBox(size_t k) const {
    return GrownBox{double(pieces_[k].x1), double(pieces_[k].y), double(pieces_[k].x2), double(pieces_[k + 1].y)};
  }
  WholeBox WholeRectangleBox(size_t k) const {
    return WholeBox{pieces_[k].x1, pieces_[k].y, pieces_[k].x2, pieces_[k + 1].y};
  }

 private:
  EdgeRecord RecordAt(size_t k) const {
    EdgeRecord r;
    std::memcpy(&r, file_.Data() + 4 + sizeof(EdgeRecord) * k, sizeof r);
    return r;
  }

  // A piece a resize leaves unset, for Load to write in place.
  struct UnsetPiece : Piece {
    UnsetPiece() {}
  };

  platform::CMappedFile file_;
  size_t count_ = 0;
  platform::PlainVector<UnsetPiece> pieces_;
  platform::PlainVector<uint32_t> rectangle_bottoms_, other_pieces_;
};

// Whether so many of the `count` mapped layers' rectangles can stand apart that leaving them out of a
// sweep pays for finding them: the expected count of boxes that meet one box (boxes of the sampled mean
// sides spread evenly over the layers' common extent) must not pass `most`. Where that count is m, about
// e^-m of the boxes meet none. The default suits a sweep that costs little more per polygon than
// finding the apart ones; a dearer sweep gains from a larger bound.
inline constexpr double kFewMeetings = 0.1;
bool FewMeetingsExpected(const CLayerPieces* const* layers, size_t count, double most = kFewMeetings);

// For every piece of each of the `count` loaded layers (`apart[i]` for layers[i]) whether it is a side
// of a rectangle whose closed box shares no point with the box of any other outline of the layers nor
// with any of the `fixed_count` boxes of `fixed` (may be null). Such a rectangle is a merged polygon of
// its own that meets nothing, and taking its closed outline away from a sweep changes nothing the
// sweep finds of the rest.
//
// The outlines are found in two rounds. The first pairs the ends of every piece but the rectangles'
// (CRectilinearRings): a rectangle whose box meets none of those outlines' boxes, no other rectangle's
// and no fixed box has no other end on its sides and an even count of ends below them, so its ends
// pair with each other whatever else the layer holds. The second pairs the pieces of all the other
// rectangles with the rest, which gives the true outlines of the rest; a rectangle that meets one of
// those after all is not apart. The layers' own work runs on a thread each.
//
// With `polygons_too` every piece of any other polygon whose box meets no other outline's box of the
// layers nor a fixed box is marked too: the second round's certain outlines are the true polygons.
// With `leave_out` as well (two layers, no fixed boxes) every piece of a certain polygon of the first
// layer is marked whose box meets no other outline's box of the first layer, where the second layer's
// boxes it meets share no point with each other and
// - kUncovered: none of them holds its box: a ring of its own whose boundary cannot lie within the
//   second layer, which INSIDE asks;
// - kHoldingNothing: its box holds none of them and each is the box of a certain polygon or of a
//   rectangle: a ring of its own that holds no polygon of the second layer, which ENCLOSE asks.
enum class LeaveOut { kNothingMore, kUncovered, kHoldingNothing };
void FindApartRectangles(CLayerPieces* const* layers, size_t count, const GrownBox* fixed, size_t fixed_count,
                         std::vector<char>* apart, bool polygons_too = false,
                         LeaveOut leave_out = LeaveOut::kNothingMore);

}  // namespace engine
