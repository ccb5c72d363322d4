// Fuzz entry point of the clipboard block reader: any bytes either give objects that can be written
// again, or nothing at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "platform/base/testing/fuzz_driver.h"

using platform::testing::FuzzRequire;

namespace clipboard_block_fuzz {

int FuzzOne(const uint8_t* data, size_t size) {
  CClipboardBlock block;
  const bool read = ReadClipboardBlock(std::string(reinterpret_cast<const char*>(data), size), &block);
  FuzzRequire(read || block.objects.GetSize() == 0, "a refused block keeps no object");
  if (read) {
    const std::string again = WriteClipboardBlock(block.project_path, block.serial, block.cell_name, block.objects);
    CClipboardBlock twice;
    FuzzRequire(ReadClipboardBlock(again, &twice) && twice.objects.GetSize() == block.objects.GetSize(),
                "a block read can be written and read again");
    for (CObj* o : twice.objects) delete o;
  }
  for (CObj* o : block.objects) delete o;
  return 0;
}

}  // namespace clipboard_block_fuzz
