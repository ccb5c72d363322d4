// Fuzz entry point of the rule file reader: the bytes are a deck, read in both dialects (the first byte
// picks the one read first) in a run of its own over a scratch project folder. Any bytes must end in a
// listing whose totals add up, and a deck with errors must never reach the step generator.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "engine/rules/rule_file_reader.h"
#include "platform/base/files.h"
#include "platform/base/testing/fuzz_driver.h"

namespace rule_file_fuzz {

using platform::testing::FuzzRequire;

namespace {

// Made at the first input, removed when the process ends. A memory-backed folder where there is one:
// every run commits its listings with fsync.
class CScratchFolder {
 public:
  CScratchFolder() {
    const std::string name = "/rule_file_fuzz_" + std::to_string(getpid());
    for (const std::string& base : {std::string("/dev/shm"), std::filesystem::temp_directory_path().string()}) {
      base_ = base;
      path_ = base + name;
      if (platform::CreateFolders(path_)) break;
    }
  }
  ~CScratchFolder() { platform::RemoveFolderTree(base_, path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string base_;
  std::string path_;
};

const std::string& ScratchFolder() {
  static const CScratchFolder folder;
  return folder.Path();
}

long long TotalAfter(const std::string& report, const char* title) {
  const size_t at = report.rfind(title);
  if (at == std::string::npos) return -1;
  return std::atoll(report.c_str() + at + std::string(title).size());
}

void ReadOnce(const std::string& deck_path, int dialect) {
  bool generated = false;
  engine::CRunSetup setup;
  setup.diagnostics = [](std::string_view) {};
  setup.generate_command_sequence = [&generated] { return generated = true; };
  engine::CRunContext run(setup);
  engine::CRunScope scope(run);
  const std::string& folder = ScratchFolder();
  engine::SetReportDir(folder);
  run.result_dir = folder + "/result";
  run.verify_dir = folder;
  run.work_dir = folder;
  run.top_cell_name = "top";
  run.dialect = dialect;
  run.rule_path = deck_path;
  engine::InitRunPools();
  int16_t gds = 1;
  for (const char* layer : {"M1", "M2", "M3", "V1", "V2", "POLY", "DIFF", "T1", "T2", "BND", "GATE", "SD"}) {
    engine::AddLayerName(layer);
    engine::MarkLayerFromTechnology(layer);
    engine::SetLayerGdsNumber(engine::FindLayerIndex(layer), gds++);
  }
  const bool clean = engine::ParseRuleFile();
  FuzzRequire(clean == generated, "only a clean deck reaches the step generator");
  std::string report;
  FuzzRequire(platform::ReadWholeFile(folder + "/DRC.REP", &report), "the listing is written");
  const long long total = TotalAfter(report, "-- TOTAL RULES    : ");
  const long long passed = TotalAfter(report, "-- PASSED RULES   : ");
  const long long errors = TotalAfter(report, "-- ERROR RULES    : ");
  const long long warnings = TotalAfter(report, "-- WARNING RULES  : ");
  FuzzRequire(total >= 0 && total == passed + errors + warnings, "TOTAL = PASSED + ERROR + WARNING");
  FuzzRequire(clean == (errors == 0) || !clean, "a deck without error statements is clean unless a final check failed");
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  const std::string deck_path = ScratchFolder() + "/deck.rul";
  FuzzRequire(platform::WriteWholeFile(deck_path, std::string_view(reinterpret_cast<const char*>(data), size)),
              "the scratch deck is written");
  const int first = size > 0 && (data[0] & 1) ? 1 : 0;
  ReadOnce(deck_path, first);
  ReadOnce(deck_path, 1 - first);
  return 0;
}

}  // namespace rule_file_fuzz
