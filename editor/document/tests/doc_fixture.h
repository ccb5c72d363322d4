#pragma once
// A project in the test's folder with loaded, empty cells and a recording frame over it: each test opens
// documents through the frame as the editor's window would.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/testing/recording_doc_services.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/testing/test_fixture.h"

// A box of `r` on `layer` added to `cell` as a drawn box; false when the cell refused it.
inline bool AddBoxTo(CCell* cell, const Rect& r, int layer) {
  auto* b = new CBox(r);
  b->SetKind(kKindBox);
  b->SetLayer(uint8_t(layer));
  return cell->AddObject(b, 1) == 1;
}

// `ids` selected in `cell`, in their order.
inline void SelectInOrder(CCell* cell, const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    cell->GetObjectAt(id)->SetSelected(1);
    cell->Selection().Add(cell->GetObjectAt(id));
  }
}

// Every layer tree's shape (slots and splits) with its layer, for telling two cells' trees apart.
inline std::vector<int32_t> TreeShapes(const CCell& cell) {
  std::vector<int32_t> words;
  for (int layer = 0; layer < 256; ++layer)
    if (const CQuadTree* t = cell.GetLayerTree(layer)) {
      words.push_back(layer);
      t->AppendShape(&words);
    }
  return words;
}

class DocTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    project_ = std::make_unique<CProject>();
    project_->SetFilePath(TempPath("test.prj"));
    previous_project_ = SetCurrentProject(project_.get());
    frame_ = std::make_unique<CRecordingDocFrame>();
    frame_->project = project_.get();
    top_ = AddCell("TOP");
    doc_ = frame_->OpenCellWindow(top_);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    frame_.reset();
    SetCurrentProject(previous_project_);
    project_.reset();
    TempDirTest::TearDown();
  }

  // A loaded, empty cell of the project with its own folder.
  CCell* AddCell(const std::string& name) {
    auto* cell = new CCell();
    cell->SetName(name);
    cell->SetProject(project_.get());
    cell->SetFolder(cell->MakeFolderName());
    platform::CreateFolders(cell->GetFolderPath());
    cell->SetFlags(kCellLoaded);
    project_->AddCell(cell);
    return cell;
  }

  CRecordingDocView& View() { return *frame_->ViewOf(doc_); }
  std::string Dump() const { return DumpCell(*doc_->GetEditCell()); }

  std::unique_ptr<CProject> project_;
  CProject* previous_project_ = nullptr;
  std::unique_ptr<CRecordingDocFrame> frame_;
  CCell* top_ = nullptr;
  CCellDoc* doc_ = nullptr;
};
