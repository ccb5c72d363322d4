// The net traced in the editor is the extractor's net: a small layout of M1, POLY and CONT is extracted
// by the extractor with shapes, read back into the database, traced from a spine shape, and the union of
// the traced shapes compared with the union of the net's polygons in "netshape.1".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/project.h"
#include "editor/verification/nets/net_tracer.h"
#include "editor/verification/nets/shape_file_reader.h"
#include "editor/verification/nets/tests/polygon_difference.h"
#include "engine/netlist/tests/mos_layout.h"
#include "extractor/batch_extract.h"
#include "formats/cell_file_codec.h"
#include "geometry/planar.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

namespace cf = formats::cell_file;
using engine::testing::CellBox;
using net_testing::Differences;

class ExtractedNetTest : public platform::testing::TempDirTest {};

TEST_F(ExtractedNetTest, TheTracedShapesCoverTheExtractedNet) {
  // An M1 comb: a spine and five fingers; contacts in the first three fingers' tops join three poly
  // bars, the fourth bar crosses its finger without a contact, and one M1 box stands apart.
  std::vector<cf::Element> m1 = {CellBox(0, 0, 10000, 1000), CellBox(20000, 0, 21000, 1000)};
  std::vector<cf::Element> poly, cont;
  for (int i = 0; i < 5; ++i) m1.push_back(CellBox(i * 2000, 1000, i * 2000 + 500, 5000));
  for (int i = 0; i < 4; ++i) poly.push_back(CellBox(i * 2000, 3500, i * 2000 + 500, 8000));
  for (int i = 0; i < 3; ++i) cont.push_back(CellBox(i * 2000 + 100, 4000, i * 2000 + 400, 4500));
  // A poly polygon bridging the first two bars above their tops.
  cf::Element bridge;
  bridge.kind = cf::ElementKind::kBoundary;
  bridge.points = {{0, 8000}, {2500, 8000}, {2500, 9000}, {1000, 9000}, {1000, 8500}, {0, 8500}, {0, 8000}};
  bridge.box = {0, 8000, 2500, 9000};
  poly.push_back(bridge);
  const std::vector<std::pair<std::string, std::vector<cf::Element>>> layers = {
      {"M1", m1}, {"POLY", poly}, {"CONT", cont}};

  WriteTempFile("lay/top.tec",
                "%\tdefinition\nM1\nPOLY\nCONT\n%\tgds_num\nM1\t1\nPOLY\t2\nCONT\t3\n%\trule\nDRC_RULE\tnone.rul\n"
                "EXTRACTION_RULE\tnets.rul\n");
  WriteTempFile("lay/top.prj", "[CHIP]\nTECH_FILE\ttop.tec\n[COMMON]\nCELL\tCOMB\tCOMB._00\n");
  WriteTempFile("lay/nets.rul",
                "*DESCRIPTION\nCHECK-MODE = FLAT\n*INPUT-LAYER\nCONNECT-LAYER = M1 POLY\n*OPERATION\n"
                "CONNECT M1 POLY BY CONT\n*END\n");
  cf::CellFileModel model;
  model.header.version = 5000;
  model.header.has_units = true;
  int32_t id = 0;
  for (const auto& [name, elements] : layers) {
    model.layers.push_back({name, elements});
    for (cf::Element& e : model.layers.back().elements) e.id = ++id;
  }
  std::string bytes, error;
  ASSERT_TRUE(cf::WriteCellFileModel(model, cf::WriteOptions{5000, true}, &bytes, &error)) << error;
  const std::string cell_path = WriteTempFile("lay/COMB._00/layout.1", bytes);

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status =
      extractor::RunExtractorWithoutWindow({"-ok", "-p", "lay/top.prj", "-s", "COMB", "-shape"}, TempDir(), out, err);
  std::fclose(out);
  std::fclose(err);
  ASSERT_EQ(status, 0) << ReadFileBytes(TempPath("lay/brenmo.log"));

  platform::ScriptedPrompts prompts;
  ShapeFileReader reader;
  auto nets = reader.ReadNets(TempPath("lay/COMB._00"));
  ASSERT_NE(nets, nullptr) << (prompts.Calls().empty() ? "" : prompts.Calls()[0].text);

  CProject project;
  CProject* previous = SetCurrentProject(&project);
  auto* cell = new CCell();
  cell->SetName("COMB");
  cell->SetProject(&project);
  project.AddCell(cell);
  CLayerNameList names({"M1", "POLY", "CONT"});
  ASSERT_TRUE(ReadCellFile(cell_path, cell, &names, false, &error)) << error;
  cell->SetFlags(kCellLoaded);

  NetTracer tracer(&names);
  ASSERT_GE(tracer.AddRule("M1", "POLY", "CONT"), 0);
  // Traced from the spine and from the apart box; each must be one net of the file.
  for (const Point& click : {Point{100, 500}, Point{20500, 500}}) {
    const CObj* start = nullptr;
    for (CObj* o : cell->Objects())
      if (o && o->GetLayer() == 0 && o->GetBox().left <= click.x && click.x <= o->GetBox().right &&
          o->GetBox().bottom <= click.y && click.y <= o->GetBox().top)
        start = o;
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(tracer.Start(cell, start), NetTracer::Outcome::kTraced);
    NetRecord traced;
    tracer.BuildResult(&traced);
    const NetRecord* extracted = nullptr;
    for (const NetRecord& n : *nets)
      for (const ShapePolygon& p : n.polygons)
        if (PointInPolygon(p.data(), int(p.size()), click.x, click.y)) extracted = &n;
    ASSERT_NE(extracted, nullptr) << click.x;
    const auto [traced_only, extracted_only] = Differences(traced.polygons, extracted->polygons);
    EXPECT_EQ(traced_only, 0.0) << click.x;
    EXPECT_EQ(extracted_only, 0.0) << click.x;
    EXPECT_EQ(traced.box, extracted->box) << click.x;
  }
  SetCurrentProject(previous);
}

}  // namespace
