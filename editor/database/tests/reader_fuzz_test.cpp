// The editor's fuzz entry points over a fixed corpus and deterministic mutations of it.
#include <gtest/gtest.h>

#include "editor/database/archive.h"
#include "editor/database/box.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "formats/cell_file_codec.h"
#include "platform/base/testing/fuzz_driver.h"

namespace cell_reader_fuzz {
// Each target sits in its own namespace because both are called FuzzOne with the same signature. A
// declaration whose parameters differ from the definition's would fail at link time.
int FuzzOne(const uint8_t* data, size_t size);
}
namespace clipboard_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}

namespace {

namespace cf = formats::cell_file;

TEST(ReaderFuzz, CellFileIntoACell) {
  cf::CellFileModel m;
  cf::Element array;
  array.kind = cf::ElementKind::kArray;
  array.cell_name = "leaf";
  array.box = {0, 0, 100, 100};
  array.columns = 4;
  array.rows = 3;
  array.column_spacing = 200;
  // A negative spacing puts the array's rows downwards, so the seed carries a signed value next to
  // the positive column spacing.
  array.row_spacing = -150;
  m.instances.push_back(array);
  cf::Element label;
  label.kind = cf::ElementKind::kLabel;
  label.origin = {5, 6};
  label.transform = {2, 1, 90, 5, 6};
  label.texts = {"text"};
  cf::Element poly;
  poly.kind = cf::ElementKind::kBoundary;
  poly.box = {0, 0, 9, 9};
  poly.points = {{0, 0}, {5, 9}, {9, 0}, {0, 0}};
  m.layers.push_back({"metal1", {label, poly}});
  std::string bytes, error;
  ASSERT_TRUE(cf::WriteCellFileModel(m, cf::WriteOptions(), &bytes, &error)) << error;
  // The expected count is the one seed plus 3000 mutations, 3001 runs in all. Adding a second seed
  // changes this number.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(cell_reader_fuzz::FuzzOne, {bytes}, 3000), 3001);
}

TEST(ReaderFuzz, ClipboardArchive) {
  CArchive out;
  CBox box(Rect{0, 0, 10, 20});
  WriteObject(out, &box);
  CInstance inst;
  inst.SetCellName("leaf");
  inst.SetColumns(2);
  inst.SetTransform(new CTransform());
  WriteObject(out, &inst);
  CPath path;
  path.SetCentre({{0, 0}, {100, 0}});
  path.SetWidth(10);
  // The outline follows from the centre line and the width: half of 10 on either side of y = 0
  // gives -5 and 5, and the first point is repeated to close the ring.
  path.SetOutline({{0, -5}, {100, -5}, {100, 5}, {0, 5}, {0, -5}});
  WriteObject(out, &path);
  CText text;
  text.SetText("a\nb");
  WriteObject(out, &text);
  EXPECT_EQ(platform::testing::RunFuzzCorpus(clipboard_fuzz::FuzzOne, {out.Bytes()}, 3000), 3001);
}

}  // namespace
