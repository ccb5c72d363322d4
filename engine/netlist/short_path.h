#pragma once
// The short-path search of ERC SHTEST: the trapezoids that SHORT PATH selected become a graph (pairs of
// trapezoids that overlap across a contact and its conductors, or touch on one layer), the labels mark
// their trapezoids, and a depth-first search from the first labelled trapezoid keeps the trapezoids on a
// chain between two labelled ones: where two differently labelled nets are shorted. Each path found logs
// "   FIND %ldth SHORT PATH". The pairs and the labelled list live through one step.

#include <cstdint>
#include <vector>

namespace engine {

// Empties the pairs and the labelled list.
bool InitShortCheck();
// ">> ATTACH FOR SHORT CHECKING : '%s' LABEL TO '%s' LAYER": the labels inside a trapezoid of the file mark
// it ("   TRAPEZOID # (%ld) IS FLAGED AS LABELED NODE"); the others are written as `unattached`.
bool AttachForShortCheck(const char* trapezoids, const char* labels, const char* unattached);
// ">> CONNECT FOR SHORT CHECKING : '%s' AND '%s' LAYER": every pair of overlapping trapezoids of a and b.
bool ConnectForShortCheck(const char* a, const char* b);
// ">> TOUCH FOR SHORT CHECKING : '%s' LAYER": every pair of trapezoids of a that share a boundary.
bool TouchForShortCheck(const char* a);
// ">> FILTER TRAPEZOID NOT IN ERROR SHORT PATH": with at least one pair, `file` keeps only the trapezoids
// on a short path and the labelled ones, which also become one error group titled `title` ("SHORT PATH"
// when empty).
bool FilterShortPathTrapezoids(const char* file, const char* title);

// Records a pair (ignored for equal or non-positive numbers and when it repeats one of the two last).
void RecordTrapezoidPair(int32_t a, int32_t b);

}  // namespace engine
