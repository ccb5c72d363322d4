// command_bench dispatch N: N generated command lines (60 % exact keys with a layer and two points, 20 %
// abbreviations that complete, 10 % 50-point polygons, 5 % unknown words, 5 % labels with a quoted
// two-word text) split and run through the interpreter to the recording handlers, which parse each
// form.
// command_bench journal N: N creation and selectid lines recorded into a cell's journal, then replayed;
// then a journal of N "SnapMode" option lines replayed through the real command.
// command_bench automation N: the script host (build/bin/wscript) against the bench's own automation
// endpoint, served in process as command_console serves it: the host's start to its first answered call
// (median of 20 starts), then a script of N Execute("Rectangle ...") calls against the same N lines run
// as a macro.
// command_bench options N: N settings commands on the demo project, each writing its option file.
// command_bench replay N OBJECTS: a saved cell of OBJECTS rectangles, then N journaled lines through the
// real handlers (per 100: 40 selectid/deselectid, 10 selectwindow over about 10 objects, 10 deselectall,
// 15 move, 5 mlayer, 5 copy, 5 delete, 5 rectangle, 3 undo, 2 redo); the cell is read again from its
// file and the journal replayed, and the replayed cell is compared with the live one.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/automation.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/commands/headless/record_handlers.h"
#include "editor/commands/journal.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "geometry/geo_text.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"

namespace {

struct BenchView : CCommandView {
  CCell* cell = nullptr;
  Point GetReferencePoint() const override { return {kNoReferencePoint, 0}; }
  CCell* GetEditCell() const override { return cell; }
};

// The smallest host the interpreter and journal get here: one view, one set of settings and no
// layer pane. The members are mutable because the getters are const but return pointers through
// which they are changed.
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
  // The draws 12, 7 and 345 give "12.7,345". The fraction is not padded, so 7 means .7 and not
  // .007.
  return std::to_string(rng() % 20000) + "." + std::to_string(rng() % 1000) + "," + std::to_string(rng() % 20000);
}

// Makes all lines before the timing starts, from a fixed seed. One draw from 0 to 99 picks the
// form: below 60 an exact word, below 80 an abbreviation, below 90 a polygon, below 95 an unknown
// word, and the rest labels.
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

// Times parsing and execution together. A line counts as handled when Execute returns true, and
// the unknown words are part of the mix, so the handled count is a result to compare and not a
// pass mark; the function returns 0 whatever it is.
int Dispatch(long n) {
  BenchHost host;
  CCommandHost* previous = SetCommandHost(&host);
  CCell cell;
  host.view.cell = &cell;
  InstallRecordHandlers(host.interpreter);
  long messages = 0;
  // Messages are only counted, so that printing them does not weigh on the time per line.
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
  // The host is a local, so the global pointer must go back to the previous one before it is
  // destroyed.
  SetCommandHost(previous);
  return 0;
}

int Journal(long n) {
  char pattern[] = "/tmp/command_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  std::string folder = pattern;
  // The journal lies in the cell's folder, which is made by hand here because this bench never
  // saves the cell. The name must match the SetFolder call below.
  platform::CreateFolders(platform::JoinPath(folder, "bench._00"));
  // The option commands' store goes to the bench's folder, never the user's.
  setenv(platform::kProfileDirEnv, platform::JoinPath(folder, "profile").c_str(), 1);
  BenchHost host;
  CCommandHost* previous = SetCommandHost(&host);
  host.settings.disable_journaling = 0;
  CJournalFactory factory;
  // Must be in place before the first GetJournal(): the casts to CJournal below hold only because
  // this factory makes the journals.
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
    // The commands are prepared first, so that the timed loop holds nothing but the recording.
    // Even entries are rectangles, odd ones selections by id.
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
    // A size of -1 in the output means that no journal file was found.
    int64_t size = platform::GetFileInfo(journal->GetPath(), &info) ? int64_t(info.size) : -1;
    platform::ScriptedPrompts prompts;
    prompts.AnswerMessageBox(platform::IDOK);
    start = std::chrono::steady_clock::now();
    journal->Replay();
    double replay = Seconds(start);
    // Replay asks before it runs, and the scripted answer is OK. Exactly one recorded prompt is
    // taken as the sign that the replay went ahead; otherwise the result is 1.
    bool asked = prompts.Calls().size() == 1;
    std::printf("lines=%ld write_seconds=%.3f replay_seconds=%.3f bytes=%lld %s\n", n, write, replay,
                static_cast<long long>(size), asked ? "OK" : "NOT REPLAYED");
    result = asked ? 0 : 1;
    // This cell was never added to the project, so it is deleted here, while the project and the
    // journal factory still exist.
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
    // The journal is written as text rather than recorded: a header line, then the commands. The
    // two modes alternate, so each line changes the setting that the line before it left.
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
  // The factory is a local too and must not stay installed after the return.
  SetCellJournalFactory(previous_factory);
  SetCommandHost(previous);
  return result;
}

// A copy of the demo project in a scratch folder whose profile and private folder are the bench's own.
std::string Scratch(const char* what) {
  namespace fs = std::filesystem;
  // The process id in the name keeps runs at the same time apart. A folder left under the same
  // name is removed first, so the copy starts from nothing.
  const std::string scratch = (fs::temp_directory_path() / (std::string("command_bench_") + what + "." + std::to_string(::getpid()))).string();
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::copy(DEMO_DIR, scratch, fs::copy_options::recursive, ec);
  // An empty string tells the caller that there is no scratch folder. The callers check for it
  // before they set up the removal, so it is never handed an empty path.
  if (ec) {
    std::fprintf(stderr, "command_bench: cannot copy the demo project from '%s': %s\n", DEMO_DIR, ec.message().c_str());
    return "";
  }
  // Set before a host exists, so options written during the run land in the scratch folder. The
  // two variables removed below could otherwise carry values from the caller's session into it.
  setenv(platform::kProfileDirEnv, platform::JoinPath(scratch, "profile").c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("KELVOR_AUTOMATION");
  return scratch;
}

// Removes a scratch folder when its run ends, on every way out (a run that fails midway leaves none).
struct CScratchRemoval {
  std::string folder;
  // Uses the form that takes an error code, because an exception must not leave a destructor. The
  // runs declare this object outside the block that holds the host, so the host is gone before its
  // files are.
  ~CScratchRemoval() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Serves the endpoint until the script host `pid` ends; its exit status. `first_call` (when given)
// receives the time of the first answered call.
int ServeUntilEnd(CAutomationServer& server, int pid, std::chrono::steady_clock::time_point* first_call) {
  for (;;) {
    // Waits at most 1 ms for a request and then looks at the process, so a script host that ends
    // without calling is noticed as well.
    pollfd p{server.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 1) > 0 && server.Serve() > 0 && first_call) {
      *first_call = std::chrono::steady_clock::now();
      // Clearing the pointer keeps the time of the first answer; later answers would overwrite it.
      first_call = nullptr;
    }
    int status = 0;
    if (platform::WaitProcess(pid, 0, &status) == platform::WaitResult::kExited) {
      // Requests may still be waiting when the process has ended, so they are served before its
      // status is returned.
      while (server.Serve() > 0) {
      }
      return status;
    }
  }
}

// Starts the script host on `script` and passes the endpoint's name in its environment, which ties
// it to this bench's server. Returns 0 on success and 1 on failure, the reverse of StartProcess's
// truth value.
int StartHost(const std::string& script, const std::string& name, int* pid) {
  platform::StartOptions options;
  options.environment.emplace_back(platform::ipc::kAutomationVariable, name);
  std::string error;
  // COMMAND_BENCH_WSCRIPT names another host, to time an older one against this bench's endpoint.
  const char* other = std::getenv("COMMAND_BENCH_WSCRIPT");
  if (!platform::StartProcess(other && *other ? other : WSCRIPT, {script}, options, pid, &error)) {
    std::fprintf(stderr, "command_bench: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Runs the same rectangles twice into one open cell, first as calls from the script host and then
// as a macro, after the 20 timed starts. Journaling is switched off before the project opens, so
// it adds to neither side.
int Automation(long n) {
  const std::string scratch = Scratch("automation");
  if (scratch.empty()) return 1;
  const CScratchRemoval removal{scratch};
  long errors = 0;
  int result = 0;
  {
    platform::ScopedLogReceiver quiet([&](int level, std::string_view) { errors += level == platform::kLogError; });
    CHeadlessHost host;
    host.SetValue("SDisableJournaling", "1");
    CAutomationServer server;
    std::string error;
    if (!host.OpenProject(platform::JoinPath(scratch, "demo.prj")) || !host.OpenCell("top") || !server.Open(&error)) {
      std::fprintf(stderr, "command_bench: no project or endpoint %s\n", error.c_str());
      return 1;
    }
    const std::string head = "Set k = CreateObject(\"KelvorPro.Application\")\n";
    const std::string one = platform::JoinPath(scratch, "one.vbs");
    platform::WriteWholeFile(one, head + "k.Execute(\"\")\n");
    std::vector<double> starts;
    for (int i = 0; i < 20; ++i) {
      int pid = 0;
      const auto t = std::chrono::steady_clock::now();
      if (StartHost(one, server.Name(), &pid)) return 1;
      // Starts out equal to `t`, so a script host that is never answered shows up as 0 ms and not
      // as an undefined time.
      auto answered = t;
      // The exit statuses are combined with OR, so one failing run is not hidden by later good
      // ones.
      result |= ServeUntilEnd(server, pid, &answered);
      starts.push_back(std::chrono::duration<double, std::milli>(answered - t).count());
    }
    std::sort(starts.begin(), starts.end());
    std::mt19937 rng(3);
    std::string script = head, macro;
    for (long i = 0; i < n; ++i) {
      const int x = int(rng() % 20000), y = int(rng() % 20000);
      // With x = 100 and a draw of 4 the right edge is "105.5". The added 1 keeps the width and
      // the height above zero even when the draw is 0.
      const std::string line = "Rectangle metal1 " + std::to_string(x) + "," + std::to_string(y) + " " +
                               std::to_string(x + 1 + int(rng() % 50)) + ".5," + std::to_string(y + 1 + int(rng() % 50));
      script += "k.Execute(\"" + line + "\")\n";
      macro += line + "\n";
    }
    const std::string calls = platform::JoinPath(scratch, "calls.vbs"), lines = platform::JoinPath(scratch, "calls.mcr");
    platform::WriteWholeFile(calls, script);
    platform::WriteWholeFile(lines, macro);
    int pid = 0;
    auto t = std::chrono::steady_clock::now();
    // The clock started before this call, so the seconds and the ratio include one start of the
    // script host.
    if (StartHost(calls, server.Name(), &pid)) return 1;
    result |= ServeUntilEnd(server, pid, nullptr);
    const double seconds = Seconds(t);
    CCommand command;
    command.ParseLine("Macro " + lines);
    t = std::chrono::steady_clock::now();
    result |= host.GetInterpreter()->Execute(command) ? 0 : 1;
    const double macro_seconds = Seconds(t);
    // Counts the slots of the edited cell after both runs, so it covers what the cell held at the
    // start and the rectangles of the calls and of the macro.
    const long objects = host.Document() ? long(host.Document()->GetEditCell()->GetObjectSlots()) : 0;
    // Index 10 of the 20 sorted starts, the upper of the two middle values.
    std::printf("automation start_ms=%.2f calls=%ld seconds=%.3f macro_seconds=%.3f ratio=%.2f objects=%ld errors=%ld\n",
                starts[starts.size() / 2], n, seconds, macro_seconds, seconds / macro_seconds, objects, errors);
  }
  return result;
}

int Options(long n) {
  const std::string scratch = Scratch("options");
  if (scratch.empty()) return 1;
  const CScratchRemoval removal{scratch};
  long errors = 0;
  int result = 0;
  {
    platform::ScopedLogReceiver quiet([&](int level, std::string_view) { errors += level == platform::kLogError; });
    CHeadlessHost host;
    if (!host.OpenProject(platform::JoinPath(scratch, "demo.prj"))) return 1;
    // Each line changes its value, so each writes its file: the project's ".ini" or "preference.opt".
    const char* forms[] = {"SSnapDistance %s", "SGscale %s", "SCircleSize %s", "SUndoHistory %s"};
    std::vector<std::string> lines;
    for (long i = 0; i < n; ++i) {
      char value[32], line[64];
      std::snprintf(value, sizeof value, "%ld", 10 + (i / 4) % 2 * 10);
      std::snprintf(line, sizeof line, forms[i % 4], value);
      lines.push_back(line);
    }
    const auto t = std::chrono::steady_clock::now();
    long failed = 0;
    for (const std::string& line : lines) {
      CCommand command;
      command.ParseLine(line);
      failed += host.GetInterpreter()->Execute(command) ? 0 : 1;
    }
    const double seconds = Seconds(t);
    // Checks that both option files exist, not what they hold. The result also needs every command
    // to succeed, while logged errors are only printed.
    const bool written = platform::FileExists(platform::JoinPath(scratch, "demo.ini")) &&
                         platform::FileExists(platform::JoinPath(scratch, "profile/user/preference.opt"));
    std::printf("options commands=%ld seconds=%.3f ms_per_command=%.3f failed=%ld errors=%ld %s\n", n, seconds,
                seconds * 1e3 / double(n), failed, errors, written ? "OK" : "NOT WRITTEN");
    result = failed == 0 && written ? 0 : 1;
  }
  return result;
}

// The lines of the replay bench over a grid of `side` x `side` rectangles at a 2 um pitch.
std::vector<std::string> EditMix(long n, long objects, int side) {
  std::mt19937 rng(11);
  const auto id = [&] { return std::to_string(rng() % uint32_t(objects)); };
  const auto cell_corner = [&](int* x, int* y) {
    *x = int(rng() % uint32_t(side)) * 2;
    *y = int(rng() % uint32_t(side)) * 2;
  };
  // The 100-line pattern, shuffled once.
  std::vector<int> kinds;
  // The counts add up to 100, the length the index `i % 100` below relies on. A change to one
  // count needs an opposite change in another.
  for (const auto& [kind, count] : std::vector<std::pair<int, int>>{
           {0, 40}, {1, 10}, {2, 10}, {3, 15}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 3}, {9, 2}})
    kinds.insert(kinds.end(), size_t(count), kind);
  // Uses the same seeded generator as the lines, so the pattern is equal on each run and repeats
  // every 100 lines.
  std::shuffle(kinds.begin(), kinds.end(), rng);
  std::vector<std::string> lines;
  lines.reserve(size_t(n));
  for (long i = 0; i < n; ++i) {
    int x = 0, y = 0;
    switch (kinds[size_t(i % 100)]) {
      case 0: lines.push_back((rng() % 4 ? "selectid " : "deselectid ") + id()); break;
      case 1:
        // Two columns of five rows: about ten objects.
        cell_corner(&x, &y);
        lines.push_back("selectwindow " + std::to_string(x) + ".5," + std::to_string(y) + ".5 " + std::to_string(x + 4) +
                        "," + std::to_string(y + 10));
        break;
      case 2: lines.push_back("deselectall"); break;
      // The whole part runs from -2 to 2 and always gets ".5" after it: -2.5, -1.5, 0.5, 1.5 or
      // 2.5. The x shift is never zero, so no move line asks for no movement.
      case 3: lines.push_back("move " + std::to_string(int(rng() % 5) - 2) + ".5," + std::to_string(int(rng() % 3) - 1)); break;
      case 4: lines.push_back(rng() % 2 ? "mlayer metal2" : "mlayer metal1"); break;
      case 5: lines.push_back("copy 0.25,0.25"); break;
      case 6: lines.push_back("delete"); break;
      case 7:
        cell_corner(&x, &y);
        // For x = 6 the rectangle spans 6.1 to 6.9, which keeps it inside the 1 um square that the
        // grid had at that corner.
        lines.push_back("rectangle metal1 " + std::to_string(x) + ".1," + std::to_string(y) + ".1 " + std::to_string(x) +
                        ".9," + std::to_string(y) + ".9");
        break;
      case 8: lines.push_back("undo"); break;
      default: lines.push_back("redo"); break;
    }
  }
  return lines;
}

// Works in three stages on one scratch project: build and save a cell with journaling off, reopen
// it and run the edits with journaling on, then bring back the journal and open the cell a third
// time so that it is replayed. The result is 0 only when the replayed cell dumps to the same text
// as the live one.
int Replay(long n, long objects) {
  const std::string scratch = Scratch("replay");
  if (scratch.empty()) return 1;
  const CScratchRemoval removal{scratch};
  int result = 0;
  long errors = 0;
  {
    platform::ScopedLogReceiver quiet([&](int level, std::string_view) { errors += level == platform::kLogError; });
    CHeadlessHost host;
    const std::string project = platform::JoinPath(scratch, "demo.prj");
    std::string journal;  // in the cell's folder, known once it is open
    const auto run = [&](const std::string& line) {
      CCommand command;
      command.ParseLine(line);
      return host.GetInterpreter()->Execute(command);
    };
    // The saved cell: the demo's top with a grid of rectangles.
    const int side = int(std::ceil(std::sqrt(double(objects))));
    host.SetValue("SDisableJournaling", "1");
    if (!host.OpenProject(project) || !host.OpenCell("top")) {
      std::fprintf(stderr, "command_bench: the demo project does not open\n");
      return 1;
    }
    auto t = std::chrono::steady_clock::now();
    for (long i = 0; i < objects; ++i) {
      // Fills the grid row by row: the object numbered side + 3 gets x = 6, y = 2. The squares are
      // 1 um wide at a 2 um pitch, the layout that EditMix assumes for its windows.
      const int x = int(i % side) * 2, y = int(i / side) * 2;
      run("rectangle metal1 " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + 1) + "," +
          std::to_string(y + 1));
    }
    run("deselectall");
    const double made = Seconds(t);
    if (host.Document()->SaveCell() != 1) {
      std::fprintf(stderr, "command_bench: the cell is not saved\n");
      return 1;
    }
    host.CloseProject();
    // The live run, journaled.
    host.SetValue("SDisableJournaling", "0");
    // This opening replays nothing, because journaling was off during the build. Its time is the
    // baseline subtracted from the last opening.
    t = std::chrono::steady_clock::now();
    if (!host.OpenProject(project) || !host.OpenCell("top")) return 1;
    const double load = Seconds(t);
    const std::vector<std::string> lines = EditMix(n, objects, side);
    long done = 0;
    t = std::chrono::steady_clock::now();
    for (const std::string& line : lines) done += run(line);
    const double live = Seconds(t);
    journal = platform::JoinPath(platform::JoinPath(scratch, host.Document()->GetTopCell()->GetFolder()), "Journaling.pro");
    // The dump and the count are taken now because CloseProject below ends this document.
    const std::string live_dump = DumpCell(*host.Document()->GetEditCell());
    long live_objects = 0;
    // Slots can be null, so the objects are counted one by one instead of taking the number of
    // slots.
    for (int i = 0; i < host.Document()->GetEditCell()->GetObjectSlots(); ++i)
      live_objects += std::as_const(*host.Document()->GetEditCell()).GetObjectAt(i) != nullptr;
    // A crash: the cell's file as saved, the journal as written.
    std::string kept;
    if (!platform::ReadWholeFile(journal, &kept)) {
      std::fprintf(stderr, "command_bench: no journal was written\n");
      return 1;
    }
    host.CloseProject();
    // The text was read before the close and is put back after it, so whatever closing does to the
    // journal, the next opening finds it as the edits left it.
    platform::WriteWholeFile(journal, kept);
    // The answers are set before the reopening, since the prompts come up during it: OK for the
    // first and No for the two after it.
    host.Prompts().AnswerMessageBox(platform::IDOK);
    host.Prompts().AnswerMessageBox(platform::IDNO);
    host.Prompts().AnswerMessageBox(platform::IDNO);
    t = std::chrono::steady_clock::now();
    if (!host.OpenProject(project) || !host.OpenCell("top")) return 1;
    const double reopened = Seconds(t);
    // The last opening includes the plain load: with 0.4 s for the load and 1.9 s for the
    // reopening, the replay took 1.5 s. Timing noise could make a short replay negative, so it is
    // held at 0, and the rate below is then printed as 0.
    const double replay = std::max(0.0, reopened - load);
    const bool identical = host.Document() && DumpCell(*host.Document()->GetEditCell()) == live_dump;
    std::printf("replay lines=%ld objects=%ld done=%ld make_seconds=%.3f live_seconds=%.3f load_seconds=%.3f "
                "replay_seconds=%.3f lines_per_s=%.0f live_objects=%ld journal_bytes=%zu errors=%ld identical=%s\n",
                n, objects, done, made, live, load, replay, replay > 0 ? double(n) / replay : 0.0, live_objects,
                kept.size(), errors, identical ? "yes" : "no");
    result = identical ? 0 : 1;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  // Replay is the one mode with two numbers, so it is handled before the general argument count.
  // strtol gives 0 for text that is no number, and such input ends with status 2, like a wrong
  // count of arguments.
  if (mode == "replay" && argc == 4) {
    const long n = std::strtol(argv[2], nullptr, 10), objects = std::strtol(argv[3], nullptr, 10);
    return n > 0 && objects > 0 ? Replay(n, objects) : 2;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: command_bench dispatch|journal|automation|options N | replay N OBJECTS\n");
    return 2;
  }
  long n = std::strtol(argv[2], nullptr, 10);
  if (n <= 0) return 2;
  if (mode == "dispatch") return Dispatch(n);
  if (mode == "journal") return Journal(n);
  if (mode == "automation") return Automation(n);
  if (mode == "options") return Options(n);
  std::fprintf(stderr, "usage: command_bench dispatch|journal|automation|options N\n");
  return 2;
}
