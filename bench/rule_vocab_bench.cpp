// Rule vocabulary and statement builders.
//   workload A classifies and tokenizes generated statement lines of both dialects (keywords, names,
//   numbers, constants, option groups);
//   workload B runs operation builders, checks in "&" groups of one to three and OUTPUT clauses over a
//   table of 4,000 technology layers.
//   rule_vocab_bench [lines]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/rule_keywords.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"
#include "engine/rules/rule_options.h"
#include "engine/layers/run_context.h"
#include "engine/rules/rule_tokenizer.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The generator is seeded with a constant, so the same count gives the same lines on each run and
// timings stay comparable. A line is one word drawn from firsts followed by operands joined with
// single spaces.
std::vector<std::string> GenerateLines(long count) {
  std::vector<const char*> firsts;
  for (auto table : {engine::BlockKeywords(), engine::DescriptionKeywords(), engine::LayerBlockKeywords(),
                     engine::OperationKeywords()})
    for (const auto& entry : table) firsts.push_back(entry.word);
  // These two stand beside the table words so that first words that are not keywords are tried as
  // well.
  firsts.push_back("M1");  // Dracula layer-name lines and unknown words
  firsts.push_back("ANDX");
  static const char* const operands[] = {"M1", "POLY_GATE", "6M1", "[T]", "[1:5]", "[C'N]", "=", ",", "&",
                                         "1.5", "-2E3", "42", "$ WMIN", "$WMAX", "\"NOTE\"", "LT", "RANGE",
                                         "MOS[N]", "; tail"};
  std::mt19937 rng(7);
  std::vector<std::string> lines;
  lines.reserve(count);
  for (long i = 0; i < count; ++i) {
    std::string line = firsts[rng() % firsts.size()];
    // The count is drawn once, in the initializer: 1 plus a remainder of 0 to 7 gives 1 to 8
    // operands.
    for (int k = 1 + rng() % 8; k > 0; --k) {
      line += ' ';
      line += operands[rng() % std::size(operands)];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The lines are built before the clock starts, so only lookup, tokenizing and number parsing are
// timed.
void WorkloadA(long count) {
  std::vector<std::string> lines = GenerateLines(count);
  engine::CRunContext run;
  engine::CRunScope scope(run);
  // The operands "$ WMIN" and "$WMAX" refer to these two names. They are defined after the scope
  // makes this run current and before the first line is read.
  engine::DefineConstant("WMIN", 0.5);
  engine::DefineConstant("WMAX", 5);
  long words = 0;
  long known = 0;
  double sum = 0;
  std::string word;
  // Room is taken up front so that ordinary words do not make the buffer grow inside the timed
  // loop.
  word.reserve(512);
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < lines.size(); ++i) {
    // Even lines are read with dialect 0 and odd lines with dialect 1, so both share one pass.
    run.dialect = static_cast<int>(i & 1);
    const char* cursor = lines[i].c_str();
    engine::StatementCode code = 0;
    if (engine::LookupStatementKeyword(cursor, word, code)) ++known;
    ++words;
    // The loop depends on ReadToken moving the cursor forward and returning false at the end of
    // the line.
    while (engine::ReadToken(cursor, word)) {
      ++words;
      double value = 0;
      // The constant's name is read separately after the "$" and replaces it in word. That name is
      // not added to words, so "$ WMIN" counts as one.
      if (word == "$") {
        engine::ReadWord(cursor, word);
        if (engine::LookupConstant(word, value)) sum += value;
      } else if (engine::ParseRealText(word, value)) {
        sum += value;
      }
    }
  }
  double seconds = Seconds(start);
  // The sum is printed so that the parsed values are used, and two runs with the same count can be
  // compared by it.
  std::printf("workload=A lines=%ld words=%ld seconds=%.3f lines_per_s=%.0f words_per_s=%.0f known=%ld check=%g\n",
              count, words, seconds, count / seconds, words / seconds, known, sum);
}

// Layers, temporaries and cell names are prepared first; the clock then covers three stretches:
// the operation builders, the check groups with their outputs, and the remaining outputs.
void WorkloadB() {
  constexpr int kLayers = 4000;
  constexpr int kTemporary = 40;
  constexpr int kBuilders = 20000;
  constexpr int kChecks = 5000;
  constexpr int kOutputs = 2000;
  engine::CRunContext run;
  engine::CRunScope scope(run);
  engine::InitRunPools();
  std::vector<std::string> layers;
  for (int i = 0; i < kLayers; ++i) {
    layers.push_back("LAYER_" + std::to_string(i));
    engine::AddLayerName(layers.back().c_str());
    engine::MarkLayerFromTechnology(layers.back().c_str());
  }
  std::vector<std::string> temporaries;
  for (int i = 0; i < kTemporary; ++i) {
    temporaries.push_back("tmp_" + std::to_string(i));  // looked up without regard to case
    engine::DeclareTemporaryLayer(temporaries.back().c_str());
  }
  std::vector<std::string> cells;
  for (int i = 0; i < kOutputs; ++i) cells.push_back("CELL" + std::to_string(i));
  std::mt19937 rng(11);
  // Both helpers hand out pointers into strings of the vectors above, which must not grow or
  // change from here on.
  auto layer = [&]() { return layers[rng() % kLayers].c_str(); };
  auto temporary = [&]() { return temporaries[rng() % kTemporary].c_str(); };
  long calls = 0;
  long refused = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBuilders; ++i) {
    // With 20,000 builders over 40 temporaries, each one is the output about 500 times, so reuse
    // of a temporary layer is part of the load.
    const char* out = temporary();
    bool ok = false;
    // The remainder runs through the five builders in turn, 4,000 calls of each.
    switch (i % 5) {
      case 0: ok = engine::AddBooleanOperation("AND", layer(), layer(), out); break;
      case 1: ok = engine::AddSizeOperation(layer(), out, 0.5); break;
      case 2: ok = engine::AddGrowOperation(layer(), out, -1, 2, 0, 0, 0); break;
      case 3: ok = engine::AddSelectOperation(engine::kSelectInside, layer(), layer(), out, 0, 0, 0, 0, 0, 0, nullptr); break;
      case 4: ok = engine::AddAreaOperation(layer(), out, engine::kRangeLt, 1, 0, "AREA"); break;
    }
    ++calls;
    refused += !ok;
  }
  int output = 0;
  // The header has no increment because the inner loop advances i once per check. Its own test on
  // i cuts the last group short at 5,000.
  for (int i = 0; i < kChecks;) {
    int group = 1 + static_cast<int>(rng() % 3);
    // Kept for the whole group, since the OUTPUT clause after it names the layer of the group's
    // first check.
    const char* first = layer();
    for (int k = 0; k < group && i < kChecks; ++k, ++i) {
      // Set before each check: a group of three runs with false, true, true, so only the later
      // checks join the one before.
      engine::CurrentRuleState().ConjunctionPending = k > 0;
      refused += !engine::AddDrcCheck(engine::kCheckWidth, 0, 0, k ? layer() : first, nullptr, nullptr,
                                      engine::kRangeLt, 1, 0, "WIDTH");
      ++calls;
    }
    // Cleared before the output and the next group, so neither is taken as a continuation of this
    // group.
    engine::CurrentRuleState().ConjunctionPending = false;
    // Half of the OUTPUT clauses end check groups, the other half follow layer operations.
    if (output < kOutputs / 2) {
      refused += !engine::AddCheckOutput(first, nullptr, cells[output++].c_str(), 1, 0);
      ++calls;
    }
  }
  while (output < kOutputs) {
    refused += !engine::AddOutputOperation(engine::kOpBoolean, engine::kOutputAfterBoolean, layer(),
                                           cells[output++].c_str(), 2, 0);
    ++calls;
  }
  // By now calls is 20,000 + 5,000 + 2,000 = 27,000.
  double seconds = Seconds(start);
  std::printf("workload=B calls=%ld refused=%ld seconds=%.4f calls_per_s=%.0f layers=%d\n", calls, refused,
              seconds, calls / seconds, engine::LayerCount());
}

}  // namespace

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  // Text that is not a number parses as 0 and so falls back to the default, as a negative count
  // does.
  if (lines <= 0) lines = 1000000;
  WorkloadA(lines);
  WorkloadB();
  return 0;
}
