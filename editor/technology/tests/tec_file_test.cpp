/*
 * Drives CTechFile through the temporary folder: each test writes or copies a technology file,
 * reads it, and checks the layers, the log, the diagnostics and the bytes a save produces.
 * Questions the reader or writer would put to the user take their answers from prompts_, in the
 * order queued, so answers must be queued before the call that asks. Round trips compare whole
 * files byte for byte, and the failure tests check that a refused save leaves the old bytes on
 * disk.
 */
#include <sys/stat.h>

#include "editor/technology/tech_services.h"
#include "editor/technology/tests/tech_test_fixture.h"
#include "platform/base/atomic_write.h"
#include "platform/base/profile.h"

namespace {

class TecFile : public TechTest {
 protected:
  // Reads `text` as a technology file of the temporary folder.
  std::unique_ptr<CTechFile> ReadText(const std::string& text, const std::string& name = "t.tec") {
    auto tech = NewTech();
    // EXPECT_TRUE is needed because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. After a failed read the caller still gets the object.
    EXPECT_TRUE(tech->ReadTech(WriteTempFile(name, text).c_str()));
    return tech;
  }
};

TEST_F(TecFile, CurrentFormRoundTripsByteForByte) {
  std::string path = CopyFixture("current.tec");
  // The list must lie beside current.tec, which names it; otherwise the read would ask for it
  // instead of finding it.
  CopyFixture("stipple.lst");
  auto tech = NewTech();
  ASSERT_TRUE(tech->ReadTech(path.c_str()));
  EXPECT_FALSE(tech->IsOldForm());
  EXPECT_FALSE(tech->IsModified());
  ASSERT_EQ(tech->GetLayerCount(), 3);
  const LayerDef& poly = *tech->Layer(1);
  EXPECT_EQ(poly.path_width, 1500);
  EXPECT_EQ(poly.path_type, 4);
  EXPECT_EQ(poly.path_ext1, 125);
  EXPECT_EQ(poly.path_ext2, 75);
  EXPECT_EQ(poly.style.fill_color_sel, Rgb(255, 0, 0));  // never written: the default
  EXPECT_EQ(tech->GetDrcRuleFile(), "/opt/rules/drc rules.rul");
  EXPECT_EQ(tech->GetStippleFile(), TempPath("stipple.lst"));
  EXPECT_EQ(tech->GetSysColor(5), Rgb(64, 64, 64));

  // The copy goes into the same folder as the original, so the list is written by its bare name
  // again. Any other folder would change that line and break the byte comparison.
  std::string out = TempPath("again.tec");
  ASSERT_EQ(tech->WriteTech(out), 1);
  EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(path));
  EXPECT_TRUE(log_.Contains(">  Current technology '" + out + "' updated\r\n"));

  // Saved into another folder, the copy names its list in full, so it still finds it.
  std::string elsewhere = WriteTempFile("elsewhere/t.tec", "");
  ASSERT_EQ(tech->WriteTech(elsewhere), 1);
  EXPECT_NE(ReadFileBytes(elsewhere).find("\r\n" + TempPath("stipple.lst") + "\r\n"), std::string::npos);
}

TEST_F(TecFile, ShippedDefaultsReadCleanlyAndRoundTrip) {
  const std::string shipped = std::string(SUITE_TEST_DATA_DIR) + "/../../../../data/vantrix/";
  // The three files keep their relative folder under the temporary home, so default.tec finds its
  // list and the save below does not touch the shipped data.
  for (const char* name : {"default.tec", "stipple.lst", "colormap.lcm"})
    WriteTempFile(std::string("data/vantrix/") + name, ReadFileBytes(shipped + name));
  std::string path = TempPath("data/vantrix/default.tec");
  auto tech = NewTech();
  ASSERT_TRUE(tech->ReadTech(path.c_str()));
  EXPECT_GE(tech->GetLayerCount(), 5);
  EXPECT_GE(tech->GetStippleCount(), 5);
  EXPECT_FALSE(tech->IsModified());
  EXPECT_TRUE(tech->Diagnostics().Entries().empty());
  ASSERT_EQ(tech->WriteTech(TempPath("data/vantrix/again.tec")), 1);
  EXPECT_EQ(ReadFileBytes(TempPath("data/vantrix/again.tec")), ReadFileBytes(path));
  EXPECT_EQ(tech->ReadColorMapFile(TempPath("data/vantrix/colormap.lcm").c_str()), 1);
  EXPECT_EQ(tech->GetColorCount(), 64);
}

TEST_F(TecFile, SectionsAndDataLines) {
  // Section heads match in any letter case and with blanks or tabs after the percent sign. A line
  // under an unknown or empty head is dropped, so "g" and "h" never become layers. The DRC_RULE
  // line holding only tabs sets nothing; the next one loses its outer blanks but keeps the one
  // inside the path.
  auto tech = ReadText(
      "metal1 0 0 0\n"  // before any section: ignored
      "% COLOR\n"
      "metal1 255 0 0\n"
      "%\tpath\n"
      "a 0.25\n"
      "b -0.0005\n"
      "c 0.0025 4 1 2\n"
      "d 0.1 3\n"
      "e x\n"
      "f 1e300\n"
      "%  rule\n"
      "DRC_RULE\t\t\n"
      "drc_rule  /r/my rules.txt  \n"
      "%unknown_section\n"
      "g 1\n"
      "%\n"
      "h 1\n"
      "%textsize\n"
      "metal1 0.25\n"
      "%datatype\n"
      "metal1 300\n"
      "%gds_num\n"
      "metal1 99999999999\n");
  const LayerDef* m = tech->Layer(tech->SearchLayer("metal1"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->style.fill_color, Rgb(255, 0, 0));
  // No line_color section follows, so the colour line sets the line colour as well as the fill.
  EXPECT_EQ(m->style.line_color, Rgb(255, 0, 0));
  struct PathCase {
    const char* layer;
    // Widths and extensions are stored in thousandths, with halves rounded away from zero: 0.0025
    // gives 2.5 and becomes 3, -0.0005 gives -0.5 and becomes -1, and the extension 1 becomes
    // 1000.
    int width, type, ext1, ext2;
  } paths[] = {{"a", 250, 0, 0, 0}, {"b", -1, 0, 0, 0}, {"c", 3, 4, 1000, 2000}};
  for (const PathCase& c : paths) {
    const LayerDef* l = tech->Layer(tech->SearchLayer(c.layer));
    ASSERT_NE(l, nullptr) << c.layer;
    EXPECT_EQ(l->path_width, c.width) << c.layer;
    EXPECT_EQ(l->path_type, c.type) << c.layer;
    EXPECT_EQ(l->path_ext1, c.ext1) << c.layer;
    EXPECT_EQ(l->path_ext2, c.ext2) << c.layer;
  }
  // A refused path line must not add its layer either: "d" has a type that is not accepted, "e" no
  // number, and "f" a width far beyond an int.
  for (const char* refused : {"d", "e", "f", "g", "h"}) EXPECT_EQ(tech->SearchLayer(refused), -1) << refused;
  EXPECT_TRUE(tech->Diagnostics().Contains("Invalid path type"));
  EXPECT_EQ(tech->GetDrcRuleFile(), "/r/my rules.txt");
  EXPECT_TRUE(log_.Contains(">  Set DRC Rule file to '/r/my rules.txt'\r\n"));
  EXPECT_TRUE(tech->Diagnostics().Contains("Invalid datatype 300 for layer metal1"));
  // 99999999999 does not fit a 32-bit int, and the number stays 0 rather than a wrapped value.
  EXPECT_EQ(m->gds_number, 0);

  // The tie 0.25 writes as the C library rounds it, in the C locale, whatever the process locale.
  ASSERT_EQ(tech->WriteTech(TempPath("w.tec")), 1);
  // 0.25 is exact in binary, so one decimal is a true tie and goes to the even digit: 0.2, not
  // 0.3.
  EXPECT_NE(ReadFileBytes(TempPath("w.tec")).find("metal1\t\t0.2\r\n"), std::string::npos);
}

TEST_F(TecFile, BadInputKeepsWhatItCan) {
  std::string text = "%definition\n";
  // Layers 0 to 255 fill the table, so layer256 is the first refused, and the long name after them
  // finds no room either.
  for (int i = 0; i < 300; ++i) text += "layer" + std::to_string(i) + "\n";
  text += std::string(100000, 'x') + "\n";         // one very long name
  text += "%stipple_file\n\n%cif_name\n";           // a blank list line: nothing to read, nothing asked
  text += "layer1 " + std::string(5000, 'c') + "\n";
  text += "%color\nlayer2 -5 300\nlayer3 1 2\n";
  text += "%line_style_sel\nlayer4 9\n%priority\nlayer5\n";
  text += std::string("%\tpath\nlayer6 nan 1\n") + "\x01\x02\xff garbage\n";
  auto tech = ReadText(text);
  EXPECT_EQ(tech->GetLayerCount(), 256);
  EXPECT_TRUE(tech->Diagnostics().Contains("Too many layers. Ignoring layer 'layer256'"));
  // The 5000 characters are cut to the 20 a CIF name keeps; the line is not refused.
  EXPECT_EQ(tech->Layer(1)->cif_name, std::string(20, 'c'));
  EXPECT_TRUE(tech->Diagnostics().Contains("Invalid RGB value"));
  EXPECT_EQ(tech->Layer(3)->style.fill_color, Rgb(1, 2, 0));  // a missing component counts as 0
  EXPECT_TRUE(tech->Diagnostics().Contains("Invalid line style"));
  EXPECT_EQ(tech->GetStippleFile(), "");
}

TEST_F(TecFile, OldFormWithItsMap) {
  std::string path = CopyFixture("old_form.tec");
  CopyFixture("old_form.lcm");
  prompts_.AnswerMessageBox(platform::IDOK);  // the old-version notice
  auto tech = NewTech();
  ASSERT_TRUE(tech->ReadTech(path.c_str()));
  ASSERT_EQ(prompts_.Calls().size(), 1u);
  EXPECT_EQ(prompts_.Calls()[0].caption, "Old Version Converting Information");
  EXPECT_TRUE(tech->IsOldForm());
  EXPECT_EQ(tech->GetColorCount(), 4);
  // Bad entries in the map or the layer lines are logged and skipped, and the read as a whole
  // still succeeds.
  EXPECT_TRUE(log_.Contains("ERROR>  Color index exceeded limit 250\r\n"));
  EXPECT_TRUE(log_.Contains("WARNING>  Invalid color index '99' of layer 'm2'\r\n"));
  EXPECT_TRUE(log_.Contains(">  Not available command\r\n"));
  EXPECT_EQ(tech->GetSysColor(5), Rgb(0, 0, 0));  // sys_color changed nothing
  const LayerDef& m1 = *tech->Layer(0);
  const LayerDef& m2 = *tech->Layer(1);
  EXPECT_EQ(m1.style.fill_color, Rgb(40, 50, 60));
  EXPECT_EQ(m1.style.line_color, Rgb(10, 20, 30));
  EXPECT_EQ(m2.style.fill_color_sel, Rgb(70, 80, 90));
  EXPECT_EQ(m2.style.line_color_sel, Rgb(70, 80, 90));

  // Written in the old form, read back the same, written again to the same bytes.
  std::string first = TempPath("first.tec");
  ASSERT_EQ(tech->WriteTechWithColormap(first), 1);
  // The map is saved to the path the technology file names, over the copied fixture. The second
  // save below overwrites it again, so its bytes are kept here for the comparison.
  std::string map = ReadFileBytes(TempPath("old_form.lcm"));
  // The saved map has 64 lines although only four colours were read.
  EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 64);
  // The file just written is in the old form too, so reading it brings up the notice again.
  prompts_.AnswerMessageBox(platform::IDOK);
  auto back = NewTech();
  ASSERT_TRUE(back->ReadTech(first.c_str()));
  EXPECT_TRUE(back->IsOldForm());
  EXPECT_EQ(back->Layer(0)->style.fill_color, Rgb(40, 50, 60));
  EXPECT_EQ(back->Layer(1)->style.line_color_sel, Rgb(70, 80, 90));
  std::string second = TempPath("second.tec");
  ASSERT_EQ(back->WriteTechWithColormap(second), 1);
  EXPECT_EQ(ReadFileBytes(second), ReadFileBytes(first));
  EXPECT_EQ(ReadFileBytes(TempPath("old_form.lcm")), map);
}

TEST_F(TecFile, MissingMapCancelledFallsBackToTheCurrentForm) {
  prompts_.AnswerMessageBox(platform::IDOK);      // old-version notice
  // Cancel means taking the default map, which this temporary home lacks. With no map left, the
  // index 5 cannot be looked up, so the old form is dropped and each colour section gives its own
  // fixed colour.
  prompts_.AnswerMessageBox(platform::IDCANCEL);  // colormap not found
  auto tech = ReadText("%colormap_file\nnone.lcm\n%color\nm 5\n%line_color\nm 5\n%color_sel\nm 5\n");
  EXPECT_EQ(prompts_.Calls()[1].caption, "Colormap not found");
  EXPECT_TRUE(log_.Contains("ERROR>  Failed to read default colormap '" + TempPath("data/vantrix/colormap.lcm") + "'\r\n"));
  EXPECT_TRUE(log_.Contains("ERROR>  Failed to create colormap\r\n"));
  EXPECT_FALSE(tech->IsOldForm());
  EXPECT_EQ(tech->Layer(0)->style.fill_color, Rgb(0, 0, 0));
  EXPECT_EQ(tech->Layer(0)->style.line_color, Rgb(255, 255, 255));
  EXPECT_EQ(tech->Layer(0)->style.fill_color_sel, Rgb(255, 0, 0));
}

TEST_F(TecFile, TooManyColoursTouchNoFile) {
  std::string tec = WriteTempFile("t.tec", "old");
  std::string lcm = WriteTempFile("t.lcm", "map");
  auto tech = NewTech();
  // Both targets exist beforehand, which shows that the colours are counted before either file is
  // opened for writing.
  tech->SetColormapFile(lcm);
  for (int i = 0; i < 57; ++i) tech->SetLayerColor("l" + std::to_string(i), RGBValue{i, 0, 0});
  // line colours are all (0, 0, 255) and the selected ones (255, 0, 0): 59 distinct
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(tech->WriteTechWithColormap(tec), 0);
  EXPECT_EQ(prompts_.Calls()[0].text, "You set 59 different Color. You should decrease number of colors under 56");
  EXPECT_EQ(ReadFileBytes(tec), "old");
  EXPECT_EQ(ReadFileBytes(lcm), "map");
}

TEST_F(TecFile, FailedOrRefusedSavesLeaveTheOldFile) {
  auto tech = NewTech();
  tech->InsertLayerDef("m");
  tech->SetModified(true);
  std::string path = WriteTempFile("t.tec", "old bytes");

  // The hook answers half of each requested size, so the write comes up short. The old file must
  // survive that, and the modified flag must stay set so the changes still count as unsaved.
  platform::SetWriteFaultHook([](uint64_t, size_t size) { return size / 2; });
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(tech->WriteTech(path), 0);
  // The hook is global and would make the later saves, and those of other tests, fail as well.
  platform::SetWriteFaultHook({});
  EXPECT_EQ(prompts_.Calls().back().text,
            "This technology file is used by other program or read-only.\nSo can't save. Please check other "
            "program and file properties.");
  EXPECT_EQ(ReadFileBytes(path), "old bytes");
  EXPECT_TRUE(tech->IsModified());

  chmod(path.c_str(), 0444);
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(tech->WriteTech(path), 0);
  EXPECT_EQ(ReadFileBytes(path), "old bytes");
  chmod(path.c_str(), 0644);

  // This profile setting blocks saves of both the technology file and the pattern list until it is
  // set back to 0.
  platform::CProfile(platform::ProfileRoot::kCurrentUser, kTechProfileKey).WriteInt("TempTechChange", "ChangeEnable", 1);
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(tech->WriteTech(path), 0);
  EXPECT_EQ(prompts_.Calls().back().text, "Temporary technology change enable. So can't save.");
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(tech->WritePatternFile(TempPath("s.lst")), 0);
  EXPECT_EQ(ReadFileBytes(path), "old bytes");
  platform::CProfile(platform::ProfileRoot::kCurrentUser, kTechProfileKey).WriteInt("TempTechChange", "ChangeEnable", 0);
  // With every obstacle removed the same object saves, and only this success clears the modified
  // flag.
  EXPECT_EQ(tech->WriteTech(path), 1);
  EXPECT_FALSE(tech->IsModified());
}

// A list outside the target's folder cannot be found by its bare name, so its full path is
// written.
TEST_F(TecFile, PatternListPathInAnotherFolderIsWrittenInFull) {
  std::string list = WriteTempFile("other/s.lst", "");
  auto tech = ReadText("%stipple_file\n" + list + "\n");
  EXPECT_EQ(tech->GetStippleFile(), list);
  ASSERT_EQ(tech->WriteTech(TempPath("w.tec")), 1);
  EXPECT_NE(ReadFileBytes(TempPath("w.tec")).find("\r\n" + list + "\r\n"), std::string::npos);
}

TEST_F(TecFile, MissingListAnswersNoTakesTheDefault) {
  // The default list must exist before the read. The question comes up at the cif_name head,
  // because stipple_file had no data line, and so the patterns are loaded before fill_style looks
  // up "dots".
  WriteTempFile("data/vantrix/stipple.lst", "dots\t0080 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 Hollow\n");
  prompts_.AnswerMessageBox(platform::IDNO);
  auto tech = ReadText("%stipple_file\n%cif_name\n%fill_style\nm dots\n");
  // rfind with position 0 tests only for a prefix.
  EXPECT_EQ(prompts_.Calls()[0].text.rfind("Couldn't find stipple file\n", 0), 0u);
  EXPECT_EQ(tech->GetStippleFile(), TempPath("data/vantrix/stipple.lst"));
  // Taking the default list changes what the file would name, so the technology counts as
  // modified.
  EXPECT_TRUE(tech->IsModified());
  EXPECT_EQ(tech->Stipple(tech->Layer(0)->style.fill_style)->name, "dots");
}

// A null name, an empty name and a missing file are each refused with a line in the log, so no
// prompt answer is queued.
TEST_F(TecFile, ReaderRefusals) {
  auto tech = NewTech();
  EXPECT_FALSE(tech->ReadTech(nullptr));
  EXPECT_FALSE(tech->ReadTech(""));
  EXPECT_FALSE(tech->ReadTech(TempPath("missing.tec").c_str()));
  EXPECT_TRUE(log_.Contains("ERROR>  Missing technology file name\r\n"));
  EXPECT_TRUE(log_.Contains("ERROR>  ReadTech::Invalid technology file name\r\n"));
  EXPECT_TRUE(log_.Contains("ERROR>  Failed to open technology file '" + TempPath("missing.tec") + "'\r\n"));
}

}  // namespace
