/*
 * Formats points, rectangles and point lists as text; a list reads (1,2;3,4), and a count of zero
 * or less gives ().
 */
#include "geometry/geo_types.h"

#include "platform/base/text.h"

std::string ToText(const Point& p) { return platform::StrFormat("(%d,%d)", p.x, p.y); }

std::string ToText(const Rect& r) {
  return platform::StrFormat("(%d,%d;%d,%d)", r.left, r.bottom, r.right, r.top);
}

std::string ToText(const Point* pts, int n) {
  std::string s = "(";
  for (int i = 0; i < n; ++i) {
    if (i) s += ';';
    s += platform::StrFormat("%d,%d", pts[i].x, pts[i].y);
  }
  return s + ")";
}
