/*
 * Compares word listings and build script listings with golden files from the test data folder.
 * Each table row pairs an input and a dialect with its expected text, and ExpectGolden does the
 * comparing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/rules/rule_state.h"
#include "engine/rules/tests/rule_build_script.h"
#include "engine/rules/tests/rule_dump_format.h"
#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(SUITE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// On a mismatch the actual listing is written beside the build for the developer to open.
void ExpectGolden(const std::string& actual, const std::string& golden) {
  std::string expected = ReadData(golden);
  // Catches a missing golden file. The assertion leaves only this helper, so the caller's loop
  // goes on with its next case.
  ASSERT_FALSE(expected.empty()) << golden;
  if (actual != expected) {
    std::ofstream(std::string(SUITE_BUILD_DIR) + "/" + golden + ".actual") << actual;
  }
  EXPECT_EQ(actual, expected) << golden;
}

TEST(RuleDump, WordListingsOfBothDialects) {
  const struct {
    const char* deck;
    const char* golden;
    int dracula;
  } cases[] = {{"own_words.rul", "own_words.golden", 0}, {"dracula_words.rul", "dracula_words.golden", 1}};
  for (const auto& c : cases) {
    // Made anew for each case, since the listing reads its dialect and constants from the current
    // state.
    testing::RuleStateScope scope(c.dracula);
    ExpectGolden(testing::DumpDeckWords(ReadData(c.deck)), c.golden);
  }
}

TEST(RuleDump, BuildScriptsOfEachTable) {
  const struct {
    const char* script;
    int dracula;
    const char* golden;
  } cases[] = {
      {"tables.script", 0, "tables.golden"},
      {"devices.script", 0, "devices.golden"},
      {"devices.script", 1, "devices_dracula.golden"},
      {"operations.script", 0, "operations.golden"},
      {"checks.script", 0, "checks.golden"},
  };
  // One layer list serves all the scripts; devices.script runs under both dialects against
  // separate goldens.
  const std::string layers = ReadData("tech.layers");
  for (const auto& c : cases)
    ExpectGolden(testing::RunBuildScript(ReadData(c.script), layers, c.dracula), c.golden);
}

}  // namespace
}  // namespace engine
