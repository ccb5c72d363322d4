#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/rules/tests/rule_reader_support.h"

namespace engine {
namespace {

class SequenceTest : public testing::RuleReaderTest {
 protected:
  testing::DeckSequenceResult Compile(const std::string& deck_path) {
    testing::DeckParseRequest request;
    request.deck_path = deck_path;
    request.layer_list = TechLayers();
    request.top_cell = "top";
    request.out_dir = TempPath("out");
    request.diagnostics = [](std::string_view) {};
    return testing::CompileDeckSequence(request);
  }
  testing::DeckSequenceResult CompileText(const std::string& deck) {
    return Compile(WriteTempFile("deck.rul", deck));
  }
};

// The listings were checked line by line against the generation and listing rules; the files keep
// their trailing blanks.
TEST_F(SequenceTest, ListingsOfEachFamilyMatchTheirGoldens) {
  for (const char* name : {"layers", "drc", "softchk", "connect_flat", "connect_cell", "devices", "idtext"}) {
    const testing::DeckSequenceResult result = Compile(DataPath(std::string("sequence/") + name + ".rul"));
    EXPECT_EQ(result.status, 0) << name;
    const std::string golden = ReadFileBytes(DataPath(std::string("sequence/") + name + ".golden"));
    ASSERT_FALSE(golden.empty()) << name;
    if (result.listing != golden)
      std::ofstream(std::string(SUITE_BUILD_DIR) + "/" + name + ".golden.actual") << result.listing;
    EXPECT_EQ(result.listing, golden) << name;
  }
}

TEST_F(SequenceTest, AWorkNameThatTakesAnotherLayersNameRefusesTheDeck) {
  const struct {
    const char* operations;
    const char* line;
  } cases[] = {
      // "6M1" is a deck layer; a pair check on M1 prepares its edges under that name.
      {"AND M1 M2 6M1\nENC M1 M2 LT 1\n", "ERROR> WORK LAYER '6M1' OF 'M1' HAS THE NAME OF ANOTHER LAYER ."},
      // A derived "8M1" against the error layer of M1 in a group.
      {"AND M1 M2 8M1\nWIDTH M1 LT 1 &\nEXT M1 LT 1\n",
       "ERROR> WORK LAYER '8M1' OF 'M1' HAS THE NAME OF ANOTHER LAYER ."},
      // The pad layer of the run.
      {"AND M1 M2 9PAD\nSTAMP M3 BY M1\n", "ERROR> WORK LAYER '9PAD' OF '9PAD' HAS THE NAME OF ANOTHER LAYER ."},
  };
  for (const auto& c : cases) {
    const testing::DeckSequenceResult result =
        CompileText(std::string("*DESCRIPTION\n*INPUT-LAYER\n*OPERATION\n") + c.operations + "*END\n");
    EXPECT_EQ(result.status, 1) << c.operations;
    EXPECT_NE(result.log.find(c.line), std::string::npos) << result.log;
    EXPECT_EQ(result.listing, "") << c.operations;  // nothing is listed or run
  }
}

TEST_F(SequenceTest, LongNamesAreKeptWhole) {
  const std::string layer(255, 'L');
  const testing::DeckSequenceResult result =
      CompileText("*DESCRIPTION\n*INPUT-LAYER\n*OPERATION\nAND M1 M2 " + layer + "\nEXT " + layer + " M1 LT 1\n*END\n");
  ASSERT_EQ(result.status, 0) << result.log;
  EXPECT_NE(result.listing.find("6" + layer), std::string::npos);  // 256 characters, not cut
  EXPECT_NE(result.listing.find("8" + layer), std::string::npos);
}

}  // namespace
}  // namespace engine
