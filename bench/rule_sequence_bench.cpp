// The step generator, the command sequence listing and the step loop on a chip-sized deck.
//   The deck: 4,000 technology layers, 20,000 layer operations into reused temporary layers, 5,000 checks in groups of 1 to 3, 1,000
//   contact chains with a text layer attached down the text order, 200 box-element devices and 1,000 ERC
//   command sets. Generation and the listing are timed apart (drc.log written a line at a time, as in a
//   run); then 10^6 payloads in 1,000 BOOLEAN steps go through the dispatcher to operations that do nothing.
//   rule_sequence_bench

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "engine/rules/rule_file_reader.h"
#include "engine/rules/run_flow.h"
#include "engine/rules/run_operations.h"
#include "engine/rules/sequence_generator.h"
#include "engine/rules/sequence_listing.h"
#include "engine/rules/step_list.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace {

using platform::StrFormat;
using Clock = std::chrono::steady_clock;

constexpr int kLayers = 4000;
constexpr int kChains = 1000;

std::string Layer(long i) { return StrFormat("L%ld", i % kLayers); }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// This thread's processor seconds (user and system, page faults included): on a loaded machine the wall
// time says more about the neighbours than about the code.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

}  // namespace

namespace engine::bench {

// Every operation succeeds at once.
class CNullOperations : public CRunOperations {
 public:
#define SUITE_NULL_RUN_OPERATION(name, parameters, arguments) \
  bool name parameters override {                              \
    std::ignore = std::forward_as_tuple arguments;             \
    return true;                                               \
  }
  SUITE_RUN_OPERATIONS(SUITE_NULL_RUN_OPERATION)
#undef SUITE_NULL_RUN_OPERATION
};

}  // namespace engine::bench

namespace {

std::string GenerateDeck() {
  std::string deck = "*DESCRIPTION\nCHECK-MODE = FLAT\n*INPUT-LAYER\n";
  // Chain k: layers L(2k) and L(2k+1) joined by contact L(2000+k).
  for (int i = 0; i < 2 * kChains; ++i) deck += "CONNECT-LAYER = " + Layer(i) + "\n";
  deck += "TEMPORARY-LAYER = TMP0 TMP1 TMP2 TMP3 TMP4 TMP5 TMP6 TMP7\n";
  deck += "TEXT-LAYER = " + Layer(3999) + "\nTEXTSEQUENCE = " + Layer(0) + " " + Layer(2) + " " + Layer(4) + "\n";
  deck += "*OPERATION\n";
  for (int k = 0; k < kChains; ++k)
    deck += StrFormat("CONNECT %s %s BY %s\n", Layer(2 * k).c_str(), Layer(2 * k + 1).c_str(), Layer(2000 + k).c_str());
  for (long k = 0; k < 20000; ++k) {
    static const char* const kOps[] = {"AND", "OR", "NOT", "XOR"};
    deck += StrFormat("%s %s %s TMP%ld\n", kOps[k % 4], Layer(k).c_str(), Layer(k + 7).c_str(), k % 8);
  }
  for (long k = 0, checks = 0; checks < 5000; ++k) {
    const int size = 1 + static_cast<int>(k % 3);
    for (int j = 0; j < size && checks < 5000; ++j, ++checks) {
      const bool last = j + 1 == size || checks + 1 == 5000;
      deck += StrFormat("EXT %s %s LT 0.5 \"SPACE\"%s\n", Layer(checks).c_str(), Layer(checks + 1).c_str(),
                        last ? "" : " &");
    }
  }
  for (int d = 0; d < 200; ++d)
    deck += StrFormat("ELEMENT %c%02d %s %s %s\n", "QZ"[d / 100], d % 100, Layer(3000 + d).c_str(),
                      Layer(2 * d).c_str(), Layer(2 * d + 1).c_str());
  for (int e = 0; e < 1000; ++e)
    deck += StrFormat("LCONNECT %s CONN %s \"LC\"\n", Layer(2 * e).c_str(), Layer(2 * e + 1).c_str());
  return deck + "*END\n";
}

}  // namespace

int main() {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("rule_sequence_bench_" + std::to_string(getpid()))).string();
  platform::CreateFolders(folder);
  platform::WriteWholeFile(folder + "/deck.rul", GenerateDeck());

  double generation = 0, listing = 0, dispatch = 0, generation_cpu = 0, listing_cpu = 0, dispatch_cpu = 0;
  long payloads = 0, steps = 0, lines = 0;
  bool clean = false;
  {
    engine::CRunSetup setup;
    setup.echo = [&lines](std::string_view text) {
      ++lines;
      if (text.find("ERROR>") != std::string_view::npos) std::fwrite(text.data(), 1, text.size(), stderr);
    };
    setup.generate_command_sequence = [&] {
      auto start = Clock::now();
      double cpu = ThreadSeconds();
      const bool built = engine::BuildCommandSequence();
      generation = Since(start);
      generation_cpu = ThreadSeconds() - cpu;
      for (const engine::RuleStep* s = engine::FirstRuleStep(); s; s = s->next, ++steps)
        for (const engine::StepPayload* p = s->payload; p; p = p->next) ++payloads;
      lines = 0;
      start = Clock::now();
      cpu = ThreadSeconds();
      engine::ListCommandSequence();
      listing = Since(start);
      listing_cpu = ThreadSeconds() - cpu;
      return built;
    };
    engine::CRunContext run(setup);
    engine::CRunScope scope(run);
    engine::SetReportDir(folder);
    run.result_dir = folder + "/result";
    run.verify_dir = folder;
    run.work_dir = folder;
    run.top_cell_name = "top";
    run.rule_path = "deck.rul";
    run.run_log.Open(folder, "drc.log", true);
    engine::InitRunPools();
    for (int i = 0; i < kLayers; ++i) {
      const std::string name = Layer(i);
      engine::AddLayerName(name.c_str());
      engine::MarkLayerFromTechnology(name.c_str());
    }
    clean = engine::ParseRuleFile();
    const long listed = lines;

    // 10^6 payloads in 1,000 steps through the step loop and the dispatcher.
    engine::ClearRuleSteps();
    for (int s = 0; s < 1000; ++s) {
      engine::BreakStepJoin();
      for (int p = 0; p < 1000; ++p) {
        engine::StepPayload* payload = engine::NewStepPayload(1);
        engine::SetWorkNameCell(payload->cells[1], "L1");
        engine::SetWorkNameCell(payload->cells[2], "L2");
        engine::SetWorkNameCell(payload->cells[3], "D1");
        engine::AppendRuleStep(1, payload);
      }
    }
    engine::InstallRunOperations(std::make_shared<engine::bench::CNullOperations>());
    const auto start = Clock::now();
    const double cpu = ThreadSeconds();
    const bool ran = engine::RunStepsForCell(nullptr);
    dispatch = Since(start);
    dispatch_cpu = ThreadSeconds() - cpu;
    std::printf("deck %s: %ld steps, %ld payloads\n", clean ? "clean" : "WITH ERRORS", steps, payloads);
    std::printf("                   wall s    cpu s\n");
    std::printf("generation         %.4f    %.4f  (%.2f us cpu a payload)\n", generation, generation_cpu,
                1e6 * generation_cpu / payloads);
    std::printf("listing            %.4f    %.4f  %ld lines (%.2f us cpu a line)\n", listing, listing_cpu, listed,
                1e6 * listing_cpu / listed);
    std::printf("generation+listing %.4f    %.4f\n", generation + listing, generation_cpu + listing_cpu);
    std::printf("dispatch           %.4f    %.4f  1000000 payloads (%.3f us cpu a payload)%s\n", dispatch,
                dispatch_cpu, dispatch_cpu, ran ? "" : " FAILED");
  }
  platform::RemoveFolderTree(std::filesystem::temp_directory_path().string(), folder);
  return clean ? 0 : 1;
}
