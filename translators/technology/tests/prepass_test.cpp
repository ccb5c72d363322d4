// The pre-pass: the section check, the reading copy and what it changes.
#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"
#include "translators/technology/cadence_parse.h"
#include "translators/technology/prepass.h"

namespace translators::technology {
namespace {

// Checks the step that turns a Cadence technology file into the copy the parser reads. The tests
// go from the section check and the copy's name, through the text changes made in memory, to the
// file written on disk. Several of them parse the changed text with the same tables, because a
// copy is only of use if the reader accepts it.
class PrepassTest : public platform::testing::TempDirTest {
 protected:
  // log_ is constructed after tables_, so the log function must not be called while the tables are
  // being constructed.
  CCadenceTables tables_{[this](std::string_view l) { log_.emplace_back(l); }};
  std::vector<std::string> log_;
};

TEST_F(PrepassTest, SectionCheck) {
  EXPECT_EQ(CheckLayerRuleSections(TempPath("missing.tf")), -1);
  EXPECT_EQ(CheckLayerRuleSections(WriteTempFile("a.tf", "x\n")), 0);
  EXPECT_EQ(CheckLayerRuleSections(WriteTempFile("b.tf", " LAYERRULES(\n")), 1);
  // The result is -1 for a file that cannot be read, 1 for layerRules and 2 for streamLayers.
  // Order counts: with streamLayers first the result stays 2, and 3 needs layerRules ahead of it.
  EXPECT_EQ(CheckLayerRuleSections(WriteTempFile("c.tf", "\tstreamLayers(\nlayerRules(\n")), 2);
  EXPECT_EQ(CheckLayerRuleSections(WriteTempFile("d.tf", "layerRules(\n streamLayers(\n")), 3);
}

TEST_F(PrepassTest, CopyNames) {
  EXPECT_EQ(ReadingCopyName("/t/tech.tf", 0), "/t/tech_0.tf");
  // The last three characters are cut whatever they are, so "tech.txt" keeps its dot and becomes
  // "tech._3.tf".
  EXPECT_EQ(ReadingCopyName("/t/tech.txt", 3), "/t/tech._3.tf");
}

TEST_F(PrepassTest, UserDefinedLayersGetAStreamTable) {
  const char* text =
      ";User-Defined before anything\n"
      "layerDefinitions(\n techLayers(\n ;User-Defined Layers:\n ;( name number )\n"
      "  ( poly 10 PO )\n  ( odd 300 )\n  ( metal 20 )\n ;System-Reserved Layers:\n  ( text 230 )\n ) )\n";
  PrepassResult r = RunCadencePrepass(text, 0, tables_);
  ASSERT_EQ(r.user_layers.size(), 3u);
  // "odd" stays in the list of user layers, but its number 300 is replaced by an empty string.
  EXPECT_EQ(r.user_layers[1].number, "");
  EXPECT_NE(r.text.find("( (\"poly\" \"drawing\")\t10\t0\tt\t)\n( (\"metal\" \"drawing\")\t20\t0\tt\t)\n"),
            std::string::npos);
  // The layer without a number in range is left out with a warning, so the copy still parses.
  EXPECT_EQ(r.text.find("\"odd\""), std::string::npos);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("WARNING> 'odd'"), std::string::npos);
  log_.clear();
  EXPECT_TRUE(ParseCadenceText(r.text, tables_)) << (log_.empty() ? "" : log_[0]);
  EXPECT_EQ(tables_.StreamEntries().Entries().size(), 2u);
}

TEST_F(PrepassTest, NoBlockGivesAnEmptyStreamTable) {
  // ";User-Defined" outside techLayers starts no block.
  PrepassResult r = RunCadencePrepass("techLayers(\n;User-Defined\n( a 1 )\n)\n", 0, tables_);
  EXPECT_TRUE(r.user_layers.empty());
  // Even without user layers the text changes, since an empty streamLayers table is added.
  EXPECT_TRUE(r.changed);
  EXPECT_NE(r.text.find("streamLayers(\n;( layer"), std::string::npos);
}

TEST_F(PrepassTest, FilterCommentsKeywordsOnceAndSkipsSections) {
  // Closes prRoutingOffset on a line of over 5000 characters. Had a parenthesis in the comments
  // before it been counted, the section would end early and the rest would stay in the copy.
  const std::string long_line = " ( " + std::string(5000, 'w') + " ) )\n";
  const std::string text =
      "controls( techParams(\n ( iccLayers 3 )\n ( IccLayers 4 )\n ) )\n"
      "prRoutingOffset(\n ( a 1 ) ; ) not counted\n /* ) */" + long_line +
      "layerDefinitions( techLayers( ( kept 1 ) ) )\n"
      "layerFunctions(\n ( x )\n);\n"
      "layerRules( streamLayers( ( kept 1 0 t ) ) )\n";
  PrepassResult r = RunCadencePrepass(text, 3, tables_);
  EXPECT_TRUE(r.changed);
  EXPECT_NE(r.text.find(";( iccLayers 3 )\n"), std::string::npos);
  EXPECT_NE(r.text.find(" ( IccLayers 4 )\n"), std::string::npos);
  EXPECT_EQ(r.text.find("prRoutingOffset"), std::string::npos);
  EXPECT_EQ(r.text.find("layerFunctions"), std::string::npos);
  // The semicolon after the closing parenthesis goes with the dropped section.
  EXPECT_EQ(r.text.find(");"), std::string::npos);
  EXPECT_NE(r.text.find("layerDefinitions( techLayers( ( kept 1 ) ) )\n"), std::string::npos);
  EXPECT_TRUE(ParseCadenceText(r.text, tables_)) << (log_.empty() ? "" : log_[0]);
  EXPECT_NE(tables_.FindLayer("kept"), nullptr);
}

TEST_F(PrepassTest, CopyOnDisk) {
  const std::string tf = WriteTempFile("tech.tf", "layerRules( streamLayers( ) )\n");
  std::string copy;
  // Mode not 0 and nothing to change: no copy, the file itself is read.
  EXPECT_FALSE(PrepareCadenceTechFile(tf, 3, tables_, &copy));
  EXPECT_EQ(platform::GetPathKind(TempPath("tech_0.tf")), platform::PathKind::kMissing);
  WriteTempFile("tech_0.tf", "taken");
  // With mode 0 a copy is made. Number 0 is taken and is not overwritten, so the next free one, 1,
  // is used.
  EXPECT_TRUE(PrepareCadenceTechFile(tf, 0, tables_, &copy));
  EXPECT_EQ(copy, TempPath("tech_1.tf"));
  // Together with 0 and 1 this takes the numbers up to 99, after which the call gives up and
  // leaves the copy name empty.
  for (int i = 2; i < 100; ++i) WriteTempFile("tech_" + std::to_string(i) + ".tf", "taken");
  copy.clear();
  EXPECT_FALSE(PrepareCadenceTechFile(tf, 0, tables_, &copy));
  EXPECT_TRUE(copy.empty());
}

}  // namespace
}  // namespace translators::technology
