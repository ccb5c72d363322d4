// Random bytes and random word soup through every reader: nothing may crash, hang or read past the line.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/rules/rule_keywords.h"
#include "engine/rules/rule_options.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/tests/rule_test_support.h"
#include "platform/base/files.h"
#include "platform/base/testing/fuzz_driver.h"

namespace rule_file_fuzz {
// Declared here by hand so it can be passed to RunFuzzCorpus below; the signature must stay equal
// to the definition, since a changed parameter type only shows up when linking.
int FuzzOne(const uint8_t* data, size_t size);
}

namespace engine {
namespace {

using Reader = std::function<void(const char*&)>;

// Wraps the readers in one shape so they can be called in a loop. What a reader returns or writes
// to its outputs is dropped, and several outputs start uninitialised, so the tests may judge
// nothing but the cursor each reader moves.
std::vector<Reader> AllReaders() {
  return {
      [](const char*& c) { std::string w; ReadWord(c, w); },
      [](const char*& c) { std::string w; ReadToken(c, w); },
      [](const char*& c) { std::string w; ReadNameToken(c, w); },
      [](const char*& c) { int32_t v; ReadIntegerToken(c, v); },
      [](const char*& c) { double v; ReadNumberOrConstant(c, v); },
      [](const char*& c) { ExpectKeyword(c, "="); },
      [](const char*& c) { std::string t; ReadQuotedText(c, t); },
      [](const char*& c) { double v; ReadConstantValue(c, v, false); },
      [](const char*& c) { std::string w; StatementCode k; LookupStatementKeyword(c, w, k); },
      [](const char*& c) { std::string t; ParseBracketOptions(c, t); },
      [](const char*& c) { std::string w; DeviceKind k; int16_t a, b; ReadDeviceSpec(c, w, k, a, b); },
      [](const char*& c) { std::string w; int32_t r; ReadSelectRelation(c, w, r); },
      [](const char*& c) { std::string w; int32_t r; ReadAngleOption(c, w, r); },
      [](const char*& c) { std::string w; int16_t r; double a, b; ReadRangeCondition(c, w, r, a, b, 3); },
      [](const char*& c) { int32_t a, b; ReadCountRange(c, a, b, true); },
      [](const char*& c) { int32_t a, b; ReadCountRange(c, a, b, false); },
      [](const char*& c) { int32_t a; ReadSelectAngle(c, a); },
      [](const char*& c) { WindowArea w; ReadWindowArea(c, w, 3); },
      [](const char*& c) { int16_t a, b; std::string m; ReadLayerNumberRange(c, a, b, m); },
  };
}

// Zero is left out because the readers get a bare character pointer: an embedded zero would end
// the line early, and a cursor run past it would still lie before the end computed from
// line.size().
std::string RandomBytes(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 511);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string line(length(rng), ' ');
  for (char& c : line) c = static_cast<char>(byte(rng));
  return line;
}

std::string RandomSoup(std::mt19937& rng) {
  static const char* const pieces[] = {
      "AND", "OVERLAP", "*LAYER", "$", "W", "=", ",", "&", ";", "\"", "[", "]", ":", "[1:5]", "[1 :", "-",
      "1.2.3", "1E", "-2E3", "99999999999", "MOS", "[N", "RANGE", "SELRA", "LT", "TOUCH", "CONN", "[-45]",
      "40000", "5:7X", " ", "\t", "ATTACH", "BOXA", "BX", "'", "."};
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 40);
  std::string line;
  // The size is tested before a piece is added, so a line can pass 480 a little: 479 characters
  // plus the longest piece of 11 and a blank give 491.
  for (int i = count(rng); i > 0 && line.size() < 480; --i) {
    line += pieces[pick(rng)];
    // Without the blank, neighbours fuse into new words, as MOS and [N into MOS[N.
    if (rng() % 2) line += ' ';
  }
  return line;
}

TEST(RuleFuzz, ReadersStayInsideTheirLine) {
  std::mt19937 rng(20261215);
  auto readers = AllReaders();
  for (int dialect : {0, 1}) {
    testing::RuleStateScope scope(dialect);
    // Gives the soup's $ and W a constant to resolve, so that path is reached as well as the
    // failing one.
    DefineConstant("W", 1);
    for (int round = 0; round < 3000; ++round) {
      std::string line = round % 2 ? RandomBytes(rng) : RandomSoup(rng);
      const char* begin = line.c_str();
      const char* end = begin + line.size();
      // Each reader alone, then every reader in turn over one cursor until the line is used up.
      for (const Reader& reader : readers) {
        const char* cursor = begin;
        reader(cursor);
        // Standing on end is allowed, as that is where the terminating zero lies; one step further
        // fails.
        ASSERT_TRUE(cursor >= begin && cursor <= end) << line;
      }
      const char* cursor = begin;
      // A reader may leave the cursor where it was, as ParseBracketOptions does without a bracket,
      // so the step limit ends a round that makes no progress.
      for (int step = 0; step < 2000 && cursor < end; ++step) {
        readers[step % readers.size()](cursor);
        ASSERT_TRUE(cursor >= begin && cursor <= end) << line;
      }
      scope.ClearLog();
    }
  }
}

TEST(RuleFuzz, TheRuleFileReaderTakesAnyBytes) {
  std::vector<std::string> seeds;
  for (const char* name : {"all_own.rul", "all_dracula.rul", "own_words.rul", "dracula_words.rul"}) {
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(SUITE_TEST_DATA_DIR) + "/" + name, &text)) << name;
    seeds.push_back(text);
  }
  seeds.push_back("*OPERATION\nWIDTH M1 LT 1 &\nEXT M1 LT 1 OUTPUT E 1\nSELECT M1 BY M2 LABEL [T] A B C\n");
  seeds.push_back(std::string("*INPUT-LAYER\nM1 = 1:3 TEXT = 8 ATTACH M2\n\0\xff", 40));
  // Four files and two literal seeds make 6 runs, and the 1000 asked for on top bring the expected
  // count to 1006.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(rule_file_fuzz::FuzzOne, seeds, 1000), 1006);
}

}  // namespace
}  // namespace engine
