#pragma once
// The message view's rule: before a line is added, a view whose last line starts beyond character 29000
// is emptied. The view counts as the edit control did: every line ends in two characters, so the last
// (empty) line starts at the total count. Empty lines are never shown. The run's buffer and the page
// apply the same rule, so the buffer holds no more than what will stay in view.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace converter {

inline constexpr int kMessageViewLimit = 29000;

// Adds one line of `length` characters (not empty) to a view of `*chars`; true when the view is emptied
// before it.
inline bool CountMessageLine(int* chars, size_t length) {
  const bool clear = *chars > kMessageViewLimit;
  if (clear) *chars = 0;
  *chars += int(length) + 2;
  return clear;
}

// Calls `line(offset, length)` for every non-empty piece of `text` between line feeds.
template <typename Line>
void ForEachMessageLine(std::string_view text, Line&& line) {
  size_t start = 0;
  while (start < text.size()) {
    const void* feed = std::memchr(text.data() + start, '\n', text.size() - start);
    const size_t end = feed ? size_t(static_cast<const char*>(feed) - text.data()) : text.size();
    if (end > start) line(start, end - start);
    start = end + 1;
  }
}

// Where the rule leaves a batch of lines separated by line feeds (the last one may lack its line feed):
// whether the view is emptied first, the byte offset in `text` of the first line kept, and the view's
// count afterwards. One pass over the text, nothing copied.
struct MessageBatchPlan {
  bool clear = false;
  size_t first = 0;
  int chars = 0;
};
inline MessageBatchPlan PlanMessageBatch(int chars, std::string_view text) {
  MessageBatchPlan plan;
  plan.chars = chars;
  ForEachMessageLine(text, [&](size_t offset, size_t length) {
    if (CountMessageLine(&plan.chars, length)) {
      plan.clear = true;
      plan.first = offset;
    }
  });
  return plan;
}

}  // namespace converter
