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
#include "platform/base/large_memory.h"

namespace engine {

class CEdgeBufDiskQ;

class CRectilinearRings {
 public:
  // Reads the queue to its end (room for `expected` pieces is made first). False, with nothing kept, when a record is not a horizontal piece left
  // end first with a direction of 1 or 2, when the records are not in the layer order (x1, then y1), or
  // when there are more than `limit`.
  bool Load(CEdgeBufDiskQ* queue, size_t limit, size_t expected = 0);

  // Pairs the ends and sorts the outlines into the certain ones and the rest.
  void Build();

  // The certain polygons one by one: the pieces (as SectionPiece: y, x1, x2, with `bottom` telling
  // each piece's side) and the box (left, bottom, right, top).
  size_t PolygonCount() const { return polygon_first_.size() - 1; }
  void Polygon(size_t k, std::vector<SectionPiece>* pieces, std::vector<uint8_t>* bottom, double box[4]) const;

  // Hands a certain polygon back to the sweep.
  void SendToSweep(size_t k);
  // For the record with this index in the queue's order: whether the sweep is to see it.
  bool Swept(size_t record) const { return swept_[record] != 0; }
  bool AnySwept() const { return any_swept_; }
  size_t Records() const { return pieces_.size(); }

 private:
  struct Piece {
    double x1, x2, y;
    uint32_t dir;
  };
  uint32_t Find(uint32_t a);
  void Union(uint32_t a, uint32_t b);
  bool OutlineIsCertain(const uint32_t* members, size_t n, size_t* work);

  platform::LargeVector<Piece> pieces_;
  platform::LargeVector<uint32_t> parent_;
  platform::LargeVector<uint8_t> odd_;          // per piece: an end of it was paired in doubt
  platform::LargeVector<uint8_t> swept_;        // per piece
  platform::LargeVector<uint32_t> members_;     // pieces of the certain polygons, polygon by polygon
  platform::LargeVector<uint32_t> polygon_first_;
  bool any_swept_ = false;
};

}  // namespace engine
