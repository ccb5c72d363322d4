// Whole runs of the Cadence translator on the sample files: the golden outputs, what the editor's
// technology reads from them, the failure paths and the writers' edge cases.
#include <gtest/gtest.h>

#include <sstream>

#include "editor/technology/stipple.h"
#include "editor/technology/tech_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "technology_editor/tools/batch_run.h"
#include "translators/technology/cadence_parse.h"
#include "translators/technology/dovrin_run.h"
#include "translators/technology/tech_writers.h"

namespace translators::technology {
namespace {

// Runs the translator on copies of the sample files and compares the output files, the log and the
// result with what is expected. Paths prepares the inputs and names the outputs, Run collects the
// log while translating, and the tests then read both from the temporary folder. The writer tests
// at the end skip the run: they parse short texts into tables, collect the layers where needed and
// check the formatted text. Tables and log last for a whole test, so loops clear the log between
// runs.
std::string Data(const char* name) { return std::string(SUITE_TEST_DATA_DIR) + "/" + name; }

// Googletest builds a new fixture for each test, but a test that calls Run twice uses the same
// tables_ again, so a second run must not be affected by what the first one read.
class DovrinRunTest : public platform::testing::TempDirTest {
 protected:
  // Writes the inputs under their sample names and only names the outputs, which do not exist yet.
  // A test that wants a damaged input or an old output writes it after this call, since the copies
  // made here would overwrite an earlier input.
  DovrinPaths Paths(const char* tf, const char* drf = "sample.drf") {
    // The inputs are copied, so the reading copy lands in the test's folder.
    DovrinPaths p;
    p.cadence_technology = WriteTempFile(tf, ReadFileBytes(Data(tf)));
    p.display_resource = WriteTempFile(drf, ReadFileBytes(Data(drf)));
    p.vantrix_technology = TempPath("out.tec");
    p.vantrix_stipple = TempPath("out.lst");
    return p;
  }
  // Adds to log_ without clearing it, so a test that runs in a loop clears it first or it would
  // match messages of the round before.
  DovrinRunResult Run(const DovrinPaths& p) {
    tables_.SetLog([this](std::string_view l) { log_.emplace_back(l); });
    return RunDovrinTranslation(p, tables_);
  }
  // Joins the entries and adds a line end only where one is lacking, so "a\n" and "b" give
  // "a\nb\n". The empty check comes first because back() on an empty string is undefined.
  std::string Log() const {
    std::string all;
    for (const auto& l : log_) all += l + (l.empty() || l.back() != '\n' ? "\n" : "");
    return all;
  }
  CCadenceTables tables_;
  std::vector<std::string> log_;
};

// Both banners are matched as whole blocks, so the padding inside the frame counts too.
const char* const kSuccess =
    "*************************************************\n* TECHNOLOGY FILE TRANSLATION HAS SUCCESSED.    *\n"
    "*************************************************\n";
const char* const kFailure =
    "*************************************************\n* TECHNOLOGY FILE TRANSLATION HAS FAILED.       *\n"
    "*************************************************\n";

TEST_F(DovrinRunTest, SamplesGiveTheGoldenFiles) {
  for (const char* tf : {"sample.tf", "sample_rules.tf"}) {
    log_.clear();
    DovrinPaths p = Paths(tf);
    DovrinRunResult r = Run(p);
    ASSERT_TRUE(r.ok) << Log();
    EXPECT_NE(Log().find(kSuccess), std::string::npos);
    // Cuts the three characters of ".tf": "sample.tf" gives "sample", from which the golden file
    // and the reading copy are named.
    const std::string stem = std::string(tf).substr(0, std::string(tf).size() - 3);
    std::string tec = ReadFileBytes(p.vantrix_technology);
    // The stipple path is the test's own; the golden file holds a placeholder.
    size_t at = tec.find(p.vantrix_stipple);
    // Has to stop the test here, since replace() with npos as its position would throw.
    ASSERT_NE(at, std::string::npos);
    tec.replace(at, p.vantrix_stipple.size(), "STIPPLE_PATH");
    EXPECT_EQ(tec, ReadFileBytes(Data((stem + ".tec").c_str()))) << tf;
    // One golden list serves both technologies because both runs read the same display resource
    // file.
    EXPECT_EQ(ReadFileBytes(p.vantrix_stipple), ReadFileBytes(Data("sample.lst"))) << tf;
    // The reading copy is gone after a successful run.
    EXPECT_EQ(platform::GetPathKind(TempPath(stem + "_0.tf")), platform::PathKind::kMissing);
  }
}

// Only layers with a translated stream entry reach the technology file, as the format asks; each other
// user-defined layer is named with its reason, and the last line counts them.
TEST_F(DovrinRunTest, EveryLayerLeftOutIsNamedAndCounted) {
  DovrinPaths p = Paths("sample_rules.tf");
  ASSERT_TRUE(Run(p).ok) << Log();
  EXPECT_NE(Log().find("WARNING> LAYER 'odd' IS NOT TRANSLATED: IT HAS NO STREAM LAYER ENTRY.\n"), std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("LAYER 'poly' IS NOT"), std::string::npos);
  EXPECT_EQ(Log().find("LAYER 'via1' IS NOT"), std::string::npos);  // its entry without purpose is translated
  // Compared as the raw last entry, not through Log(), so this also fixes that nothing is logged
  // after the count and that the entry has no line end.
  EXPECT_EQ(log_.back(), "1 LAYER(S) WITHOUT A TRANSLATED STREAM LAYER ENTRY LEFT OUT.");
  EXPECT_EQ(ReadFileBytes(p.vantrix_technology).find("odd"), std::string::npos);
}

TEST_F(DovrinRunTest, OutputLoadsInTheEditorsTechnology) {
  DovrinPaths p = Paths("sample_rules.tf");
  ASSERT_TRUE(Run(p).ok) << Log();
  // The editor asks about the fill style the packet names, which no stipple of the list carries.
  platform::ScriptedPrompts prompts;
  // The answers have to be queued before ReadTech, which asks while it loads.
  prompts.AnswerMessageBox(platform::IDNO);
  prompts.AnswerMessageBox(platform::IDNO);
  // The braces matter: with parentheses this would declare a function instead of an object.
  CTechFile tech{std::string()};
  ASSERT_TRUE(tech.ReadTech(p.vantrix_technology.c_str()));
  ASSERT_EQ(tech.GetLayerCount(), 5);
  const char* names[] = {"poly", "metal1", "metal1.pin", "metal1.net", "via1.non"};
  for (int i = 0; i < 5; ++i) {
    const LayerDef* l = tech.Layer(tech.SearchLayer(names[i]));
    ASSERT_NE(l, nullptr) << names[i];
    // The names are listed in priority order, starting at 1: "poly" has 1 and "via1.non", from the
    // entry without a purpose, has 5.
    EXPECT_EQ(l->priority, i + 1) << names[i];
  }
  const LayerDef* poly = tech.Layer(tech.SearchLayer("poly"));
  EXPECT_EQ(poly->style.fill_color, platform::Rgb(255, 0, 0));
  EXPECT_EQ(poly->gds_number, 10);
  // poly is filled with "dots", whose first Cadence pixel is the stipple's pixel 0.
  CStipple* dots = tech.Stipple(poly->style.fill_style);
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->name, "dots");
  // Pixel 0 is the top bit of the low byte, so a row with just its first pixel set reads 0x0080.
  EXPECT_EQ(dots->FileRow(0), 0x0080);
  EXPECT_EQ(dots->FileRow(1), 0x0f0f);
  // The technology editor's headless form reads and saves it too.
  std::ostringstream out;
  EXPECT_EQ(RunMarloxBatch({p.vantrix_technology, "-save", TempPath("again.tec")}, out), 0) << out.str();
  EXPECT_NE(out.str().find("layers: 5"), std::string::npos) << out.str();
}

TEST_F(DovrinRunTest, SyntaxErrorFailsWithTheErrorLine) {
  DovrinPaths p = Paths("syntax_error.tf");
  // An old technology file is put in place while the stipple list stays absent, so the test sees
  // both an overwritten output and a newly created one.
  WriteTempFile("out.tec", "old tec");
  DovrinRunResult r = Run(p);
  EXPECT_FALSE(r.ok);
  const std::string log = Log();
  // The error line and the banner are searched as one string, which proves that the banner follows
  // the error directly.
  EXPECT_NE(log.find("ERROR> 'syntax error, unexpected $undefined, expecting RIGHT_BRACE' AT OR NEAR "
                     "'$' IN '4' LINE\n" +
                     std::string(kFailure)),
            std::string::npos)
      << log;
  // The reading copy stays: its line numbers are the ones the message gives.
  EXPECT_EQ(r.copy_path, TempPath("syntax_error_0.tf"));
  EXPECT_EQ(ReadFileBytes(p.vantrix_technology), "old tec");
  EXPECT_EQ(platform::GetPathKind(p.vantrix_stipple), platform::PathKind::kMissing);
}

// A file cut inside a section the pre-pass drops, with groups left open: what followed it is lost, so
// the run fails and writes nothing.
TEST_F(DovrinRunTest, AFileEndingInsideADroppedSectionFails) {
  DovrinPaths p = Paths("sample.tf");
  const std::string whole = ReadFileBytes(p.cadence_technology);
  // Cutting just before this group leaves only the parenthesis of prRoutingOffset itself open,
  // hence the 1 in the expected message.
  const size_t cut = whole.find("( via1 0.2 )");
  ASSERT_NE(cut, std::string::npos);
  // Replaces the copy made by Paths under the same name, so p still points at the right file.
  WriteTempFile("sample.tf", whole.substr(0, cut));
  WriteTempFile("out.tec", "old tec");
  DovrinRunResult r = Run(p);
  EXPECT_FALSE(r.ok);
  const std::string log = Log();
  EXPECT_NE(log.find("ERROR> THE FILE ENDS INSIDE 'prRoutingOffset' WITH 1 GROUPS LEFT OPEN"), std::string::npos)
      << log;
  EXPECT_NE(log.find(kFailure), std::string::npos) << log;
  EXPECT_EQ(log.find("SUCCESSED"), std::string::npos) << log;
  EXPECT_EQ(ReadFileBytes(p.vantrix_technology), "old tec");
  EXPECT_EQ(platform::GetPathKind(p.vantrix_stipple), platform::PathKind::kMissing);
  // Unlike a syntax error, this failure leaves no reading copy behind.
  EXPECT_EQ(platform::GetPathKind(TempPath("sample_0.tf")), platform::PathKind::kMissing);
}

// The two outputs must change together or not at all. Cutting the second write catches a writer
// that replaces one target before the other is complete, and the folder listing at the end catches
// temporary files left behind.
TEST_F(DovrinRunTest, FailedWriteLeavesBothOldFiles) {
  DovrinPaths p = Paths("sample_rules.tf");
  WriteTempFile("out.tec", "old tec");
  WriteTempFile("out.lst", "old lst");
  // Every write fails in turn: the first, the second...
  for (int failing = 0; failing < 2; ++failing) {
    int writes = 0;
    // The hook returns how many bytes get written, so size / 2 makes a short write. With failing
    // at 1, the first write passes whole and the second is cut.
    platform::SetWriteFaultHook([&](uint64_t, size_t size) { return writes++ == failing ? size / 2 : size; });
    log_.clear();
    EXPECT_FALSE(Run(p).ok);
    // The lambda refers to locals of this round, so it must be removed before they go out of
    // scope.
    platform::SetWriteFaultHook({});
    EXPECT_NE(Log().find("ERROR> CANNOT OPEN"), std::string::npos) << Log();
    EXPECT_EQ(ReadFileBytes(p.vantrix_technology), "old tec");
    EXPECT_EQ(ReadFileBytes(p.vantrix_stipple), "old lst");
  }
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(TempDir(), "*", &entries));
  for (const auto& e : entries) EXPECT_EQ(e.name.find(".tmp"), std::string::npos) << e.name;
}

TEST_F(DovrinRunTest, EmptyPathDoesNothing) {
  DovrinPaths p;
  DovrinRunResult r = Run(p);
  // ran tells a run that never started from one that failed: with empty paths there is neither a
  // result nor a log line, not even the failure banner.
  EXPECT_FALSE(r.ran);
  EXPECT_TRUE(log_.empty());
}

TEST_F(DovrinRunTest, MissingDisplayDeviceFails) {
  DovrinPaths p = Paths("sample_rules.tf");
  // Overwrites the display file that Paths has just copied, leaving a device list with only "psb"
  // in it.
  WriteTempFile("sample.drf", "drDefineDisplay( ( psb ) )\n");
  EXPECT_FALSE(Run(p).ok);
  EXPECT_NE(Log().find("ERROR> THERE IS NO 'DISPLAY' DISPLAY DEVICE ...\n"), std::string::npos);
}

// The writer's texts straight from tables filled by hand-written fixtures.
std::string TechText(CCadenceTables& tables, std::string_view tf) {
  EXPECT_TRUE(ParseCadenceText(tf, tables));
  std::vector<TranslatedLayer> layers;
  EXPECT_TRUE(CollectTranslatedLayers(tables, &layers));
  return FormatTranslatedTech(tables, layers, "s.lst");
}

TEST(TechWriter, NoTranslatedLayer) {
  CCadenceTables tables;
  const std::string text = TechText(tables, "layerRules( streamLayers( ) )");
  size_t heads = 0;
  // Counts section heads by the "%" and tab that follow a line end. The search goes on one
  // character past each hit, so it moves forward and ends.
  for (size_t at = text.find("\r\n%\t"); at != std::string::npos; at = text.find("\r\n%\t", at + 1)) ++heads;
  EXPECT_EQ(heads, 18u);
  EXPECT_NE(text.find("%\tstipple_file\r\n#----------------------------------------\r\ns.lst\r\n"),
            std::string::npos);
  // The background default and the foreground as its inverse; the file ends with edge_vertex.
  EXPECT_NE(text.find("background\t0\t0\t0\r\nforeground\t255\t255\t255\r\n"), std::string::npos);
  // The expected last line is 23 characters long with its tabs and CR LF, so this compares the
  // very end of the file.
  EXPECT_EQ(text.substr(text.size() - 23), "edge_vertex\t0\t255\t255\r\n");
}

// Four stream entries give three layers. The one without a purpose becomes "m.non", and
// "(background drawing)" is written with the spelling of techPurposes, "background.Drawing".
TEST(TechWriter, NamesAndDefaults) {
  CCadenceTables tables;
  const std::string text = TechText(tables,
                                    "drDefineDisplay( ( display ) )\n"
                                    "drDefineColor( ( display bg 10 20 30 ) )\n"
                                    "drDefinePacket( ( display p s l undefinedColour bg ) ( display b s l bg bg ) )\n"
                                    "layerDefinitions( techLayers( ( m 1 ) ( background 2 ) )\n"
                                    " techPurposes( ( Drawing 2 drawing ) )\n"
                                    " techDisplays( ( m Drawing p t t t t t ) ( background drawing b t t t t t ) ) )\n"
                                    "layerRules( streamLayers( ( m 5 0 t ) ( (m Drawing) 6 0 t ) ( (m drawing) 7 0 nil )"
                                    " ( (background drawing) 8 0 t ) ) )\n");
  EXPECT_NE(text.find("%\tdefinition\r\n#----------------------------------------\r\nm.non\r\nm.Drawing\r\nbackground.Drawing\r\n"),
            std::string::npos)
      << text;
  // "m.non" has no display entry and "m.Drawing" has a packet with an undefined colour; both fall
  // back to black. The background layer finds "bg" and gets 10 20 30.
  EXPECT_NE(text.find("m.non\t0\t0\t0\r\nm.Drawing\t0\t0\t0\r\nbackground.Drawing\t10\t20\t30\r\n"), std::string::npos);
  EXPECT_NE(text.find("m.non\tempty\r\n"), std::string::npos);
  // Priorities run from 1 without a gap, so the entry marked nil takes no number.
  EXPECT_NE(text.find("m.non\t1\r\nm.Drawing\t2\r\nbackground.Drawing\t3\r\n"), std::string::npos);
  // The layer named background sets the background colour, and the foreground is 255 minus each
  // part: 10 20 30 gives 245 235 225.
  EXPECT_NE(text.find("background\t10\t20\t30\r\nforeground\t245\t235\t225\r\n"), std::string::npos);
}

TEST(TechWriter, CaseDuplicatesAndTooManyLayers) {
  CCadenceTables tables;
  std::vector<std::string> log;
  tables.SetLog([&log](std::string_view l) { log.emplace_back(l); });
  std::string tf = "layerDefinitions( techLayers( ( poly 1 ) ( Metal 2 ) ( metal 3 ) ) techPurposes( ( drawing 1 ) ) )\n"
                   "layerRules( streamLayers( ( (poly drawing) 1 0 t ) ( (Poly drawing) 2 0 t )"
                   " ( (Metal drawing) 3 0 t ) ( (metal drawing) 4 0 t ) ) )\n";
  ASSERT_TRUE(ParseCadenceText(tf, tables));
  std::vector<TranslatedLayer> layers;
  ASSERT_TRUE(CollectTranslatedLayers(tables, &layers));
  // Names that differ only in case are one layer and the first spelling is kept, so the four
  // stream entries come down to "poly" and "Metal".
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[1].name, "Metal");
  // "metal" is refused as a layer already; each later stream spelling warns once.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "WARNING> 'Metal' LAYER IS WRITTEN ONCE, AS 'Metal' ...\n");
  // Reset empties the tables but keeps the log function, which the messages below still need.
  tables.Reset();
  std::string many = "layerDefinitions( techLayers(";
  std::string streams = "layerRules( streamLayers(";
  // One layer more than the 256 allowed, l0 to l256. They share their numbers, so the count goes
  // by name.
  for (int i = 0; i < 257; ++i) {
    many += " ( l" + std::to_string(i) + " 1 )";
    streams += " ( l" + std::to_string(i) + " 1 0 t )";
  }
  ASSERT_TRUE(ParseCadenceText(many + " ) )\n" + streams + " ) )\n", tables));
  // Drops whatever parsing logged, so that the limit error is the only entry left to count.
  log.clear();
  EXPECT_FALSE(CollectTranslatedLayers(tables, &layers));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERROR> THERE ARE 257 TRANSLATED LAYERS, MORE THAN 256 ...\n");
}

TEST(StippleWriter, RowsWithThePixelOrderOfTheList) {
  CCadenceTables tables;
  // The device is defined as "Display" and used as "display", so the match has to ignore case.
  ASSERT_TRUE(ParseCadenceText("drDefineDisplay( ( Display ) )\n"
                               "drDefineStipple( ( display b ( ( 1 ) ( 0 0 0 0 1 1 1 1 0 0 0 0 1 1 1 1 )"
                               " ( 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ) ) ) ( display A ( ( 0 ) ) ) )",
                               tables));
  std::string text;
  ASSERT_TRUE(FormatStippleList(tables, &text));
  // "A" is listed first though defined second. Each stipple has 16 rows, and short or absent ones
  // are filled with zeros: ( 1 ) gives 0080. The first eight pixels form the low byte with the
  // leftmost in its top bit, so 0000 1111 gives 0f.
  EXPECT_EQ(text,
            "A\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000"
            "\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tHollow\r\n"
            "b\tffff0080\tffff0f0f\tffffffff\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000"
            "\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tffff0000\tHollow\r\n");
}

}  // namespace
}  // namespace translators::technology
