#pragma once
// How the Find dialog compares a name with its search text, and the walks over a cell's object list
// that its label and instance searches make. Qt-free: the shape-file reader calls the same test back for
// every net and device name it reads.

#include <string_view>

class CCell;
class CObj;

// The dialog's check boxes "Match whole word only", "Match case", "Regular expression" and "Scroll to
// found", 0 or 1 each.
struct FindOptions {
  int match_whole = 0;
  int match_case = 0;
  int regular = 1;
  int scroll_to = 1;
};

// Regular expression on: a wildcard match ("*" any run, "?" one character; whole word ignored), exact
// with match case, else without regard to ASCII case; an empty pattern matches only an empty name.
// Off with match whole word: the whole name equals the pattern. Off without it: the pattern occurs in
// the name (an empty pattern in every name).
bool MatchFindText(std::string_view name, std::string_view pattern, const FindOptions& options);

// The kinds of a search: labels by their text, instances by the name of the cell they place, and the
// extraction's nets and devices by name.
enum FindKind : int { kFindLabel = 0, kFindInstance = 1, kFindNet = 2, kFindDevice = 3 };

// The text a label (kFindLabel) or an instance (kFindInstance) is compared by; null for an object of
// another kind or an empty slot.
const char* FindCandidateText(const CObj* object, int kind);

// The first slot of `cell` from `from` stepping by `step` (+1 or -1) up to the end of the object list or
// down to 0 whose object is a candidate of `kind` matching `pattern`; -1 when none does. `from` may lie
// outside the list: the walk starts at its nearest end in the walking direction.
int FindMatchingSlot(const CCell& cell, int kind, int from, int step, std::string_view pattern,
                     const FindOptions& options);
