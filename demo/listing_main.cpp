// Opens a project and prints its cells, their object counts by kind and their hierarchy; closing writes
// the hierarchy cache, so a second listing opens without scanning the cell files.
// Usage: demo_listing <project.prj>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "editor/commands/headless/tech_layer_names.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/technology/tech_file.h"
#include "platform/base/log.h"

namespace {

const char* KindName(uint8_t kind) {
  switch (kind) {
    case kKindBox: return "boxes";
    case kKindBoundary: return "polygons";
    case kKindPath: return "paths";
    case kKindText: return "labels";
    case kKindInstance: return "instances";
    case kKindCircle: return "circles";
    case kKindEllipse: return "ellipses";
    default: return "others";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_listing <project.prj>\n");
    return 2;
  }
  // Messages of the database and the technology go to stderr, one a line, apart from the listing.
  platform::SetLogReceiver([](int, std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  });
  CTechFile tech("");
  CTechLayerNames layers(&tech);
  auto* project = new CProject();
  project->SetFilePath(argv[1]);
  project->SetLibraryNumber(0);
  project->SetLayerNames(&layers);
  SetCurrentProject(project);
  // Open links the hierarchy from the cache a previous listing left, or scans the cell files.
  bool ok = project->Open();
  if (ok && !project->GetTechFilePath().empty()) tech.ReadTech(project->GetTechFileFullPath().c_str());
  if (!ok) {
    std::fprintf(stderr, "demo_listing: cannot open %s\n", argv[1]);
    SetCurrentProject(nullptr);
    delete project;
    return 1;
  }
  std::printf("Project %s (technology %s, %d layers)\n", project->GetFullPath().c_str(),
              project->GetTechFilePath().c_str(), tech.GetLayerCount());
  int failed = 0;
  for (CCell* cell : project->Cells()) {
    if (cell->HasFlags(kCellPlaceholder)) {
      std::printf("  cell %-10s missing\n", cell->GetName().c_str());
      continue;
    }
    if (!cell->Load()) {
      ++failed;
      std::printf("  cell %-10s cannot be read\n", cell->GetName().c_str());
      continue;
    }
    std::map<std::string, int> counts;
    for (CObj* o : cell->Objects())
      if (o) ++counts[std::string_view(o->GetRuntimeClass()) == "CPin" ? "pins" : KindName(o->GetKind())];
    const Rect& b = cell->GetBox();
    std::printf("  cell %-10s %3d objects, box (%d,%d;%d,%d), level %d:", cell->GetName().c_str(),
                cell->CountObjects(), b.left, b.bottom, b.right, b.top, cell->GetLevel());
    for (const auto& [kind, n] : counts) std::printf(" %d %s", n, kind.c_str());
    std::printf("\n");
  }
  std::printf("hierarchy: %s\n", project->HierarchyFromCache() ? "read from the cache" : "rebuilt from the cell files");
  for (CCell* cell : project->Cells()) {
    std::printf("  %-10s level %d, children:", cell->GetName().c_str(), cell->GetLevel());
    int n = 0;
    for (CCell* child : cell->Children())
      if (child) std::printf("%s %s", n++ ? "," : "", child->GetName().c_str());
    std::printf("%s\n", n ? "" : " none");
  }
  std::printf("Hierarchy:\n");
  std::function<void(CCell*, int)> print = [&](CCell* cell, int depth) {
    std::printf("  %*s%s\n", depth * 2, "", cell->GetName().c_str());
    if (depth > 32) return;
    for (CCell* child : cell->Children()) print(child, depth + 1);
  };
  for (CCell* top : project->TopCells()) print(top, 0);
  // Closing leaves the hierarchy cache for the next opening.
  if (!project->WriteHierarchyCache()) std::fprintf(stderr, "demo_listing: the hierarchy cache was not written\n");
  SetCurrentProject(nullptr);
  delete project;
  return failed ? 1 : 0;
}
