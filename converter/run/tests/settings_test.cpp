// The saved settings both forms read through one table, and the dialog's button rules that a windowless
// run also applies before it starts.
#include "converter/run/settings.h"

#include <gtest/gtest.h>

#include "converter/run/batch.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

// Runs the converter's settings and button rules against real profile entries and real files. The
// first test loads with nothing stored, plants raw text and numbers through its own profile
// handle, loads again, fixes a copy and saves the original. It then reads the stored numbers back,
// so reading, fixing and writing are each checked apart from one another. The second test builds
// one page state per case and compares the three button flags that EnabledButtons returns for the
// case's mode.
class ConverterSettingsStore : public platform::testing::TempDirTest {
 protected:
  platform::CProfile Profile() { return {platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey}; }
};

TEST_F(ConverterSettingsStore, DefaultsStoredValuesAndFixUps) {
  ConverterSettings s = LoadConverterSettings();
  EXPECT_EQ(s.mode_name, "");
  EXPECT_EQ(s.m2g_chopping, 200);
  EXPECT_EQ(s.m2g_version, 4);
  EXPECT_EQ(s.m2g_include, 1);
  EXPECT_EQ(s.c2m_circle, 100);
  EXPECT_DOUBLE_EQ(s.d2m_tolerance, 1.0);

  platform::CProfile p = Profile();
  ASSERT_TRUE(p.WriteInt("CifToVantrix", "CIRCLE_SIZE", 2));
  // Extensions are stored as whole thousandths, so the text -500 must load as -0.5, and the save
  // further down must write -500 again.
  ASSERT_TRUE(p.WriteString("CifToGds", "BEGIN_EXTENSION", "-500"));
  ASSERT_TRUE(p.WriteString("VantrixToGds", "CHOPPING_NUMBER", "9000"));
  ASSERT_TRUE(p.WriteString("VantrixToGds", "INCLUDE_LIBRARY", "7"));
  ASSERT_TRUE(p.WriteString("DxfToVantrix", "UNIT_IN_DXF", "abc"));  // not numeric: the default
  s = LoadConverterSettings();
  EXPECT_EQ(s.c2m_circle, 2);  // shown as stored
  EXPECT_DOUBLE_EQ(s.c2g_begin, -0.5);
  EXPECT_DOUBLE_EQ(s.d2m_unit, 1.0);
  // The fix runs on a copy because the save below has to start from the values as loaded, with the
  // circle still 2.
  ConverterSettings run = s;
  FixConverterSettings(&run, true);
  EXPECT_EQ(run.m2g_chopping, 9000);  // a windowless run refuses it instead
  EXPECT_EQ(run.c2m_circle, 200);

  s.mode_name = "Message";
  s.c2g_end = 0.0015;  // 1.5 thousandths round away from zero
  // Saving applies its own fix: the circle goes in as 2 and is stored as 200, and the chopping
  // number 9000, which the fix above let through, is stored as the default 200.
  ASSERT_TRUE(SaveConverterSettings(&s));
  EXPECT_EQ(p.GetInt("CifToVantrix", "CIRCLE_SIZE", 0), 200);
  EXPECT_EQ(p.GetInt("CifToGds", "BEGIN_EXTENSION", 0), -500);
  EXPECT_EQ(p.GetInt("CifToGds", "END_EXTENSION", 0), 2);
  EXPECT_EQ(p.GetInt("VantrixToGds", "CHOPPING_NUMBER", 0), 200);
  EXPECT_EQ(p.GetInt("VantrixToGds", "INCLUDE_LIBRARY", 0), 1);
  EXPECT_EQ(p.GetString("TRANSLATE", "MODE", ""), "Message");
  // Minus half a thousandth goes to -1, where rounding halves upwards would give 0.
  EXPECT_EQ(StoredThousandths(-0.0005), -1);
}

TEST_F(ConverterSettingsStore, ButtonsFollowThePageFields) {
  // Both files are empty but exist on disk, while gone.tec is never created; the cases tell a
  // technology that is there from one that is only named.
  const std::string tech = WriteTempFile("t.tec", "");
  const std::string project = WriteTempFile("p.prj", "");
  struct Case {
    int mode;
    // The cases fill this by position: project, GDSII, CIF, DXF and text names, then technology
    // and top cell, then the merge and default technology flags.
    PageState page;
    bool cells, layers, translate;
  } cases[] = {
      {0, {project, "o.gds", "", "", "", tech, "", false, false}, true, true, true},
      {0, {".prj", "o.gds", "", "", "", tech, "", false, false}, false, true, false},  // nothing before the ending
      {0, {project, "o.gds", "", "", "", tech, "", true, false}, false, true, true},   // merge on: no Cells
      {1, {project, "", "o.cif", "", "", "", "", false, false}, true, false, true},
      {2, {project, "", "", "o.dxf", "", TempPath("gone.tec"), "", false, false}, true, true, false},  // no top cell
      {2, {project, "", "", "o.dxf", "", TempPath("gone.tec"), "top", false, false}, true, true, true},
      {3, {"n.prj", "i.gds", "", "", "", tech, "", false, false}, false, true, true},
      {3, {"n.prj", "i.gds", "", "", "", "", "", false, true}, false, false, true},  // default technology
      {3, {"n.prj", "i.gds", "", "", "", TempPath("gone.tec"), "", false, false}, false, false, false},
      {4, {"", "i.gds", "o.cif", "", "", tech, "", false, false}, false, true, true},
      {5, {"", "i.gds", "", "", "o.txt", "", "", false, false}, false, false, true},
      {8, {"n.prj", "", "", "i.dxf", "", "", "", false, true}, false, false, true},
      {9, {project, "i.gds", "o.cif", "", "o.txt", tech, "", false, false}, false, false, false},
  };
  // Mode 9 expects all three buttons off although its project and technology exist.
  for (const Case& c : cases) {
    const RunButtons b = EnabledButtons(c.mode, c.page);
    EXPECT_EQ(b.cells, c.cells) << c.mode << " " << c.page.project;
    EXPECT_EQ(b.layers, c.layers) << c.mode << " " << c.page.tech;
    EXPECT_EQ(b.translate, c.translate) << c.mode << " " << c.page.project;
  }
}

}  // namespace
}  // namespace converter
