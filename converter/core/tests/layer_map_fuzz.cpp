// Fuzz entry point of the converter's technology reader: the bytes as the ".tec" file of every run kind.
// A read that fails says why in the run log and a table read holds at most 999 entries, each found by
// its own name.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "converter/core/layer_map.h"
#include "converter/core/run_context.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/testing/fuzz_driver.h"

namespace layer_map_fuzz {

using platform::testing::FuzzRequire;

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    static const std::string parent = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = parent + "/layer_map_fuzz-XXXXXX";
    FuzzRequire(mkdtemp(pattern.data()) != nullptr, "a private folder can be made");
    static const std::string made = pattern;
    // The remover only deletes below the folder it is given, so it is given the parent.
    std::atexit([] { platform::RemoveFolderTree(parent, made); });
    return pattern;
  }();
  return folder;
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  const std::string path = platform::JoinPath(Folder(), "t.tec");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FuzzRequire(f != nullptr, "the input can be written");
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  FuzzRequire(std::fclose(f) == 0 && written, "the input can be written");
  for (converter::RunKind kind : {converter::RunKind::kProjectToGdsii, converter::RunKind::kProjectToCif,
                                  converter::RunKind::kProjectToDxf}) {
    converter::CRecordingRunContext run;
    run.Values().work_folder = Folder();
    run.Values().kind = kind;
    converter::CLayerTable table;
    if (!converter::ReadTechLayerMap(run, "t.tec", &table)) {
      FuzzRequire(run.Contains("[Error]"), "a refused technology says why");
      continue;
    }
    FuzzRequire(table.LayerCount() <= converter::kMaxTableLayers, "at most 999 layers");
    for (int i = 0; i < table.LayerCount(); ++i) {
      const int found = table.Find(table.At(i).name);
      FuzzRequire(found >= 0 && found <= i, "every entry is found by its name");
    }
    converter::WriteLayerMappingReport(run, table);
  }
  return 0;
}

}  // namespace layer_map_fuzz
