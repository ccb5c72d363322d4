/*
 * Builds small cell models in memory, turns them into file bytes, writes them to a temporary
 * folder and opens a project over them. The element helpers feed CellModel, Bytes encodes the
 * result, and WriteCell and WriteProject put the files where OpenProject can find them. A library
 * has to be on disk before the project that names it is written, since its modification time goes
 * into the project text. OpenProject makes its project the current one, a global that teardown
 * clears.
 */
#pragma once
// Projects and cell files on disk for the hierarchy tests: cell files are built through the codec's
// model writer for any release, so every fixture is a few lines.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/project.h"
#include "formats/cell_file_codec.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace hierarchy_testing {

namespace cf = formats::cell_file;

// The ring is closed: five points, the last repeating the first, going up the left edge first.
inline cf::Element BoxElement(int id, int32_t x, int32_t y, int32_t w = 10, int32_t h = 10) {
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  e.id = id;
  e.box = {x, y, x + w, y + h};
  e.points = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
  return e;
}

inline cf::Element PinElement(int id, const std::string& name) {
  cf::Element e = BoxElement(id, 0, 0);
  e.kind = cf::ElementKind::kPin;
  e.pin_name = name;
  return e;
}

inline cf::Element Place(int id, const std::string& cell, int32_t x = 0, int32_t y = 0) {
  cf::Element e;
  e.kind = cf::ElementKind::kInstance;
  e.id = id;
  e.cell_name = cell;
  e.transform.x = x;
  e.transform.y = y;
  e.box = {x, y, x + 10, y + 10};
  return e;
}

// The box stays the 10 by 10 one of a single placement; columns and rows do not widen it.
inline cf::Element PlaceArray(int id, const std::string& cell, int cols, int rows, int dx, int dy) {
  cf::Element e = Place(id, cell);
  e.kind = cf::ElementKind::kArray;
  e.columns = cols;
  e.rows = rows;
  e.column_spacing = dx;
  e.row_spacing = dy;
  return e;
}

// A cell placing `children` (by name, in order) with `boxes` boxes on layer "metal1".
inline cf::CellFileModel CellModel(const std::vector<std::string>& children, int boxes = 1) {
  cf::CellFileModel m;
  // Ids run on from the placements into the boxes: two children and one box get 0, 1 and 2.
  int id = 0;
  for (const std::string& c : children) m.instances.push_back(Place(id++, c));
  cf::CellFileModel::LayerGroup layer{"metal1", {}};
  for (int i = 0; i < boxes; ++i) layer.elements.push_back(BoxElement(id++, i * 20, 0));
  if (boxes > 0) m.layers.push_back(layer);
  // Boxes are 10 wide at a pitch of 20, so three of them end at 2 * 20 + 10 = 50. Placements do
  // not count towards this box.
  m.header.box = {0, 0, boxes > 0 ? (boxes - 1) * 20 + 10 : 0, boxes > 0 ? 10 : 0};
  return m;
}

inline std::string Bytes(const cf::CellFileModel& m, int version = 5000) {
  std::string bytes, error;
  cf::WriteOptions o;
  o.version = version;
  cf::WriteCellFileModel(m, o, &bytes, &error);
  return bytes;
}

class ProjectOnDisk : public platform::testing::TempDirTest {
 protected:
  void TearDown() override {
    // The global pointer is cleared before the project it refers to is destroyed.
    SetCurrentProject(nullptr);
    project_.reset();
    TempDirTest::TearDown();
  }
  // Writes "<folder>/layout.1" under the project folder `base` and returns its path.
  std::string WriteCell(const std::string& base, const std::string& name, const std::string& bytes) {
    return WriteTempFile(base + "/" + name + "._00/layout.1", bytes);
  }
  // A project file naming `cells` (each in "<name>._00") and `libraries` (number, project path).
  std::string WriteProject(const std::string& path, const std::vector<std::string>& cells,
                           const std::vector<std::pair<int, std::string>>& libraries = {}) {
    std::string text = "[CHIP]\n";
    for (const auto& [n, lib] : libraries) {
      platform::FileInfo info;
      platform::GetFileInfo(lib, &info);
      // The time is cut from nanoseconds to whole seconds. The library path is used as given,
      // while OpenProject takes a path relative to the temporary folder.
      text += "LIB\t\t" + std::to_string(n) + "\t" + lib + "\t" + std::to_string(info.mtime_ns / 1000000000) + "\n";
    }
    text += "[COMMON]\n";
    for (const std::string& c : cells) text += "CELL\t" + c + "\t" + c + "._00\n";
    return WriteTempFile(path, text);
  }
  CProject* OpenProject(const std::string& prj, bool* ok) {
    // Assigning project_ destroys the previous project, so that one must stop being current first.
    // The returned pointer is good until the next call or teardown.
    SetCurrentProject(nullptr);
    project_ = std::make_unique<CProject>();
    project_->SetFilePath(TempPath(prj));
    project_->SetLibraryNumber(0);
    project_->SetLayerNames(&layers_);
    SetCurrentProject(project_.get());
    *ok = project_->Open();
    return project_.get();
  }
  // Every cell's name, flags, box, size estimate, level and children, for comparing two openings.
  std::map<std::string, std::string> State(CProject* p) {
    std::map<std::string, std::string> out;
    auto add = [&](CProject* owner) {
      for (CCell* c : owner->Cells()) {
        const Rect& b = c->GetBox();
        // Other flags are masked out, so they cannot make two openings differ.
        std::string s = std::to_string(c->GetFlags() & (kCellShadowed | kCellPlaceholder)) + " " +
                        std::to_string(b.left) + "," + std::to_string(b.bottom) + "," + std::to_string(b.right) +
                        "," + std::to_string(b.top) + " size " + std::to_string(c->GetFileSize()) + " level " +
                        std::to_string(c->GetLevel()) + " children";
        for (CCell* ch : c->Children())
          if (ch) s += " " + ch->GetName();
        s += " parents";
        for (CCell* pa : c->Parents())
          if (pa) s += " " + pa->GetName();
        // The library number keeps cells of one name in two libraries apart, as in "0:top" and
        // "1:top".
        out[std::to_string(owner->GetLibraryNumber()) + ":" + c->GetName()] = s;
      }
    };
    add(p);
    for (CProject* lib : p->Libraries()) add(lib);
    std::string tops;
    for (CCell* c : p->TopCells()) tops += c->GetName() + " ";
    out["top cells"] = tops;
    return out;
  }

  CLayerNameList layers_{{"metal1"}};
  std::unique_ptr<CProject> project_;
};

}  // namespace hierarchy_testing
