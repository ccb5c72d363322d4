#pragma once
// A run with its result folders in the test's temporary folder, the clock fixed, and the helpers of the
// result-file tests: placement history files written field by field (as the hierarchy preparation writes
// them), placements, and the run's verification error file read back as text.

#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/layout_records.h"
#include "engine/layers/run_context.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/transforms.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/verification_report.h"
#include "engine/layers/work_files.h"
#include "formats/verification_error_file.h"

namespace engine::testing {

inline PlacementRecord Placement(int32_t x, int32_t y, double angle = 0, int mirror = 1, double magnification = 1) {
  PlacementRecord p{};
  p.angle = angle;
  p.magnification = magnification;
  p.mirror = int16_t(mirror);
  p.offset_x = x;
  p.offset_y = y;
  BuildPlacementMatrix(&p);
  return p;
}

// "9HIS_<cell>.DAT": the count, then per placement the box (x1 y1 x2 y2) and the 112-byte placement,
// little-endian, field by field.
inline void WriteHistoryFixture(const CellRecord* cell, const std::vector<PlacementRecord>& placements) {
  std::string bytes;
  auto put = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
  const int32_t n = int32_t(placements.size());
  put(&n, 4);
  for (const PlacementRecord& p : placements) {
    const int32_t box[4] = {p.offset_x, p.offset_y, p.offset_x + 100, p.offset_y + 100};
    put(box, 16);
    const size_t start = bytes.size();
    put(&p.angle, 8);
    put(&p.magnification, 8);
    put(&p.mirror, 2);
    bytes.append(2, '\0');
    put(&p.offset_x, 4);
    put(&p.offset_y, 4);
    bytes.append(4, '\0');
    for (double v : p.m) put(&v, 8);
    bytes.append(112 - (bytes.size() - start), '\0');
  }
  WriteBytes(HistoryFilePath(cell), bytes);
}

class ResultTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().setup.time_of_day = [] { return std::string("12:34:56"); };
    Run().setup.local_date = [] { return std::string("07/08/26"); };
    Run().result_dir = TempDir();
    Run().verify_dir = TempDir();
    Run().work_dir = TempDir();
    top_ = NewCell("TOP");
    sub_ = NewCell("SUB");
    Run().top_cell = top_;
    Run().top_cell_name = "TOP";
  }
  void TearDown() override {
    // The cells come from the pools: the library list must not free them.
    if (lib_) {
      for (CellRecord* c = lib_->cells; c;) {
        CellRecord* next = c->next;
        c->next = nullptr;
        c = next;
      }
      lib_->cells = lib_->last_cell = nullptr;
    }
    RunTest::TearDown();
  }
  // The project library of the run holding the cells given, in that order (the walks over every cell
  // of every library see them).
  void LinkCells(const std::vector<CellRecord*>& cells) {
    if (!lib_) {
      lib_ = NewLibraryRecord(TempDir().c_str(), 0);
      Run().libraries = lib_;
    }
    lib_->cells = cells.empty() ? nullptr : cells.front();
    for (size_t i = 0; i < cells.size(); ++i) cells[i]->next = i + 1 < cells.size() ? cells[i + 1] : nullptr;
    lib_->last_cell = cells.empty() ? nullptr : cells.back();
  }
  CellRecord* NewCell(const char* name) {
    CellRecord* c = NewCellRecord(name, ".", 1, 0);
    return c;
  }
  // The sub-cell checked on its own under the mode and error grouping.
  void CheckSubCell(int mode, int rep) {
    Run().settings.check_mode = mode;
    CurrentRuleSettings().CheckMode = uint8_t(mode);
    CurrentRuleSettings().CellErrorRep = uint8_t(rep);
    CurrentDeck().RunCell = sub_;
  }
  std::string ErrorFilePath() const { return BuildResultFilePath(formats::verification::kDrcErrorFileName); }
  // Opens the error file and the report; Finish closes both and commits.
  void Open() {
    ASSERT_TRUE(StartVerificationErrorFile("DRC"));
    ASSERT_TRUE(OpenVerificationReport("DRC"));
  }
  bool Finish() { return FinishVerificationErrorFile("DRC") && CloseVerificationReport("DRC"); }
  std::vector<formats::verification::ErrorGroup> Groups() {
    const std::string bytes = FileBytes(ErrorFilePath());
    std::vector<formats::verification::ErrorGroup> groups;
    std::string error;
    EXPECT_TRUE(formats::verification::ReadVerificationErrorFile(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
        [&groups](const formats::verification::ErrorGroup& g) {
          groups.push_back(g);
          return true;
        },
        &error))
        << error;
    return groups;
  }
  // "x,y x,y ..." of every item of the group.
  static std::string Points(const formats::verification::ErrorGroup& g) {
    std::string s;
    for (const auto& item : g.items)
      for (size_t i = 0; i + 1 < item.xy.size(); i += 2)
        s += (s.empty() ? "" : " ") + std::to_string(item.xy[i]) + "," + std::to_string(item.xy[i + 1]);
    return s;
  }
  std::string Report() const { return FileBytes(BuildResultFilePath("DRC.1")); }

  CellRecord* top_ = nullptr;
  CellRecord* sub_ = nullptr;
  LibraryRecord* lib_ = nullptr;
};

}  // namespace engine::testing
