// command_bench dispatch N: N generated command lines (60 % exact keys with a layer and two points, 20 %
// abbreviations that complete, 10 % 50-point polygons, 5 % unknown words, 5 % labels with a quoted
// two-word text) split and run through the interpreter to the recording handlers, which parse each
// form.
// command_bench journal N: N creation and selectid lines recorded into a cell's journal, then replayed;
// then a journal of N "SnapMode" option lines replayed through the real command.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/headless/record_handlers.h"
#include "editor/commands/journal.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "geometry/geo_text.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"

namespace {

struct BenchView : CCommandView {
  CCell* cell = nullptr;
  Point GetReferencePoint() const override { return {kNoReferencePoint, 0}; }
  CCell* GetEditCell() const override { return cell; }
};

struct BenchHost : CCommandHost {
  mutable CCommandInterpreter interpreter;
  mutable CCommandSettings settings;
  mutable BenchView view;
  CProject* project = nullptr;
  CProject* GetProject() const override { return project; }
  CCommandView* GetActiveView() const override { return &view; }
  CCommandInterpreter* GetInterpreter() const override { return &interpreter; }
  CCommandLayerPane* GetLayerPane() const override { return nullptr; }
  CCommandSettings* GetSettings() const override { return &settings; }
  int GetSnapMode() const override { return 0; }
  void SetSnapMode(int) override {}
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Pt(std::mt19937& rng) {
  return std::to_string(rng() % 20000) + "." + std::to_string(rng() % 1000) + "," + std::to_string(rng() % 20000);
}

std::vector<std::string> DispatchMix(long n) {
  std::mt19937 rng(42);
  const char* exact[] = {"rectangle", "rec", "addrectangle", "subtractrectangle", "intersectrectangle"};
  const char* abbreviations[] = {"rectan", "addrect", "subtractr", "intersectr", "cutoutre"};
  std::vector<std::string> lines;
  lines.reserve(size_t(n));
  for (long i = 0; i < n; ++i) {
    int r = int(rng() % 100);
    std::string line;
    if (r < 60) {
      line = std::string(exact[rng() % 5]) + " metal1 " + Pt(rng) + " " + Pt(rng);
    } else if (r < 80) {
      line = std::string(abbreviations[rng() % 5]) + " metal1 " + Pt(rng) + " " + Pt(rng);
    } else if (r < 90) {
      line = "polygon poly";
      for (int k = 0; k < 50; ++k) line += " " + Pt(rng);
    } else if (r < 95) {
      line = "xyzzy" + std::to_string(rng() % 100) + " 1,1";
    } else {
      line = "label \"two words\" metal1 " + Pt(rng) + " 90 CM 2";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int Dispatch(long n) {
  BenchHost host;
  CCommandHost* previous = SetCommandHost(&host);
  CCell cell;
  host.view.cell = &cell;
  InstallRecordHandlers(host.interpreter);
  long messages = 0;
  platform::ScopedLogReceiver quiet([&](int, std::string_view) { ++messages; });
  std::vector<std::string> lines = DispatchMix(n);
  auto start = std::chrono::steady_clock::now();
  long ok = 0;
  CCommand command;
  for (const std::string& line : lines) {
    command.ParseLine(line);
    ok += host.interpreter.Execute(command);
  }
  double s = Seconds(start);
  std::printf("lines=%ld handled=%ld seconds=%.3f ns_per_line=%.0f\n", n, ok, s, s * 1e9 / double(n));
  SetCommandHost(previous);
  return 0;
}

int Journal(long n) {
  char pattern[] = "/tmp/command_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  std::string folder = pattern;
  platform::CreateFolders(platform::JoinPath(folder, "bench._00"));
  // The option commands' store goes to the bench's folder, never the user's.
  setenv(platform::kProfileDirEnv, platform::JoinPath(folder, "profile").c_str(), 1);
  BenchHost host;
  CCommandHost* previous = SetCommandHost(&host);
  host.settings.disable_journaling = 0;
  CJournalFactory factory;
  CCellJournalFactory* previous_factory = SetCellJournalFactory(&factory);
  InstallRecordHandlers(host.interpreter);
  platform::ScopedLogReceiver quiet([](int, std::string_view) {});
  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "bench.prj"));
  host.project = &project;
  int result = 0;
  {
    auto* cell = new CCell();
    cell->SetName("bench");
    cell->SetProject(&project);
    cell->SetFolder("bench._00");
    host.view.cell = cell;
    auto* journal = static_cast<CJournal*>(cell->GetJournal());
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, std::vector<std::string>>> commands;
    for (long i = 0; i < n; ++i) {
      if (i % 2)
        commands.push_back({"selectid", {std::to_string(rng() % 100000)}});
      else
        commands.push_back({"rectangle", {"metal1", Pt(rng), Pt(rng)}});
    }
    auto start = std::chrono::steady_clock::now();
    for (const auto& [word, args] : commands) journal->RecordCommand(word, args);
    double write = Seconds(start);
    platform::FileInfo info;
    int64_t size = platform::GetFileInfo(journal->GetPath(), &info) ? int64_t(info.size) : -1;
    platform::ScriptedPrompts prompts;
    prompts.AnswerMessageBox(platform::IDOK);
    start = std::chrono::steady_clock::now();
    journal->Replay();
    double replay = Seconds(start);
    bool asked = prompts.Calls().size() == 1;
    std::printf("lines=%ld write_seconds=%.3f replay_seconds=%.3f bytes=%lld %s\n", n, write, replay,
                static_cast<long long>(size), asked ? "OK" : "NOT REPLAYED");
    result = asked ? 0 : 1;
    delete cell;
  }
  {
    // Option lines through the real SnapMode command, whose store the replay must not write a line.
    host.interpreter.SetHandler(0x500, [](CCommandInterpreter&, int code, CCommand& c) { return RunCreateCommandOn(code, c); });
    auto* cell = new CCell();
    cell->SetName("options");
    cell->SetProject(&project);
    cell->SetFolder("options._00");
    platform::CreateFolders(platform::JoinPath(folder, "options._00"));
    host.view.cell = cell;
    auto* journal = static_cast<CJournal*>(cell->GetJournal());
    std::string text = "[VERSION=PRO]\n";
    for (long i = 0; i < n; ++i) text += i % 2 ? "SnapMode straight\n" : "SnapMode 1seg\n";
    platform::WriteWholeFile(journal->GetPath(), text);
    platform::ScriptedPrompts prompts;
    prompts.AnswerMessageBox(platform::IDOK);
    auto start = std::chrono::steady_clock::now();
    journal->Replay();
    double replay = Seconds(start);
    bool asked = prompts.Calls().size() == 1;
    std::printf("option_lines=%ld replay_seconds=%.3f %s\n", n, replay, asked ? "OK" : "NOT REPLAYED");
    if (!asked) result = 1;
    delete cell;
  }
  DeleteFolderTree(folder);
  SetCellJournalFactory(previous_factory);
  SetCommandHost(previous);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: command_bench dispatch|journal N\n");
    return 2;
  }
  long n = std::strtol(argv[2], nullptr, 10);
  if (n <= 0) return 2;
  std::string mode = argv[1];
  if (mode == "dispatch") return Dispatch(n);
  if (mode == "journal") return Journal(n);
  std::fprintf(stderr, "usage: command_bench dispatch|journal N\n");
  return 2;
}
