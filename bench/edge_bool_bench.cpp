// The checker's layer booleans on box files ("left bottom right top" lines, database units, as
// geom_boxes writes them): writes both as raw layer files (timed apart), then merge A, A AND B, A OR B,
// A NOT B and A XOR B, each from layer files to the output layer file with its I/O, as `edgetool` child
// processes (wall time and peak RSS per operation; polygons and area from `edgetool stats`). In the same
// run the boxes go to a GDSII stream for `klayout -b -r bench/klayout_bool.py` (Region operations timed
// alone) when klayout is installed, and the geometry library's engine runs merge and AND as `geom_bench`
// does. With --budget N every operation runs again with that queue capacity (forced spills) and its file
// is compared with the one written in memory.
// Usage: edge_bool_bench A.txt B.txt [--budget N] [folder]   (default: a new temporary folder, removed)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/box_bench_support.h"

namespace {

using namespace box_bench;

void Line(const char* engine, const char* op, double seconds, const std::string& polygons, const std::string& area,
          const std::string& records, long peak_kb, const std::string& extra = "") {
  std::printf("engine=%s op=%s seconds=%.3f polygons=%s area=%s records=%s peak_rss_kb=%ld%s\n", engine, op, seconds,
              polygons.c_str(), area.c_str(), records.c_str(), peak_kb, extra.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  long long budget = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--budget" && i + 1 < argc) {
      budget = std::atoll(argv[++i]);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() < 2 || files.size() > 3) {
    std::fprintf(stderr, "usage: edge_bool_bench A.txt B.txt [--budget N] [folder]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code error;
  const std::string a_txt = fs::absolute(files[0], error).string(), b_txt = fs::absolute(files[1], error).string();
  const bool own_folder = files.size() < 3;
  std::string folder;
  if (own_folder) {
    std::string pattern = (fs::temp_directory_path() / "edge_bool_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern;
  } else {
    folder = fs::absolute(files[2], error).string();
    fs::create_directories(folder, error);
  }
  const std::string tool = EDGETOOL_PATH, log = folder + "/child.log";
  auto edgetool = [&](std::vector<std::string> args, const std::string& work, long long records) {
    std::vector<std::string> full = {"-w", work};
    if (records > 0) full.insert(full.end(), {"--budget", std::to_string(records)});
    full.insert(full.end(), args.begin(), args.end());
    return RunChild(tool, full, log);
  };
  int failures = 0;
  for (const auto& [file, layer] : {std::pair{a_txt, "A"}, std::pair{b_txt, "B"}}) {
    const ChildRun w = edgetool({"boxes", file, layer}, folder, 0);
    if (w.status != 0) {
      std::fprintf(stderr, "edgetool boxes %s failed:\n%s", file.c_str(), w.output.c_str());
      return 1;
    }
    Line("edge", layer[0] == 'A' ? "write_A" : "write_B", w.seconds, "-", "-", "-", w.peak_kb);
  }
  struct Op {
    const char* name;
    std::vector<std::string> args;
  };
  const Op ops[] = {{"merge", {"merge", "A", "MERGE"}}, {"and", {"and", "A", "B", "AND"}}, {"or", {"or", "A", "B", "OR"}},
                    {"not", {"not", "A", "B", "NOT"}},  {"xor", {"xor", "A", "B", "XOR"}}};
  for (const Op& op : ops) {
    const ChildRun r = edgetool(op.args, folder, 0);
    const std::string out = folder + "/" + op.args.back() + ".DAT";
    const ChildRun s = edgetool({"stats", out}, folder, 0);
    if (r.status != 0 || s.status != 0) {
      std::fprintf(stderr, "edgetool %s failed:\n%s%s", op.name, r.output.c_str(), s.output.c_str());
      ++failures;
      continue;
    }
    std::string extra;
    if (budget > 0) {
      std::vector<std::string> spilled = op.args;
      spilled.back() = "S" + spilled.back();
      const ChildRun b = edgetool(spilled, folder, budget);
      std::string mem, disk;
      const bool same = b.status == 0 && platform::ReadWholeFile(out, &mem) &&
                        platform::ReadWholeFile(folder + "/" + spilled.back() + ".DAT", &disk) && mem == disk;
      if (!same) ++failures;
      char text[128];
      std::snprintf(text, sizeof text, " spilled_seconds=%.3f spill_identical=%s", b.seconds, same ? "yes" : "no");
      extra = text;
    }
    Line("edge", op.name, r.seconds, Value(s.output, "polygons"), Value(s.output, "area"), Value(s.output, "records"),
         r.peak_kb, extra);
  }
  // The geometry library's engine on the same boxes.
  for (const char* op : {"merge", "and"}) {
    std::vector<std::string> args = {op, a_txt};
    if (op[0] == 'a') args.push_back(b_txt);
    const ChildRun r = RunChild(GEOM_BENCH_PATH, args, log);
    if (r.status == 0) Line("geometry", op, std::atof(Value(r.output, "seconds").c_str()), Value(r.output, "polygons"), "-", "-", r.peak_kb);
  }
  if (platform::FileExists("/usr/bin/klayout")) {
    const std::string gds = folder + "/boxes.gds";
    if (!WriteGds(gds, a_txt, b_txt)) {
      std::fprintf(stderr, "cannot write %s\n", gds.c_str());
      ++failures;
    } else {
      for (const char* coherence : {"false", "true"}) {
        const ChildRun k = RunChild("/usr/bin/klayout",
                                    {"-b", "-r", KLAYOUT_BOOL_SCRIPT, "-rd", "inp=" + gds, "-rd",
                                     std::string("coherence=") + coherence},
                                    log);
        for (size_t at = k.output.find("op="); at != std::string::npos; at = k.output.find("op=", at + 1)) {
          const std::string name = Value(k.output, "op", at);
          Line("klayout", name.c_str(), std::atof(Value(k.output, "seconds", at).c_str()), Value(k.output, "polygons", at),
               Value(k.output, "area", at), "-", std::atol(Value(k.output, "peak_rss_kb", at).c_str()),
               " min_coherence=" + Value(k.output, "min_coherence", at));
        }
        if (k.status != 0) std::fprintf(stderr, "klayout failed:\n%s", k.output.c_str());
      }
    }
  } else {
    std::printf("engine=klayout not installed\n");
  }
  if (own_folder) fs::remove_all(folder, error);
  return failures == 0 ? 0 : 1;
}
