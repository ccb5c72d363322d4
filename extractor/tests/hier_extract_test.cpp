// Hierarchical extraction: the inverter chain with INV as HCELL gives one ".SUBCKT" and two calls, and
// its netlist, expanded, has the flat run's transistors on the flat run's nets.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extractor/tests/extract_fixture.h"
#include "extractor/batch_extract.h"
#include "formats/shape_files.h"
#include "platform/base/process.h"
#include "extractor/tests/inverter_chain.h"
#include "extractor/tests/netlist_graph.h"

namespace extractor {
namespace {

using testing::ExtractTest;
namespace cf = formats::cell_file;

TEST_F(ExtractTest, AHierarchicalNetlistExpandsToTheFlatRunsConnectivity) {
  const std::vector<FixtureCell> cells = {
      {"CHAIN", testing::ChainLayers(), {testing::InverterAt(0), testing::InverterAt(10000)}},
      {"INV", testing::InverterLayers(), {}}};
  WriteCells(testing::InverterDeck("FLAT"), cells);
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string flat = Cell("EXTRACT.1");
  WriteCells(testing::InverterDeck("HIER"), cells);
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string hier = Cell("EXTRACT.1");
  EXPECT_NE(hier.find(".SUBCKT INV"), std::string::npos) << hier;
  EXPECT_NE(hier.find(".ENDS"), std::string::npos) << hier;

  const testing::NetlistGraph f = testing::ReadNetlistGraph(flat), h = testing::ReadNetlistGraph(hier);
  EXPECT_EQ(f.devices.size(), 4u) << flat;
  EXPECT_EQ(f.subcircuit_calls, 0u);
  EXPECT_EQ(h.subcircuit_calls, 2u) << hier;
  EXPECT_EQ(testing::GraphSignature(h), testing::GraphSignature(f)) << flat << hier;
  // A, the middle net, Y, VDD and GND, each transistor with its bulk.
  EXPECT_NE(testing::GraphSignature(f).find("4 devices, 5 nets"), std::string::npos) << flat;
}

// Three levels of HCELLs: TOP places PAIR twice, PAIR places INV twice, so each PAIR's calls of INV come
// from PAIR's own placement table. PAIR draws its own M1 where its nets reach its frame (the ends and
// the rails over the whole width, as a cell's pins are its own labelled geometry on its frame).
TEST_F(ExtractTest, AThreeLevelHierarchyExpandsToTheFlatRunsConnectivity) {
  using engine::testing::CellBox;
  using engine::testing::CellText;
  const auto placed = [](const char* cell, int32_t x, int32_t width) {
    cf::Element e = testing::InverterAt(x);
    e.cell_name = cell;
    e.box = {x, 0, x + width, 20000};
    return e;
  };
  const std::vector<FixtureCell> cells = {
      {"TOP",
       {{"M1",
         {CellBox(-2000, 9000, 500, 10000), CellBox(39500, 9000, 42000, 10000), CellText(-1500, 9500, "A"),
          CellText(41500, 9500, "Y")}}},
       {placed("PAIR", 0, 20000), placed("PAIR", 20000, 20000)}},
      {"PAIR",
       {{"M1",
         {CellBox(0, 9000, 1000, 10000), CellBox(19000, 9000, 20000, 10000), CellBox(0, 0, 20000, 1500),
          CellBox(0, 18500, 20000, 20000), CellText(500, 9500, "PIN"), CellText(19500, 9500, "POUT"),
          CellText(500, 500, "GND"), CellText(500, 19500, "VDD")}}},
       {placed("INV", 0, 10000), placed("INV", 10000, 10000)}},
      {"INV", testing::InverterLayers(), {}}};
  WriteCells(testing::InverterDeck("FLAT"), cells);
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string flat = Cell("EXTRACT.1");
  std::string deck = testing::InverterDeck("HIER");
  deck.replace(deck.find("HCELL = INV"), 11, "HCELL = INV\nHCELL = PAIR");
  WriteCells(deck, cells);
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string hier = Cell("EXTRACT.1");
  EXPECT_NE(hier.find(".SUBCKT INV"), std::string::npos) << hier;
  EXPECT_NE(hier.find(".SUBCKT PAIR"), std::string::npos) << hier;

  const testing::NetlistGraph f = testing::ReadNetlistGraph(flat), h = testing::ReadNetlistGraph(hier);
  EXPECT_EQ(f.devices.size(), 8u) << flat;
  EXPECT_EQ(h.subcircuit_calls, 6u) << hier;  // two of PAIR, two of INV in each
  EXPECT_EQ(testing::GraphSignature(h), testing::GraphSignature(f)) << flat << hier;
  // A, three middle nets, Y, VDD and GND.
  EXPECT_NE(testing::GraphSignature(f).find("8 devices, 7 nets"), std::string::npos) << flat;
}

// The shape file of a hierarchical run with the inverter placed three times: the cell's devices carry
// their outline once per placement, mapped into the top cell, and each call is an instance record with
// the placed cell's box; the numbers count devices and instances together.
TEST_F(ExtractTest, AHierarchicalRunWritesInstanceRecordsAndEveryPlacementsShapes) {
  WriteCells(testing::InverterDeck("HIER"),
             {{"CHAIN",
               testing::ChainLayers(),
               {testing::InverterAt(0), testing::InverterAt(10000), testing::InverterAt(20000)}},
              {"INV", testing::InverterLayers(), {}}});
  ASSERT_EQ(Run({"-shape"}), engine::kRunCompleted) << Log();
  std::vector<formats::shape_files::DeviceShapeRecord> records;
  std::string error;
  ASSERT_TRUE(formats::shape_files::ReadDeviceShapeFile(Cell("devshape.1"), &records, &error)) << error;
  std::vector<const formats::shape_files::DeviceShapeRecord*> instances, devices;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    EXPECT_EQ(r.number, std::to_string(i + 1));
    (r.name[0] == 'X' ? instances : devices).push_back(&r);
  }
  ASSERT_EQ(instances.size(), 3u) << Cell("EXTRACT.1");
  ASSERT_EQ(devices.size(), 2u) << Cell("EXTRACT.1");
  for (const auto* x : instances) {
    EXPECT_EQ(x->kind, formats::shape_files::kKindResistor);
    EXPECT_TRUE(x->model.empty());
    EXPECT_TRUE(x->terminals.empty());
    ASSERT_EQ(x->shapes.size(), 1u);
    EXPECT_EQ(x->shapes[0].size(), 5u);
  }
  // The calls' boxes are one placement step apart.
  for (size_t i = 1; i < instances.size(); ++i) {
    EXPECT_EQ(instances[i]->shapes[0][0].x - instances[i - 1]->shapes[0][0].x, 10000);
    EXPECT_EQ(instances[i]->shapes[0][0].y, instances[0]->shapes[0][0].y);
  }
  // Each device's polygons three times, a placement step apart.
  for (const auto* d : devices) {
    EXPECT_NE(d->name.find(":INV"), std::string::npos) << d->name;
    ASSERT_EQ(d->shapes.size() % 3, 0u) << d->name;
    const size_t third = d->shapes.size() / 3;
    for (size_t k = 0; k + third < d->shapes.size(); ++k) {
      ASSERT_EQ(d->shapes[k].size(), d->shapes[k + third].size());
      for (size_t p = 0; p < d->shapes[k].size(); ++p) {
        EXPECT_EQ(d->shapes[k + third][p].x - d->shapes[k][p].x, 10000) << d->name;
        EXPECT_EQ(d->shapes[k + third][p].y, d->shapes[k][p].y) << d->name;
      }
    }
  }
}

// The coordinate file of a HIER run on a 3 x 2 array placement of the inverter: the subcircuit's two
// transistors, and the top cell's six calls, one per array element, columns outer and rows inner.
TEST_F(ExtractTest, AnArraysCallsEachHaveTheirCoordinateLine) {
  const std::string gen = TempPath("gen");
  ASSERT_EQ(platform::RunProcess(SCMOS_GENERATE_PATH, {gen, "--array", "3", "2"}, {}), 0);
  std::string deck = ReadFileBytes(TempPath("gen/invarray_h/scmos.rul"));
  deck.replace(deck.find("CHECK-MODE = FLAT"), 17, "CHECK-MODE = HIER\nHCELL = inv_h");
  WriteTempFile("gen/invarray_h/hier.rul", deck);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunExtractorWithoutWindow({"-ok", "-p", TempPath("gen/invarray_h/invarray_h.prj"), "-s",
                                                "invarray_h", "-r", TempPath("gen/invarray_h/hier.rul"), "-shape"},
                                               TempDir(), out, err, {});
  std::fclose(out);
  std::fclose(err);
  ASSERT_EQ(status, engine::kRunCompleted) << ReadFileBytes(TempPath("gen/invarray_h/brenmo.log"));
  const std::string stars = "****************************************\n";
  const std::string none = "*Q\t0\n*C\t0\n*R\t0\n*D\t0\n*B\t0\n";
  EXPECT_EQ(ReadFileBytes(TempPath("gen/invarray_h/invarray_h._00/coord.1")),
            "*VERSION RAR2004 HIER\n" + stars + "*SUBCKT INV_H                          *\n" + stars + "*M\t2\n" + none +
                "*X\t0\nM1\t\t7\t8\nM2\t\t7\t26\n*ENDS\n" + stars + "*SUBCKT TOP INVARRAY_H                 *\n" +
                stars + "*M\t0\n" + none +
                "*X\t6\n"
                "X1\t\t0\t0 [ 0 1 1 0 0 ]\n"
                "X2\t\t0\t48 [ 0 1 1 0 48000 ]\n"
                "X3\t\t16\t0 [ 0 1 1 16000 0 ]\n"
                "X4\t\t16\t48 [ 0 1 1 16000 48000 ]\n"
                "X5\t\t32\t0 [ 0 1 1 32000 0 ]\n"
                "X6\t\t32\t48 [ 0 1 1 32000 48000 ]\n"
                "*ENDS\n");
}

// The generator's labelled array: every inverter's input named, the rails vdd and gnd, so the FLAT
// netlist names each stage's nodes by their labels.
TEST_F(ExtractTest, TheLabelledArraysNetlistNamesEveryInput) {
  ASSERT_EQ(platform::RunProcess(SCMOS_GENERATE_PATH, {TempPath("gen"), "--array", "3", "2", "--labels"}, {}), 0);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunExtractorWithoutWindow(
      {"-ok", "-p", TempPath("gen/invarray/invarray.prj"), "-s", "invarray"}, TempDir(), out, err, {});
  std::fclose(out);
  std::fclose(err);
  ASSERT_EQ(status, engine::kRunCompleted) << ReadFileBytes(TempPath("gen/invarray/brenmo.log"));
  const std::string netlist = ReadFileBytes(TempPath("gen/invarray/invarray._00/EXTRACT.1"));
  const testing::NetlistGraph g = testing::ReadNetlistGraph(netlist);
  EXPECT_EQ(g.devices.size(), 12u) << netlist;
  for (const char* name : {"IN_0_0", "IN_1_0", "IN_2_0", "IN_0_1", "IN_1_1", "IN_2_1", "VDD", "GND"})
    EXPECT_NE(netlist.find(std::string(" ") + name + " "), std::string::npos) << name << netlist;
}

}  // namespace
}  // namespace extractor
