/*
 * Tests names against a search text and steps through a cell's slots until one fits.
 * FindMatchingSlot takes each slot's text from FindCandidateText and passes it to MatchFindText,
 * and no state is kept between calls.
 */
#include "editor/dialogs/find/find_match.h"

#include <string>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "platform/base/text.h"
#include "platform/base/wildcard.h"

bool MatchFindText(std::string_view name, std::string_view pattern, const FindOptions& options) {
  // The wildcard call takes the pattern before the name, the reverse of the comparisons below.
  if (options.regular) return platform::MatchWildcardText(pattern, name, options.match_case != 0);
  if (options.match_whole) return options.match_case ? name == pattern : platform::EqualsNoCase(name, pattern);
  if (options.match_case) return name.find(pattern) != std::string_view::npos;
  return platform::FindNoCase(name, pattern) != std::string_view::npos;
}

const char* FindCandidateText(const CObj* object, int kind) {
  if (!object) return nullptr;
  if (kind == kFindLabel && object->GetKind() == kKindText) return static_cast<const CText*>(object)->GetText();
  if (kind == kFindInstance && object->GetKind() == kKindInstance)
    return static_cast<const CInstance*>(object)->GetCellName().c_str();
  return nullptr;
}

int FindMatchingSlot(const CCell& cell, int kind, int from, int step, std::string_view pattern,
                     const FindOptions& options) {
  const int slots = cell.GetObjectSlots();
  // A step of 0 would test the same slot forever.
  if (slots <= 0 || (step != 1 && step != -1)) return -1;
  // With 10 slots, from 12 and step -1 start at 9, while from 12 and step 1 end at once with -1.
  if (step > 0 && from < 0) from = 0;
  if (step < 0 && from >= slots) from = slots - 1;
  for (int at = from; at >= 0 && at < slots; at += step) {
    const char* text = FindCandidateText(cell.GetObjectAt(at), kind);
    if (text && MatchFindText(text, pattern, options)) return at;
  }
  return -1;
}
