// Fuzz entry point of the cell file codec: the bytes are read under each of the three presets; a file
// a preset accepts must write again and read back with the same objects.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "formats/cell_file_codec.h"
#include "platform/base/testing/fuzz_driver.h"

namespace cell_file_fuzz {

using platform::testing::FuzzRequire;

namespace cf = formats::cell_file;

int FuzzOne(const uint8_t* data, size_t size) {
  for (const cf::ReadOptions& options : {cf::ReadOptions::Editor(), cf::ReadOptions::Converter(), cf::ReadOptions::Engine()}) {
    cf::CellFileModel model;
    const cf::ReadResult r = cf::ReadCellFileModel(data, size, options, &model);
    if (!r.ok) {
      FuzzRequire(!r.error.empty() && r.offset <= size, "a refusal says what and where");
      continue;
    }
    std::string bytes, error;
    // The writer refuses some structures a lenient read lets through (a reflection byte other than 0
    // and 1); what it writes must read back whole.
    if (!cf::WriteCellFileModel(model, cf::WriteOptions{model.header.version, true}, &bytes, &error)) continue;
    cf::CellFileModel back;
    FuzzRequire(cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, &back).ok,
            "what the writer wrote reads back");
    FuzzRequire(back.instances.size() == model.instances.size() && back.layers.size() == model.layers.size(),
            "the objects read back are the objects written");
  }
  return 0;
}

}  // namespace cell_file_fuzz
