#pragma once
// The process simulation over the section plane: a point (s, z) has s along the cut line and z a depth
// growing downward, both int32 database units (Point x = s, y = z). z = 0 is the top of the tallest
// stack the definition can build; the depth kInfiniteDepth stands for the bulk of the wafer. Every
// polygon operation goes through the scan-line boolean engine; regions are its rectangles and polygons.

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/verification/xsection/cut_line.h"
#include "editor/verification/xsection/process_definition.h"
#include "geometry/bool_outline.h"

inline constexpr int32_t kInfiniteDepth = 2147483647;

// The plane of one run: stack height T, substrate thickness S, cut coordinate c and the section range
// [s0, s1] (the cell view's visible stretch of the line).
struct SectionPlane {
  int32_t T = 0;
  int32_t S = 0;
  int32_t c = 0;
  int32_t s0 = 0;
  int32_t s1 = 0;
};

// T = trunc(total deposit thickness x 1000 + 0.5), S likewise from the first step.
SectionPlane MakeSectionPlane(const ProcessStepList& steps, float total_thickness, const CutLine& line, int32_t s0,
                              int32_t s1);

// Runs every step over the shapes under the line: the substrate into the first step, then for each later
// step its openings (every operation but Deposit) and its operation. The working lists are filled
// (emptied first). Does nothing without steps.
void Simulate(ProcessStepList& steps, const SectionPlane& plane, const CutLine& line, const std::vector<CutShape>& shapes,
              const LayerLookup& is_layer);

// One operation each: reads prev's profile, fills step's profile and regions (Release reads the visible
// regions of every step before it, so it takes the list and the step's index).
void Deposit(const ProcessStep& prev, ProcessStep& step);
void Etch(const ProcessStep& prev, ProcessStep& step, const ProcessStepList& steps, size_t index);
void ImplantDiffuse(const ProcessStep& prev, ProcessStep& step, const ProcessStepList& steps, size_t index,
                    const LayerLookup& is_layer);
void Release(ProcessStepList& steps, size_t index);

// Fills the visible loops of the first `count` steps (walking back with the occluding set). When given,
// `extent` grows by the points of the loops drawn without occlusion (left/right = s, bottom/top = z).
// With `wanted`, only the steps it accepts get their loops (the others are left empty); the loops it
// gives are those of the whole computation.
void ComputeVisibleRegions(ProcessStepList& steps, size_t count, Rect* extent,
                           const std::function<bool(size_t)>& wanted = nullptr);

// A search of the visible loops that keeps what it finds apart from the steps: searches of different
// pages, each with a record of its own, run side by side on the same (unchanging) steps. A record reuses
// only what its own searches found; the loops are those ComputeVisibleRegions gives.
struct VisibleSearch {
  std::vector<ProcessStep::VisibleMemo> memos;           // per step, as ProcessStep::visible_memo
  std::vector<std::vector<std::vector<Point>>> loops;    // per step, as ProcessStep::visible_loops
};
void ComputeVisibleRegions(const ProcessStepList& steps, size_t count, VisibleSearch& search, Rect* extent,
                           const std::function<bool(size_t)>& wanted = nullptr);

// Whether a step has material to show: Deposit and Implant/Diffuse steps, and the first step (the
// substrate) whatever its operation.
bool DrawsRegions(const ProcessStepList& steps, size_t index);

// The profile as seen from above: single-valued in s; a stretch under an overhang is replaced by the
// point where the profile comes out from under it.
std::vector<Point> RemoveShadowedProfile(const std::vector<Point>& profile);
// Appends the region's upper side (smaller z), from its uppermost leftmost to its uppermost rightmost
// vertex, to `profile`. Loops the outline makes on the way (a cut to a hole) are left out.
void AppendUpperChain(const BuiltObject& region, std::vector<Point>& profile);
// Each polygon passing through one vertex twice also contributes the loop between the two passes; then
// the list is replaced by its union when it holds more than one object.
void SplitAndMergeRegions(std::vector<BuiltObject>& regions);
// The material under a profile: the profile, then down to kInfiniteDepth at both ends.
BuiltObject BelowProfileRegion(const std::vector<Point>& profile);
// The union of `taken` (as it is when it holds one object) less the outlines `blocking`, the engine's
// calls split over up to `parts` columns of s, side by side: a column holds the objects of `taken`
// between two gaps of s that none of them crosses, and only the blocking outlines meeting it, a long
// one cut at the column's edges (where it crosses them at whole coordinates). Where the engine
// subtracts right, the same regions, in the same order, as the single call (`parts` 1 or nothing to
// split), drawn alike but for vertices along straight sides.
// The operands Simulate gives MergedLessByColumns for the implant steps[index] (the steps before it
// simulated): what an etch of its depth takes, with the pieces that cuts off the bulk, and views of
// the regions of the films that keep it out. False when steps[index] is no implant or takes nothing.
bool ImplantOperands(const ProcessStepList& steps, size_t index, const LayerLookup& is_layer, std::vector<BuiltObject>& taken,
                     std::vector<BoolOutline>& blocking);
std::vector<BuiltObject> MergedLessByColumns(const std::vector<BuiltObject>& taken, const std::vector<BoolOutline>& blocking,
                                             size_t parts);
// Whether a region reaches the bulk (its lowest point at kInfiniteDepth).
inline bool IsAttached(const BuiltObject& region) { return region.box.top >= kInfiniteDepth; }
