#pragma once
// A project on disk for the extractor's tests: the two-input NAND gate of the device tests as cell NAND2
// ("lay/top.prj", its technology naming "nand2.rul" as EXTRACTION_RULE), and the windowless run over it
// with the clock fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/netlist/tests/mos_layout.h"
#include "engine/rules/run_entry.h"
#include "extractor/batch_extract.h"
#include "formats/cell_file_codec.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace extractor::testing {

namespace cf = formats::cell_file;

inline std::string ReadStream(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

class ExtractTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    out_ = std::tmpfile();
    err_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(out_);
    std::fclose(err_);
    TempDirTest::TearDown();
  }

  using CellLayers = std::vector<std::pair<std::string, std::vector<cf::Element>>>;
  // One cell of a project: its layers and its placements (instance elements).
  struct FixtureCell {
    std::string name;
    CellLayers layers;
    std::vector<cf::Element> instances;
  };

  // The project with `deck` as "lay/nand2.rul" (the MOS deck by default) and the layers of `cell`.
  void WriteProject(const std::string& deck = std::string(engine::testing::kMosDeckHead) + "*END\n",
                    const CellLayers& cell = engine::testing::Nand2Layers()) {
    WriteCells(deck, {{"NAND2", cell, {}}});
  }
  // The project of several cells, the first the one the run extracts.
  void WriteCells(const std::string& deck, const std::vector<FixtureCell>& cells) {
    top_ = cells.front().name;
    std::vector<std::string> layers;
    for (const FixtureCell& c : cells)
      for (const auto& layer : c.layers)
        if (std::find(layers.begin(), layers.end(), layer.first) == layers.end()) layers.push_back(layer.first);
    std::string tec = "%\tdefinition\n";
    for (const std::string& l : layers) tec += l + "\n";
    tec += "%\tgds_num\n";
    for (size_t i = 0; i < layers.size(); ++i) tec += layers[i] + "\t" + std::to_string(i + 1) + "\n";
    tec += "%\trule\nDRC_RULE\tnone.rul\nEXTRACTION_RULE\tnand2.rul\n";
    WriteTempFile("lay/top.tec", tec);
    std::string project = "[CHIP]\nTECH_FILE\ttop.tec\n[COMMON]\n";
    for (const FixtureCell& c : cells) project += "CELL\t" + c.name + "\t" + c.name + "._00\n";
    WriteTempFile("lay/top.prj", project);
    for (const FixtureCell& c : cells) {
      cf::CellFileModel model;
      model.header.version = 5000;
      model.header.has_units = true;
      int32_t id = 0;  // the shapes' ids, as the editor numbers them
      model.instances = c.instances;
      for (cf::Element& e : model.instances) e.id = ++id;
      for (const auto& [name, elements] : c.layers) {
        model.layers.push_back({name, elements});
        for (cf::Element& e : model.layers.back().elements) e.id = ++id;
      }
      std::string bytes, error;
      ASSERT_TRUE(cf::WriteCellFileModel(model, cf::WriteOptions{5000, true}, &bytes, &error)) << error;
      WriteTempFile("lay/" + c.name + "._00/layout.1", bytes);
    }
    WriteTempFile("lay/nand2.rul", deck);
  }

  int Run(std::vector<std::string> more = {}, engine::CRunSetup hooks = {}) {
    std::vector<std::string> args = {"-ok", "-p", "lay/top.prj", "-s", top_};
    args.insert(args.end(), more.begin(), more.end());
    if (!hooks.time_of_day) hooks.time_of_day = [] { return std::string("12:34:56"); };
    if (!hooks.local_date) hooks.local_date = [] { return std::string("01/02/27"); };
    std::rewind(out_);
    return RunExtractorWithoutWindow(args, TempDir(), out_, err_, hooks);
  }
  std::string Cell(const std::string& file) const { return ReadFileBytes(TempPath("lay/" + top_ + "._00/" + file)); }
  std::string Project(const std::string& file) const { return ReadFileBytes(TempPath("lay/" + file)); }
  bool CellHas(const std::string& file) const { return platform::FileExists(TempPath("lay/" + top_ + "._00/" + file)); }
  std::string Log() const { return Project("brenmo.log"); }
  std::string Err() { return ReadStream(err_); }

  std::string top_ = "NAND2";
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};

}  // namespace extractor::testing
