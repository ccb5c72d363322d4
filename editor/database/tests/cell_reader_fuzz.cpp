// Fuzz entry points of the editor's readers of outside bytes: a cell file read into a cell (instances
// resolved against a placed cell of the current project), and the clipboard archive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/database/archive.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/database/quad_tree.h"
#include "platform/base/testing/fuzz_driver.h"

using platform::testing::FuzzRequire;

namespace cell_reader_fuzz {

int FuzzOne(const uint8_t* data, size_t size) {
  // A project whose cell "leaf" the instances of the bytes may place.
  CProject project;
  project.SetFilePath("fuzz.prj");
  project.SetLibraryNumber(0);
  auto* leaf = new CCell();
  leaf->SetName("leaf");
  leaf->SetBox({0, 0, 100, 100});
  project.AddCell(leaf);
  CProject* previous = SetCurrentProject(&project);
  CLayerNameList layers({"metal1"});
  CCell cell;
  std::string error;
  const bool read = ReadCellBytes(data, size, false, &cell, &layers, true, &error);
  FuzzRequire(read || !error.empty(), "a refused file says why");
  for (CObj* o : cell.Objects())
    if (o) FuzzRequire(!RectsApart(o->GetBox(), kQuadTreeRootBox), "every object read lies in the plane");
  SetCurrentProject(previous);
  return 0;
}

}  // namespace cell_reader_fuzz

namespace clipboard_fuzz {

int FuzzOne(const uint8_t* data, size_t size) {
  CArchive in(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < 1000; ++i) {
    bool ok = false;
    std::unique_ptr<CObj> obj(ReadObject(in, &ok));
    if (!ok || !obj) break;
    // What the archive gave can be written again.
    CArchive out;
    WriteObject(out, obj.get());
  }
  return 0;
}

}  // namespace clipboard_fuzz
