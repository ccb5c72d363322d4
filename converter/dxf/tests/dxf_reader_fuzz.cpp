// Fuzz entry point of the DXF reader: whatever the text, a failed read has its error line and a read
// that succeeded leaves every element on a layer of the table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converter/dxf/dxf_reader.h"
#include "platform/base/testing/fuzz_driver.h"

namespace dxf_reader_fuzz {

using platform::testing::FuzzRequire;

int FuzzOne(const uint8_t* data, size_t size) {
  using namespace converter;
  CRecordingRunContext run;
  RunValues& v = run.Values();
  v.circle_segments = 8, v.dxf_unit_nm = 1000, v.dxf_arc_resolution = 30;
  v.dxf_link = (size & 1) != 0, v.dxf_include_polylines = (size & 2) != 0;
  CCellDatabase db;
  db.SetProject(CCellDatabase::NewLibraryRecord("fuzz.prj", 0));
  CLayerTable table;
  table.SetLayerEntry("metal1", "CMF", 1, "M1", true);
  const bool ok = ReadDxfText(run, db, table, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.dxf");
  if (!ok) {
    FuzzRequire(run.Contains("[Error] "), "a failed read has its error line");
    return 0;
  }
  for (const auto& cell : db.Project()->cells)
    for (const LayerLists& l : cell->layers) FuzzRequire(l.layer >= 0 && l.layer < table.LayerCount(), "layers exist");
  return 0;
}

}  // namespace dxf_reader_fuzz
