// The checker's derived-layer operations on box files ("left bottom right top" lines, database units,
// as geom_boxes writes them): both written as raw layer files, then SIZE +-0.1 over the merged and the
// raw first layer, GROW (0.1, 0.2, 0, 0.1), OCTBIAS 0.1, CORNER INSIDE 0.05, SELECT INSIDE, OUTSIDE,
// TOUCH, OVERLAP and ENCLOSE of A against B, OVERLAP [2:3], WINDOW with 49 rectangles in EDGE and
// TRAPEZOID, PLENGTH LT 2 and RELOCATE, each from layer files to the output layer file with its I/O, as
// `edgetool` child processes (wall time, processor time and peak RSS; polygons and area from
// `edgetool stats`). Each operation's child but merge's also prints its output's stats line, whose
// polygon count is a merge sweep of the output; the `stats` child's times are taken off, as KLayout's
// side counts its polygons outside the time (`stats_seconds` gives the wall time taken off). In the
// same run `klayout -b -r bench/klayout_layer_ops.py` times each Region counterpart alone when klayout
// is installed. On a loaded machine `cpu_seconds` is the steadier figure.
// Usage: layer_ops_bench A.txt B.txt [folder]   (default: a new temporary folder, removed)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "bench/box_bench_support.h"

namespace {

using namespace box_bench;

void Line(const char* engine, const std::string& op, double seconds, double cpu_seconds, const std::string& polygons,
          const std::string& area, long peak_kb, double stats_seconds = -1) {
  std::printf("engine=%s op=%s seconds=%.3f cpu_seconds=%.3f polygons=%s area=%s peak_rss_kb=%ld", engine,
              op.c_str(), seconds, cpu_seconds, polygons.c_str(), area.c_str(), peak_kb);
  if (stats_seconds >= 0) std::printf(" stats_seconds=%.3f", stats_seconds);
  std::printf("\n");
}

// 7 x 7 rectangles over the boxes' extent, each a third of its cell, as "x1 y1 x2 y2" in user units.
std::vector<std::vector<std::string>> WindowRectangles(const std::string& boxes) {
  std::ifstream in(boxes);
  long long l, b, r, t;
  long long x0 = std::numeric_limits<long long>::max(), y0 = x0, x1 = std::numeric_limits<long long>::min(), y1 = x1;
  while (in >> l >> b >> r >> t) {
    x0 = std::min(x0, l), y0 = std::min(y0, b), x1 = std::max(x1, r), y1 = std::max(y1, t);
  }
  std::vector<std::vector<std::string>> out;
  if (x0 >= x1 || y0 >= y1) return out;
  const double cw = double(x1 - x0) / 7, ch = double(y1 - y0) / 7;
  auto um = [](double v) { return std::to_string(std::llround(v) / 1000.0); };
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      const double ax = x0 + i * cw + cw / 3, ay = y0 + j * ch + ch / 3;
      out.push_back({um(ax), um(ay), um(ax + cw / 3), um(ay + ch / 3)});
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: layer_ops_bench A.txt B.txt [folder]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code error;
  const std::string a_txt = fs::absolute(argv[1], error).string(), b_txt = fs::absolute(argv[2], error).string();
  const bool own_folder = argc < 4;
  std::string folder;
  if (own_folder) {
    std::string pattern = (fs::temp_directory_path() / "layer_ops_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern;
  } else {
    folder = fs::absolute(argv[3], error).string();
    fs::create_directories(folder, error);
  }
  const std::string tool = EDGETOOL_PATH, log = folder + "/child.log";
  auto edgetool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-w", folder});
    return RunChild(tool, args, log);
  };
  int failures = 0;
  // `prints_stats`: the command ends with its output's stats line (every one here but merge).
  auto timed = [&](const std::string& name, const std::vector<std::string>& args, const std::string& output,
                   bool prints_stats = true) {
    const ChildRun r = edgetool(args);
    const ChildRun s = edgetool({"stats", folder + "/" + output + ".DAT"});
    if (r.status != 0 || s.status != 0) {
      std::fprintf(stderr, "edgetool %s failed:\n%s%s", name.c_str(), r.output.c_str(), s.output.c_str());
      ++failures;
      return;
    }
    const double taken_off = prints_stats ? s.seconds : 0, cpu_taken_off = prints_stats ? s.cpu_seconds : 0;
    Line("edge", name, std::max(0.0, r.seconds - taken_off), std::max(0.0, r.cpu_seconds - cpu_taken_off),
         Value(s.output, "polygons"), Value(s.output, "area"), r.peak_kb, taken_off);
  };
  for (const auto& [file, layer] : {std::pair{a_txt, "A"}, std::pair{b_txt, "B"}}) {
    const ChildRun w = edgetool({"boxes", file, layer});
    if (w.status != 0) {
      std::fprintf(stderr, "edgetool boxes %s failed:\n%s", file.c_str(), w.output.c_str());
      return 1;
    }
  }
  timed("merge_A", {"merge", "A", "MA"}, "MA", false);
  timed("merge_B", {"merge", "B", "MB"}, "MB", false);
  timed("size+0.1_merged", {"size", "MA", "SGM", "0.1"}, "SGM");
  timed("size-0.1_merged", {"size", "MA", "SSM", "-0.1"}, "SSM");
  timed("size+0.1_raw", {"size", "A", "SGR", "0.1"}, "SGR");
  timed("size-0.1_raw", {"size", "A", "SSR", "-0.1"}, "SSR");
  timed("grow", {"grow", "MA", "GR", "0.1", "0.2", "0", "0.1"}, "GR");
  timed("octbias", {"octbias", "MA", "OB", "0.1"}, "OB");
  timed("corner_inside", {"corner", "MA", "CO", "1", "1", "0.05"}, "CO");
  const char* const selects[][2] = {{"1", "inside"}, {"2", "outside"}, {"3", "touch"}, {"7", "overlap"},
                                    {"6", "enclose"}};
  for (const auto& s : selects) timed(std::string("select_") + s[1], {"select", s[0], "MA", "MB", "SEL"}, "SEL");
  timed("select_overlap_2_3", {"select", "7", "MA", "MB", "SEL", "2", "3"}, "SEL");
  std::vector<std::string> windows;
  for (const auto& r : WindowRectangles(a_txt)) {
    windows.push_back("--window");
    windows.insert(windows.end(), r.begin(), r.end());
  }
  for (const char* cut : {"edge", "trapezoid"}) {
    const std::string layer = cut[0] == 'e' ? "WE" : "WT";
    edgetool({"merge", "A", layer});
    std::vector<std::string> args = {"window", layer};
    args.insert(args.end(), windows.begin(), windows.end());
    args.insert(args.end(), {"--cut", cut});
    timed(std::string("window_") + cut, args, layer);
  }
  timed("plength_lt_2", {"plength", "MA", "PL", "3", "2"}, "PL");
  timed("relocate", {"relocate", "MA", "RL", "1", "2", "1"}, "RL");
  if (platform::FileExists("/usr/bin/klayout")) {
    const std::string gds = folder + "/boxes.gds";
    std::string rects;
    for (const auto& r : WindowRectangles(a_txt)) rects += (rects.empty() ? "" : ";") + r[0] + "," + r[1] + "," + r[2] + "," + r[3];
    if (!WriteGds(gds, a_txt, b_txt)) {
      std::fprintf(stderr, "cannot write %s\n", gds.c_str());
      ++failures;
    } else {
      const ChildRun k = RunChild("/usr/bin/klayout",
                                  {"-b", "-r", KLAYOUT_LAYER_OPS_SCRIPT, "-rd", "inp=" + gds, "-rd", "windows=" + rects},
                                  log);
      for (size_t at = k.output.find("op="); at != std::string::npos; at = k.output.find("op=", at + 1))
        Line("klayout", Value(k.output, "op", at), std::atof(Value(k.output, "seconds", at).c_str()),
             std::atof(Value(k.output, "cpu_seconds", at).c_str()),
             Value(k.output, "polygons", at), Value(k.output, "area", at),
             std::atol(Value(k.output, "peak_rss_kb", at).c_str()));
      if (k.status != 0) std::fprintf(stderr, "klayout failed:\n%s", k.output.c_str());
    }
  } else {
    std::printf("engine=klayout not installed\n");
  }
  if (own_folder) fs::remove_all(folder, error);
  return failures == 0 ? 0 : 1;
}
