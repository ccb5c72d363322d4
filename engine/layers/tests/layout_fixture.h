#pragma once
// Small layouts on disk for the cell reader and expansion tests: a project "lay/top.prj" with its
// technology and one "layout.1" per cell, written by the cell file codec's writer (or given as bytes).
// The run context is the test's own (run_fixture.h); Open() reads the project as a run does.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/layers/run_inputs.h"
#include "engine/layers/tests/project_fixture.h"
#include "engine/layers/tests/run_fixture.h"
#include "platform/base/files.h"
#include "formats/cell_file_codec.h"

namespace engine::testing {

namespace cf = formats::cell_file;

inline cf::Element Box(int32_t l, int32_t b, int32_t r, int32_t t) {
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  e.points = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
  e.box = {l, b, r, t};
  return e;
}
inline cf::Element Polygon(std::vector<cf::Point> points) {
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  e.points = std::move(points);
  return e;
}
inline cf::Element Instance(const std::string& cell, int32_t x, int32_t y, double angle = 0, bool mirror = false) {
  cf::Element e;
  e.kind = cf::ElementKind::kInstance;
  e.cell_name = cell;
  e.transform.x = x;
  e.transform.y = y;
  e.transform.angle = angle;
  e.transform.reflection = mirror ? 1 : 0;
  return e;
}
inline cf::Element Array(const std::string& cell, int32_t columns, int32_t rows, int32_t dx, int32_t dy, int32_t x = 0,
                         int32_t y = 0) {
  cf::Element e = Instance(cell, x, y);
  e.kind = cf::ElementKind::kArray;
  e.columns = columns;
  e.rows = rows;
  e.column_spacing = dx;
  e.row_spacing = dy;
  return e;
}
inline cf::Element Text(int32_t x, int32_t y, const std::string& content) {
  cf::Element e;
  e.kind = cf::ElementKind::kLabel;
  e.origin = {x, y};
  e.texts = {content};
  return e;
}

// One cell: elements by layer (layer "" holds the placements).
struct CellSpec {
  std::vector<std::pair<std::string, std::vector<cf::Element>>> layers;
  std::vector<cf::Element> placements;
  int32_t version = 5000;
};

inline std::string CellFileBytes(const CellSpec& spec) {
  cf::CellFileModel model;
  model.header.version = spec.version;
  model.header.has_units = spec.version >= 2500;
  model.instances = spec.placements;
  for (const auto& [name, elements] : spec.layers) model.layers.push_back({name, elements});
  std::string bytes, error;
  EXPECT_TRUE(cf::WriteCellFileModel(model, cf::WriteOptions{spec.version, true}, &bytes, &error)) << error;
  return bytes;
}

class LayoutTest : public RunTest {
 protected:
  void SetUp() override {
    echoed_.clear();
    RunTest::SetUp();
  }
  // Technology layers (with GDS numbers 1, 2 ...) and the project's cells in CELL-line order.
  std::vector<std::string> tech_layers = {"M1", "M2", "VIA"};
  std::string extra_chip_lines;

  void WriteCell(const std::string& name, const CellSpec& spec) { WriteCellBytes(name, CellFileBytes(spec)); }
  void WriteCellBytes(const std::string& name, const std::string& bytes) {
    if (std::find(cells_.begin(), cells_.end(), name) == cells_.end()) cells_.push_back(name);
    WriteTempFile("lay/" + name + "._00/layout.1", bytes);
  }
  void WriteProjectFile() {
    std::string tec = "%\tdefinition\n";
    for (const std::string& l : tech_layers) tec += l + "\n";
    tec += "%\tgds_num\n";
    for (size_t i = 0; i < tech_layers.size(); ++i) tec += tech_layers[i] + "\t" + std::to_string(i + 1) + "\n";
    WriteTempFile("lay/top.tec", tec);
    std::string prj = "[CHIP]\nTECH_FILE\ttop.tec\n" + extra_chip_lines + "[COMMON]\n";
    for (const std::string& c : cells_) prj += "CELL\t" + c + "\t" + c + "._00\n";
    WriteTempFile("lay/top.prj", prj);
    WriteTempFile("lay/rules.rul", "*DESCRIPTION\n*END\n");
  }
  // Reads the project with `top` as the top cell; the work folder is "lay/<top>._00/VERIFY".
  bool Open(const std::string& top, int check_mode = 0) {
    WriteProjectFile();
    Run().settings.check_mode = check_mode;
    if (!OpenRunInputs(TempPath("lay/top.prj").c_str(), top.c_str(), TempPath("lay/rules.rul").c_str(), nullptr,
                       nullptr))
      return false;
    return platform::CreateFolders(VerifyDir());
  }
  bool Logged(const std::string& line) const { return Echoed().find(line + "\n") != std::string::npos; }
  // The lines of the log from the first that starts with `from`.
  std::vector<std::string> LinesFrom(const std::string& from) const {
    std::vector<std::string> out;
    size_t at = Echoed().find(from);
    while (at != std::string::npos && at < Echoed().size()) {
      size_t end = Echoed().find('\n', at);
      if (end == std::string::npos) end = Echoed().size();
      out.push_back(Echoed().substr(at, end - at));
      at = end + 1;
    }
    return out;
  }

  std::vector<std::string> cells_;
};

}  // namespace engine::testing
