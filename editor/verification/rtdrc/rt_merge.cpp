/*
 * Carries earlier errors over behind the fresh ones, except those that touch a changed id or whose
 * names were all checked again.
 */
#include "editor/verification/rtdrc/rt_merge.h"

#include <string_view>
#include <unordered_set>

std::string_view RtDrcNameKey(std::string_view name) {
  // The search starts at the second character, so a key is never cut to nothing: "M12_3" gives
  // "M12", while "_3" stays whole.
  const size_t end = name.size() > 1 ? name.find_first_of("_[", 1) : std::string_view::npos;
  return end == std::string_view::npos ? name : name.substr(0, end);
}

std::vector<RtDrcError> MergePreviousErrors(std::vector<RtDrcError> previous, const std::vector<std::string>& ids,
                                            const std::vector<std::string>& names, std::vector<RtDrcError> fresh) {
  if (previous.empty()) return fresh;
  const std::unordered_set<std::string_view> changed(ids.begin(), ids.end());
  const std::unordered_set<std::string_view> checked(names.begin(), names.end());
  for (RtDrcError& e : previous) {
    bool drop = false;
    if (!changed.empty())
      for (const std::string& n : e.names)
        if (changed.count(RtDrcNameKey(n))) {
          drop = true;
          break;
        }
    // A single unchecked name keeps the error; one without names is dropped as soon as `checked`
    // is not empty.
    if (!drop && !checked.empty()) {
      drop = true;
      for (const std::string& n : e.names)
        if (!checked.count(n)) {
          drop = false;
          break;
        }
    }
    if (!drop) fresh.push_back(std::move(e));
  }
  return fresh;
}
