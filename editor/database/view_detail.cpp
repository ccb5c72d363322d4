/*
 * Moves a view's detail level between 0 and the top level through pointers to the caller's state,
 * and logs a warning when the level is already at the end asked for.
 */
#include "editor/database/view_detail.h"

#include <algorithm>

#include "platform/base/log.h"

namespace {

void WarnAllDetail() {
  platform::LogText(platform::kLogWarning, "Warning>  The current viewLevel is already all detail\r\n");
}
void WarnTopLevel() {
  platform::LogText(platform::kLogWarning, "Warning>  The current viewLevel is already top level\r\n");
}

}  // namespace

bool StepMoreDetail(int* level, int top_level) {
  if (*level < top_level) {
    ++*level;
    return true;
  }
  WarnAllDetail();
  return false;
}

bool StepLessDetail(int* level, bool* all, int top_level) {
  *level = std::min(*level, top_level);
  *all = false;
  // A level of 5 under a top level of 3 has become 3 by now, and leaves as 2.
  if (*level < 1) {
    WarnTopLevel();
    return false;
  }
  --*level;
  return true;
}

bool StepTopLevel(int* level, bool* all) {
  *all = false;
  if (*level < 1) {
    WarnTopLevel();
    return false;
  }
  *level = 0;
  return true;
}

bool StepAllDetail(int* level, bool* all, int top_level) {
  if (*level < top_level) {
    *level = top_level;
    *all = true;
    return true;
  }
  WarnAllDetail();
  return false;
}
