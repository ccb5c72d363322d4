// drc_dump: the checks' preparations and one check at a time over layer files in a work folder (layer
// names are file stems; make them with edgetool boxes or points).
//   drc_dump [-w DIR] boundary IN OUT                  merged outline edges of IN (".DAT") into OUT (".DBE")
//   drc_dump [-w DIR] relation A B OUTA OUTB MODE      the relation edges of two boundary edge files
//   drc_dump [-w DIR] pairs CHECK A [B] CODE LOW [HIGH] [--options LETTERS]
// CHECK is WIDTH, EXT, ENC, INT, SPACE or LENGTH; the layers are boundary edge files (relation edges for
// the two-layer checks). Prints the output records with their class, every violating pair as
// "ref x1 y1 x2 y2 cand x1 y1 x2 y2" (corner pairs "corner ..."), sorted, and the error count.
// Status 0, or 2 with the engine's messages on stderr.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/checks/error_writers.h"
#include "engine/checks/length_checks.h"
#include "engine/checks/pair_kernels.h"
#include "engine/checks/relation_edges.h"
#include "engine/checks/spacing_checks.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "engine/rules/check_statements.h"
#include "platform/base/files.h"

namespace {

constexpr int kFailed = 2;

void Usage() {
  std::cerr << "usage: drc_dump [-w DIR] boundary IN OUT | relation A B OUTA OUTB MODE |\n"
               "  pairs WIDTH|EXT|ENC|INT|SPACE|LENGTH A [B] CODE LOW [HIGH] [--options LETTERS]\n";
}

// Collects what a check reports, so every pair can be printed.
class PairPrinter : public engine::CCheckErrorWriter {
 public:
  int32_t WriteCheckEdgeError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char*) override {
    lines.push_back(Format("edge", x1, y1, x2, y2));
    return 1;
  }
  int32_t WriteCheckEdgePairError(const int32_t* e, const char*) override {
    lines.push_back(Format("corner", e[0], e[1], e[2], e[3]) + " " + Format("", e[4], e[5], e[6], e[7]).substr(1));
    return 1;
  }
  int32_t WriteCheckQuadError(const int32_t* e, int cand_pieces, int ref_pieces, const char*) override {
    for (int i = 0; i < std::max(cand_pieces, ref_pieces); ++i) {
      const int32_t* c = e + 4 * (i < cand_pieces ? i : 0);
      const int32_t* r = e + 8 + 4 * (i < ref_pieces ? i : 0);
      lines.push_back(Format("ref", r[0], r[1], r[2], r[3]) + " " + Format("cand", c[0], c[1], c[2], c[3]));
    }
    return 1;
  }
  int32_t WritePolygonErrorFromQueue(int32_t n, engine::CEdgeBufDiskQ* from, engine::CEdgeBufDiskQ* to, const char*,
                                     int32_t) override {
    lines.push_back("polygon " + std::to_string(n));
    return engine::CopyPolygonFromQueue(n, from, to) ? 1 : 0;
  }
  void WriteReportRuleHeader(const char*, const char*, const char*, const char*, int32_t, double, double,
                             const char*) override {}
  void WriteReportRuleTotals() override {}

  std::vector<std::string> lines;

 private:
  static std::string Format(const char* what, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d %d %d %d", what, x1, y1, x2, y2);
    return text;
  }
};

void DumpRecords(const char* layer, bool boundary) {
  engine::CEdgeBufDiskQ q(3);
  const int32_t n = boundary ? engine::ReadEdgeFileDbe(layer, &q) : engine::ReadEdgeFile(layer, &q);
  std::printf("%s %d\n", layer, n);
  engine::EdgeRecord e;
  while (q.ReadNext(&e)) {
    std::printf("%g %g %g %g dir %d class %d polygon %d seq %d\n", e.x1, e.y1, e.x2, e.y2, e.dir, e.flags, e.polygon,
                e.seq);
  }
}

int Status(bool ok) { return ok && !engine::CurrentRun().failed ? 0 : kFailed; }

int Pairs(const std::vector<std::string>& a) {
  if (a.empty()) return Usage(), kFailed;
  const std::string check = a[0];
  const bool two = check == "ENC" || check == "INT" || check == "SPACE";
  size_t k = 1;
  const std::string first = k < a.size() ? a[k++] : "";
  const std::string second = two && k < a.size() ? a[k++] : "";
  std::vector<std::string> numbers;
  std::string letters;
  while (k < a.size()) {
    if (a[k] == "--options" && k + 1 < a.size()) letters = a[k + 1], k += 2;
    else numbers.push_back(a[k++]);
  }
  if (first.empty() || (two && second.empty()) || numbers.size() < 2 || numbers.size() > 3) return Usage(), kFailed;
  uint32_t bits = 0;
  if (!letters.empty() && !engine::ParseCheckOptionLetters(letters.c_str(), 0xffffffffu, bits)) {
    std::cerr << "drc_dump: unknown option letters " << letters << "\n";
    return kFailed;
  }
  const int code = std::atoi(numbers[0].c_str());
  const double low = std::atof(numbers[1].c_str()), high = numbers.size() > 2 ? std::atof(numbers[2].c_str()) : 0;
  const std::string options = engine::CheckOptionLettersToText(bits);
  PairPrinter printer;
  engine::InstallCheckErrorWriter(&printer);
  engine::InitPairList(&engine::PairRecords());
  bool ok;
  if (check == "LENGTH") {
    ok = engine::CheckLength(first.c_str(), code, low, high, "OUT1", "DUMP");
  } else {
    engine::DistanceRule r;
    r.flags = bits;
    r.options = options.c_str();
    r.a = first.c_str();
    r.b = two ? second.c_str() : nullptr;
    r.code = code;
    r.limit1 = low;
    r.limit2 = high;
    r.out1 = "OUT1";
    r.out2 = "OUT2";
    r.message = "DUMP";
    const bool limited = check == "WIDTH" || (check == "EXT" && (bits & 0x100));
    engine::SetUseLimitedExtensions(limited);
    if (check == "WIDTH") ok = engine::CheckWidth(r);
    else if (check == "EXT") ok = engine::CheckExternal(r);
    else if (check == "ENC") ok = engine::CheckEnclosure(r);
    else if (check == "INT") ok = engine::CheckIntersect(r);
    else if (check == "SPACE") ok = engine::CheckSpacing(r);
    else return Usage(), kFailed;
    engine::SetUseLimitedExtensions(false);
  }
  engine::FreePairList(&engine::PairRecords());
  engine::InstallCheckErrorWriter(nullptr);
  std::sort(printer.lines.begin(), printer.lines.end());
  for (const std::string& line : printer.lines) std::printf("%s\n", line.c_str());
  std::printf("errors %zu\n", printer.lines.size());
  const bool regions = (bits & 0x30000) != 0 || code >= 10;
  DumpRecords("OUT1", !regions);
  if (two && !regions) DumpRecords("OUT2", true);
  return Status(ok);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string work = ".";
  size_t i = 0;
  if (args.size() >= 2 && args[0] == "-w") work = args[1], i = 2;
  if (i >= args.size()) return Usage(), kFailed;
  engine::CRunSetup setup;
  setup.echo = [](std::string_view text) { std::cerr << text; };
  engine::CRunContext run(setup);
  engine::CRunScope scope(run);
  std::error_code error;
  const std::string folder = std::filesystem::absolute(work, error).lexically_normal().string();
  if (error || !platform::CreateFolders(folder)) {
    std::cerr << "drc_dump: cannot make " << work << "\n";
    return kFailed;
  }
  engine::SetReportDir(folder);
  run.verify_dir = folder;
  run.work_dir = folder;
  const std::string& command = args[i];
  const std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
  if (command == "boundary" && rest.size() == 2) {
    const bool ok = engine::GenerateBoundaryEdges(rest[0].c_str(), rest[1].c_str());
    DumpRecords(rest[1].c_str(), true);
    return Status(ok);
  }
  if (command == "relation" && rest.size() == 5) {
    const bool ok = engine::GenerateRelationEdges(rest[0].c_str(), rest[1].c_str(), rest[2].c_str(), rest[3].c_str(),
                                                  std::atoi(rest[4].c_str()));
    DumpRecords(rest[2].c_str(), true);
    DumpRecords(rest[3].c_str(), true);
    return Status(ok);
  }
  if (command == "pairs") return Pairs(rest);
  Usage();
  return kFailed;
}
