// Nets of generated inverter arrays (scmos_generate --array N N: N^2 inverters of 22 shapes, about 10^4,
// 10^5 and 10^6 shapes for N = 22, 71, 224) through `netlist_dump nets` with nets.rul: FLAT on invarray,
// HIER on invarray_h (one array placement of the inverter, the inverter as HCELL), each also with an
// empty operation block (the cost of reading and expansion alone); KLayout's LayoutToNetlist with the same
// connectivity on the flat stream in the same run (bench/kl_nets.py) when klayout is installed.
// One line per case: case=... shapes=... nets=... seconds=... peak_rss_kb=...
// Usage: net_bench [N ...] [--folder DIR]   (default 22 71 224; a temporary folder)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Measured {
  double seconds = 0;
  long peak_kb = 0;
  int status = -1;
  std::string out;
};

// Runs the program (an absolute path) with its output into `out_file`; the child's own peak memory.
Measured Run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& out_file) {
  Measured m;
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      m.peak_kb = usage.ru_maxrss;
    }
  }
  m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out_file);
  std::stringstream text;
  text << in.rdbuf();
  m.out = text.str();
  return m;
}

std::string Figure(const std::string& out, const std::string& key) {
  const size_t at = out.rfind("\n" + key + "=");
  if (at == std::string::npos) return "?";
  const size_t from = at + key.size() + 2;
  return out.substr(from, out.find_first_of(" \n", from) - from);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  std::filesystem::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--folder" && i + 1 < argc) folder = argv[++i];
    else sizes.push_back(std::atoi(a.c_str()));
  }
  if (sizes.empty()) sizes = {22, 71, 224};
  const bool own = folder.empty();
  if (own) folder = std::filesystem::temp_directory_path() / ("net_bench_" + std::to_string(::getpid()));
  const bool klayout = std::filesystem::exists("/usr/bin/klayout");
  for (int n : sizes) {
    const std::filesystem::path dir = folder / ("n" + std::to_string(n));
    std::filesystem::create_directories(dir);
    const Measured made = Run(SCMOS_GENERATE_PATH, {dir.string(), "--array", std::to_string(n), std::to_string(n)},
                              dir / "generate.out");
    if (made.status != 0) {
      std::fprintf(stderr, "net_bench: scmos_generate failed: %s\n", made.out.c_str());
      return 2;
    }
    const std::string empty = (dir / "empty.rul").string();
    std::ofstream(empty) << "*DESCRIPTION\nCHECK-MODE = FLAT\n*INPUT-LAYER\n*OPERATION\n*END\n";
    const long long shapes = 22LL * n * n + 4LL * n;
    struct Case {
      const char* name;
      const char* design;
      std::string deck;
      bool hier;
    };
    const std::string nets = (dir / "nets.rul").string();
    for (const Case& c : {Case{"flat", "invarray", nets, false}, Case{"flat_empty", "invarray", empty, false},
                          Case{"hier", "invarray_h", nets, true}, Case{"hier_empty", "invarray_h", empty, true}}) {
      std::vector<std::string> args = {"nets", (dir / c.design / (std::string(c.design) + ".prj")).string(), c.design,
                                       c.deck};
      if (c.hier) args.insert(args.end(), {"--mode", "hier", "--hcell", "inv_h"});
      const Measured m = Run(NETLIST_DUMP_PATH, args, dir / (std::string(c.name) + ".out"));
      std::printf("case=%s shapes=%lld nets=%s seconds=%.2f peak_rss_kb=%ld status=%d\n", c.name, shapes,
                  Figure(m.out, "nets").c_str(), m.seconds, m.peak_kb, m.status);
      std::fflush(stdout);
    }
    if (klayout) {
      const Measured m = Run("/usr/bin/klayout", {"-b", "-r", KL_NETS_SCRIPT, "-rd", "gds=" + (dir / "invarray.gds").string()},
                             dir / "klayout.out");
      const size_t at = m.out.find("case=klayout");
      std::printf("%s", at == std::string::npos ? "case=klayout failed\n" : m.out.substr(at).c_str());
      std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
  }
  if (own) std::filesystem::remove_all(folder);
  return 0;
}
