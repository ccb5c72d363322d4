// The translators on large inputs. Each case runs in a child process of its own, so its peak resident
// size is its own: one "name=... seconds=... peak_rss=..." line per case (peak_rss in kilobytes; cpu is
// the child's user and system seconds, which a loaded machine inflates less than the wall time).
//
//   rewrite  a project of 1,000 cells of 1,000 boxes, a cell of 1,000,000 boxes and one of 100,000
//            polygons, rewritten to 3000 in place with the read-back check; against the codec's own read
//            and write of the same files, and the largest cell read alone.
//   parse    a .tf of 256 layers, 2,000 purposes, 20,000 techDisplays and streamLayers entries and a .drf
//            of 2,000 packets, stipples and colours, parsed and written.
//   deep     the deepest nesting the 1,000,000-entry stack takes, and one level more.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "formats/big_endian.h"
#include "formats/cell_file_codec.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/text.h"
#include "translators/release/release_project.h"
#include "translators/technology/cadence_parse.h"
#include "translators/technology/dovrin_run.h"

namespace {

namespace cf = formats::cell_file;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs `body` in a child; the child prints the line. Returns the child's seconds (from its output pipe).
double Case(const char* name, const std::function<bool()>& body) {
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const double start = Now();
    const bool ok = body();
    const double seconds = Now() - start;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const double cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    std::printf("name=%s seconds=%.3f peak_rss=%ld cpu=%.3f%s\n", name, seconds, u.ru_maxrss, cpu, ok ? "" : " FAILED");
    std::fflush(stdout);
    if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(2);
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  double seconds = -1;
  if (read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return seconds;
}

cf::Element Box(int32_t id, int32_t x, int32_t y) {
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  e.id = id;
  e.box = {x, y, x + 10, y + 10};
  e.points = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
  return e;
}

cf::Element Polygon(int32_t id, int32_t x, int32_t y) {
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  e.id = id;
  e.box = {x, y, x + 30, y + 20};
  e.points = {{x, y}, {x + 30, y}, {x + 30, y + 10}, {x + 20, y + 10}, {x + 20, y + 20},
              {x + 10, y + 20}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
  return e;
}

// Streams a cell of `count` elements made by `make` into its file, never holding the cell.
bool WriteCell(const std::string& path, int count, cf::Element (*make)(int32_t, int32_t, int32_t)) {
  platform::CAtomicFile file;
  if (!file.Open(path)) return false;
  formats::CAtomicFileSink sink(&file);
  cf::CCellFileWriter w(&sink, cf::WriteOptions{5000, true});
  w.Begin({0, 0, 40000, 40000}, {});
  w.BeginSection(cf::kTagLayerSection);
  w.Layer("metal1");
  for (int i = 0; i < count; ++i) w.WriteElement(make(i + 1, (i % 1000) * 40, (i / 1000) * 40));
  w.EndSection({0, 0, 40000, 40000});
  return w.End() && file.Commit();
}

std::vector<std::string> g_cells;

bool MakeProject(const std::string& root) {
  std::string prj = "[CHIP]\nTECH_FILE chip.tec\n[COMMON]\n";
  platform::CreateFolders(root);
  platform::WriteWholeFile(platform::JoinPath(root, "chip.tec"), "% definition\nmetal1\n");
  for (int c = 0; c < 1002; ++c) {
    const std::string name = c < 1000 ? "c" + std::to_string(c) : (c == 1000 ? "million" : "polygons");
    const std::string folder = name + "._00";
    platform::CreateFolder(platform::JoinPath(root, folder));
    const std::string path = platform::JoinPath(root, folder, "layout.1");
    const bool ok = c < 1000 ? WriteCell(path, 1000, Box) : (c == 1000 ? WriteCell(path, 1000000, Box)
                                                                         : WriteCell(path, 100000, Polygon));
    if (!ok) return false;
    g_cells.push_back(path);
    prj += "CELL " + name + " " + folder + "\n";
  }
  return platform::WriteWholeFile(platform::JoinPath(root, "chip.prj"), prj);
}

bool CodecReadWrite(const std::string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return false;
  cf::CellFileModel m;
  if (!cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cf::ReadOptions::Release(), &m).ok)
    return false;
  std::string out, error;
  if (!cf::WriteCellFileModel(m, cf::WriteOptions{3000, false}, &out, &error)) return false;
  const std::string temp = path + ".bench";
  const bool ok = platform::WriteWholeFile(temp, out);
  platform::RemoveFile(temp);
  return ok;
}

void Rewrite(const std::string& root) {
  if (!MakeProject(root)) {
    std::printf("name=rewrite FAILED to make the project\n");
    return;
  }
  const double codec = Case("rewrite_codec_read_write", [] {
    for (const std::string& c : g_cells)
      if (!CodecReadWrite(c)) return false;
    return true;
  });
  Case("rewrite_largest_cell_model", [] {
    std::string bytes;
    platform::ReadWholeFile(g_cells[1000], &bytes);
    cf::CellFileModel m;
    return cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 cf::ReadOptions::Release(), &m).ok;
  });
  const double rewrite = Case("rewrite_to_3000", [&] {
    platform::ScriptedPrompts prompts;
    translators::release::ReleaseSettings s;
    s.target_release = 3000;
    s.overwrite = true;
    int64_t position = 0;
    return translators::release::ConvertProjectLayouts(platform::JoinPath(root, "chip.prj"), s, {}, &position);
  });
  std::printf("name=rewrite_ratio value=%.2f\n", codec > 0 ? rewrite / codec : 0.0);
}

void Parse(const std::string& root) {
  std::string tf = "layerDefinitions(\n techLayers(\n";
  for (int i = 0; i < 256; ++i) tf += platform::StrFormat("  ( layer%d %d L%d )\n", i, i, i);
  tf += " )\n techPurposes(\n";
  for (int i = 0; i < 2000; ++i) tf += platform::StrFormat("  ( purpose%d %d )\n", i, i % 256);
  tf += " )\n techDisplays(\n";
  for (int i = 0; i < 20000; ++i)
    tf += platform::StrFormat("  ( layer%d purpose%d pk%d t t t t t )\n", i % 256, i / 256, i % 2000);
  tf += " )\n)\nlayerRules(\n streamLayers(\n";
  for (int i = 0; i < 20000; ++i)
    tf += platform::StrFormat("  ( (\"layer%d\" \"purpose%d\") %d 0 %s )\n", i % 256, i / 256, i % 256,
                              i < 256 ? "t" : "nil");
  tf += " )\n)\n";
  std::string drf = "drDefineDisplay( ( display ) )\ndrDefineColor(\n";
  for (int i = 0; i < 2000; ++i) drf += platform::StrFormat(" ( display c%d %d %d %d )\n", i, i % 256, i / 8 % 256, 7);
  drf += ")\ndrDefineStipple(\n";
  for (int i = 0; i < 2000; ++i) {
    drf += platform::StrFormat(" ( display s%d (", i);
    for (int r = 0; r < 16; ++r) drf += (r + i) % 2 ? " ( 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 )" : " ( 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 )";
    drf += " ) )\n";
  }
  drf += ")\ndrDefineLineStyle( ( display solid 1 ( 1 1 1 ) ) )\ndrDefinePacket(\n";
  for (int i = 0; i < 2000; ++i) drf += platform::StrFormat(" ( display pk%d s%d solid c%d c%d )\n", i, i, i, (i + 1) % 2000);
  drf += ")\n";
  translators::technology::DovrinPaths p;
  p.cadence_technology = platform::JoinPath(root, "big.tf");
  p.display_resource = platform::JoinPath(root, "big.drf");
  p.vantrix_technology = platform::JoinPath(root, "big.tec");
  p.vantrix_stipple = platform::JoinPath(root, "big.lst");
  platform::WriteWholeFile(p.cadence_technology, tf);
  platform::WriteWholeFile(p.display_resource, drf);
  Case("parse_and_write", [&] {
    translators::technology::CCadenceTables tables;
    int errors = 0;
    tables.SetLog([&](std::string_view l) { errors += l.substr(0, 6) == "ERROR>"; });
    return translators::technology::RunDovrinTranslation(p, tables).ok && errors == 0;
  });
}

std::string Nested(int levels) {
  std::string text = "controls( techParams( ";
  text.append(size_t(levels), '(');
  text += " x ";
  text.append(size_t(levels), ')');
  text += " ) )";
  return text;
}

bool Parses(int levels) {
  translators::technology::CCadenceTables tables;
  return translators::technology::ParseCadenceText(Nested(levels), tables);
}

void Deep() {
  // The deepest nesting that fits, found once (the stack holds a few states besides the parentheses).
  int lo = 999000, hi = 1000001;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (Parses(mid) ? lo : hi) = mid;
  }
  std::printf("name=deep_levels fits=%d overflows=%d\n", lo, hi);
  Case("deep_fits", [lo] { return Parses(lo); });
  Case("deep_overflow", [hi] {
    translators::technology::CCadenceTables tables;
    bool overflow = false;
    tables.SetLog([&](std::string_view l) { overflow = l.find("'parser stack overflow'") != std::string_view::npos; });
    translators::technology::ParseCadenceText(Nested(hi), tables);
    return overflow;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 2 ? argv[2] : "";
  char pattern[] = "/tmp/translator_bench_XXXXXX";
  const std::string root = argc > 1 ? argv[1] : (mkdtemp(pattern) ? pattern : ".");
  if (only.empty() || only == "parse") Parse(root);
  if (only.empty() || only == "deep") Deep();
  if (only.empty() || only == "rewrite") Rewrite(platform::JoinPath(root, "project"));
  if (argc <= 1) platform::RemoveFolderTree("/tmp", root);
  // Usage: translator_bench [FOLDER [parse|deep|rewrite]]
  return 0;
}
