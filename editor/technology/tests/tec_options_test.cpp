// Each field of TecOptions under both presets: the layout editor's (unchanged behaviour) and the
// technology editor's; and the mends both share.
#include <sys/stat.h>

#include "editor/technology/tech_services.h"
#include "editor/technology/tests/tech_test_fixture.h"
#include "platform/base/profile.h"

namespace {

class TecPresets : public TechTest {
 protected:
  // The technology editor's preset when `te`, else the layout editor's; no plug-ins.
  std::unique_ptr<CTechFile> Tech(bool te) {
    return std::make_unique<CTechFile>(te ? TecOptions::TechnologyEditor(TempDir()) : TecOptions::Editor(),
                                       std::string());
  }
  std::unique_ptr<CTechFile> Read(bool te, const std::string& text, bool expect_ok = true) {
    auto tech = Tech(te);
    EXPECT_EQ(tech->ReadTech(WriteTempFile("t.tec", text).c_str()), expect_ok) << (te ? "technology editor" : "editor");
    return tech;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& c : prompts_.Calls()) texts.push_back(c.text);
    return texts;
  }
  // The line after the section line and its separator in written text.
  static std::string FirstLineOf(const std::string& text, const std::string& section) {
    size_t at = text.find("%\t" + section + "\r\n");
    at = text.find("\r\n", at) + 2;
    at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
  }
  static std::string List(const std::string& names) {
    std::string text;
    for (char n : names) text += std::string(1, n) + "\t0080 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 Hollow\n";
    return text;
  }
};

TEST_F(TecPresets, OldFormDetection) {
  // An empty line under "colormap_file": the editor passes over it and meets a section line; the
  // technology editor takes it as the old form without a map, indexing the table as it stands.
  const std::string text = "%colormap_file\n\n%color\nm 3\n";
  prompts_.AnswerMessageBox(platform::IDOK);  // the editor's old-version notice
  auto editor = Read(false, text);
  EXPECT_EQ(prompts_.Calls().size(), 1u);
  EXPECT_TRUE(log_.Contains("ERROR>  Missing colormap file definition\r\n"));
  EXPECT_FALSE(editor->IsOldForm());
  EXPECT_EQ(editor->Layer(0)->style.fill_color, Rgb(0, 0, 0));  // the fixed fallback
  EXPECT_EQ(editor->Layer(0)->style.line_color, Rgb(0, 0, 255));

  auto te = Read(true, text);
  EXPECT_EQ(prompts_.Calls().size(), 1u);  // no notice
  EXPECT_TRUE(te->IsOldForm());
  EXPECT_EQ(te->Layer(0)->style.fill_color, Rgb(0, 128, 0));  // entry 3: the default "noselect"
  EXPECT_EQ(te->Layer(0)->style.line_color, Rgb(0, 128, 0));

  // Section lines before the path do not end the technology editor's wait.
  WriteTempFile("map.lcm", "3 9 9 9\n");
  auto late = Read(true, "%colormap_file\n%definition\nmap.lcm\n%color\nm 3\n");
  EXPECT_TRUE(late->IsOldForm());
  EXPECT_EQ(late->GetColormapFile(), TempPath("map.lcm"));
  EXPECT_EQ(late->Layer(late->SearchLayer("m"))->style.fill_color, Rgb(9, 9, 9));
}

TEST_F(TecPresets, MissingColourMap) {
  const std::string text = "%colormap_file\nnone.lcm\n%color\nm 3\n";
  for (bool with_default : {true, false}) {
    SCOPED_TRACE(with_default ? "default map present" : "no default map");
    // The editor accepts indexes below the map's line count only.
    if (with_default) WriteTempFile("data/vantrix/colormap.lcm", "0 9 9 9\n1 9 9 9\n2 9 9 9\n3 1 2 3\n");
    else std::remove(TempPath("data/vantrix/colormap.lcm").c_str());
    prompts_.AnswerMessageBox(platform::IDOK);      // notice
    prompts_.AnswerMessageBox(platform::IDCANCEL);  // "Colormap not found": take the default
    auto editor = Read(false, text);
    EXPECT_EQ(prompts_.Calls().back().caption, "Colormap not found");
    EXPECT_EQ(editor->IsOldForm(), with_default);

    size_t before = prompts_.Calls().size();
    if (!with_default) prompts_.AnswerMessageBox(platform::IDOK);
    auto te = Read(true, text, with_default);
    EXPECT_TRUE(te->Diagnostics().Contains("Faied to open '" + TempPath("none.lcm") + "' colormap file"));
    if (with_default) {
      EXPECT_EQ(prompts_.Calls().size(), before);  // no prompt
      EXPECT_TRUE(te->Diagnostics().Contains("Load default colormap file"));
      ASSERT_EQ(te->GetLayerCount(), 1);
      ASSERT_EQ(editor->GetLayerCount(), 1);
      EXPECT_EQ(te->Layer(0)->style.fill_color, Rgb(1, 2, 3));
      EXPECT_EQ(editor->Layer(0)->style.fill_color, Rgb(1, 2, 3));
      EXPECT_EQ(te->GetColormapFile(), TempPath("none.lcm"));  // a save writes the map where the file says
    } else {
      EXPECT_TRUE(te->Diagnostics().Contains("Cannot open default colormap file"));
      EXPECT_EQ(prompts_.Calls().back().text, "ERROR>  Failed to create colormap");
    }
  }
}

TEST_F(TecPresets, IndexSetterBounds) {
  auto editor = Tech(false);
  EXPECT_EQ(editor->SetLayerColor("m", 20), 0);  // beyond the table's eleven filled entries
  EXPECT_TRUE(log_.Contains("WARNING>  Invalid color index '20' of layer 'm'\r\n"));
  EXPECT_EQ(editor->GetLayerCount(), 0);

  auto te = Tech(true);
  EXPECT_EQ(te->SetLayerColor("m", 20), 1);
  EXPECT_EQ(te->Layer(0)->style.fill_color, Rgb(0, 0, 0));
  for (int bad : {250, -1}) {
    EXPECT_EQ(te->SetLayerLineColor("n", bad), 0) << bad;
    EXPECT_EQ(te->SearchLayer("n"), -1) << bad;  // refused before the layer would be added
  }
  EXPECT_EQ(te->Diagnostics().ErrorCount(), 2);
  EXPECT_TRUE(te->Diagnostics().Contains("Invalid colormap index"));
}

TEST_F(TecPresets, MissingStippleList) {
  WriteTempFile("data/vantrix/stipple.lst", List("d"));
  const std::string text = "%stipple_file\nnone.lst\n%cif_name\n%fill_style\nm d\n";
  prompts_.AnswerMessageBox(platform::IDCANCEL);  // the editor's browse offer: take the default list
  auto editor = Read(false, text);
  EXPECT_EQ(editor->Stipple(editor->Layer(0)->style.fill_style)->name, "d");

  prompts_.AnswerMessageBox(platform::IDNO);  // no list
  prompts_.AnswerMessageBox(platform::IDNO);  // do not create "d"
  auto te = Read(true, text);
  EXPECT_EQ(Texts()[1], "Couldn't find stipple file\n" + TempPath("none.lst") + "\nSelect Yes to browse stipple file");
  EXPECT_EQ(te->GetStippleCount(), 2);
  EXPECT_EQ(te->Layer(0)->style.fill_style, 0);
  EXPECT_EQ(te->GetStippleFile(), TempPath("none.lst"));

  // A later line naming a missing list leaves no pattern of the earlier line's list behind: the file
  // names the missing one, and a fill style kept from the other could not be found on the next read.
  WriteTempFile("first.lst", List("d"));
  prompts_.AnswerMessageBox(platform::IDNO);  // no list
  prompts_.AnswerMessageBox(platform::IDNO);  // do not create "d"
  auto later = Read(true, "%stipple_file\nfirst.lst\nnone.lst\n%fill_style\nm d\n");
  EXPECT_EQ(later->GetStippleCount(), 2);
  EXPECT_EQ(later->GetStippleFile(), TempPath("none.lst"));

  // A section line met without its data line asks at "cif_name", with the empty path.
  prompts_.AnswerMessageBox(platform::IDNO);
  auto editor_blank = Read(false, "%stipple_file\n%cif_name\n");
  EXPECT_EQ(editor_blank->GetStippleCount(), 3);  // No loads the default list
  prompts_.AnswerMessageBox(platform::IDNO);
  auto te_blank = Read(true, "%stipple_file\n%cif_name\n");
  EXPECT_EQ(Texts().back(), "Couldn't find stipple file\n\nSelect Yes to browse stipple file");
  EXPECT_EQ(te_blank->GetStippleCount(), 2);
  // A blank data line, as a save without a list writes it, asks once, with the empty path.
  size_t asked = prompts_.Calls().size();
  prompts_.AnswerMessageBox(platform::IDNO);
  Read(true, "%stipple_file\n\n%cif_name\n");
  EXPECT_EQ(prompts_.Calls().size(), asked + 1);
  EXPECT_EQ(Texts().back(), "Couldn't find stipple file\n\nSelect Yes to browse stipple file");

  // Chosen, but neither it nor the default reads: the technology editor's read fails.
  std::remove(TempPath("data/vantrix/stipple.lst").c_str());
  prompts_.AnswerMessageBox(platform::IDYES);
  prompts_.AnswerFile(TempPath("chosen/missing.lst"));
  for (int i = 0; i < 4; ++i) prompts_.AnswerMessageBox(platform::IDOK);
  auto failed = Read(true, "%stipple_file\nnone.lst\n", false);
  EXPECT_EQ(prompts_.Calls()[prompts_.Calls().size() - 5].file.title, "Stipple File Name");
  EXPECT_TRUE(failed->IsModified());  // the choice counts as a change
  EXPECT_EQ(Texts().back(), ">  Check you Orvek home directory");
}

// A later stipple_file line replaces the list after layers took fill styles from the earlier one: each
// layer finds its pattern by name in the new list, and one the new list lacks keeps its name on a blank
// pattern, so the fill style is written back as the file said (and names a pattern).
TEST_F(TecPresets, FillStylesKeepTheirNamesWhenALaterListReplacesThePatterns) {
  WriteTempFile("first.lst", List("d"));
  WriteTempFile("moved.lst", List("xyd"));
  WriteTempFile("other.lst", List("xy"));
  struct Case {
    bool te;
    const char* second;  // the later list line
    int slot;            // the layer's slot afterwards
  } cases[] = {{true, "none.lst", 2}, {false, "moved.lst", 4}, {true, "other.lst", 4}, {false, "other.lst", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.te ? "technology editor " : "editor ") + c.second);
    if (c.te && std::string(c.second) == "none.lst") prompts_.AnswerMessageBox(platform::IDNO);  // no list
    auto tech = Read(c.te, std::string("%stipple_file\nfirst.lst\n%fill_style\nm d\n%stipple_file\n") + c.second +
                               "\n");
    ASSERT_EQ(tech->GetLayerCount(), 1);
    EXPECT_EQ(tech->Layer(0)->style.fill_style, c.slot);
    ASSERT_NE(tech->Stipple(tech->Layer(0)->style.fill_style), nullptr);
    EXPECT_EQ(tech->Stipple(tech->Layer(0)->style.fill_style)->name, "d");
    const std::string target = TempPath("back.tec");
    ASSERT_EQ(tech->WriteTech(target), 1);
    EXPECT_EQ(FirstLineOf(ReadFileBytes(target), "fill_style"), "m\t\td");
  }
}

TEST_F(TecPresets, ReaderMessages) {
  prompts_.AnswerMessageBox(platform::IDCANCEL);  // the editor's browse offer
  EXPECT_EQ(Tech(false)->ReadPatternFile("missing.lst"), 0);
  EXPECT_TRUE(log_.Contains("ERROR>  Failed to read default pattern file"));
  EXPECT_EQ(Tech(false)->ReadPatternFile(nullptr), 0);
  EXPECT_TRUE(log_.Contains("ERROR>  Missing stpple file name\r\n"));
  size_t before = prompts_.Calls().size();

  for (int i = 0; i < 4; ++i) prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(Tech(true)->ReadPatternFile("missing.lst"), 0);
  std::vector<std::string> texts = Texts();
  EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(before), texts.end()),
            (std::vector<std::string>{">  Failed to open pattern file", ">  Read default pattern file",
                                      "Failed to open default pattern file", ">  Check you Orvek home directory"}));
  prompts_.AnswerMessageBox(platform::IDOK);
  prompts_.AnswerMessageBox(platform::IDOK);
  prompts_.AnswerMessageBox(platform::IDOK);
  WriteTempFile("data/vantrix/stipple.lst", List("d"));
  EXPECT_EQ(Tech(true)->ReadPatternFile(""), 0);
  EXPECT_EQ(Texts().back(), "Invalid stpple file name");
  auto fallback = Tech(true);
  EXPECT_EQ(fallback->ReadPatternFile("missing.lst"), 1);  // the default list, after two boxes
  EXPECT_EQ(fallback->Stipple(2)->name, "d");

  // Old-form "sys_color" lines are refused, through the sink or a box.
  WriteTempFile("c.lcm", "5 1 1 1\n");
  const std::string text = "%colormap_file\nc.lcm\n%sys_color\ngrid 1 2 3\n";
  prompts_.AnswerMessageBox(platform::IDOK);  // notice
  EXPECT_EQ(Read(false, text)->GetSysColor(5), Rgb(1, 1, 1));
  EXPECT_TRUE(log_.Contains(">  Not available command\r\n"));
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(Read(true, text)->GetSysColor(5), Rgb(1, 1, 1));
  EXPECT_EQ(Texts().back(), ">  Not available command");
}

TEST_F(TecPresets, ShortStippleLines) {
  std::string path = WriteTempFile("s.lst", "p\t0080 0 ff\nq 0080 Foo [ x ]\nr\nz ffff00zz\n");
  auto editor = Tech(false);
  ASSERT_EQ(editor->ReadPatternFile(path.c_str()), 1);
  EXPECT_EQ(editor->GetStippleCount(), 2);  // all skipped

  auto te = Tech(true);
  ASSERT_EQ(te->ReadPatternFile(path.c_str()), 1);
  ASSERT_EQ(te->GetStippleCount(), 4);  // a name alone or a word that is no row gives no pattern
  const CStipple& p = *te->Stipple(2);
  EXPECT_EQ(p.name, "p");
  EXPECT_EQ(p.FileRow(0), 0x0080);
  EXPECT_EQ(p.FileRow(2), 0x00ff);
  for (int row = 3; row < 16; ++row) EXPECT_EQ(p.FileRow(row), 0) << row;  // no ink
  EXPECT_EQ(te->Stipple(3)->kept_hatch_word, "Foo");  // the hatch part follows the rows given
}

TEST_F(TecPresets, FillStyleRoomAndListWrites) {
  for (bool te : {false, true}) {
    SCOPED_TRACE(te ? "technology editor" : "editor");
    std::string full;
    for (int i = 0; i < 254; ++i) full += "p" + std::to_string(i) + "\t1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 Hollow\n";
    auto tech = Tech(te);
    ASSERT_EQ(tech->ReadPatternFile(WriteTempFile("full.lst", full).c_str()), 1);
    if (te) prompts_.AnswerMessageBox(platform::IDOK);
    tech->SetLayerFillStyle("m", "more");
    EXPECT_EQ(tech->Layer(0)->style.fill_style, 0);
    std::string no_room = "Stipple 'more' for layer 'm' not found\nThere is no room for more stipples.";
    if (te) EXPECT_EQ(prompts_.Calls().back().text.rfind(no_room, 0), 0u);
    else EXPECT_TRUE(log_.Contains(no_room));

    // A pattern made on request: the editor writes the list at once, the technology editor leaves it.
    std::string list = WriteTempFile("one.lst", List("a"));
    auto small = Tech(te);
    ASSERT_EQ(small->ReadPatternFile(list.c_str()), 1);
    prompts_.AnswerMessageBox(platform::IDYES);
    ASSERT_EQ(small->SetLayerFillStyle("m", "fresh"), 1);
    EXPECT_EQ(small->Stipple(3)->name, "fresh");
    EXPECT_EQ(ReadFileBytes(list) == List("a"), te);
  }
}

TEST_F(TecPresets, TemporaryChangeRefusesOnlyTheEditorsSaves) {
  platform::CProfile(platform::ProfileRoot::kCurrentUser, kTechProfileKey).WriteInt("TempTechChange", "ChangeEnable", 1);
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(Tech(false)->WriteTech(TempPath("e.tec")), 0);
  EXPECT_EQ(prompts_.Calls().back().text, "Temporary technology change enable. So can't save.");
  EXPECT_EQ(Tech(true)->WriteTech(TempPath("t.tec")), 1);
  EXPECT_EQ(Tech(true)->WritePatternFile(TempPath("t.lst")), 1);
}

TEST_F(TecPresets, PathLinesWritten) {
  WriteTempFile("sub/s.lst", List("a"));
  WriteTempFile("maps/c.lcm", "1 1 1 1\n");
  struct Case {
    bool te;
    const char* target;
    std::string list, map;
  } cases[] = {
      {false, "w.tec", TempPath("sub/s.lst"), TempPath("maps/c.lcm")},
      {true, "w.tec", "sub/s.lst", "maps/c.lcm"},
      {false, "other/w.tec", TempPath("sub/s.lst"), TempPath("maps/c.lcm")},
      {true, "other/w.tec", TempPath("sub/s.lst"), TempPath("maps/c.lcm")},  // the text no longer names it
      {false, "sub/w.tec", "s.lst", TempPath("maps/c.lcm")},
      {true, "sub/w.tec", TempPath("sub/s.lst"), TempPath("maps/c.lcm")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.te ? "technology editor " : "editor ") + c.target);
    if (!c.te) prompts_.AnswerMessageBox(platform::IDOK);  // notice
    auto tech = Read(c.te, "%colormap_file\nmaps/c.lcm\n%stipple_file\nsub/s.lst\n%color\nm 1\n");
    std::string target = WriteTempFile(c.target, "");
    ASSERT_EQ(tech->WriteTechWithColormap(target), 1);
    std::string written = ReadFileBytes(target);
    EXPECT_EQ(FirstLineOf(written, "stipple_file"), c.list);
    EXPECT_EQ(FirstLineOf(written, "colormap_file"), c.map);
    ASSERT_EQ(tech->WriteTech(target), 1);
    EXPECT_EQ(FirstLineOf(ReadFileBytes(target), "stipple_file"), c.list);
  }
}

TEST_F(TecPresets, PriorityWritten) {
  const std::string text = "%definition\na\nb\nc\n%priority\na 5\nb 9\nc 5\n";
  const std::vector<std::string> order = {"C", "a", "b"};
  TecWriteRequest given;
  given.priority_order = &order;
  struct Case {
    bool te;
    const TecWriteRequest request;
    const char* priorities;
  } cases[] = {
      {false, {}, "a\t\t5\r\nb\t\t9\r\nc\t\t5\r\n"},
      {false, given, "a\t\t5\r\nb\t\t9\r\nc\t\t5\r\n"},
      {true, {}, "a\t\t2\r\nb\t\t3\r\nc\t\t1\r\n"},  // the stored order: b, a, c
      {true, given, "a\t\t2\r\nb\t\t1\r\nc\t\t3\r\n"},
  };
  for (const Case& c : cases) {
    auto tech = Read(c.te, text);
    ASSERT_EQ(tech->WriteTech(TempPath("w.tec"), c.request), 1);
    std::string written = ReadFileBytes(TempPath("w.tec"));
    EXPECT_NE(written.find("%\tpriority\r\n#" + std::string(46, '-') + "\r\n" + c.priorities), std::string::npos)
        << c.te << (c.request.priority_order ? " given" : "");
  }
}

TEST_F(TecPresets, ConfirmedSystemSlotsAndFailureBoxes) {
  TecWriteRequest confirmed;
  confirmed.system_colors_confirmed = true;
  for (bool te : {false, true}) {
    SCOPED_TRACE(te ? "technology editor" : "editor");
    auto tech = Tech(te);
    tech->SetColormapFile(TempPath("c.lcm"));
    tech->SetLayerColor("m", RGBValue{1, 2, 3});
    ASSERT_EQ(tech->SetSysColor("error", RGBValue{7, 7, 7}), 1);
    ASSERT_EQ(tech->WriteTechWithColormap(TempPath("o.tec"), confirmed), 1);
    std::string map = ReadFileBytes(TempPath("c.lcm"));
    EXPECT_NE(map.find(te ? "\r\n29\t7\t7\t7\r\n" : "\r\n29\t0\t0\t0\r\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\r\n1\t1\t2\t3\r\n"), std::string::npos);

    std::string target = WriteTempFile("ro.tec", "old");
    chmod(target.c_str(), 0444);
    TecWriteRequest save_as;
    save_as.save_as = true;
    const std::string head = "This technology file is used by other program or read-only.";
    const std::string tail = "So can't save. Please check other program and file properties.";
    for (int i = 0; i < 3; ++i) prompts_.AnswerMessageBox(platform::IDOK);
    EXPECT_EQ(tech->WriteTech(target), 0);
    EXPECT_EQ(prompts_.Calls().back().text, head + "\n" + tail);
    EXPECT_EQ(tech->WriteTech(target, save_as), 0);
    EXPECT_EQ(prompts_.Calls().back().text, head + (te ? " " : "\n") + tail);
    EXPECT_EQ(tech->WriteTechWithColormap(target), 0);
    EXPECT_EQ(prompts_.Calls().back().text, head + (te ? " " : "\n") + tail);
    chmod(target.c_str(), 0644);
    EXPECT_EQ(ReadFileBytes(target), "old");
  }
}

// The layout editor's built-in Technology Editor: the editor's reading, the editor window's writing.
TEST_F(TecPresets, BuiltInTechnologyEditorWritesAsTheWindowDoes) {
  platform::CProfile(platform::ProfileRoot::kCurrentUser, kTechProfileKey).WriteInt("TempTechChange", "ChangeEnable", 1);
  CTechFile tech(TecOptions::BuiltInTechnologyEditor(), std::string());
  ASSERT_TRUE(tech.ReadTech(WriteTempFile("b.tec", "%definition\na\nb\n%priority\na 5\nb 9\n").c_str()));
  const std::vector<std::string> order = {"a", "b"};
  TecWriteRequest request;
  request.priority_order = &order;
  ASSERT_EQ(tech.WriteTech(TempPath("w.tec"), request), 1);
  EXPECT_NE(ReadFileBytes(TempPath("w.tec")).find("a\t\t2\r\nb\t\t1\r\n"), std::string::npos);
  EXPECT_FALSE(log_.Contains("updated"));
  // The editor's own preset still says so.
  CTechFile editor(TecOptions::Editor(), std::string());
  platform::CProfile(platform::ProfileRoot::kCurrentUser, kTechProfileKey).WriteInt("TempTechChange", "ChangeEnable", 0);
  ASSERT_EQ(editor.WriteTech(TempPath("e.tec")), 1);
  EXPECT_TRUE(log_.Contains("updated"));
}

TEST_F(TecPresets, HomeOfEachPreset) {
  EXPECT_EQ(TechDataFile("x.lst"), TempDir() + "/data/vantrix/x.lst");  // the test's home override
  TecOptions te = TecOptions::TechnologyEditor("/opt/suite/");
  EXPECT_EQ(TechDataFile("x.lst", te), "/opt/suite/data/vantrix/x.lst");
  EXPECT_EQ(TechHatchFolder(te), "/opt/suite/bin/hatches");
  EXPECT_EQ(te.home_key, std::string(platform::kTechEditorHomeKey));
  EXPECT_EQ(TecOptions::Editor().home_key, std::string(platform::kSuiteHomeKey));

  // Without a home of its own, each preset takes its own key.
  platform::SetHomeOverride("");
  std::string old_home = TempPath("h2007"), new_home = TempPath("h2017");
  WriteTempFile("h2007/keep", "");
  WriteTempFile("h2017/keep", "");
  platform::CProfile(platform::ProfileRoot::kLocalMachine, platform::kTechEditorHomeKey).WriteString("", "Home", old_home);
  platform::CProfile(platform::ProfileRoot::kLocalMachine, platform::kSuiteHomeKey).WriteString("", "Home", new_home);
  EXPECT_EQ(TechHomeDirectory(TecOptions::TechnologyEditor("")), old_home);
  EXPECT_EQ(TechHomeDirectory(TecOptions::Editor()), new_home);
}

TEST_F(TecPresets, SharedMends) {
  for (bool te : {false, true}) {
    SCOPED_TRACE(te ? "technology editor" : "editor");
    // A current-form save clears the old-form flag.
    WriteTempFile("c.lcm", "1 1 1 1\n3 256 0 0\n");
    if (!te) prompts_.AnswerMessageBox(platform::IDOK);
    auto tech = Read(te, "%colormap_file\nc.lcm\n%color\nm 1\n");
    ASSERT_TRUE(tech->IsOldForm());
    EXPECT_EQ(tech->GetSysColor(3), Rgb(0, 128, 0));  // the map line with 256 is ignored
    ASSERT_EQ(tech->WriteTech(TempPath("w.tec")), 1);
    EXPECT_FALSE(tech->IsOldForm());

    // System colours: components and keywords are checked and the refusal logged.
    EXPECT_EQ(tech->SetSysColor("grid", RGBValue{256, 0, 0}), 0);
    EXPECT_EQ(tech->SetSysColor("nothing", RGBValue{1, 1, 1}), 0);
    EXPECT_TRUE(tech->Diagnostics().Contains("Invalid RGB value"));
    EXPECT_TRUE(tech->Diagnostics().Contains("Invalid system color command"));

    // A layer named like a comment or a section head would vanish on the next read: refused.
    auto names = Read(te, "%definition\n\t#hidden\n %head\nm\n");
    EXPECT_EQ(names->GetLayerCount(), 1);
    EXPECT_TRUE(names->Diagnostics().Contains("Invalid layer name '#hidden'"));
    EXPECT_EQ(names->RenameLayer("m", "%m"), 0);

    // A NUL byte ends its line: a name read with one would be written back and read as another.
    auto nul = Read(te, std::string("%definition\nvia\0junk\n%cif_name\nvia\0x\tCV1\n", 41));
    ASSERT_EQ(nul->GetLayerCount(), 1);
    EXPECT_EQ(nul->Layer(0)->name, "via");
    EXPECT_EQ(nul->Layer(0)->cif_name, "via");  // the CIF line lost its value: the default stays

    // A second list replaces the first whole: no pattern of it lingers past the new count.
    auto lists = Tech(te);
    ASSERT_EQ(lists->ReadPatternFile(WriteTempFile("abc.lst", List("abc")).c_str()), 1);
    ASSERT_EQ(lists->ReadPatternFile(WriteTempFile("x.lst", List("x")).c_str()), 1);
    EXPECT_EQ(lists->GetStippleCount(), 3);
    EXPECT_EQ(lists->Stipple(3), nullptr);
    EXPECT_EQ(lists->FindStippleSlot("b"), 3);
  }
}

TEST_F(TecPresets, DamagedFilesKeepWhatTheyCanUnderTheTechnologyEditor) {
  WriteTempFile("m.lcm", "0 1 1 1\n1 2 2 2 junk\n999 3 3 3\n4 300 0 0\nx y z w\n5\t5\t5\t5\r\n\x01\xff\n");
  WriteTempFile("s.lst", "good 0080 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 Hollow\n" + std::string(5000, 'q') +
                             " 1\nbad zz\n,,,\ngood 0001\n");
  std::string long_list = TempDir() + "/" + std::string(300, 'p') + ".lst";  // one line, however long
  std::string text = "%colormap_file\nm.lcm\n%definition\n";
  for (int i = 0; i < 300; ++i) text += "layer" + std::to_string(i) + "\n";
  text += "%stipple_file\n" + long_list + "\ns.lst\n%color\nlayer0 0\nlayer1 1\nlayer2 999\nlayer3 4\nlayer4 5\n";
  text += "%fill_style\nlayer0 good\n%\tpath\nlayer6 nan 1\n\x01\x02\xff garbage\n";
  prompts_.AnswerMessageBox(platform::IDNO);  // the long list path does not exist: no list
  auto tech = Read(true, text);
  EXPECT_EQ(prompts_.Calls()[0].text, "Couldn't find stipple file\n" + long_list + "\nSelect Yes to browse stipple file");
  EXPECT_EQ(tech->GetLayerCount(), 256);
  EXPECT_TRUE(tech->Diagnostics().Contains("Color index exceeded limit"));
  EXPECT_TRUE(tech->Diagnostics().Contains("Invalid colormap index"));
  EXPECT_EQ(tech->Layer(0)->style.fill_color, Rgb(1, 1, 1));
  EXPECT_EQ(tech->Layer(1)->style.fill_color, Rgb(2, 2, 2));  // extra words after the four are ignored
  EXPECT_EQ(tech->Layer(3)->style.fill_color, Rgb(0, 0, 0));  // entry 4 keeps the default "cellbound"
  EXPECT_EQ(tech->Layer(4)->style.fill_color, Rgb(5, 5, 5));
  // The list given second is read; a name met twice keeps the later pattern in its first slot.
  EXPECT_EQ(tech->GetStippleFile(), TempPath("s.lst"));
  EXPECT_EQ(tech->GetStippleCount(), 4);
  EXPECT_EQ(tech->Stipple(2)->FileRow(0), 0x0001);
  EXPECT_EQ(tech->Stipple(tech->Layer(0)->style.fill_style)->name, "good");
  EXPECT_EQ(tech->Stipple(3)->name, std::string(20, 'q'));
}

}  // namespace
