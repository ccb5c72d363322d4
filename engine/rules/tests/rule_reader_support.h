#pragma once
// A test folder per test and one call that reads a deck through the rule file reader (as rule_dump parse
// does) and collects what it wrote: DRC.REP, drc.log, 9OUT.OUT, the diagnostics and the record listing.

#include <string>

#include "engine/rules/tests/rule_deck_parse.h"
#include "platform/base/testing/test_fixture.h"

namespace engine::testing {

struct DeckOutcome {
  int status = -1;
  bool generated = false;
  std::string rep, log, out_list, diagnostics, dump;
};

class RuleReaderTest : public platform::testing::TempDirTest {
 protected:
  static std::string DataPath(const std::string& name) { return std::string(SUITE_TEST_DATA_DIR) + "/" + name; }
  static std::string TechLayers() { return ReadFileBytes(DataPath("tech.layers")); }

  DeckOutcome ParseFile(const std::string& path, bool dracula = false, const std::string& out = "out",
                        std::function<void(std::string_view)> echo = {}) {
    DeckParseRequest request;
    request.deck_path = path;
    request.layer_list = TechLayers();
    request.top_cell = "top";
    request.dracula = dracula;
    request.out_dir = TempPath(out);
    DeckOutcome outcome;
    request.diagnostics = [&outcome](std::string_view text) {
      outcome.diagnostics.append(text);
      outcome.diagnostics += '\n';
    };
    request.echo = std::move(echo);
    const DeckParseResult result = ParseDeckForDump(request);
    outcome.status = result.status;
    outcome.generated = result.generated;
    outcome.dump = result.dump;
    outcome.rep = ReadFileBytes(request.out_dir + "/DRC.REP");
    outcome.log = ReadFileBytes(request.out_dir + "/drc.log");
    outcome.out_list = ReadFileBytes(request.out_dir + "/9OUT.OUT");
    return outcome;
  }
  DeckOutcome Parse(const std::string& deck, bool dracula = false, const std::string& name = "deck.rul") {
    return ParseFile(WriteTempFile(name, deck), dracula);
  }
};

}  // namespace engine::testing
