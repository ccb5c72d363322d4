// The rule file reader on whole decks: the two all-statement decks against their golden listings, damaged
// decks, line ends and case, long lines, HCELL files, aborts and the output cell list.
#include <gtest/gtest.h>

#include <string>

#include "engine/layers/run_context.h"
#include "engine/rules/tests/rule_reader_support.h"
#include "platform/base/abort_flag.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace engine::testing {
namespace {

class RuleFileReaderTest : public RuleReaderTest {
 protected:
  // The abort request and the write hook outlive a test object, so they are reset here even when a
  // test throws or stops early; otherwise the next test would inherit them.
  void TearDown() override {
    platform::ClearAbortRequest();
    platform::SetWriteFaultHook({});
    RuleReaderTest::TearDown();
  }
  static std::string Golden(const std::string& name) { return ReadFileBytes(DataPath(name)); }
};

TEST_F(RuleFileReaderTest, TheAllStatementDecksEqualTheirGoldenListings) {
  for (const bool dracula : {false, true}) {
    const std::string base = dracula ? "all_dracula" : "all_own";
    SCOPED_TRACE(base);
    // The HCELL file goes into the run's output folder, where the reader finds it although the
    // deck lies in the data folder.
    WriteTempFile(base + "/HCells.lst", Golden("HCells.lst"));
    const DeckOutcome outcome = ParseFile(DataPath(base + ".rul"), dracula, base);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.generated);
    EXPECT_EQ(outcome.rep, Golden(base + ".rep"));
    EXPECT_EQ(outcome.out_list, Golden(base + ".9out"));
    EXPECT_EQ(outcome.dump, Golden(base + ".dump"));
  }
}

// One deck with one fault, and what must be said of it in three places: under the echoed line in
// the report, in the log, and in the diagnostics with the line number.
struct DamagedDeck {
  const char* what;
  bool dracula;
  std::string deck;
  const char* echo;     // the echoed line the message stands under
  const char* message;  // the level-1 text, without "ERROR> "
  int line;
};

TEST_F(RuleFileReaderTest, DamagedDecksAreReportedUnderTheirLines) {
  // At 616 characters this is well over the limit. Its row leaves the echo empty, so the report is
  // searched for the message alone.
  const std::string long_line = "WIDTH M1 LT 1 \"" + std::string(600, 'X') + "\"";
  // Echoes are in upper case because the report shows a line that way. OUTPUT X1 2 and OUTPUT X 12
  // clash since name and number are joined, both giving X12. The deck with the NUL needs its
  // length, 26, spelled out, or the string would end at the NUL; the reader takes the statement as
  // ending there.
  const DamagedDeck decks[] = {
      {"unknown keyword", false, "*OPERATION\nFROB M1\n", "FROB M1", "UNKNOWN KEY WORD 'FROB' ...", 2},
      {"OVERLAP in Dracula", true, "*OPERATION\nOVERLAP M1 M2 LT 1\n", "OVERLAP M1 M2 LT 1",
       "UNKNOWN KEY WORD 'OVERLAP' ...", 2},
      {"1.2.3", false, "*OPERATION\nWIDTH M1 LT 1.2.3\n", "WIDTH M1 LT 1.2.3", "SYNTAX ERROR : INVALID REAL NUMBER ...", 2},
      {"1E", false, "*OPERATION\nWIDTH M1 LT 1E\n", "WIDTH M1 LT 1E", "SYNTAX ERROR : INVALID REAL NUMBER ...", 2},
      {"99999999999", false, "*OPERATION\nAND M1 M2 C OUTPUT X 99999999999\n", "AND M1 M2 C OUTPUT X 99999999999",
       "INVALID L-NUM ...", 2},
      {"unterminated quote", false, "*OPERATION\nWIDTH M1 LT 1 \"OPEN\n", "WIDTH M1 LT 1 \"OPEN",
       "SYNTAX ERROR : MISSING MESSAGE ...", 2},
      {"unterminated [", false, "*OPERATION\nWIDTH[CP M1 LT 1\n", "WIDTH[CP M1 LT 1", "NO CLOSING: ']' ...", 2},
      {"before any block", false, "LAMBDA = 2\n", "LAMBDA = 2", "'LAMBDA' COMMAND MUST BE IN THE DESCRIPTION BLOCK ...", 1},
      {"wrong block", false, "*DESCRIPTION\nAND M1 M2 C\n", "AND M1 M2 C",
       "'AND' COMMAND MUST BE IN THE OPERATION BLOCK ...", 2},
      {"600 characters", false, "*OPERATION\n" + long_line + "\n", "", "STATEMENT LINE IS LONGER THAN 511 CHARACTERS ...",
       2},
      {"& then an operation", false, "*OPERATION\nWIDTH M1 LT 1 &\nAND M1 M2 C\n", "AND M1 M2 C",
       "THE STATEMENT AFTER '&' MUST BE A CHECK STATEMENT ...", 3},
      {"OUTPUT X1 2, OUTPUT X 12", false, "*OPERATION\nAND M1 M2 C OUTPUT X1 2\nOR M1 M2 D OUTPUT X 12\n",
       "OR M1 M2 D OUTPUT X 12", "'X' '12' HAS BEEN PREVIOUSLY DEFINED .", 3},
      {"LAMBDA = 0", false, "*DESCRIPTION\nLAMBDA = 0\n", "LAMBDA = 0",
       "SYNTAX ERROR : CANNOT USE THE NEGATIVE VALUE AS LAMBDA ...", 2},
      {"missing HCELL-FILE", false, "*DESCRIPTION\nHCELL-FILE = gone.lst\n", "HCELL-FILE = GONE.LST",
       "CANNOT OPEN 'GONE.LST' FILE ...", 2},
      {"NUL byte", false, std::string("*OPERATION\nWIDTH M1 LT\0 1\n", 26), "WIDTH M1 LT",
       "SYNTAX ERROR : INVALID REAL NUMBER ...", 2},
      {"random binary", false, "*OPERATION\n\x8f\x03\xff\xfe junk\n", "\x8f\x03\xff\xfe JUNK",
       "UNKNOWN KEY WORD '\x8f\x03\xff\xfe' ...", 2},
  };
  for (const DamagedDeck& d : decks) {
    SCOPED_TRACE(d.what);
    const DeckOutcome outcome = Parse(d.deck, d.dracula);
    // Status 1 stands for a deck that was read and found wrong; a deck that can't be opened or an
    // output list that can't be written gives 2.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(outcome.generated);
    const std::string tagged = std::string("ERROR> ") + d.message + "\n";
    EXPECT_NE(outcome.log.find(tagged), std::string::npos) << outcome.log;
    if (*d.echo) EXPECT_NE(outcome.rep.find(std::string(d.echo) + "\n--- " + tagged), std::string::npos) << outcome.rep;
    else EXPECT_NE(outcome.rep.find("\n--- " + tagged), std::string::npos) << outcome.rep;
    EXPECT_NE(outcome.diagnostics.find(platform::StrFormat(".rul:%d: %s", d.line, tagged.c_str())), std::string::npos)
        << outcome.diagnostics;
    // Exactly one statement is counted as wrong, so a damaged line must not spread into errors on
    // its neighbours.
    EXPECT_NE(outcome.rep.find("-- ERROR RULES    : 1\n"), std::string::npos) << outcome.rep;
  }
}

TEST_F(RuleFileReaderTest, AMissingDeckGivesStatusTwo) {
  const DeckOutcome outcome = ParseFile(TempPath("nowhere.rul"));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_FALSE(outcome.generated);
  // The log is written even though no deck was opened, while the report stays empty.
  EXPECT_NE(outcome.log.find("ERROR> CAN NOT OPEN THE RULE FILE.\n"), std::string::npos);
  EXPECT_EQ(outcome.rep, "");
}

TEST_F(RuleFileReaderTest, ParsingGoesOnSoEveryErrorIsListed) {
  // Four statements count: FROB and AND M1 fail and the two WIDTH lines pass. The block words
  // *OPERATION and *END aren't counted.
  const DeckOutcome outcome = Parse("*OPERATION\nFROB\nWIDTH M1 LT 1\nAND M1\nWIDTH M1 LT 1 \"OK\"\n*END\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.rep.find("FROB\n--- ERROR> UNKNOWN KEY WORD 'FROB' ...\n"), std::string::npos);
  EXPECT_NE(outcome.rep.find("AND M1\n--- ERROR> SYNTAX ERROR : MISSING LAYER ...\n"), std::string::npos);
  EXPECT_NE(outcome.rep.find("-- TOTAL RULES    : 4\n-- PASSED RULES   : 2\n-- ERROR RULES    : 2\n"
                             "-- WARNING RULES  : 0\n"),
            std::string::npos);
}

TEST_F(RuleFileReaderTest, StatementLinesUpTo511CharactersAndCommentsOfAnyLength) {
  // The bare statement with its empty quotes takes 16 characters, which leaves 495 to fill.
  const std::string fill(511 - std::string("WIDTH M1 LT 1 \"\"").size(), 'A');
  const std::string line511 = "WIDTH M1 LT 1 \"" + fill + "\"";
  ASSERT_EQ(line511.size(), 511u);
  // This makes 5002 characters, far over the statement limit, yet accepted because comments are
  // exempt from it.
  const std::string comment = "; " + std::string(5000, 'c');
  DeckOutcome outcome = Parse("*OPERATION\n" + comment + "\n" + line511 + "\n");
  EXPECT_EQ(outcome.status, 0) << outcome.rep.substr(outcome.rep.size() - 200);
  // Drops the closing quote and adds an A and a new quote, giving 512 characters: one too many.
  outcome = Parse("*OPERATION\n" + line511.substr(0, 510) + "A\"\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.rep.find("--- ERROR> STATEMENT LINE IS LONGER THAN 511 CHARACTERS ...\n"), std::string::npos);
}

TEST_F(RuleFileReaderTest, LowerCaseAndCrLfDecksGiveTheSameOutputs) {
  const std::string deck = Golden("all_own.rul");
  std::string crlf;
  for (char c : deck) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string lower = deck;
  // The cast matters because tolower is undefined for most negative values and a plain char may be
  // signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The file names of HCELL-FILE and EDTEXT keep their case; give them the same spelling in all three.
  for (const char* name : {"HCELL-FILE = hcells.lst", "EDTEXT = Texts/Edit.txt"}) {
    std::string low = platform::StrFormat("%s", name);
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find(low);
    ASSERT_NE(at, std::string::npos);
    lower.replace(at, low.size(), name);
  }
  const char* variants[][2] = {{"plain", nullptr}, {"crlf", nullptr}, {"lower", nullptr}};
  const std::string texts[] = {deck, crlf, lower};
  std::string rep[3], out_list[3], dump[3];
  for (int i = 0; i < 3; ++i) {
    WriteTempFile(std::string(variants[i][0]) + "/HCells.lst", Golden("HCells.lst"));
    const std::string path = WriteTempFile(std::string(variants[i][0]) + ".rul", texts[i]);
    const DeckOutcome outcome = ParseFile(path, false, variants[i][0]);
    ASSERT_EQ(outcome.status, 0) << variants[i][0];
    rep[i] = outcome.rep;
    out_list[i] = outcome.out_list;
    dump[i] = outcome.dump;
  }
  for (int i = 1; i < 3; ++i) {
    // Equal reports mean that neither the carriage return nor the lower-case spelling reaches the
    // echoed lines.
    EXPECT_EQ(rep[i], rep[0]) << variants[i][0];
    EXPECT_EQ(out_list[i], out_list[0]) << variants[i][0];
    EXPECT_EQ(dump[i], dump[0]) << variants[i][0];
  }
}

TEST_F(RuleFileReaderTest, AnAbortLeavesThePreviousReportAndNoTemporaryFile) {
  // Stands in for the report of an earlier run, so the test can tell whether an aborted run
  // touches it.
  WriteTempFile("out/DRC.REP", "the previous report\n");
  std::string deck = "*OPERATION\n";
  for (int i = 0; i < 20; ++i) deck += "WIDTH M1 LT 1\n";
  const std::string path = WriteTempFile("deck.rul", deck);
  int statements = 0;
  auto echo = [&statements](std::string_view text) {
    // Echoed lines other than this statement are not counted; the fifth WIDTH of twenty asks for
    // the abort.
    if (text == "WIDTH M1 LT 1\n" && ++statements == 5) platform::RequestAbort();
  };
  EXPECT_THROW(ParseFile(path, false, "out", echo), CRunAborted);
  // A count still at 5 shows that the request is noticed before the sixth statement is echoed.
  EXPECT_EQ(statements, 5);
  EXPECT_EQ(ReadFileBytes(TempPath("out/DRC.REP")), "the previous report\n");
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(TempPath("out"), "*", &entries));
  for (const platform::FolderEntry& entry : entries)
    EXPECT_TRUE(entry.name == "DRC.REP" || entry.name == "drc.log") << entry.name;
}

TEST_F(RuleFileReaderTest, HcellFilesResolveWithoutCaseAndReportTheirOwnLines) {
  // INV alone pairs with itself and gets 0; the second entry names its own partner and carries the
  // 2 after FRAME BY. The blank third line is an error, and NOR after it doesn't reach the list.
  WriteTempFile("out/HCells.lst", "INV\nnand2 NAND2X FRAME BY 2\n\nNOR\n");
  const DeckOutcome outcome = Parse("*DESCRIPTION\nHCELL-FILE = hcells.lst\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.rep.find("HCELL-FILE = HCELLS.LST\n--- ERROR> SYNTAX ERROR : MISSING LAYER ...\n"), std::string::npos);
  // The diagnostics name the file and line where the entry failed, while the report puts the same
  // message under the deck's HCELL-FILE line.
  EXPECT_NE(outcome.diagnostics.find("hcells.lst:3: ERROR> SYNTAX ERROR : MISSING LAYER ...\n"), std::string::npos)
      << outcome.diagnostics;
  EXPECT_NE(outcome.dump.find("hcells INV/INV/0 nand2/NAND2X/2\n"), std::string::npos) << outcome.dump;
}

TEST_F(RuleFileReaderTest, AnHcellFileNamingTheDeckItselfEndsWithItsOwnErrors) {
  // No statement includes another deck; an HCELL file holds cell entries, so the deck read as one gives
  // entries and errors, never a loop.
  const std::string deck = "*DESCRIPTION\n\nHCELL-FILE = self.rul\n";
  // Read as an HCELL file, the deck's first line becomes an entry paired with itself, and its
  // blank second line ends the reading before HCELL-FILE is met again.
  const DeckOutcome outcome = ParseFile(WriteTempFile("out/self.rul", deck));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.rep.find("HCELL-FILE = SELF.RUL\n--- ERROR> SYNTAX ERROR : MISSING LAYER ...\n"), std::string::npos)
      << outcome.rep;
  EXPECT_NE(outcome.diagnostics.find("self.rul:2: ERROR> SYNTAX ERROR : MISSING LAYER ..."), std::string::npos)
      << outcome.diagnostics;
  EXPECT_NE(outcome.dump.find("hcells *DESCRIPTION/*DESCRIPTION/0\n"), std::string::npos);
}

TEST_F(RuleFileReaderTest, LimitsOfLabelsAndWindows) {
  std::string labels;
  // Each label carries its leading blank, so cutting at the last blank below leaves exactly 20 of
  // the 21.
  for (int i = 1; i <= 21; ++i) labels += " L" + std::to_string(i);
  EXPECT_EQ(Parse("*OPERATION\nSELECT M1 BY M2 LABEL [T]" + labels.substr(0, labels.rfind(' ')) + " OUT\n").status, 0);
  const DeckOutcome many = Parse("*OPERATION\nSELECT M1 BY M2 LABEL [T]" + labels + " OUT\n");
  EXPECT_NE(many.rep.find("--- ERROR> SYNTAX ERROR : MAXIMUM ALLOWED LABELS IS '20' IN 'SELECT BY' ...\n"),
            std::string::npos);
  std::string windels = "*DESCRIPTION\n";
  for (int i = 0; i < 49; ++i) windels += "WINDEL = 0 0 1 1\n";
  EXPECT_EQ(Parse(windels).status, 0);
  // The 49 windows above pass and this next one is refused; the refused line still counts as a
  // rule, hence the total of 50.
  const DeckOutcome fifty = Parse(windels + "WINDEL = 0 0 1 1\n");
  EXPECT_NE(fifty.rep.find("--- ERROR> SYNTAX ERROR : MAXIMUM ALLOWED WINDEL IS '50' ...\n-- TOTAL RULES    : 50\n"),
            std::string::npos);
}

TEST_F(RuleFileReaderTest, HcellAndNotHcellConflictInHierarchicalModes) {
  const std::string lists = "HCELL = INV\nNOT-HCELL = inv\n";
  // Naming a cell in both lists is no error in flat mode. In HIER it is, and inv clashes with INV
  // because case is ignored.
  EXPECT_EQ(Parse("*DESCRIPTION\nCHECK-MODE = FLAT\n" + lists).status, 0);
  const DeckOutcome hier = Parse("*DESCRIPTION\nCHECK-MODE = HIER\n" + lists);
  EXPECT_EQ(hier.status, 1);
  EXPECT_NE(hier.log.find("ERROR> 'INV' CELL IS DEFINED AT HCELL AND NOT HCELL ...\n"), std::string::npos);
}

TEST_F(RuleFileReaderTest, AFailedOutputListWriteFailsTheDeck) {
  // The list is committed at its close; a full disk there fails the deck with its own line.
  platform::SetWriteFaultHook([](uint64_t, size_t size) -> size_t { return size > 8 ? 0 : size; });
  const DeckOutcome outcome = Parse("*OPERATION\nAND M1 M2 C OUTPUT X 3\n");
  // Removed at once so that only the parse runs under it. While set, the hook lets a write of 8
  // bytes or fewer through and stops a longer one.
  platform::SetWriteFaultHook({});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.log.find("ERROR> CANNOT WRITE '9OUT' OUTPUT CELL LIST FILE ...\n"), std::string::npos) << outcome.log;
}

TEST_F(RuleFileReaderTest, OutputClausesWriteTheirListLines) {
  const DeckOutcome outcome = Parse(
      "*INPUT-LAYER\nCONNECT-LAYER = M2 M3\n*OPERATION\nSCONNECT M3 M2 BY V2\nAND M1 M2 C OUTPUT X 3\n"
      "SOFTCHK M2 OUTPUT[U] SOFT 4 1\nAND M1 M2 D OUTPUT X 3\n");
  // The second OUTPUT X 3 repeats a name already taken, which makes the deck fail, but its list
  // line is still written.
  EXPECT_EQ(outcome.status, 1);
  // OUTPUT[U] on SOFTCHK yields two lines, the plain name and one with U in front, and the lines
  // keep the order of the statements. The last number is 0 when the clause gives none.
  EXPECT_EQ(outcome.out_list, "OUTPUT_X3 X 3 0\nOUTPUT_SOFT4 SOFT 4 1\nOUTPUT_USOFT4 USOFT 4 1\nOUTPUT_X3 X 3 0\n");
}

}  // namespace
}  // namespace engine::testing
