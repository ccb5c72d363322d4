// Fuzz entry point of the CIF reader: whatever the text, a failed read has its error line and a read
// that succeeded leaves every element on a layer of the table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converter/cif/cif_reader.h"
#include "platform/base/testing/fuzz_driver.h"

namespace cif_reader_fuzz {

using platform::testing::FuzzRequire;

int FuzzOne(const uint8_t* data, size_t size) {
  using namespace converter;
  CRecordingRunContext run;
  run.Values().circle_segments = 8;
  CCellDatabase db;
  db.SetProject(CCellDatabase::NewLibraryRecord("fuzz.prj", 0));
  CLayerTable table;
  table.SetLayerEntry("metal1", "CMF", 1, "M1", true);
  const bool ok = ReadCifText(run, db, table, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.cif");
  if (!ok) {
    FuzzRequire(run.Contains("[Error] "), "a failed read has its error line");
    return 0;
  }
  for (const auto& cell : db.Project()->cells)
    for (const LayerLists& l : cell->layers) FuzzRequire(l.layer >= 0 && l.layer < table.LayerCount(), "layers exist");
  return 0;
}

}  // namespace cif_reader_fuzz
