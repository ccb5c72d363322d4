#pragma once
// Validity of a polygon: the outline's own edges are swept (once as they are and once turned by 90
// degrees, so vertical edges are seen too) and the winding must stay within 0..1 (flag 1: the outline
// crosses or overlaps itself) and no two pieces may run along each other (flag 4: it touches itself
// along a stretch or doubles back).

#include "geometry/boolean_engine.h"

class PolygonChecker : public BooleanEngine {
 public:
  PolygonChecker() { postMode_ = 0; }

  // 1 when the first object is not a valid polygon, 0 when it is; an empty list gives 1, a rectangle
  // 0. With allowTouch nonzero only flag 1 makes it invalid. Null entries count as missing.
  int Check(const BoolOutlineList& objects, int allowTouch);
  int Flags() const { return flags_; }

 protected:
  void Classify(SweepNode* node, double x) override;

 private:
  void TestOverlap(SweepNode* node, double x);
  bool Fails(int allowTouch) const { return allowTouch ? (flags_ & 1) != 0 : flags_ != 0; }

  int flags_ = 0;
};
