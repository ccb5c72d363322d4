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
#include <vector>

#include "engine/layers/boundary_walk.h"
#include "engine/layers/edge_record.h"
#include "engine/layers/grown_polygons.h"
#include "platform/base/large_memory.h"

namespace engine {

class CEdgeBufDiskQ;

class CRectilinearRings {
 public:
  // Reads the queue to its end (room for `expected` pieces is made first). False, with nothing kept, when a record is not a horizontal piece left
  // end first with a direction of 1 or 2, when the records are not in the layer order (x1, then y1), or
  // when there are more than `limit`.
  bool Load(CEdgeBufDiskQ* queue, size_t limit, size_t expected = 0);

  // Pairs the ends and sorts the outlines into the certain ones and the rest. With `widen` > 0 it also
  // tells, of each certain polygon, whether its box widened by `widen` on every side meets the widened
  // box of another outline, certain or not (WidenedMeets): what a growth by that amount asks before it
  // writes a grown polygon alone. The outlines left to the sweep count with their whole box, which holds
  // every polygon the sweep makes of them.
  void Build(double widen = 0);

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
  const platform::LargeVector<GrownBox>& SweptOutlineBoxes() const { return swept_boxes_; }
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
  uint32_t Find(uint32_t a);
  void Union(uint32_t a, uint32_t b);
  bool OutlineIsCertain(const uint32_t* members, size_t n, size_t* work);

  // The pieces in the layer order: whole while every one read so far is, else all as read.
  platform::LargeVector<WholePiece> whole_;
  platform::LargeVector<Piece> pieces_;
  bool wide_ = false;
  bool plain_ = true;
  platform::LargeVector<uint32_t> parent_;
  platform::LargeVector<uint8_t> odd_;          // per piece: an end of it was paired in doubt
  platform::LargeVector<uint8_t> swept_;        // per piece
  // The pieces outline by outline (each outline's in the layer order), and where each certain
  // polygon's run of them starts and ends.
  platform::LargeVector<uint32_t> order_;
  struct Span {
    uint32_t first, end;
  };
  platform::LargeVector<Span> spans_;
  platform::LargeVector<uint8_t> widened_meets_;  // per certain polygon, after Build(widen > 0)
  platform::LargeVector<GrownBox> swept_boxes_;
  bool any_swept_ = false;
};

}  // namespace engine
