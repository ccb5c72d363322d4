/*
 * Runs the technology editor's batch tool inside the test process and judges it by its exit
 * status, its printed lines and the bytes it leaves on disk. A test puts its input files in the
 * temporary folder, calls Run with an argument list and then looks at the output and the files.
 * The output is that of the latest Run only, so checks on printed lines belong before the next
 * one. The statuses seen here are 0 for a finished run, even with refused edits, 1 for a failed
 * read or wrong arguments, and 2 for a refused save.
 */
#include <sys/stat.h>

#include <sstream>

#include "editor/technology/tech_file.h"
#include "technology_editor/tests/marlox_test_fixture.h"
#include "technology_editor/tools/batch_run.h"

namespace {

class Batch : public MarloxTest {
 protected:
  int Run(const std::vector<std::string>& args) {
    output_.str("");
    return RunMarloxBatch(args, output_);
  }
  std::string Output() const { return output_.str(); }
  // The line feed pins the end of the line, so "layers: 7" does not match "layers: 70". The start
  // is not pinned: the text may also be the tail of a longer line.
  bool Printed(const std::string& line) const { return Output().find(line + "\n") != std::string::npos; }
  // The shipped technology and its stipple list in the folder `dir`.
  std::string ShippedTech(const std::string& dir) {
    // The technology names its list by the bare file name, which is looked up beside it, so the
    // two have to be copied into the same folder.
    CopyShipped("stipple.lst", dir + "/stipple.lst");
    return CopyShipped("default.tec", dir + "/default.tec");
  }
  std::ostringstream output_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST_F(Batch, WritesWhatItReadByteForByte) {
  std::string in = ShippedTech("t");
  ASSERT_EQ(Run({in, "-save", TempPath("t/out.tec")}), 0) << Output();
  EXPECT_EQ(ReadFileBytes(TempPath("t/out.tec")), ReadFileBytes(in));
  EXPECT_TRUE(Printed("form: current"));
  EXPECT_TRUE(Printed("layers: 7"));
  EXPECT_TRUE(Printed("stipple_file: '" + TempPath("t/stipple.lst") + "' as 'stipple.lst'"));

  // A technology with every section and the full 256 layers, as this writer writes it: a second save
  // equals the first.
  {
    CTechFile big(TecOptions::TechnologyEditor(TempDir()), "");
    for (int i = 0; i < 256; ++i) {
      std::string name = "layer" + std::to_string(i);
      big.InsertLayerDef(name);
      // Each part stays within 0 to 255 over the whole loop: the last layer gets 255, 0, 127. A
      // value outside is refused as an invalid colour.
      big.SetLayerColor(name, RGBValue{i, 255 - i, i / 2});
      big.SetLayerLineColorSel(name, RGBValue{0, i, 0});
      big.SetLayerPath(name, 250 * i, i % 2 ? 4 : 1, 125, 75);
      // Seven values for 256 layers, so many layers share a priority and the ties have to survive
      // the round trip too.
      big.SetLayerPriority(name, i % 7);
      // Every odd layer gets a half, which shows that fractions are kept.
      big.SetLayerTextSize(name, i * 0.5);
      big.SetLayerDatatype(name, i);
      big.SetLayerLineStyleSel(name, i % 6);
    }
    // The path has a blank in it, so a reader that cut the line at blanks would lose its end.
    big.ApplyDataLine("rule", "DRC_RULE /r/a b.rul");
    big.ApplyDataLine("sys_color", "grid 1 2 3");
    ASSERT_EQ(big.WriteTech(TempPath("t/big.tec")), 1);
  }
  ASSERT_EQ(Run({TempPath("t/big.tec"), "-save", TempPath("t/big2.tec")}), 0) << Output();
  EXPECT_TRUE(Printed("layers: 256"));
  EXPECT_EQ(ReadFileBytes(TempPath("t/big2.tec")), ReadFileBytes(TempPath("t/big.tec")));
}

TEST_F(Batch, OneSetChangesExactlyItsLines) {
  std::string in = ShippedTech("t");
  ASSERT_EQ(Run({in, "-set", "metal1", "color", "255", "0", "0", "-save", TempPath("t/out.tec")}), 0) << Output();
  std::vector<std::string> before = Lines(ReadFileBytes(in)), after = Lines(ReadFileBytes(TempPath("t/out.tec")));
  // Lines are paired by their index below, which only works when no line was added or lost.
  ASSERT_EQ(before.size(), after.size());
  std::vector<std::string> changed;
  std::string section;
  for (size_t i = 0; i < before.size(); ++i) {
    // The last section heading is remembered because a layer's line looks the same in several
    // sections; without it the two changes to metal1 could not be told apart.
    if (before[i].rfind("%", 0) == 0) section = before[i];
    if (before[i] != after[i]) changed.push_back(section + " " + after[i]);
  }
  // Setting the fill colour takes the line colour with it, hence two changed lines for one edit.
  EXPECT_EQ(changed, (std::vector<std::string>{"%\tcolor metal1\t\t255\t0\t0", "%\tline_color metal1\t\t255\t0\t0"}));
}

TEST_F(Batch, OldFormPairRoundTripsAndConvertsToTheCurrentForm) {
  std::string map = CopyShipped("colormap.lcm", "colormap.lcm");
  CopyShipped("stipple.lst", "stipple.lst");
  std::string in = CopyFixture("old_pair.tec", "old_pair.tec");
  // Saves over its own input, so the technology and its colour map are both rewritten and each is
  // compared with the file it was copied from.
  ASSERT_EQ(Run({in, "-save-old", in}), 0) << Output();
  EXPECT_EQ(Output().find("box:"), std::string::npos) << Output();  // the technology editor reads it silently
  EXPECT_TRUE(Printed("form: old"));
  EXPECT_EQ(ReadFileBytes(in), ReadFileBytes(FixturePath("old_pair.tec")));
  EXPECT_EQ(ReadFileBytes(map), ReadFileBytes(ShippedPath("colormap.lcm")));

  ASSERT_EQ(Run({in, "-save", TempPath("current.tec")}), 0) << Output();
  EXPECT_TRUE(Printed("form: current"));  // a current-form save clears the old-form flag
  std::string current = ReadFileBytes(TempPath("current.tec"));
  // The current form holds the colours themselves, so it no longer refers to a map.
  EXPECT_EQ(current.find("colormap_file"), std::string::npos);
  // System colours from the map's slots 0, 31, 31, 30, 31, 63, 32, 29, 32, 32, 32.
  EXPECT_NE(current.find("background\t255\t255\t255\r\nforeground\t0\t0\t0\r\ntext\t\t0\t0\t0\r\n"
                         "noselect\t0\t128\t0\r\ncellbound\t0\t0\t0\r\ngrid\t\t0\t0\t0\r\ndrag\t\t255\t0\t0\r\n"
                         "error\t\t255\t0\t0\r\nruler\t\t255\t0\t0\r\ninstance_select\t\t255\t0\t0\r\n"
                         "edge_vertex\t\t255\t0\t0\r\n"),
            std::string::npos)
      << current;
  // Colours become their map entries: m1's fill is entry 1 (black), its line entry 4 (0, 128, 0).
  EXPECT_NE(current.find("m1\t\t0\t0\t0\r\n"), std::string::npos);
  EXPECT_NE(current.find("m1\t\t0\t128\t0\r\n"), std::string::npos);
}

TEST_F(Batch, RefusedSavesTouchNoFile) {
  // An old form over a map of 250 distinct colours: 55 layers take fill and line from entries 1..55, and
  // the default selected-line colour makes 56 distinct, the most the map holds.
  std::string map;
  // Entry i is the colour (i, 1, 1), so no two entries are alike.
  for (int i = 0; i < 250; ++i) map += std::to_string(i) + "\t" + std::to_string(i) + "\t1\t1\n";
  std::string lcm = WriteTempFile("many.lcm", map);
  std::string text = "%colormap_file\nmany.lcm\n%definition\n";
  for (int i = 0; i < 55; ++i) text += "l" + std::to_string(i) + "\n";
  text += "%color\n";
  // Layer l0 takes entry 1 and l54 takes entry 55.
  for (int i = 0; i < 55; ++i) text += "l" + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  std::string in = WriteTempFile("many.tec", text);
  ASSERT_EQ(Run({in, "-save-old", in}), 0) << Output();
  // Taken after a first save that went through, so the refused save below is measured against the
  // writer's own form and not the text put together above.
  const std::string tec_bytes = ReadFileBytes(in), map_bytes = ReadFileBytes(lcm);
  EXPECT_NE(map_bytes.find("\r\n60\t255\t0\t0\r\n61\t61\t1\t1\r\n"), std::string::npos);  // slot 60 takes the 56th
  // Entry 61 of the map written is a colour no layer uses yet: the 57th.
  EXPECT_EQ(Run({in, "-set", "l0", "line_color_sel", "61", "-save-old", in}), 2);
  // The count is 55 layer colours, the default selected-line colour that the other 54 layers still
  // use, and (61, 1, 1) from entry 61.
  EXPECT_TRUE(Printed("box: You set 57 different Color. You should decrease number of colors under 56")) << Output();
  EXPECT_EQ(ReadFileBytes(in), tec_bytes);
  EXPECT_EQ(ReadFileBytes(lcm), map_bytes);

  std::string target = WriteTempFile("target.tec", "old bytes");
  std::string shipped = ShippedTech("t");
  chmod(target.c_str(), 0444);
  EXPECT_EQ(Run({shipped, "-set", "poly", "gds_num", "-1", "-save", target}), 2);
  chmod(target.c_str(), 0644);
  // A line break inside a box's text is printed as a backslash and an n, so each box stays on one
  // output line and can be matched whole.
  EXPECT_TRUE(Printed("box: This technology file is used by other program or read-only.\\nSo can't save. Please "
                      "check other program and file properties."))
      << Output();
  EXPECT_EQ(ReadFileBytes(target), "old bytes");
}

TEST_F(Batch, ReadFailuresAndAnswers) {
  EXPECT_EQ(Run({TempPath("missing.tec"), "-save", TempPath("o.tec")}), 1);
  EXPECT_EQ(Run({"only.tec"}), 1);
  EXPECT_NE(Output().find("usage:"), std::string::npos);
  std::string in = ShippedTech("t");
  EXPECT_EQ(Run({in, "-frobnicate", "-save", TempPath("o.tec")}), 1);
  // No bytes stands for a file that was not written: the unknown switch stops the run before the
  // save that follows it.
  EXPECT_FALSE(platform::testing::TempDirTest::ReadFileBytes(TempPath("o.tec")).size());

  // A colour map that is missing with no default to fall back on fails the read; nothing is written.
  std::string old = WriteTempFile("old.tec", "%colormap_file\nnone.lcm\n%definition\nm\n");
  EXPECT_EQ(Run({old, "-save", TempPath("o.tec")}), 1);
  EXPECT_TRUE(Printed("box: ERROR>  Failed to create colormap"));
  EXPECT_EQ(ReadFileBytes(TempPath("o.tec")), "");

  // A missing list: No reads none; Yes opens the file dialog, which the tool cancels.
  std::string lost = WriteTempFile("lost.tec", "%stipple_file\nlost.lst\n%fill_style\nm empty\n");
  ASSERT_EQ(Run({lost, "-save", TempPath("o.tec")}), 0);
  EXPECT_TRUE(Printed("box: Couldn't find stipple file\\n" + TempPath("lost.lst") + "\\nSelect Yes to browse stipple file"));
  // Two stipples are there without any list having been read.
  EXPECT_TRUE(Printed("stipples: 2"));
  ASSERT_EQ(Run({"-answer", "yes", lost, "-save", TempPath("o.tec")}), 0);
  EXPECT_TRUE(Printed("file dialog cancelled: Stipple File Name"));
  // The name of the list is written back although the file was not found, so saving does not cut
  // the technology's tie to it.
  EXPECT_NE(ReadFileBytes(TempPath("o.tec")).find("%\tstipple_file\r\n#" + std::string(46, '-') + "\r\nlost.lst\r\n"),
            std::string::npos);
}

TEST_F(Batch, EditsAndTheLog) {
  std::string in = ShippedTech("t");
  std::string out = TempPath("t/out.tec");
  // The edits run in the order given. "Metal3" is found as "metal3" and "TOP" is stored as "top",
  // so the case of names does not matter. The two edits that are refused, a colour part of 256 and
  // the deletion of an unknown layer, do not stop the run or change its status.
  ASSERT_EQ(Run({in, "-insert", "Metal3", "-rename", "metal3", "TOP", "-delete", "via1", "-move", "top", "-1",
                 "-sys", "grid", "1", "2", "3", "-sys", "grid", "256", "0", "0", "-delete", "nothing", "-save", out}),
            0)
      << Output();
  // One layer inserted and one deleted leave the shipped count of 7.
  EXPECT_TRUE(Printed("layers: 7"));
  EXPECT_TRUE(Printed("refused: -sys"));
  EXPECT_TRUE(Printed("refused: -delete"));
  EXPECT_TRUE(Printed("log: 2 CTechFile::SetSysColor: Invalid RGB value"));
  EXPECT_TRUE(Printed("log: 0 CTechFile::DeleteLayerDef: Layer 'nothing' Non Exist"));
  std::string text = ReadFileBytes(out);
  // "top" moved one place up in file order and is the lowest in priority.
  EXPECT_NE(text.find("metal1\r\nmetal2\r\ntop\r\ntext\r\n"), std::string::npos) << text;
  // The seven layers hold the priorities 1 to 7 with no gap and no repeat, and the inserted layer
  // has the lowest, 1. Its move in file order leaves that alone.
  EXPECT_NE(text.find("%\tpriority\r\n#" + std::string(46, '-') + "\r\ndiffusion\t\t2\r\npoly\t\t3\r\ncontact\t\t4\r\n"
                      "metal1\t\t5\r\nmetal2\t\t6\r\ntop\t\t1\r\ntext\t\t7\r\n"),
            std::string::npos)
      << text;
  // The values of the first setting: the refused 256 0 0 after it changed nothing.
  EXPECT_NE(text.find("grid\t\t1\t2\t3\r\n"), std::string::npos);
}

}  // namespace
