// The fillet and align-object tools in a real main frame offscreen: the corner under the pointer
// previewed as the click rounds it, one echoed Fillet line per click, the selection kept in the cell;
// the align reference picked among the selected objects and the AlignObject line built from it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tools/fillet_tool.h"
#include "editor/tools/tests/gesture_fixture.h"

namespace {

class CornerToolsTest : public GestureFixture {
 protected:
  void SetUp() override {
    GestureFixture::SetUp();
    H().Run("SnapMode", {"straight"}, false);
  }
  template <typename T>
  T* Current() {
    return dynamic_cast<T*>(H().View().Tool());
  }
  CFilletTool* Fillet(const CFilletValues& v) {
    if (!H().InstallTool(kModeFillet)) return nullptr;
    auto* tool = Current<CFilletTool>();
    if (tool) tool->SetParameters(v);
    H().Paint();
    return tool;
  }
};

TEST_F(CornerToolsTest, FilletRunsOneEchoedLinePerClickOnACorner) {
  struct Row {
    const char* name;
    CFilletValues values;
    const char* at;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"curve", {1, 0, 20}, "10,10", {"Fillet 10,10 1 20 curve Dialog"}},
      {"line", {2.5, 1, 20}, "0,10", {"Fillet 0,10 2.5 20 line Dialog"}},
      // Values beyond their ranges are brought into them.
      {"clamped", {2e6, 0, 2}, "10,0", {"Fillet 10,0 1000000 4 curve Dialog"}},
      {"away from the corners", {1, 0, 20}, "5,5", {}},
  };
  for (const Row& r : rows) {
    RunLine("Rectangle poly 0,0 10,10");
    RunLine("select");
    H().ClearRecords();
    ASSERT_NE(Fillet(r.values), nullptr) << r.name;
    Do(std::string("move ") + r.at);
    Do(std::string("click ") + r.at);
    EXPECT_EQ(ToolLines(), r.lines) << r.name;
    for (const std::string& l : r.lines) EXPECT_TRUE(HasEcho(EchoOf(l))) << r.name;
    // The tool goes on after its line; a right click changes nothing.
    Do(std::string("rclick ") + r.at);
    EXPECT_EQ(H().ToolMode(), kModeFillet) << r.name;
    H().Run("Cancel", {}, false);
    H().Run("SelectAll", {}, false);
    H().Run("Delete", {}, false);
  }
}

TEST_F(CornerToolsTest, FilletPreviewsTheCornerUnderThePointerAndKeepsTheSelectionInTheCell) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = DumpCell(*Cell());
  CFilletTool* tool = Fillet({1, 0, 20});
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(DumpCell(*Cell()), before) << "nothing leaves the cell";
  const platform::PixPoint corner = Pixel("10,10"), edge = Pixel("5,10");
  Do("move 5,5");
  EXPECT_FALSE(tool->IsCornerUnderPointer());
  EXPECT_EQ(H().CursorId(), 199);
  EXPECT_GT(WindowChangesAround(corner, 1), 0) << "the square corner is drawn";
  EXPECT_GT(WindowChangesAround(edge, 1), 0) << "the hidden selection is drawn by the tool";
  Do("move 10,10");
  EXPECT_TRUE(tool->IsCornerUnderPointer());
  EXPECT_EQ(tool->ShownCopies(), 1);
  EXPECT_EQ(H().CursorId(), 200);
  EXPECT_EQ(WindowChangesAround(corner, 1), 0) << "the corner is rounded off";
  Do("move 5,5");
  EXPECT_EQ(tool->ShownCopies(), 0);
  EXPECT_GT(WindowChangesAround(corner, 1), 0);
  // "All Preview" builds its copies once, not at every repaint, and again when the values change.
  tool->SetPreviewAll(true);
  EXPECT_EQ(tool->ShownCopies(), 1);
  EXPECT_EQ(WindowChangesAround(Pixel("0,0"), 1), 0);
  tool->DrawFeedback();
  tool->DrawFeedback();
  EXPECT_EQ(tool->AllPreviewBuilds(), 1);
  tool->SetParameters({2, 0, 20});
  EXPECT_EQ(tool->AllPreviewBuilds(), 2);
  EXPECT_EQ(DumpCell(*Cell()), before);
  // Replaced mid-preview by another tool: the cell as it was, the picture clean.
  Do("move 10,10");
  ASSERT_TRUE(H().InstallTool(10));
  H().Paint();
  EXPECT_EQ(DumpCell(*Cell()), before);
  EXPECT_TRUE(WindowIsClean());
}

}  // namespace
