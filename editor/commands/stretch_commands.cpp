// The stretch commands of the edit group: the window stretches (edges or vertices), the edge and vertex
// moves and the orthogonal stretch. Without points each installs its tool, which later runs the same
// word with the points it showed; with points each calls one document operation and journals a success.

#include "editor/commands/document_commands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"

using CI = CCommandInterpreter;

namespace {

// The modes of the stretch tools.
constexpr int kToolWindowStretch = 26;
constexpr int kToolEdgeMove = 38;
constexpr int kToolVertexMove = 39;
constexpr int kToolOrthogonalStretch = 41;

// Selected kinds the vertex and orthogonal stretches take: rectangles and polygons.
constexpr int kBoxesAndBoundaries = 3;

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

void Journal(CCellDoc* doc, const CCommand& c) { doc->RecordCommand(c.GetName(), c.Args()); }

bool InstallTool(CCellDoc* doc, int mode, int variant, const char* fail) {
  CDocView* view = doc->GetCellView();
  CToolInstall record;
  record.mode = mode;
  record.variant = variant;
  if (!view || !view->InstallTool(record)) {
    Error(fail);
    return false;
  }
  return true;
}

int WindowStretchCommand(CCellDoc* doc, CCommand& c, int vertices) {
  const CCell* cell = doc->GetEditCell();
  if (!cell) return 0;
  if (cell->Selection().GetSize() == 0) {
    Error("ERROR>  More than One Object must be selected.\r\n");
    return 0;
  }
  const char* fail = vertices ? "ERROR>  Window Vertices Stretch Fail\r\n" : "ERROR>  Window Stretch Fail\r\n";
  const int n = c.GetArgCount();
  // Up to two arguments (ignored) start the tool.
  if (n <= 2) return InstallTool(doc, kToolWindowStretch, vertices, fail) ? 1 : 0;
  Point p[4];
  if (n > 4 || !CI::ParseStretchArgs(c, p)) {
    Error(vertices ? "ERROR>  Invalid Command\nUsage>  WindowVerticesStretch {pt pt pt pt}\r\n"
                   : "ERROR>  Invalid Command\nUsage>  WindowStretch {pt pt pt pt}\r\n");
    return 0;
  }
  CCommandHost* host = CommandHost();
  if (!host || !host->GetLayerPane()) return 0;
  const Rect window{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                    std::max(p[0].y, p[1].y)};
  if (!doc->WindowStretch(window, p[2], p[3], vertices)) {
    Error(fail);
    return 0;
  }
  Journal(doc, c);
  return 1;
}

// EdgeMove, VertexMove and OrthogonalObjectStretch: end points (or vertices), then the displacement.
int PointStretchCommand(CCellDoc* doc, CCommand& c, int code) {
  const CCell* cell = doc->GetEditCell();
  if (!cell) return 0;
  const int n = c.GetArgCount();
  if (code == 0x332) {
    if (!doc->CheckSelectionPolygons()) return 0;
  } else {
    if (CountSelectedOfKinds(cell, kBoxesAndBoundaries) != cell->Selection().GetSize()) {
      Error("ERROR>  Non Rectangle/Polygon object detected\r\n");
      return 0;
    }
    if (code == 0x334 && !doc->CheckSelectionOrthogonal()) return 0;
  }
  if (n == 0) {
    switch (code) {
      case 0x332: return InstallTool(doc, kToolEdgeMove, 0, "ERROR>  Edge Move Fail\r\n") ? 1 : 0;
      case 0x333: return InstallTool(doc, kToolVertexMove, 0, "ERROR>  Vertex Move Fail\r\n") ? 1 : 0;
      default: return InstallTool(doc, kToolOrthogonalStretch, 0, "ERROR>  Orthogonal Window Stretch Fail\r\n") ? 1 : 0;
    }
  }
  std::vector<Point> points;
  const bool pairs = code != 0x333;
  if ((pairs && n % 2 == 0) || !CI::ParsePointList(c, &points) || int(points.size()) != n) {
    Error(code == 0x332   ? "ERROR>  Invalid Command\nUsage>  EdgeMove {{pt pt}+ pt}\r\n"
          : code == 0x333 ? "ERROR>  Invalid Command\nUsage>  VertexMove {{pt}+ pt}\r\n"
                          : "ERROR>  Invalid Command\nUsage>  OrthogonalObjectStretch {{pt pt}+ pt}\r\n");
    return 0;
  }
  int done = 0;
  if (code == 0x332)
    done = doc->EdgeMove(points.data(), (n - 1) / 2, 1);
  else if (code == 0x333)
    done = doc->VertexMove(points.data(), n - 1, 1);
  else
    done = doc->OrthogonalObjectStretch(points.data(), (n - 1) / 2, 1);
  if (!done) return 0;
  Journal(doc, c);
  return 1;
}

}  // namespace

int RunStretchCommandOn(CCellDoc* doc, int code, CCommand& command) {
  switch (code) {
    case 0x30A: return WindowStretchCommand(doc, command, 0);
    case 0x33E: return WindowStretchCommand(doc, command, 1);
    case 0x332:
    case 0x333:
    case 0x334: return PointStretchCommand(doc, command, code);
    default: return 0;
  }
}
