/*
 * Checks the text form of the settings: how preference and project option lines are parsed, what
 * the writers produce, and which file is used when no path is given. Most tests feed lines
 * straight to the two parse methods; the later ones go through files in the temporary folder, with
 * the installation's own copies as the fallback. The fixture gives the host a project because the
 * project options take their place from it and are not written without one. Parsing sets fields
 * directly, so the pending flags are checked here as well.
 */
#include <gtest/gtest.h>

#include "editor/database/project.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/settings/tests/settings_host_double.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/testing/test_fixture.h"

namespace {

class OptionFilesTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The options file is named after the project, so a read with an empty path looks for
    // "top.ini" in the test's own folder.
    project_.SetFilePath(TempPath("top.prj"));
    host_.project = &project_;
  }
  CProject project_;
  RecordingSettingsHost host_;
};

TEST_F(OptionFilesTest, PreferenceLines) {
  struct Case {
    const char* line;
    int32_t CEditorSettings::*field;
    int32_t expected;
  } cases[] = {
      {"slevel 3", &CEditorSettings::Level, 3},
      {"SLev 3", &CEditorSettings::Level, 3},
      {"SLevelX 3", &CEditorSettings::Level, 0},  // a longer word matches nothing
      {"SAuto ON", &CEditorSettings::Autogroup, 1},  // the first key of the order it begins
      {"SHideSlim on", &CEditorSettings::HideSlim, 1},
      {"SHideSlim ONWARD", &CEditorSettings::HideSlim, 1},
      {"SHideSlim YES", &CEditorSettings::HideSlim, 0},
      {"SHideSlim O", &CEditorSettings::HideSlim, 0},
      {"SAllowHole", &CEditorSettings::AllowHole, 1},  // no value word: unchanged
      {"SLevel x", &CEditorSettings::Level, 0},        // no number: unchanged
      {"SLayerNumber 99", &CEditorSettings::LayerNumber, 99},  // no range check
      {"SUndoHistory -1", &CEditorSettings::UndoHistory, -1},
      {"\tSCursor\t2  ", &CEditorSettings::Cursor, 2},
      {"# SCursor 2", &CEditorSettings::Cursor, 0},
      {"SMovingVertexEdgeRuler ON", &CEditorSettings::MovingVertexEdgeRuler, 1},
  };
  // A fresh object for each line starts from the defaults, so a case shows the effect of its own
  // line alone. The "\r\n" ending shows that a carriage return does not become part of the value.
  for (const Case& c : cases) {
    CEditorSettings s;
    s.ParsePreferences(std::string(c.line) + "\r\n");
    EXPECT_EQ(s.*c.field, c.expected) << c.line;
    // The loaded flag goes up even when the line matched no key: it tells that preferences were
    // parsed, not that something changed.
    EXPECT_EQ(s.PreferencesLoaded, 1);
    EXPECT_EQ(s.RedrawPending + s.LayerPanePending + s.UndoLimitPending + s.AutoSavePending, 0) << c.line;
  }
}

TEST_F(OptionFilesTest, ProjectLines) {
  CEditorSettings s;
  // A zero scale becomes 0.5, neither kept nor replaced by the default 0.1, while the second
  // number of the same line is taken as it is.
  s.ParseProjectOptions("SGscale 0 2.5\nSSnapEnable o\n");
  EXPECT_EQ(s.GscaleX, 0.5);
  EXPECT_EQ(s.GscaleY, 2.5);
  EXPECT_EQ(s.SnapEnable, 1);
  // Two letters are enough for OFF, and "no" further down is not a value word, so it leaves the
  // setting as it was.
  s.ParseProjectOptions("SSnapEnable of\nSCreateCEADtoPolygon on\n");
  EXPECT_EQ(s.SnapEnable, 0);
  EXPECT_EQ(s.CreateCEADtoPolygon, 1);
  // With one number SGrid sets the minor value; the major one keeps its 5.
  s.ParseProjectOptions("SSnapEnable no\nSGrid 4\n");
  EXPECT_EQ(s.SnapEnable, 0);
  EXPECT_EQ(s.GridMinor, 4);
  EXPECT_EQ(s.GridMajor, 5);

  // Snap distance: the unit is the one in force after the whole file.
  s.ParseProjectOptions("SSnapDistance 1.2345\nSGravityMode WC\n");
  // In WC mode the distance is held in thousandths, so 1.2345 is stored as 1234 and written back
  // as 1.234. In DC mode below, the same text gives a plain 1. The mode line comes after the
  // distance line in both files, so converting while reading the distance would use the old mode.
  EXPECT_EQ(s.SnapDistance, 1234);
  EXPECT_NE(s.ProjectOptionsText().find("SSnapDistance 1.234\n"), std::string::npos);
  s.ParseProjectOptions("SSnapDistance 1.2345\nSGravityMode DC\n");
  EXPECT_EQ(s.SnapDistance, 1);
  EXPECT_NE(s.ProjectOptionsText().find("SSnapDistance 1\nSSnapIncludeRuler OFF\nSGravityMode DC\n"),
            std::string::npos);
}

TEST_F(OptionFilesTest, DatatypeAndKindLists) {
  CEditorSettings s;
  s.ParseProjectOptions("VDtype OFF 3 7 300\n");
  EXPECT_FALSE(s.IsDatatypeVisible(3));
  EXPECT_FALSE(s.IsDatatypeVisible(7));
  EXPECT_TRUE(s.IsDatatypeVisible(4));
  // 300 lies beyond the 256 datatypes; that 255 is still visible shows it was not pulled back to
  // the last one.
  EXPECT_TRUE(s.IsDatatypeVisible(255));
  // At this point 3 and 7 are hidden. If "OFF 3 x" were read up to its bad word, 7 would become
  // visible again, so a faulty list has to be dropped as a whole. An ON list and a bare key change
  // nothing either.
  const DatatypeSet before = s.VDtype;
  s.ParseProjectOptions("VDtype OFF 3 x\nVDtype ON 3\nVDtype\n");
  EXPECT_EQ(s.VDtype, before);
  // An OFF list replaces the set instead of adding to it, so an empty one makes all 256 visible.
  s.ParseProjectOptions("VDtype OFF\n");
  for (int d = 0; d < 256; ++d) ASSERT_TRUE(s.IsDatatypeVisible(d)) << d;

  // Kind names match in either case and by their first two letters, so "bdx" counts as BD.
  s.ParseProjectOptions("VKind OFF so pr bdx\nSKind ON SO\n");
  for (int slot = 0; slot < kKindSlotCount; ++slot) {
    const bool cleared = slot == kKindFlagSO || slot == kKindFlagPR || slot == kKindFlagBD;
    EXPECT_EQ(s.VKind[slot], cleared ? 0 : 1) << slot;
  }
  EXPECT_EQ(s.SKind[kKindFlagSO], 0);  // the ON line is informative only
}

TEST_F(OptionFilesTest, DefaultBodiesAndTheBundledFiles) {
  CEditorSettings s;
  // Pins the order of the keys and the number formats as well as the defaults. Changing one of
  // them means changing this text and the bundled file compared below.
  EXPECT_EQ(s.ProjectOptionsText(),
            "#\n# Vantrix Station Layout Editor Project Configuration\n#\n"
            "SGscale 0.100 0.100\nSGrid 1 5\nSSnapEnable ON\nSSnapDistance 0.000\nSSnapIncludeRuler OFF\n"
            "SGravityMode WC\nVDtype OFF\nSDtype OFF\nVKind ON BD CB EB PB PC TX TO SE\nVKind OFF SO PR\n"
            "SKind ON BD CB EB PB PC TX TO SE\nSKind OFF SO PR\nSCirclesize 50\nSCreateCEADtoPolygon OFF\n");
  const std::string prefs = s.PreferencesText();
  EXPECT_EQ(prefs.rfind("#\n# Vantrix Station Layout Editor Preference Configuration\n#\nSCursor 0\nSLevel 0\n", 0), 0u);
  EXPECT_NE(prefs.find("SMovingVertexEdgeRuler OFF\nSAutoDeselect ON\n"), std::string::npos);
  // 16 is the length of "SLayerNumber 25" with its newline, so this also shows that nothing
  // follows the last key.
  EXPECT_EQ(prefs.substr(prefs.size() - 16), "SLayerNumber 25\n");
  // The installation's copies are what a fresh object writes.
  EXPECT_EQ(ReadFileBytes(DataOptionPath(kPreferenceFileName)), prefs);
  EXPECT_EQ(ReadFileBytes(DataOptionPath(kDefaultOptionsFileName)), s.ProjectOptionsText());
}

TEST_F(OptionFilesTest, RoundTripOfChangedValues) {
  CEditorSettings a;
  // The values are moved off the defaults, so that a key lost by a writer or a reader shows up as
  // a difference in b.
  a.ParsePreferences("SCursor 3\nSAutoSave ON\nSAutoSaveTime 12\nSUndoHistory 7\nSHideSlim ON\nSLayerNumber 40\n");
  a.ParseProjectOptions("SGscale 0.25 1.5\nSGrid 2 10\nVDtype OFF 0 255\nSDtype OFF 17\nVKind OFF TX\n"
                        "SKind OFF SE PB\nSCirclesize 64\nSGravityMode DC\nSSnapDistance 3\n");
  ASSERT_TRUE(a.WritePreferences(TempPath("p.opt")));
  ASSERT_TRUE(a.WriteProjectOptions(TempPath("o.ini")));
  CEditorSettings b;
  ASSERT_TRUE(b.ReadPreferences(TempPath("p.opt")));
  ASSERT_TRUE(b.ReadProjectOptions(TempPath("o.ini")));
  EXPECT_EQ(b.PreferencesText(), a.PreferencesText());
  EXPECT_EQ(b.ProjectOptionsText(), a.ProjectOptionsText());
  // The texts would also agree if a had missed a value from the start, so a few fields are
  // compared with the numbers typed above.
  EXPECT_EQ(b.SnapDistance, 3);
  EXPECT_EQ(b.GravityCoordMode, 1);
  EXPECT_FALSE(b.IsDatatypeSelectable(17));
}

TEST_F(OptionFilesTest, DefaultPlacesOfThePreferences) {
  CEditorSettings s;
  // No user copy: the data folder's is read; writing goes to the user's copy.
  ASSERT_FALSE(platform::FileExists(UserPreferencePath()));
  // An empty path selects the default places. The assertion before it makes sure that this read
  // cannot come from a user copy.
  EXPECT_TRUE(s.ReadPreferences(""));
  s.SetLevel(4);
  ASSERT_TRUE(s.WritePreferences(""));
  EXPECT_TRUE(platform::FileExists(UserPreferencePath()));
  CEditorSettings t;
  // Now that a user copy exists it is preferred to the one in the data folder, which is how Level
  // 4 comes back.
  EXPECT_TRUE(t.ReadPreferences(""));
  EXPECT_EQ(t.Level, 4);
  // A file that cannot be read changes nothing and loads nothing.
  CEditorSettings u;
  EXPECT_FALSE(u.ReadPreferences(TempPath("missing.opt")));
  EXPECT_EQ(u.PreferencesLoaded, 0);
}

TEST_F(OptionFilesTest, ProjectOptionsFallBackAndReset) {
  // The extension is replaced whatever its case or length, while the rest of the path keeps its
  // spelling.
  EXPECT_EQ(ProjectOptionsPathOf("/w/X.PRJ"), "/w/X.ini");
  EXPECT_EQ(ProjectOptionsPathOf("/w/x.project"), "/w/x.ini");
  EXPECT_EQ(ProjectOptionsPath(project_.GetFolder(), project_.GetBaseName()), TempPath("top.ini"));

  CEditorSettings s;
  // 7 is not the default, so the 1 read below proves that the fallback file was really loaded over
  // it.
  s.ParseProjectOptions("SGrid 7 7\n");
  // No ".ini": the data folder's "default.opt" stands in.
  EXPECT_TRUE(s.ReadProjectOptions(""));
  EXPECT_EQ(s.GridMinor, 1);
  WriteTempFile("top.ini", "SGrid 3 4\n");
  EXPECT_TRUE(s.ReadProjectOptions(""));
  EXPECT_EQ(s.GridMinor, 3);

  // Both missing: an explicit read changes nothing; opening a project starts from the defaults.
  platform::SetHomeOverride(TempPath("nowhere"));
  platform::RemoveFile(TempPath("top.ini"));
  EXPECT_FALSE(s.ReadProjectOptions(""));
  EXPECT_EQ(s.GridMinor, 3);
  // Returns false and yet resets the options, so a caller must not take false to mean that nothing
  // changed.
  EXPECT_FALSE(s.ReadProjectOptionsForOpenedProject());
  EXPECT_EQ(s.GridMinor, 1);
}

TEST_F(OptionFilesTest, WritersNeedAProjectAndKeepTheOldFileOnFailure) {
  CEditorSettings s;
  host_.project = nullptr;
  // An explicit path does not help: without a project the writer refuses before it creates a file.
  EXPECT_FALSE(s.WriteProjectOptions(TempPath("o.ini")));
  EXPECT_FALSE(platform::FileExists(TempPath("o.ini")));
  EXPECT_FALSE(s.ReadProjectOptions(TempPath("o.ini")));

  const std::string path = WriteTempFile("p.opt", "SLevel 9\n");
  // The hook lets half of the bytes through, so the write stops short. The old content must then
  // still be there in full, not cut off or mixed with the new.
  platform::SetWriteFaultHook([](uint64_t, size_t size) { return size / 2; });
  EXPECT_FALSE(s.WritePreferences(path));
  // Since the check above is an EXPECT, a failure there does not leave the test early and the hook
  // is still removed.
  platform::SetWriteFaultHook({});
  EXPECT_EQ(ReadFileBytes(path), "SLevel 9\n");
}

TEST_F(OptionFilesTest, CommentsOnlyLoadTheFileAndChangeNothing) {
  CEditorSettings s;
  const std::string before = s.PreferencesText();
  ASSERT_TRUE(s.ReadPreferences(WriteTempFile("c.opt", "#\n# nothing\n\n   \n")));
  EXPECT_EQ(s.PreferencesLoaded, 1);
  EXPECT_EQ(s.PreferencesText(), before);
  // A long line is read whole, not in pieces that would look like lines of their own.
  ASSERT_TRUE(s.ReadPreferences(WriteTempFile("l.opt", "SCursor 1 " + std::string(5000, 'x') + " SLevel 5\n")));
  EXPECT_EQ(s.Cursor, 1);
  EXPECT_EQ(s.Level, 0);
}

TEST_F(OptionFilesTest, ReadingTheLayerCountRefreshesTheLayerPane) {
  CEditorSettings s;
  s.ParsePreferences("SLayerNumber 30\nSLevel 2\n");
  // The refresh comes from the parse itself, without ApplyChanges, and once. The flag is down
  // afterwards, so a later ApplyChanges does not repeat it on account of this line.
  EXPECT_EQ(host_.calls, std::vector<std::string>{"layers"});
  EXPECT_EQ(s.LayerPanePending, 0);
}

}  // namespace
