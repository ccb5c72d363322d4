/*
 * Takes a CTechHolder from empty, through loading a small technology file, to a layer deletion and
 * an unload. The file numbers its system colours 1 to 11 with three equal channels, so a wrong
 * colour shows which line it was read from.
 */
#include "editor/frame/view/tech_holder.h"

#include <gtest/gtest.h>

#include "editor/technology/tech_file.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using platform::Rgb;

class TechHolderTest : public platform::testing::TempDirTest {
 protected:
  std::string WriteTec() {
    return WriteTempFile("t.tec",
                         "%\tdefinition\nm1\nm2\n"
                                        "%\tsys_color\n"
                                        "background\t1\t1\t1\nforeground\t2\t2\t2\ntext\t3\t3\t3\n"
                                        "noselect\t4\t4\t4\ncellbound\t5\t5\t5\ngrid\t6\t6\t6\n"
                                        "drag\t7\t7\t7\nerror\t8\t8\t8\nruler\t9\t9\t9\n"
                                        "instance_select\t10\t10\t10\nedge_vertex\t11\t11\t11\n");
  }
};

TEST(TechHolder, KindsSelectSlots) {
  // Kinds 4 and 5 cross over to slots 5 and 4 under both flags. Only the old numbering folds kinds
  // 8 and 9 into slot 6 and sends 10 to slot 1; kinds 11 and -1 have no slot and give -1.
  struct Case {
    int kind, slot, old_slot;
  } cases[] = {{0, 0, 0}, {3, 3, 3},  {4, 5, 5},  {5, 4, 4},   {7, 7, 7},
               {8, 8, 6}, {9, 9, 6},  {10, 10, 1}, {11, -1, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CTechHolder::SlotOfKind(c.kind, false), c.slot) << c.kind;
    EXPECT_EQ(CTechHolder::SlotOfKind(c.kind, true), c.old_slot) << c.kind;
  }
  // Nothing loaded: the services answer as for an empty list.
  CTechHolder holder;
  EXPECT_EQ(holder.GetLayerCount(), 0);
  EXPECT_EQ(holder.GetLayerDisplay(0), nullptr);
  EXPECT_EQ(holder.GetSystemColor(11), Rgb(255, 255, 255));
  EXPECT_EQ(holder.GetSystemPen(-1), nullptr);
  EXPECT_TRUE(holder.LayerNames().empty());
}

TEST_F(TechHolderTest, LoadsRecordsColoursAndKeepsFlagsByName) {
  CTechHolder holder;
  EXPECT_FALSE(holder.LoadTechnology(TempPath("missing.tec"), ""));
  EXPECT_EQ(holder.Tech(), nullptr);
  WriteTec();
  ASSERT_TRUE(holder.LoadTechnology("t.tec", TempDir()));  // a bare name from the project folder
  EXPECT_EQ(holder.LayerNames(), (std::vector<std::string>{"m1", "m2"}));
  ASSERT_NE(holder.GetLayerDisplay(1), nullptr);
  EXPECT_EQ(holder.GetLayerDisplay(1)->name, "m2");
  EXPECT_EQ(holder.GetLayerDisplay(256), nullptr);
  EXPECT_EQ(holder.GetSystemColor(kSysBackground), Rgb(1, 1, 1));
  EXPECT_EQ(holder.GetSystemColor(kSysGrid), Rgb(6, 6, 6));
  EXPECT_EQ(holder.GetSystemColor(kSysCellbound), Rgb(5, 5, 5));
  EXPECT_EQ(holder.GetSystemColor(kSysEdgeVertex), Rgb(11, 11, 11));
  // The file gives no pen widths, so the 3 and the 1 are set on the holder's side, while the
  // colour comes from the file.
  EXPECT_EQ(holder.GetSystemPen(kSysEdgeVertex)->width, 3);
  EXPECT_EQ(holder.GetSystemPen(kSysRuler)->width, 1);
  EXPECT_EQ(holder.GetSystemPen(kSysRuler)->color, Rgb(9, 9, 9));

  // Writes into the holder's own record. The flag is absent from the file, so a deletion that
  // rebuilt the records from names alone would lose it.
  holder.GetLayerDisplay(1)->visible = 0;
  ASSERT_TRUE(holder.DeleteLayer("m1"));  // m2 moves to index 0 and keeps its flag
  ASSERT_NE(holder.GetLayerDisplay(0), nullptr);
  EXPECT_EQ(holder.GetLayerDisplay(0)->name, "m2");
  EXPECT_EQ(holder.GetLayerDisplay(0)->visible, 0);
  EXPECT_FALSE(holder.DeleteLayer("m1"));
  holder.UnloadTechnology();
  EXPECT_EQ(holder.GetLayerCount(), 0);
  EXPECT_TRUE(holder.TechFilePath().empty());
}

}  // namespace
