#include "bench/bench_project.h"

#include <cstdio>

#include "bench/big_cell.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/project.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

bool WriteBenchProject(const std::string& folder, BenchProject* out) {
  if (!platform::CreateFolders(folder)) return false;
  // The technology writer's progress line is the editor's, not the bench's.
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fprintf(stderr, "%.*s", int(text.size()), text.data());
  });
  CTechFile tech("");
  for (const char* name : kBenchLayers) tech.InsertLayerDef(name);
  if (!tech.WriteTech(platform::JoinPath(folder, "bench.tec"))) return false;

  CLayerNameList layers({kBenchLayers[0], kBenchLayers[1], kBenchLayers[2], kBenchLayers[3]});
  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "bench.prj"));
  project.SetLibraryNumber(0);
  project.SetTechFilePath("bench.tec");
  project.SetLayerNames(&layers);
  CProject* previous = CurrentProject();
  SetCurrentProject(&project);
  auto* cell = new CCell();
  cell->SetName("big");
  cell->SetProject(&project);
  project.AddCell(cell);
  cell->SetFolder(cell->MakeFolderName());
  bool ok = platform::CreateFolders(cell->GetFolderPath());
  cell->SetFlags(kCellLoaded);
  std::mt19937 rng(12345);
  FillBigCell(cell, &rng);
  ok = ok && cell->Save() == kSaveOk && project.SaveProjectFile();
  if (ok && out) {
    out->project = project.GetFullPath();
    out->cell_name = "big";
    out->cell_file = cell->GetFilePath();
    platform::FileInfo info;
    out->cell_bytes = platform::GetFileInfo(out->cell_file, &info) ? int64_t(info.size) : 0;
  }
  SetCurrentProject(previous);
  project.FreeCells();
  return ok;
}
