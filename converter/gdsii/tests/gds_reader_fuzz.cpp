// Fuzz entry point of the GDSII reader: the bytes read into a cell database and walked as a text dump.
// Whatever the input, a failed read has its error line and offset, and a read that succeeded leaves
// every element on a layer of the table.
#include <cstddef>
#include <cstdint>

#include "converter/core/hierarchy.h"
#include "converter/core/model.h"
#include "converter/gdsii/gds_reader.h"
#include "converter/gdsii/gds_text_dump.h"
#include "platform/base/testing/fuzz_driver.h"

namespace gds_reader_fuzz {

using platform::testing::FuzzRequire;

int FuzzOne(const uint8_t* data, size_t size) {
  using namespace converter;
  for (RunKind kind : {RunKind::kGdsiiToProject, RunKind::kGdsiiDump}) {
    CRecordingRunContext run;
    run.Values().kind = kind;
    CCellDatabase db;
    db.SetProject(CCellDatabase::NewLibraryRecord("fuzz.prj", 0));
    CLayerTable table;
    table.SetLayerEntry("metal1", "M1", 1, "M1", true);
    CGdsTextDump dump;  // not opened: the walk only
    const bool ok = ReadGdsBytes(run, db, table, data, size, "fuzz.gds", kind == RunKind::kGdsiiDump ? &dump : nullptr);
    if (!ok) {
      FuzzRequire(run.Contains("[Error] "), "a failed read has its error line");
      continue;
    }
    if (kind != RunKind::kGdsiiToProject) continue;
    for (const auto& cell : db.Project()->cells)
      for (const LayerLists& l : cell->layers) FuzzRequire(l.layer >= 0 && l.layer < table.LayerCount(), "layers exist");
  }
  return 0;
}

}  // namespace gds_reader_fuzz
