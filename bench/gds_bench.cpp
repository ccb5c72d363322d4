// GDSII import and export on chip-sized streams. Writes, with the codec, a flat stream (one structure of
// 10^6 boxes on 10 layers) and a hierarchical one (1,000 structures of 1,000 boxes, placed by a top through
// SREFs and 10 x 10 AREFs); times `tolvanepro -m g2m ... -ok` in normal and forced hierarchy mode and
// `-m m2g ... -ok` as child processes (wall time, peak RSS, bytes per box), the GDSII-to-model read and the
// model-to-GDSII write in process, and a 200,000-vertex polygon exported at N = 200. The same files go
// through `klayout -b -r bench/gds_klayout.py` when /usr/bin/klayout exists. One table.
// Usage: gds_bench [--runs R] [folder]   (default: a new temporary folder, removed at the end; the in-process
//                                       read and write and KLayout each run R times, 3 by default, each run
//                                       a process of its own, and the least of each is shown: one process of
//                                       either side may meet a slow core or memory for all it does)
//        gds_bench chain <folder> [depth]   (a 100,000-structure chain imported: wall time; syncs with strace)
//        gds_bench memory <folder> [rounds] [flat|hier]   (the in-process read and write alone, `rounds`
//                                              times each, of both streams or the one named, for profiles
//                                              and the least of several runs)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/file_sink.h"
#include "converter/core/model.h"
#include "converter/gdsii/gds_reader.h"
#include "converter/gdsii/gds_writer.h"
#include "formats/gdsii_stream.h"
#include "platform/base/files.h"

namespace {

namespace g = formats::gdsii;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void Header(g::CGdsWriter& w) {
  w.Int16(g::kHeader, 600);
  const g::DateSet d{2017, 1, 2, 3, 4, 5};
  w.Dates(g::kBgnLib, d, d);
  w.String(g::kLibName, "BENCH");
  const double units[2] = {0.001, 1e-9};
  w.Real8(g::kUnits, units, 2);
}

void Boxes(g::CGdsWriter& w, int count, int seed) {
  for (int i = 0; i < count; ++i) {
    const int32_t x = (i % 1000) * 2000 + seed, y = (i / 1000) * 2000;
    const int32_t xy[10] = {x, y, x + 1000, y, x + 1000, y + 500, x, y + 500, x, y};
    w.NoData(g::kBoundary);
    w.Int16(g::kLayer, int16_t(1 + i % 10));
    w.Int16(g::kDatatype, 0);
    w.Points(xy, 5);
    w.NoData(g::kEndEl);
  }
}

void WriteFlat(const std::string& path) {
  CFileSink sink(path);
  g::CGdsWriter w(&sink);
  Header(w);
  const g::DateSet d{2017, 1, 2, 3, 4, 5};
  w.Dates(g::kBgnStr, d, d);
  w.String(g::kStrName, "FLAT");
  Boxes(w, 1000000, 0);
  w.NoData(g::kEndStr);
  w.NoData(g::kEndLib);
  w.PadToBlock();
  w.Flush();
}

void WriteHierarchical(const std::string& path) {
  CFileSink sink(path);
  g::CGdsWriter w(&sink);
  Header(w);
  const g::DateSet d{2017, 1, 2, 3, 4, 5};
  for (int s = 0; s < 1000; ++s) {
    w.Dates(g::kBgnStr, d, d);
    w.String(g::kStrName, "S" + std::to_string(s));
    Boxes(w, 1000, s);
    w.NoData(g::kEndStr);
  }
  w.Dates(g::kBgnStr, d, d);
  w.String(g::kStrName, "TOP");
  for (int s = 0; s < 1000; ++s) {
    const int32_t x = (s % 32) * 3000000, y = (s / 32) * 3000000;
    w.NoData(g::kSref);
    w.String(g::kSname, "S" + std::to_string(s));
    const int32_t xy[2] = {x, y};
    w.Points(xy, 1);
    w.NoData(g::kEndEl);
    w.NoData(g::kAref);
    w.String(g::kSname, "S" + std::to_string(s));
    const int16_t colrow[2] = {10, 10};
    w.Int16(g::kColRow, colrow, 2);
    const int32_t axy[6] = {x, y + 100000000, x + 10 * 2100000, y + 100000000, x, y + 100000000 + 10 * 2100000};
    w.Points(axy, 3);
    w.NoData(g::kEndEl);
  }
  w.NoData(g::kEndStr);
  w.NoData(g::kEndLib);
  w.PadToBlock();
  w.Flush();
}

struct ChildRun {
  int status = -1;
  double seconds = 0;
  long peak_kb = 0;
  std::string output;
};

// Runs a program in `folder` with `args`, its output into `log`; waits with wait4 for its peak RSS.
ChildRun RunChild(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
                  const std::string& log, bool hierarchy = false) {
  ChildRun r;
  std::fflush(stdout);  // the child must not print what the parent has buffered
  const Clock::time_point t = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (!out || dup2(fileno(stdout), 2) < 0) _exit(126);
    if (hierarchy) setenv("TOLVANE_HIERARCHY_MODE", "1", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.seconds = Since(t);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.peak_kb = usage.ru_maxrss;
  platform::ReadWholeFile(log, &r.output);
  return r;
}

std::string Value(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const size_t begin = at + key.size() + 1;
  return text.substr(begin, text.find_first_of(" \n", begin) - begin);
}

void Row(const char* what, const char* file, const ChildRun& r, double boxes) {
  std::printf("| %-34s | %-5s | %8.2f s | %8.0f MB | %6.0f B/box | exit %d |\n", what, file, r.seconds,
              r.peak_kb / 1024.0, r.peak_kb * 1024.0 / boxes, r.status);
}

// 100,000 structures, each placing the one before it (a box at the bottom): every cell file is small,
// so the import's time is what it spends per file, syncs above all.
void WriteChain(const std::string& path, int depth) {
  CFileSink sink(path);
  g::CGdsWriter w(&sink);
  Header(w);
  const g::DateSet d{2017, 1, 2, 3, 4, 5};
  for (int s = 0; s < depth; ++s) {
    w.Dates(g::kBgnStr, d, d);
    w.String(g::kStrName, "C" + std::to_string(s));
    if (s == 0) {
      Boxes(w, 1, 0);
    } else {
      w.NoData(g::kSref);
      w.String(g::kSname, "C" + std::to_string(s - 1));
      const int32_t xy[2] = {10, 10};
      w.Points(xy, 1);
      w.NoData(g::kEndEl);
    }
    w.NoData(g::kEndStr);
  }
  w.NoData(g::kEndLib);
  w.PadToBlock();
  w.Flush();
}

// gds_bench chain <folder>: the chain imported by tolvanepro into <folder> (give a folder on a disk, not
// a memory file system, for the syncs to count); count them with `strace -c -f -w -e trace=fsync,fdatasync,syncfs`.
int Chain(const std::string& folder, int depth) {
  platform::CreateFolders(folder);
  WriteChain(folder + "/chain.gds", depth);
  ChildRun r = RunChild(folder, TOLVANEPRO_PATH, {"-m", "g2m", "-g", "chain.gds", "-p", "chain/p.prj", "-t", DEMO_TECH, "-ok"},
                        folder + "/log_chain.txt");
  std::printf("| %-34s | %-5s | %8.2f s | %8.0f MB | %d structures | exit %d |\n", "tolvanepro g2m (chain)", "chain",
              r.seconds, r.peak_kb / 1024.0, depth, r.status);
  return r.status;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The in-process read of `name`.gds into the model and the write back, each timed and its success told;
// the processor time of each as well, when asked (the write's wall time includes waiting for the disk).
void ReadAndWrite(const std::string& folder, const std::string& name, double* read_s, double* write_s, bool* read,
                  bool* wrote, double* read_cpu = nullptr, double* write_cpu = nullptr) {
  converter::CRecordingRunContext run;
  run.Values().work_folder = folder;
  run.Values().kind = converter::RunKind::kGdsiiToProject;
  converter::CCellDatabase db;
  db.SetProject(converter::CCellDatabase::NewLibraryRecord(folder + "/mem.prj", 0));
  converter::CLayerTable table;
  double cpu = CpuSeconds();
  Clock::time_point t = Clock::now();
  *read = converter::ReadGdsFile(run, db, table, name + ".gds");
  *read_s = Since(t);
  if (read_cpu) *read_cpu = CpuSeconds() - cpu;
  run.Values().kind = converter::RunKind::kCifToGdsii;
  run.Values().chopping_number = 200;
  platform::RemoveFile(folder + "/" + name + "_mem.gds");  // a new file each time, as KLayout writes
  cpu = CpuSeconds();
  t = Clock::now();
  *wrote = converter::WriteGdsFile(run, db, table, name + "_mem.gds", 4, "BENCH");
  *write_s = Since(t);
  if (write_cpu) *write_cpu = CpuSeconds() - cpu;
  db.ReleaseRunData();
}

int Memory(const std::string& folder, int rounds, const std::string& only) {
  platform::CreateFolders(folder);
  WriteFlat(folder + "/flat.gds");
  WriteHierarchical(folder + "/hier.gds");
  for (int i = 0; i < rounds; ++i) {
    for (const char* name : {"flat", "hier"}) {
      if (!only.empty() && only != name) continue;
      double r = 0, w = 0, rc = 0, wc = 0;
      bool read = false, wrote = false;
      ReadAndWrite(folder, name, &r, &w, &read, &wrote, &rc, &wc);
      std::printf("%s read=%.3f write=%.3f read_cpu=%.3f write_cpu=%.3f %s\n", name, r, w, rc, wc,
                  read && wrote ? "ok" : "failed");
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The windowless converter: with a display it would open its dialog.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  if (argc > 1 && std::string(argv[1]) == "chain") {
    const int depth = argc == 4 ? std::atoi(argv[3]) : 100000;
    if ((argc != 3 && argc != 4) || depth < 1) {
      std::fprintf(stderr, "usage: gds_bench chain <folder on a disk> [depth]\n");
      return 2;
    }
    return Chain(argv[2], depth);
  }
  if (argc == 4 && std::string(argv[1]) == "readwrite") {
    // One in-process run, as a child of the table's run.
    double r = 0, w = 0;
    bool read = false, wrote = false;
    ReadAndWrite(argv[2], argv[3], &r, &w, &read, &wrote);
    std::printf("read_s=%.6f write_s=%.6f ok=%d\n", r, w, read && wrote ? 1 : 0);
    return read && wrote ? 0 : 1;
  }
  int runs = 3;
  if (argc > 2 && std::string(argv[1]) == "--runs") {
    runs = std::atoi(argv[2]);
    if (runs < 1) {
      std::fprintf(stderr, "usage: gds_bench [--runs R] [folder]\n");
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc > 1 && std::string(argv[1]) == "memory") {
    const int rounds = argc >= 4 ? std::atoi(argv[3]) : 1;
    const std::string only = argc == 5 ? argv[4] : "";
    if (argc < 3 || argc > 5 || rounds < 1 || (!only.empty() && only != "flat" && only != "hier")) {
      std::fprintf(stderr, "usage: gds_bench memory <folder> [rounds] [flat|hier]\n");
      return 2;
    }
    return Memory(argv[2], rounds, only);
  }
  std::string folder = argc > 1 ? argv[1] : "";
  bool remove = false;
  if (folder.empty()) {
    char pattern[] = "/tmp/gds_bench.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    remove = true;
  }
  platform::CreateFolders(folder);
  const std::string tolvane = TOLVANEPRO_PATH, tech = DEMO_TECH;
  char self_path[4096];
  const ssize_t self_length = readlink("/proc/self/exe", self_path, sizeof self_path - 1);
  if (self_length <= 0) return 1;
  const std::string self(self_path, size_t(self_length));
  const bool klayout = platform::FileExists("/usr/bin/klayout");
  const Clock::time_point tw = Clock::now();
  WriteFlat(folder + "/flat.gds");
  WriteHierarchical(folder + "/hier.gds");
  std::printf("streams written with the codec in %.2f s (flat %lld bytes, hierarchical %lld bytes)\n\n", Since(tw),
              (long long)[&] { platform::FileInfo i; platform::GetFileInfo(folder + "/flat.gds", &i); return i.size; }(),
              (long long)[&] { platform::FileInfo i; platform::GetFileInfo(folder + "/hier.gds", &i); return i.size; }());
  std::printf("| run                                | file  |     wall   |   peak RSS  |   per box   | status |\n");
  std::printf("|------------------------------------|-------|------------|-------------|-------------|--------|\n");
  for (const char* name : {"flat", "hier"}) {
    const std::string gds = std::string(name) + ".gds";
    const double boxes = 1e6;
    ChildRun normal = RunChild(folder, tolvane, {"-m", "g2m", "-g", gds, "-p", std::string(name) + "_n/p.prj", "-t", tech, "-ok"},
                               folder + "/log_n.txt");
    Row("tolvanepro g2m (normal)", name, normal, boxes);
    ChildRun deep = RunChild(folder, tolvane, {"-m", "g2m", "-g", gds, "-p", std::string(name) + "_h/p.prj", "-t", tech, "-ok"},
                             folder + "/log_h.txt", true);
    Row("tolvanepro g2m (hierarchy mode)", name, deep, boxes);
    ChildRun exp = RunChild(folder, tolvane, {"-m", "m2g", "-p", std::string(name) + "_n/p.prj", "-g", std::string(name) + "_back.gds", "-ok"},
                            folder + "/log_x.txt");
    Row("tolvanepro m2g", name, exp, boxes);

    // In process: the read into the model and the write from it alone, each run in a process of its own.
    double read_s = 1e300, write_s = 1e300;
    bool read = true, wrote = true;
    for (int k = 0; k < runs; ++k) {
      const ChildRun c = RunChild(folder, self, {"readwrite", ".", name}, folder + "/log_m.txt");
      const bool ok = c.status == 0 && Value(c.output, "ok") == "1";
      read = read && ok, wrote = wrote && ok;
      read_s = std::min(read_s, std::atof(Value(c.output, "read_s").c_str()));
      write_s = std::min(write_s, std::atof(Value(c.output, "write_s").c_str()));
    }
    std::printf("| %-34s | %-5s | %8.3f s |             |             | %s |\n", "in process: GDSII to model", name, read_s,
                read ? "ok    " : "failed");
    std::printf("| %-34s | %-5s | %8.3f s |             |             | %s |\n", "in process: model to GDSII", name, write_s,
                wrote ? "ok    " : "failed");
    if (klayout) {
      double k_read = 1e300, k_write = 1e300, k_peak_kb = 0;
      int k_status = 0;
      for (int k = 0; k < runs; ++k) {
        const ChildRun c = RunChild(folder, "/usr/bin/klayout",
                                    {"-b", "-r", KLAYOUT_SCRIPT, "-rd", "inp=" + gds, "-rd", "outp=" + std::string(name) + "_k.gds"},
                                    folder + "/log_k.txt");
        if (c.status != 0) k_status = c.status;
        k_read = std::min(k_read, std::atof(Value(c.output, "klayout_read_s").c_str()));
        k_write = std::min(k_write, std::atof(Value(c.output, "klayout_write_s").c_str()));
        k_peak_kb = std::max(k_peak_kb, std::atof(Value(c.output, "klayout_peak_rss_kb").c_str()));
      }
      std::printf("| %-34s | %-5s | %8.3f s | %8.0f MB |             | exit %d |\n", "klayout read", name, k_read,
                  k_peak_kb / 1024, k_status);
      std::printf("| %-34s | %-5s | %8.3f s |             |             |        |\n", "klayout write", name, k_write);
    } else {
      std::printf("| %-34s | %-5s | not installed |\n", "klayout read and write", name);
    }
  }
  // A 200,000-vertex comb exported at N = 200.
  {
    converter::CRecordingRunContext run;
    run.Values().work_folder = folder;
    run.Values().kind = converter::RunKind::kCifToGdsii;
    run.Values().chopping_number = 200;
    converter::CCellDatabase db;
    db.SetProject(converter::CCellDatabase::NewLibraryRecord(folder + "/poly.prj", 0));
    converter::CLayerTable table;
    table.SetLayerEntry("m1", "M1", 1, "M1", true);
    converter::CellRecord* cell = db.AppendCell(db.Project(), converter::CCellDatabase::NewCellRecord("TOP", "", 0));
    std::vector<converter::CPoint> p;
    const int teeth = 50000;
    for (int i = 0; i < teeth; ++i) {
      p.push_back({i * 20, 0});
      p.push_back({i * 20, 100});
      p.push_back({i * 20 + 10, 100});
      p.push_back({i * 20 + 10, 0});
    }
    p.push_back({teeth * 20, -50});
    p.push_back({0, -50});
    p.push_back(p.front());
    db.AddBoundary(cell, db.MakeBoundary(p.data(), int32_t(p.size())), 0);
    const Clock::time_point t = Clock::now();
    const bool ok = converter::WriteGdsFile(run, db, table, "poly.gds", 4, "BENCH");
    std::printf("| %-34s | %-5s | %8.2f s |             |             | %s |\n", "200,000-vertex polygon at N = 200", "poly",
                Since(t), ok ? "ok    " : "failed");
    if (klayout) {
      ChildRun k = RunChild(folder, "/usr/bin/klayout", {"-b", "-r", KLAYOUT_SCRIPT, "-rd", "poly=poly_k.gds"},
                            folder + "/log_k.txt");
      std::printf("| %-34s | %-5s | %8s s |             |             | exit %d |\n", "klayout polygon at max vertices 200",
                  "poly", Value(k.output, "klayout_poly_write_s").c_str(), k.status);
    } else {
      std::printf("| %-34s | %-5s | not installed |\n", "klayout polygon at max vertices 200", "poly");
    }
  }
  if (remove) platform::RemoveFolderTree("/tmp", folder);
  return 0;
}
