// The rule file reader end to end: a generated deck of N statements read by ParseRuleFile, writing
// DRC.REP, drc.log and 9OUT into a scratch project folder.
//   The deck: 4,000 technology layers named by CONNECT-LAYER one per statement, constants, an HCELL-FILE
//   of N/10 lines, derived operations into reused TEMPORARY-LAYER outputs, checks in "&" groups ending in
//   OUTPUT clauses, SELECT BY with 20 labels, and comments.
//   rule_deck_bench N [--dracula]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "engine/rules/rule_file_reader.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace {

// GenerateDeck and main share this count: main registers L0 to L3999 and the deck names no other
// input layers.
constexpr int kLayers = 4000;
// Few outputs for many operations, so they are soon written again: k = 0 writes TMP0 with AND, and
// k = 16 writes it with SELECT.
constexpr int kTemporaries = 16;

// Wraps at the end of the table, so operation 3999 pairs L3999 with L0.
std::string Layer(long i) { return platform::StrFormat("L%ld", i % kLayers); }

// The deck and the HCELL file; `statements` counts every counted statement of the deck.
std::string GenerateDeck(long n, long* statements, std::string* hcells) {
  std::string deck = "; generated deck\n*DESCRIPTION\nCHECK-MODE = FLAT\n";
  // Starts at 1 for CHECK-MODE. Section headings, comments and lines of the HCELL file are not
  // counted.
  long count = 1;
  for (int i = 0; i < 50 && count < n; ++i, ++count) deck += platform::StrFormat("$ W%d = %d.5\n", i, i);
  deck += "HCELL-FILE = hcells.lst\n";
  // Counted whatever n is, as is TEMPORARY-LAYER below, so N = 1 yields 3 statements. The caller
  // therefore prints the count, not N.
  ++count;
  for (long i = 0; i < n / 10; ++i) *hcells += platform::StrFormat("CELL%ld CELL%ldX FRAME BY 1\n", i, i);
  deck += "*INPUT-LAYER\nTEMPORARY-LAYER =";
  for (int i = 0; i < kTemporaries; ++i) deck += platform::StrFormat(" TMP%d", i);
  deck += "\n";
  ++count;
  // For N = 100000 the count is 4053 after this loop, leaving 95947 operations. A small N can end
  // here with no operations at all.
  for (int i = 0; i < kLayers && count < n; ++i, ++count) deck += "CONNECT-LAYER = " + Layer(i) + "\n";
  deck += "*OPERATION\n";
  std::string labels;
  for (int i = 0; i < 20; ++i) labels += platform::StrFormat(" LABEL%d", i);
  long k = 0;
  while (count < n) {
    const std::string a = Layer(k), b = Layer(k + 1), tmp = platform::StrFormat("TMP%ld", k % kTemporaries);
    switch (k % 6) {
      case 0: deck += "AND " + a + " " + b + " " + tmp + "\n"; break;
      case 1: deck += "SIZE " + a + " BY $ W3 " + tmp + "\n"; break;
      // The "&" joins this check to the EXT of the next pass, whose OUTPUT clause ends the group,
      // so cases 2 and 3 must stay neighbours.
      case 2: deck += "WIDTH " + a + " LT $W1 \"NARROW\" &\n"; break;
      case 3:
        // The name follows k while the number wraps to 0..255: k = 261 writes "OUTPUT C261 5".
        deck += platform::StrFormat("EXT %s %s LT 0.5 OUTPUT C%ld %ld\n", a.c_str(), b.c_str(), k, k % 256);
        break;
      case 4: deck += "SELECT " + a + " BY " + b + " LABEL [T]" + labels + " " + tmp + "\n"; break;
      // Two lines but one statement, since the comment is not counted.
      default: deck += "; a comment between the statements\nENC " + a + " " + b + " LT 0.2 \"ENCLOSURE\"\n"; break;
    }
    ++k;
    ++count;
  }
  deck += "*END\n";
  *statements = count;
  return deck;
}

}  // namespace

// Writes the deck and its HCELL file to a scratch folder, sets up a run there and times
// ParseRuleFile alone. The exit status is 0 only for a parse without errors.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rule_deck_bench N [--dracula]\n");
    return 2;
  }
  const long n = std::atol(argv[1]);
  const bool dracula = argc > 2 && std::strcmp(argv[2], "--dracula") == 0;
  long statements = 0;
  std::string hcells;
  const std::string deck = GenerateDeck(n, &statements, &hcells);
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("rule_deck_bench_" + std::to_string(getpid()))).string();
  platform::CreateFolders(folder);
  platform::WriteWholeFile(folder + "/deck.rul", deck);
  platform::WriteWholeFile(folder + "/hcells.lst", hcells);

  double seconds = 0;
  bool clean = false;
  {
    engine::CRunSetup setup;
    engine::CRunContext run(setup);
    engine::CRunScope scope(run);
    engine::SetReportDir(folder);
    run.result_dir = folder + "/result";
    run.verify_dir = folder;
    run.work_dir = folder;
    run.top_cell_name = "top";
    // Only the reader's dialect changes; the deck's text is the same either way.
    run.dialect = dracula ? 1 : 0;
    run.rule_path = "deck.rul";
    run.run_log.Open(folder, "drc.log", true);
    engine::InitRunPools();
    // Stands in for a technology file: each layer the deck connects is known and marked before
    // parsing. It stays outside the timed part.
    for (int i = 0; i < kLayers; ++i) {
      const std::string name = Layer(i);
      engine::AddLayerName(name.c_str());
      engine::MarkLayerFromTechnology(name.c_str());
    }
    const auto start = std::chrono::steady_clock::now();
    clean = engine::ParseRuleFile();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Read after the block, when the run context has been destroyed.
  std::string report;
  platform::ReadWholeFile(folder + "/DRC.REP", &report);
  std::printf("statements %ld%s, %s, %.3f s, %.0f statements/s, DRC.REP %zu bytes\n", statements,
              dracula ? " (Dracula)" : "", clean ? "clean" : "WITH ERRORS", seconds, statements / seconds,
              report.size());
  platform::RemoveFolderTree(std::filesystem::temp_directory_path().string(), folder);
  return clean ? 0 : 1;
}
