/*
 * Shows the selected paths as tapered polygons. The constructor takes the paths out of the cell,
 * and each accepted BuildTaperedPaths call replaces the last preview with pieces built from them.
 */
#include "editor/dialogs/preview/path_width_preview_tool.h"

#include <memory>

#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/document/path_width_build.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

CPathWidthPreviewTool::CPathWidthPreviewTool(CCellView* view) : CPreviewTool(view, kModePathWidthPreview) {
  HoldPaths();
}

int CPathWidthPreviewTool::HoldPaths() {
  // The callback answers true for what stays in the cell. BuildTaperedPaths casts held objects to
  // CPath unchecked and relies on this filter.
  return HoldSelection([](const CObj* o) { return o->GetKind() != kKindPath; });
}

int CPathWidthPreviewTool::BuildTaperedPaths(double start_width, double end_width) {
  if (held_.empty()) HoldPaths();
  // Written as a negation so that NaN is refused too.
  if (!(start_width > 0) || !(end_width > 0)) {
    platform::LogText(platform::kLogError, "ERROR>  The width must be larger than 0.\r\n");
    return 0;
  }
  if (held_.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  There is no path\r\n");
    return 0;
  }
  StartRun();
  platform::WaitCursor wait;
  for (const CObj* o : held_) {
    std::vector<std::unique_ptr<CObj>> pieces = TaperedPathPolygons(static_cast<const CPath&>(*o), start_width, end_width);
    for (auto& p : pieces) AddPreview(p.release());
  }
  return 1;
}
