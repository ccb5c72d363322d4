// A few overlapping rectangles combined on the grid of their own sides: every cell of the grid lies
// wholly inside or outside each rectangle, so the result is a set of cells, and its regions' outlines
// are walked along the cells' sides.
#include "geometry/rectangle_cluster.h"

#include <algorithm>

namespace {

constexpr int kMaxLines = 2 * kMaxClusterRectangles;  // distinct x (or y) values
constexpr int kMaxCells = kMaxLines + 1;              // per axis, with an empty cell on either side
constexpr int kMaxVertices = (kMaxCells + 1) * (kMaxCells + 1);

// Sorted distinct values; their count.
int Distinct(int32_t* v, int n) {
  std::sort(v, v + n);
  return int(std::unique(v, v + n) - v);
}

int IndexOf(const int32_t* v, int n, int32_t value) { return int(std::lower_bound(v, v + n, value) - v); }

// The grid of a cluster's sides and the cells of its result. Cell (i, j) spans xs[i - 1]..xs[i] and
// ys[j - 1]..ys[j]; the cells of row and column 0 and of the last ones lie outside every rectangle.
struct ClusterGrid {
  int32_t xs[kMaxLines], ys[kMaxLines];
  int nx = 0, ny = 0, w = 0, h = 0;
  bool cell[kMaxCells * kMaxCells];

  // False when no cell is inside.
  bool Fill(const Rect* boxes, const uint8_t* second, int count, int operation) {
    for (int k = 0; k < count; ++k) {
      xs[2 * k] = boxes[k].left, xs[2 * k + 1] = boxes[k].right;
      ys[2 * k] = boxes[k].bottom, ys[2 * k + 1] = boxes[k].top;
    }
    nx = Distinct(xs, 2 * count), ny = Distinct(ys, 2 * count);
    w = nx + 1, h = ny + 1;
    uint8_t in[kMaxCells * kMaxCells] = {};
    for (int k = 0; k < count; ++k) {
      const uint8_t bit = second[k] ? 2 : 1;
      const int i0 = IndexOf(xs, nx, boxes[k].left) + 1, i1 = IndexOf(xs, nx, boxes[k].right);
      const int j0 = IndexOf(ys, ny, boxes[k].bottom) + 1, j1 = IndexOf(ys, ny, boxes[k].top);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) in[j * w + i] |= bit;
    }
    bool any = false;
    for (int c = 0; c < w * h; ++c) {
      const bool a = in[c] & 1, b = in[c] & 2;
      cell[c] = operation == 0 ? a && b : operation == 1 ? a && !b : operation == 2 ? a || b : a != b;
      any = any || cell[c];
    }
    return any;
  }
  bool At(int i, int j) const { return i >= 0 && j >= 0 && i < w && j < h && cell[j * w + i]; }
};

}  // namespace

bool RectangleClusterEdges(const Rect* boxes, const uint8_t* second, int count, int operation, BoolEdgeList* edges) {
  if (count < 1 || count > kMaxClusterRectangles) return false;
  ClusterGrid g;
  if (!g.Fill(boxes, second, count, operation)) return true;
  // Along each line between two rows, the runs of sides with the inside above (written left to right)
  // and with the inside below (right to left).
  for (int j = 1; j <= g.ny; ++j) {
    const int32_t y = g.ys[j - 1];
    for (int i = 1; i < g.w;) {
      const bool above = g.At(i, j), below = g.At(i, j - 1);
      if (above == below) {
        ++i;
        continue;
      }
      int k = i + 1;
      while (k < g.w && g.At(k, j) == above && g.At(k, j - 1) == below) ++k;
      const int32_t x0 = g.xs[i - 1], x1 = g.xs[k - 1];
      if (above)
        edges->AddEdge(x0, y, x1, y);
      else
        edges->AddEdge(x1, y, x0, y);
      i = k;
    }
  }
  return true;
}

bool BuildRectangleCluster(const Rect* boxes, const uint8_t* second, int count, int operation,
                           std::vector<ApartObject>* out) {
  if (count < 1 || count > kMaxClusterRectangles) return false;
  // Without a box of p, AND and MINUS give nothing, and AND nothing without one of q; AND of one box of
  // each is where they overlap, a rectangle or nothing (most clusters of AND).
  int ofQ = 0;
  for (int k = 0; k < count; ++k) ofQ += second[k] != 0;
  if ((operation == 0 || operation == 1) && ofQ == count) return true;
  if (operation == 0 && ofQ == 0) return true;
  if (operation == 0 && count == 2) {
    const Rect& a = boxes[0];
    const Rect& b = boxes[1];
    const Rect both{std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
                    std::min(a.top, b.top)};
    if (both.left < both.right && both.bottom < both.top) {
      ApartObject& made = out->emplace_back();
      made.x = both.right;
      made.y = both.top;
      made.object.kind = kOutlineRectangle;
      made.object.box = both;
    }
    return true;
  }
  ClusterGrid g;
  if (!g.Fill(boxes, second, count, operation)) return true;
  const int32_t* xs = g.xs;
  const int32_t* ys = g.ys;
  const int w = g.w, h = g.h;
  const bool* cell = g.cell;
  const auto at = [&](int i, int j) { return i >= 0 && j >= 0 && i < w && j < h && cell[j * w + i]; };
  // Regions that meet at a corner only (of one region or of two): the builder decides those.
  for (int j = 1; j < h; ++j)
    for (int i = 1; i < w; ++i) {
      const bool a = at(i - 1, j - 1), b = at(i, j - 1), c = at(i - 1, j), d = at(i, j);
      if (a == d && b == c && a != b) return false;
    }
  // A hole: an outside cell not reached from the border.
  {
    bool reached[kMaxCells * kMaxCells] = {};
    int stack[kMaxCells * kMaxCells];
    int top = 0, outside = 0, seen = 1;
    for (int c = 0; c < w * h; ++c) outside += !cell[c];
    reached[0] = true;
    stack[top++] = 0;
    while (top > 0) {
      const int c = stack[--top], i = c % w, j = c / w;
      const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const int m = n[1] * w + n[0];
        if (cell[m] || reached[m]) continue;
        reached[m] = true;
        ++seen;
        stack[top++] = m;
      }
    }
    if (seen != outside) return false;
  }
  // The outlines' unit sides, the inside on the left: from each grid vertex at most one goes on, as no
  // two regions and no two parts of one meet at a corner. Vertex (i, j) is at xs[i - 1], ys[j - 1].
  const int vw = w + 1;
  int16_t next[kMaxVertices];
  std::fill(next, next + vw * (h + 1), int16_t(-1));
  for (int j = 1; j < h; ++j)
    for (int i = 1; i < w; ++i) {
      if (!cell[j * w + i]) continue;
      const int v00 = j * vw + i, v10 = v00 + 1, v01 = v00 + vw, v11 = v01 + 1;
      if (!at(i, j - 1)) next[v00] = int16_t(v10);
      if (!at(i + 1, j)) next[v10] = int16_t(v11);
      if (!at(i, j + 1)) next[v11] = int16_t(v01);
      if (!at(i - 1, j)) next[v01] = int16_t(v00);
    }
  const size_t before = out->size();
  Point corners[kMaxVertices];
  for (int s = 0; s < vw * (h + 1); ++s) {
    if (next[s] < 0) continue;
    // One region's outline, counter-clockwise; only the vertices where it turns.
    int n = 0;
    int v = s;
    const int first = next[s];
    do {
      const int u = next[v];
      next[v] = -1;
      const int after = u == s ? first : next[u];
      if ((u - v) != (after - u)) corners[n++] = Point{xs[u % vw - 1], ys[u / vw - 1]};
      v = u;
    } while (v != s);
    // Counter-clockwise, the leftmost side runs down: its lower end starts the object, the side's only
    // one at that column.
    int low = 0, onLeft = 0;
    for (int k = 1; k < n; ++k)
      if (corners[k].x < corners[low].x || (corners[k].x == corners[low].x && corners[k].y < corners[low].y)) low = k;
    int32_t right = corners[0].x, top = corners[0].y;
    for (int k = 0; k < n; ++k) {
      onLeft += corners[k].x == corners[low].x;
      if (corners[k].x > right || (corners[k].x == right && corners[k].y > top))
        right = corners[k].x, top = corners[k].y;
    }
    if (onLeft != 2 || corners[(low + n - 1) % n].x != corners[low].x) {
      out->resize(before);
      return false;
    }
    ApartObject& made = out->emplace_back();
    made.x = right;
    made.y = top;
    BuiltObject& o = made.object;
    o.box = kEmptyBox;
    for (int k = 0; k < n; ++k) GrowBox(o.box, corners[k].x, corners[k].y);
    if (n == 4) {
      o.kind = kOutlineRectangle;
    } else {
      o.kind = kOutlinePolygon;
      o.points.reserve(size_t(n) + 1);
      for (int k = 0; k <= n; ++k) o.points.push_back(corners[(low + k) % n]);
    }
  }
  return true;
}
