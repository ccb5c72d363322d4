// rule_dump: a test driver that prints what the rule language makes of its input.
//   rule_dump words DECK [--dracula]
//   rule_dump build SCRIPT --layers LIST [--dracula]
//   rule_dump parse DECK --layers LIST --top CELL [--dracula] --out DIR
//   rule_dump sequence DECK --layers LIST --top CELL [--dracula]
//   rule_dump flow DECK --layers LIST --top CELL [--dracula] [--tree "TOP(A*(B*),C)"]
// "parse" reads the deck through the rule file reader, writing DRC.REP, drc.log and 9OUT.OUT into DIR;
// it exits 0 for a clean deck, 1 for a deck with errors, 2 when the deck or 9OUT cannot be opened.
// "sequence" compiles the deck as a run does, in a temporary folder, and prints the run log from the
// "COMMAND SEQUENCE" banner on; it exits 0, 1 for deck errors, 2 for a failed run. "flow" compiles the
// deck and runs the run flow over recorded operations with the given HCELL tree ("*" marks an HCELL),
// printing the banners, the log lines and the calls; same exit codes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/layers/run_context.h"
#include "engine/rules/tests/rule_build_script.h"
#include "engine/rules/tests/rule_deck_parse.h"
#include "engine/rules/tests/rule_dump_format.h"
#include "engine/rules/testing/recording_operations.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: rule_dump words DECK [--dracula]\n"
                       "       rule_dump build SCRIPT --layers LIST [--dracula]\n"
                       "       rule_dump parse DECK --layers LIST --top CELL [--dracula] --out DIR\n"
                       "       rule_dump sequence DECK --layers LIST --top CELL [--dracula]\n"
                       "       rule_dump flow DECK --layers LIST --top CELL [--dracula] [--tree TREE]\n");
  return 2;
}

bool ReadText(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rule_dump: cannot read %s\n", path);
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const bool words = std::strcmp(argv[1], "words") == 0;
  const bool build = std::strcmp(argv[1], "build") == 0;
  const bool parse = std::strcmp(argv[1], "parse") == 0;
  const bool sequence = std::strcmp(argv[1], "sequence") == 0;
  const bool flow = std::strcmp(argv[1], "flow") == 0;
  if (!words && !build && !parse && !sequence && !flow) return Usage();
  const char* tree = nullptr;
  bool dracula = false;
  const char* layers = nullptr;
  const char* top = "";
  const char* out = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dracula") == 0) dracula = true;
    else if (!words && std::strcmp(argv[i], "--layers") == 0 && i + 1 < argc) layers = argv[++i];
    else if ((parse || sequence || flow) && std::strcmp(argv[i], "--top") == 0 && i + 1 < argc) top = argv[++i];
    else if (flow && std::strcmp(argv[i], "--tree") == 0 && i + 1 < argc) tree = argv[++i];
    else if (parse && std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) out = argv[++i];
    else return Usage();
  }
  if (sequence || flow) {
    std::string layer_list;
    if (!layers) return Usage();
    if (!ReadText(layers, layer_list)) return 2;
    std::error_code error;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path(error) / ("rule_dump_sequence_" + std::to_string(getpid()));
    engine::testing::DeckParseRequest request;
    request.deck_path = argv[2];
    request.layer_list = layer_list;
    request.top_cell = top;
    request.dracula = dracula;
    request.out_dir = work.string();
    if (flow) {
      const engine::testing::DeckFlowResult result =
          engine::testing::RunDeckFlow(request, [tree](engine::testing::CRecordingOperations& operations) {
            if (tree) operations.tree = tree;
          });
      std::filesystem::remove_all(work, error);
      std::fputs(result.transcript.c_str(), stdout);
      return result.status;
    }
    const engine::testing::DeckSequenceResult result = engine::testing::CompileDeckSequence(request);
    std::filesystem::remove_all(work, error);
    std::fputs(result.listing.c_str(), stdout);
    return result.status;
  }
  if (parse) {
    std::string layer_list;
    if (!layers || !out) return Usage();
    if (!ReadText(layers, layer_list)) return 2;
    engine::testing::DeckParseRequest request;
    request.deck_path = argv[2];
    request.layer_list = layer_list;
    request.top_cell = top;
    request.dracula = dracula;
    request.out_dir = out;
    const engine::testing::DeckParseResult result = engine::testing::ParseDeckForDump(request);
    std::fputs(result.dump.c_str(), stdout);
    return result.status;
  }
  std::string text;
  if (!ReadText(argv[2], text)) return 1;
  if (words) {
    engine::CRunContext run;
    engine::CRunScope scope(run);
    run.dialect = dracula ? 1 : 0;
    std::fputs(engine::testing::DumpDeckWords(text).c_str(), stdout);
    return 0;
  }
  std::string layer_list;
  if (!layers) return Usage();
  if (!ReadText(layers, layer_list)) return 1;
  std::fputs(engine::testing::RunBuildScript(text, layer_list, dracula ? 1 : 0).c_str(), stdout);
  return 0;
}
