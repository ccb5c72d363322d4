#pragma once
// Edge-pair measurement of the real-time width, spacing, separation, overlap and enclosure checks. For
// each reference edge the nearby edges of the searched operand come from the edge index; the class,
// relation and option filters keep some; each kept pair is measured in a window standing on one side of
// the reference, confirmed by measuring back from the other edge, and reported as one error with the
// violating parts of both edges. Coordinates are database units, bounds micrometres.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/verification/rtdrc/edge_index.h"
#include "geometry/bool_edge_list.h"

class CRtDrcEngine;

// Check kinds (the check codes of the program).
enum RtDrcPairKind : int { kRtPairEnclosure = 2, kRtPairSpacing = 3, kRtPairSeparation = 4, kRtPairOverlap = 5,
                           kRtPairWidth = 7 };

// Where an edge meets a window, as a code and a parameter interval [t0, t1] on the edge in its stored
// orientation: 0 wholly inside (not along a side line), 1 along a side line or touching at an end point,
// 2 partly inside, 5 outside.
struct RtDrcClip {
  int code = 5;
  double t0 = 1, t1 = 0;
};
// The window is closed; (ex1, ey1)-(ex2, ey2) is the edge.
RtDrcClip RtDrcClipToWindow(double ex1, double ey1, double ex2, double ey2, const RtDrcBox& window);

class CRtDrcCheck {
 public:
  // condition 3 LT, 4 LE, 9 RANGE; any other condition measures nothing.
  CRtDrcCheck(CRtDrcEngine& engine, int kind, uint32_t options, int condition, double lower, double upper,
              std::string message);
  // Sorts and numbers the searched operand and builds its index: 0 for an empty operand.
  int Prepare(BoolEdgeList& searched);
  // Measures one reference edge against the searched operand (for width: against the edges of its own
  // loop with a greater index).
  void CheckEdge(const BoolEdge& reference);
  // Called for each stored edge whose box meets the reference's query box.
  void ConsiderCandidate(const BoolEdge& candidate);
  // False for a condition that measures nothing.
  bool Measures() const { return condition_ == 3 || condition_ == 4 || condition_ == 9; }

 private:
  struct Intervals {
    int count = 0;
    double t[2][2] = {{0, 0}, {0, 0}};
  };
  // One pass: measures `edges` from `m` toward `side`; the flags and intervals of each edge.
  void Pass(const BoolEdge& m, const BoolEdge* const* edges, size_t n, int side, bool end_point_test,
            std::vector<Intervals>* out) const;
  bool Faces(const BoolEdge& candidate) const;
  void Corner(const BoolEdge& candidate, bool first_turn);
  void Measure();
  void Report(const BoolEdge& candidate, const Intervals& on_candidate, const Intervals& on_reference);

  CRtDrcEngine& engine_;
  int kind_;
  uint32_t options_;
  int condition_;
  double lower_, upper_;  // database units
  std::string message_;
  int reference_side_, candidate_side_;
  const BoolEdge* reference_ = nullptr;
  CRtDrcEdgeIndex index_;
  std::vector<const BoolEdge*> candidates_;
};
