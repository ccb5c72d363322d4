/*
 * Writes check errors to the error file and the report, moving them into the top cell's
 * coordinates when the checked cell is a placed one. The WriteCheck functions hand WriteError a
 * callback that draws their edges, and WriteError decides how many placements to draw them under.
 * Polygon errors first pass from an edge queue through a temporary work file and are read back as
 * groups. A separate path marks the cells that lead to a target cell and then walks the hierarchy
 * to draw a polyline at its occurrences. Cached placements and marks live in the run context.
 */
#include "engine/layers/check_errors.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/verification_report.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine {
namespace {

constexpr char kErrorTemporary[] = "9TEMPERR";

// Holds two independent caches: the placements of one checked cell, and the marks for one target
// cell.
struct CheckErrorState {
  const CellRecord* kept_cell = nullptr;
  // Kept apart from kept_found so that a cell without placements is remembered too and not read
  // again for each error.
  bool kept_loaded = false;
  bool kept_found = false;
  std::vector<PlacementRecord> kept;
  std::unordered_map<const CellRecord*, bool> marks;  // decided cells: on a path to the target or not
};

// The state is made on first use in the current run's slot, so separate runs do not share it. The
// shared pointer to void still destroys it as a CheckErrorState, because make_shared fixed the
// deleter.
CheckErrorState& State() {
  std::shared_ptr<void>& slot = CurrentRun().check_errors;
  if (!slot) slot = std::make_shared<CheckErrorState>();
  return *static_cast<CheckErrorState*>(slot.get());
}

// The checked cell's placements in the top cell, read once per cell; null when it has none.
const std::vector<PlacementRecord>* KeptPlacements() {
  CheckErrorState& s = State();
  const CellRecord* cell = CurrentRunCell();
  // The result points into the state, so it holds only until another cell is loaded or
  // ForgetKeptPlacements is called.
  if (!s.kept_loaded || s.kept_cell != cell) {
    s.kept_cell = cell;
    s.kept_loaded = true;
    s.kept_found = false;
    if (!ReadCellPlacements(cell, &s.kept, &s.kept_found)) s.kept_found = false;
  }
  return s.kept_found && !s.kept.empty() ? &s.kept : nullptr;
}

// A null matrix means the coordinates are passed through unchanged.
void Map(int32_t x, int32_t y, const double* m, int32_t* ox, int32_t* oy) {
  if (!m) {
    *ox = x;
    *oy = y;
    return;
  }
  TransformPoint(x, y, ox, oy, m);
}

void EdgeItem(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const double* m) {
  int32_t a, b, c, d;
  Map(x1, y1, m, &a, &b);
  Map(x2, y2, m, &c, &d);
  WriteErrorEdge(a, b, c, d);
}

void EdgeReport(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const double* m) {
  int32_t a, b, c, d;
  Map(x1, y1, m, &a, &b);
  Map(x2, y2, m, &c, &d);
  WriteReportErrorEdge(a, b, c, d);
}

void Text(int32_t x, int32_t y, const double* m, const char* message) {
  int32_t a, b;
  Map(x, y, m, &a, &b);
  WriteErrorText(a, b, message);
}

// One error by the replay rules; `emit(m)` writes its items and report lines under the matrix m (null:
// as given).
template <class Emit>
int32_t WriteError(int32_t ax, int32_t ay, const char* message, Emit&& emit) {
  if (!ReplayingPlacements()) {
    BeginErrorGroup();
    emit(static_cast<const double*>(nullptr));
    Text(ax, ay, nullptr, message);
    EndErrorGroup();
    return 1;
  }
  const std::vector<PlacementRecord>* placements = KeptPlacements();
  // An empty list also comes back as null, so front() below has an element.
  if (!placements) return 0;
  switch (CurrentRuleSettings().CellErrorRep) {
    case 0: {
      const double* m = placements->front().m;
      BeginErrorGroup();
      emit(m);
      Text(ax, ay, m, message);
      EndErrorGroup();
      return 1;
    }
    case 1:
      BeginErrorGroup();
      for (const PlacementRecord& p : *placements) emit(p.m);
      Text(ax, ay, placements->front().m, message);
      EndErrorGroup();
      return 1;
    default:
      for (const PlacementRecord& p : *placements) {
        BeginErrorGroup();
        emit(p.m);
        Text(ax, ay, p.m, message);
        EndErrorGroup();
      }
      return int32_t(placements->size());
  }
}

int32_t Rounded(double v) { return int32_t(RoundHalfAway(v)); }

// Answers false so that ReadTemporary can log, mark the run failed and leave in one statement.
bool FailTemporary() {
  LogRunMessage("ERROR> CANNOT READ THE '%s' FILE ...", kErrorTemporary);
  MarkRunFailed();
  return false;
}

// The error temporary read back whole and checked: `groups` groups of edges (x1 y1 x2 y2 each).
bool ReadTemporary(int32_t groups, std::vector<std::vector<int32_t>>* out) {
  std::string bytes;
  if (!platform::ReadWholeFile(BuildWorkFilePath(kErrorTemporary) + ".GEO", &bytes))
    return FailTemporary();
  out->assign(size_t(groups), {});
  size_t at = 0;
  for (std::vector<int32_t>& g : *out) {
    int32_t k = 0;
    if (bytes.size() - at < 4) return FailTemporary();
    std::memcpy(&k, bytes.data() + at, 4);
    at += 4;
    // Dividing the bytes left, instead of multiplying the count, keeps a damaged count from
    // overflowing; it is rejected before any memory is sized by it.
    if (k < 0 || (bytes.size() - at) / 16 < size_t(k)) return FailTemporary();
    g.resize(size_t(k) * 4);
    if (k > 0) std::memcpy(g.data(), bytes.data() + at, size_t(k) * 16);
    at += size_t(k) * 16;
  }
  // Bytes left over mean the group count and the file disagree, which is treated as a read
  // failure.
  return at == bytes.size() || FailTemporary();
}

// Coordinates are rounded to whole units here, so each later replay starts from the same integers.
bool PutEdge(std::string* out, const EdgeRecord& r) {
  const int32_t v[4] = {Rounded(r.x1), Rounded(r.y1), Rounded(r.x2), Rounded(r.y2)};
  out->append(reinterpret_cast<const char*>(v), sizeof v);
  return true;
}

int32_t WriteBytes(std::FILE* file, const std::string& bytes, int32_t result) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() ? result : -1;
}

// Writes the temporary through `fill` (which answers the group count, or -1); -1 when it cannot be made.
template <class Fill>
int32_t MakeTemporary(Fill&& fill) {
  std::FILE* f = OpenWorkGeoFile(kErrorTemporary, "wb");
  if (!f) {
    LogRunMessage("ERROR> CANNOT OPEN THE '%s' FILE ...", kErrorTemporary);
    MarkRunFailed();
    return -1;
  }
  const int32_t groups = fill(f);
  // The file is closed even when `fill` failed, and the result of closing counts as well, since
  // buffered data may fail to reach the disk only then.
  const int closed = CloseWorkGeoFile(f, kErrorTemporary, 1);
  if (groups < 0 || closed != 0) {
    LogRunMessage("ERROR> CANNOT WRITE THE '%s' FILE ...", kErrorTemporary);
    MarkRunFailed();
    return -1;
  }
  return groups;
}

// The counter grows with each edge drawn, not with each error: a four-edge polygon under three
// placements in one group adds 12, while WriteError returns 1.
void PolygonItems(const std::vector<int32_t>& e, const double* m, int32_t* counter) {
  for (size_t i = 0; i + 3 < e.size(); i += 4) {
    EdgeItem(e[i], e[i + 1], e[i + 2], e[i + 3], m);
    EdgeReport(e[i], e[i + 1], e[i + 2], e[i + 3], m);
    if (counter) ++*counter;
  }
}

}  // namespace

// True when errors are found in a placed cell's own coordinates and must be carried into the top
// cell; for the top cell itself they are written as given.
bool ReplayingPlacements() {
  const int mode = CurrentRun().settings.check_mode;
  const CellRecord* cell = CurrentRunCell();
  return (mode == 1 || mode == 2) && cell && cell != CurrentRun().top_cell;
}

// Makes the next error read the placements again, even when the checked cell is the same.
void ForgetKeptPlacements() {
  CheckErrorState& s = State();
  s.kept_loaded = false;
  s.kept_cell = nullptr;
  s.kept.clear();
}

int32_t WriteCheckEdgeError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* message) {
  return WriteError(x1, y1, message, [&](const double* m) {
    EdgeItem(x1, y1, x2, y2, m);
    EdgeReport(x1, y1, x2, y2, m);
  });
}

int32_t WriteCheckEdgePairError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                                int32_t y4, const char* message) {
  return WriteError(x1, y1, message, [&](const double* m) {
    EdgeItem(x1, y1, x2, y2, m);
    EdgeItem(x3, y3, x4, y4, m);
    EdgeReport(x1, y1, x2, y2, m);
    EdgeReport(x3, y3, x4, y4, m);
  });
}

void WriteCheckCornerError(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                           const char* message, int32_t* counter) {
  // The error file gets both edges that meet at b, while the report gets just the corner point.
  const int32_t n = WriteError(ax, ay, message, [&](const double* m) {
    EdgeItem(ax, ay, bx, by, m);
    EdgeItem(bx, by, cx, cy, m);
    int32_t px, py;
    Map(bx, by, m, &px, &py);
    WriteReportErrorPoint(px, py);
  });
  if (counter) *counter += n;
}

int32_t WriteCheckQuadError(uint8_t s0, uint8_t s2, const int32_t xs1[4], const int32_t ys1[4], const int32_t xs2[4],
                            const int32_t ys2[4], const char* message) {
  return WriteError(xs1[1], ys1[1], message, [&](const double* m) {
    for (int k = 0; k < 4; ++k) {
      // Edges 1 and 3 are drawn regardless; edge 0 needs s0 equal to 2 and edge 2 needs s2 equal
      // to 2. The text therefore sits on edge 1, which is sure to be there.
      if ((k == 0 && s0 != 2) || (k == 2 && s2 != 2)) continue;
      EdgeItem(xs1[k], ys1[k], xs2[k], ys2[k], m);
      EdgeReport(xs1[k], ys1[k], xs2[k], ys2[k], m);
    }
  });
}

// Moves up to n edges from the source into one group of the temporary. The vertical-edge filter
// affects just the copy; the group receives each edge read.
int32_t WriteTempErrPolygon(std::FILE* file, int32_t n, CEdgeBufDiskQ* source, CEdgeBufDiskQ* copy,
                            bool non_vertical_only) {
  std::string bytes;
  bytes.reserve(4 + size_t(n > 0 ? n : 0) * 16);
  int32_t written = 0;
  // Holds the place of the count, which is filled in after the loop because the source may end
  // before n edges.
  bytes.append(4, '\0');
  EdgeRecord r;
  for (int32_t i = 0; i < n && source->ReadNext(&r); ++i) {
    if (copy && (!non_vertical_only || r.x1 != r.x2)) copy->AddRecord(r);
    PutEdge(&bytes, r);
    ++written;
  }
  std::memcpy(bytes.data(), &written, 4);
  return WriteBytes(file, bytes, 1);
}

// Starts a new group whenever the polygon id changes, so edges of one polygon must follow each
// other in the queue. Ids 7, 7, 9 give two groups with counts 2 and 1, 56 bytes in total.
int32_t WriteTempErrGroups(std::FILE* file, CEdgeBufDiskQ* queue) {
  std::string bytes;
  int32_t groups = 0;
  size_t count_at = 0;
  int32_t count = 0;
  int32_t polygon = 0;
  EdgeRecord r;
  while (queue->ReadNext(&r)) {
    // The count test opens the first group even when its polygon id equals the starting value 0.
    if (count == 0 || r.polygon != polygon) {
      if (count > 0) std::memcpy(bytes.data() + count_at, &count, 4);
      count_at = bytes.size();
      bytes.append(4, '\0');
      count = 0;
      polygon = r.polygon;
      ++groups;
    }
    PutEdge(&bytes, r);
    ++count;
    // The open group's count is still unknown and must be patched in memory, so only the bytes
    // before count_at may leave. A single group beyond 1 MiB therefore stays in the buffer whole.
    if (bytes.size() >= (size_t(1) << 20) && count_at > 0) {
      // Flush whole groups; the open one stays in the buffer.
      if (std::fwrite(bytes.data(), 1, count_at, file) != count_at) return -1;
      bytes.erase(0, count_at);
      count_at = 0;
    }
  }
  // The last group has no following id change to close it, so its count is set here.
  if (count > 0) std::memcpy(bytes.data() + count_at, &count, 4);
  return WriteBytes(file, bytes, groups);
}

int32_t WritePolygonErrorFromQueue(int32_t n, CEdgeBufDiskQ* source, CEdgeBufDiskQ* copy, const char* message,
                                   bool non_vertical_only) {
  if (!message) {
    // Nothing to replay: the edges go straight to the copy, without the temporary.
    EdgeRecord r;
    // The edges are consumed even without a copy, which leaves the source standing after this
    // polygon.
    for (int32_t i = 0; i < n && source->ReadNext(&r); ++i)
      if (copy && (!non_vertical_only || r.x1 != r.x2)) copy->AddRecord(r);
    return 0;
  }
  const int32_t made = MakeTemporary(
      [&](std::FILE* f) { return WriteTempErrPolygon(f, n, source, copy, non_vertical_only); });
  if (made < 0) {
    // The polygon still reaches the copy, so the check's output is whole.
    EdgeRecord r;
    for (int32_t i = 0; i < n && source->ReadNext(&r);) {
      ++i;
      if (copy && (!non_vertical_only || r.x1 != r.x2)) copy->AddRecord(r);
    }
    return 0;
  }
  std::vector<std::vector<int32_t>> groups;
  if (!ReadTemporary(1, &groups)) return 0;
  const std::vector<int32_t>& e = groups[0];
  // Without an edge there is no point to attach the text to.
  if (e.empty()) return 0;
  return WriteError(e[0], e[1], message, [&](const double* m) { PolygonItems(e, m, nullptr); });
}

// Writes one error per polygon in the queue and returns the number of errors, while edge_counter,
// which may be null, gathers the edges drawn.
int32_t WritePolygonErrorsByGroup(CEdgeBufDiskQ* queue, const char* message, int32_t* edge_counter) {
  if (!queue || queue->Total() == 0) return 0;
  const int32_t g = MakeTemporary([&](std::FILE* f) { return WriteTempErrGroups(f, queue); });
  if (g <= 0) return 0;
  std::vector<std::vector<int32_t>> groups;
  if (!ReadTemporary(g, &groups)) return 0;
  int32_t written = 0;
  for (const std::vector<int32_t>& e : groups) {
    if (e.empty()) continue;
    written += WriteError(e[0], e[1], message, [&](const double* m) { PolygonItems(e, m, edge_counter); });
  }
  return written;
}

// Marks are stored by cell without the target they were made for, so they must be cleared before
// marking for a different target.
void ClearCellMarks() { State().marks.clear(); }

bool CellIsMarked(const CellRecord* cell) {
  const auto& marks = State().marks;
  auto it = marks.find(cell);
  return it != marks.end() && it->second;
}

// Decides for `cell` and the cells below it whether the target can be reached, visiting each cell
// once. If the top places A and B and only A places the target, then the top, A and the target are
// marked true and B false.
bool MarkCellsOnPathTo(const CellRecord* cell, const CellRecord* target) {
  if (!cell) return false;
  auto& marks = State().marks;
  if (auto it = marks.find(cell); it != marks.end()) return it->second;
  if (cell == target) return marks[cell] = true;
  marks[cell] = false;  // a cycle never marks
  bool on_path = false;
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    if (s->kind != kShapeInstance && s->kind != kShapeArray) continue;
    // The loop goes on after a hit, because WalkCellOccurrences asks for the mark of each child.
    if (MarkCellsOnPathTo(s->placed.child, target)) on_path = true;
  }
  return marks[cell] = on_path;
}

// Draws n points as n - 1 edges without closing them, with the text at the first point. Nothing
// goes to the report here.
void WriteErrorPolyline(int32_t n, const int32_t* x, const int32_t* y, const char* message,
                        const PlacementRecord* placement) {
  if (n <= 0) return;
  const double* m = placement ? placement->m : nullptr;
  BeginErrorGroup();
  if (n == 1) {
    // A single point is drawn as an edge of zero length, so that the error still has an item.
    EdgeItem(x[0], y[0], x[0], y[0], m);
  } else {
    for (int32_t i = 0; i + 1 < n; ++i) EdgeItem(x[i], y[i], x[i + 1], y[i + 1], m);
  }
  Text(x[0], y[0], m, message);
  EndErrorGroup();
}

// Carries the combined placement down from the top and draws at each arrival at the target.
// MarkCellsOnPathTo must have run for the same target, since unmarked branches are cut off. Two
// placements of A with three targets inside it give six polylines.
void WalkCellOccurrences(const CellRecord* cell, const CellRecord* target, int32_t n, const int32_t* x,
                         const int32_t* y, const char* message, const PlacementRecord* placement) {
  if (!CellIsMarked(cell)) return;
  if (cell == target) {
    WriteErrorPolyline(n, x, y, message, placement);
    return;
  }
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    const PlacedBody& body = s->placed;
    if ((s->kind != kShapeInstance && s->kind != kShapeArray) || !body.placement || !CellIsMarked(body.child))
      continue;
    if (s->kind == kShapeInstance) {
      // Works on a copy, because composing with the parent changes the record, and the stored
      // placement is needed again for the cell's other occurrences.
      PlacementRecord p = *body.placement;
      if (ComposePlacement(&p, placement)) WalkCellOccurrences(body.child, target, n, x, y, message, &p);
      continue;
    }
    const ArrayDisplacement terms = PlacementMatrixTerms(body.placement, body.column_step, body.row_step);
    for (int32_t i = 0; i < body.columns; ++i) {
      for (int32_t j = 0; j < body.rows; ++j) {
        PlacementRecord p = *body.placement;
        if (!ArrayElementOffset(terms, i, j, p.offset_x, p.offset_y, &p.offset_x, &p.offset_y)) continue;
        // The element's offset has just changed, so the matrix must be rebuilt before it is
        // composed with the parent.
        BuildPlacementMatrix(&p);
        if (ComposePlacement(&p, placement)) WalkCellOccurrences(body.child, target, n, x, y, message, &p);
      }
    }
  }
}

// The walk starts from the identity placement, so points of a target equal to `top` keep their
// coordinates.
void WriteErrorAtEveryOccurrence(const CellRecord* top, const CellRecord* target, int32_t n, const int32_t* x,
                                 const int32_t* y, const char* message) {
  PlacementRecord identity{};
  InitIdentityPlacement(&identity);
  WalkCellOccurrences(top, target, n, x, y, message, &identity);
}

}  // namespace engine
