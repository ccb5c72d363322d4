// Fuzz entry point of the checker's cell reader: the bytes read by the cell file codec with the engine's
// options into the engine sink, in a run of their own. A refused file must say why in the run's
// messages; whatever was read is freed with the cell and the run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/layers/cell_reader.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "platform/base/testing/fuzz_driver.h"

namespace cell_reader_fuzz {

using platform::testing::FuzzRequire;
namespace cf = formats::cell_file;

int FuzzOne(const uint8_t* data, size_t size) {
  std::string log;
  engine::CRunSetup setup;
  setup.echo = [&log](std::string_view text) { log += text; };
  engine::CRunContext run(setup);
  engine::CRunScope scope(run);
  FuzzRequire(engine::InitRunPools(), "the pools are made");
  engine::AddLayerName("METAL1");
  engine::MarkLayerFromTechnology("METAL1");
  engine::AddLayerName("RULE_ONLY");  // a layer only a deck declares: a cell naming it is refused
  engine::CellRecord* cell = engine::NewCellRecord("FUZZ", "fuzz._00", 1, 0);
  FuzzRequire(cell != nullptr, "a cell record");
  engine::CEngineCellSink sink(cell);
  const cf::ReadResult r = cf::ReadCellFile(data, size, cf::ReadOptions::Engine(), &sink);
  if (!r.ok) {
    engine::LogCellFileFailure(r);
    FuzzRequire(log.find("ERROR> INVALID FORMAT.\n") != std::string::npos, "a refusal ends with its message");
  }
  engine::FreeCellRecord(cell);
  return 0;
}

}  // namespace cell_reader_fuzz
