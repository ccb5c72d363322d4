/*
 * Checks how the first word of a rule line is turned into a statement code, for whole lines
 * through LookupStatementKeyword and for one table at a time through its own lookup. The lookups
 * take the dialect from the rule state, so a RuleStateScope has to be alive around them; dialect 0
 * is the own one and 1 is Dracula. The last test prints the tables through those same lookups and
 * compares the text with a golden file.
 */
#include "engine/rules/rule_keywords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/rules/tests/rule_test_support.h"
#include "platform/base/text.h"

namespace engine {
namespace {

using testing::RuleStateScope;

struct Classified {
  bool found;
  StatementCode code;
  std::string word;
};

// The code starts at -1, which no expected row uses, so a lookup that reports success without
// setting it fails the comparison.
Classified Classify(const char* line) {
  const char* cursor = line;
  std::string word;
  StatementCode code = -1;
  bool found = LookupStatementKeyword(cursor, word, code);
  return {found, code, word};
}

TEST(RuleKeywords, ClassifiesStatementsInBothDialects) {
  const struct {
    const char* line;
    StatementCode own;
    StatementCode dracula;
  } cases[] = {
      {"", 0, 0},                      {"    ", 0, 0},
      {"  ; comment", 1, 1},           {";", 1, 1},
      {"*LAYER", 21, 21},              {"*INPUT-LAYER", 21, 21},
      {"*BREAK", 507, 507},            {"FLAGNON45 = YES", 158, 158},
      {"FLAG-NON45", 158, 158},        {"$ W = 1", 128, 128},
      {"$W=1", 128, 128},              {"GROUND-NODE = VSS", 170, 170},
      {"CEHCK-PATH", 122, 122},        {"SPACE M1 LT 1", 531, 531},
      {"EXT M1", 531, 531},            {"SEL A", 584, 584},
      {"SELECT A", 584, 584},          {"ATTACH T TO M1", 401, 401},
      {"OVERLAP A B LT 1", 546, 565},  {"INT A B", 546, 546},
      {"BACK-ANNOTATE-NET A B", 600, 600},
      {"AND;X", 501, 501},             {"TEXTSEQUENCE=A", 419, 419},
  };
  // A blank line and a comment count as found, with codes 0 and 1. OVERLAP is the row whose code
  // changes with the dialect, 546 against 565.
  for (int dialect : {0, 1}) {
    RuleStateScope scope(dialect);
    for (const auto& c : cases) {
      Classified got = Classify(c.line);
      EXPECT_TRUE(got.found) << c.line;
      EXPECT_EQ(got.code, dialect ? c.dracula : c.own) << c.line << " dialect " << dialect;
    }
  }
}

TEST(RuleKeywords, OnlyWholeUpperCaseWordsMatch) {
  RuleStateScope scope;
  for (const char* line : {"ANDX A", "AN", "and", "*layer", "MOS", "M1 = 5", "J", "[A]", "\x80"}) {
    Classified got = Classify(line);
    EXPECT_FALSE(got.found) << line;
    // The word is handed back even when no table knows it, which leaves the caller a name for its
    // message.
    EXPECT_FALSE(got.word.empty()) << line;
  }
  EXPECT_EQ(Classify("  ANDX A").word, "ANDX");
}

TEST(RuleKeywords, SingleTableLookups) {
  RuleStateScope scope;
  StatementCode code = 7;
  EXPECT_TRUE(LookupOperationKeyword("ATTACH", code));
  EXPECT_EQ(code, 505);
  // One word can sit in two tables with different codes; the whole-line lookup of ATTACH above
  // gives the layer block's 401.
  EXPECT_TRUE(LookupLayerBlockKeyword("ATTACH", code));
  EXPECT_EQ(code, 401);
  // Reset so the line after the failed lookups can show that a miss leaves the caller's code as it
  // was.
  code = 7;
  EXPECT_FALSE(LookupOperationKeyword("*BREAK", code));  // the block word, not an operation
  EXPECT_FALSE(LookupDescriptionKeyword("AND", code));
  EXPECT_FALSE(LookupBlockKeyword("", code));
  EXPECT_EQ(code, 7);
}

// The tables as the dump lists them: every word with its code, OVERLAP with its Dracula and own codes.
std::string DumpTables() {
  std::string out;
  auto dump = [&out](const char* name, std::span<const KeywordEntry> table,
                     bool (*lookup)(std::string_view, StatementCode&)) {
    for (const KeywordEntry& entry : table) {
      StatementCode own = 0;
      StatementCode dracula = 0;
      {
        RuleStateScope scope(0);
        lookup(entry.word, own);
      }
      {
        RuleStateScope scope(1);
        lookup(entry.word, dracula);
      }
      out += platform::StrFormat("%s %s %d", name, entry.word, dracula);
      // OVERLAP therefore prints 565 before 546, while a word with equal codes prints one number.
      if (own != dracula) out += platform::StrFormat(" %d", own);
      out += "\n";
    }
  };
  dump("block", BlockKeywords(), LookupBlockKeyword);
  dump("description", DescriptionKeywords(), LookupDescriptionKeyword);
  dump("layer-block", LayerBlockKeywords(), LookupLayerBlockKeyword);
  dump("operation", OperationKeywords(), LookupOperationKeyword);
  return out;
}

TEST(RuleKeywords, TablesMatchTheirGolden) {
  std::ifstream in(std::string(SUITE_TEST_DATA_DIR) + "/keyword_table.golden");
  ASSERT_TRUE(in) << "golden missing";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(DumpTables(), golden.str());
  // Counted apart from the golden, so regenerating that file can't hide a lost or added keyword.
  EXPECT_EQ(BlockKeywords().size() + DescriptionKeywords().size() + LayerBlockKeywords().size() +
                OperationKeywords().size(),
            345u);
}

}  // namespace
}  // namespace engine
