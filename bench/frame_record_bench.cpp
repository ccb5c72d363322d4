// The main window's records from the other programs and its option sheets, offscreen in the real frame
// on a generated project of N cells (1,000 boxes each on 4 layers, none loaded) with a technology of 255
// layers:
//   inuse      10200 asking for 255 names no cell uses, so every cell file is read (N = 500, 1000, 2000)
//   techsaved  10000 naming a technology with the same layer names, one cell open
//   rename     10300 renaming a used layer in the technology and every cell file (one run)
//   sheet      the Preferences and Project Options sheets opened and closed
// Each line "case=... n=... ms=..." is the median of 5 runs, rename's the one run.
// Usage: frame_record_bench [folder]   (default: a new folder in the system's temporary folder)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/random_box_layers.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/options/option_sheets.h"
#include "editor/technology/tech_file.h"
#include "formats/cell_file_codec.h"
#include "formats/program_records.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/ui/dialog.h"

namespace cf = formats::cell_file;
namespace rec = formats::records;

namespace {

constexpr int kBoxes = 1000;

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(const std::function<void()>& run, int rounds = 5) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto t = std::chrono::steady_clock::now();
    run();
    ms.push_back(Ms(t));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

cf::CellFileModel MakeCell(std::mt19937& random) {
  cf::CellFileModel m;
  int id = 0;
  AddRandomBoxLayers(&m, random, kBoxes, &id);
  return m;
}

// A project of `cells` cells and its 255-layer technology; the project file's path, "" on failure.
std::string WriteProject(const std::string& folder, int cells, const std::string& demo_tec) {
  std::mt19937 random(7);
  platform::CreateFolders(folder);
  std::string prj = "[CHIP]\nTECH_FILE\tbench.tec\n[COMMON]\n";
  for (int i = 0; i < cells; ++i) {
    const std::string name = "c" + std::to_string(i);
    std::string bytes, error;
    if (!cf::WriteCellFileModel(MakeCell(random), cf::WriteOptions(), &bytes, &error)) return "";
    platform::CreateFolders(platform::JoinPath(folder, name + "._00"));
    if (!platform::AtomicWriteFile(platform::JoinPath(folder, name + "._00", "layout.1"), bytes)) return "";
    prj += "CELL\t" + name + "\t" + name + "._00\n";
  }
  CTechFile tech;
  if (!tech.ReadTech(demo_tec.c_str())) return "";
  for (int l = 0; tech.GetLayerCount() < 255; ++l)
    tech.InsertLayerDef(l < 4 ? "layer" + std::to_string(l) : "spare" + std::to_string(l));
  std::filesystem::copy_file(platform::JoinPath(platform::PathFolder(demo_tec), "stipple.lst"),
                             platform::JoinPath(folder, "stipple.lst"),
                             std::filesystem::copy_options::overwrite_existing);
  if (!tech.WriteTech(platform::JoinPath(folder, "bench.tec"))) return "";
  const std::string path = platform::JoinPath(folder, "bench.prj");
  return platform::AtomicWriteFile(path, prj) ? path : "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  if (argc > 1) {
    folder = argv[1];
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "frame_record_bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string profile = platform::JoinPath(folder, "profile");
  platform::CreateFolders(profile);
  setenv(platform::kProfileDirEnv, profile.c_str(), 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const std::string demo_tec = std::string(SUITE_BUILD_DIR) + "/demo/demo.tec";
  int argc_qt = 1;
  QApplication app(argc_qt, argv);
  const platform::ipc::Reply ignore = [](const platform::ipc::Bytes&) { return true; };

  std::vector<std::string> spare;
  for (int l = 4; spare.size() < 251; ++l) spare.push_back("spare" + std::to_string(l));
  for (int k = 0; spare.size() < 255; ++k) spare.push_back("unknown" + std::to_string(k));
  const rec::Bytes in_use = *rec::EncodeLayersInUse({spare, "bench.tec", 1});

  for (int cells : {500, 1000, 2000}) {
    const std::string prj = WriteProject(platform::JoinPath(folder, "p" + std::to_string(cells)), cells, demo_tec);
    if (prj.empty()) {
      std::fprintf(stderr, "frame_record_bench: the project of %d cells could not be written\n", cells);
      return 1;
    }
    std::fprintf(stderr, "frame_record_bench: %d cells written\n", cells);
    CKelvorApp kelvor;
    StartupDecision d;
    d.project = prj;
    CMainFrame* frame = kelvor.Start(d);
    if (!frame || !frame->GetProject()) {
      std::fprintf(stderr, "frame_record_bench: the project did not open\n");
      return 1;
    }
    std::fprintf(stderr, "frame_record_bench: opened\n");
    int answer = -1;
    const platform::ipc::Reply keep = [&](const platform::ipc::Bytes& b) {
      answer = rec::DecodeReply(b).value_or(-1);
      return true;
    };
    const double inuse = Median([&] { frame->OnCopyData(0, in_use, keep); });
    std::printf("case=inuse n=%d ms=%.1f answer=%d\n", cells, inuse, answer);
    if (cells != 2000) continue;

    frame->RunWord("OpenCell", {"c0"}, false);
    const rec::Bytes saved = *rec::EncodePathRecord(rec::kTechnologySaved, platform::JoinPath(platform::PathFolder(prj), "bench.tec"));
    std::printf("case=techsaved n=%d ms=%.1f\n", cells, Median([&] { frame->OnCopyData(0, saved, ignore); }));

    platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& dlg) { dlg.PressButton(platform::IDCANCEL); });
    const double prefs = Median([&] { CPreferencesSheet(frame, &frame->EditorSettings()).DoModal(); });
    const double project = Median([&] { CProjectOptionsSheet(frame, &frame->EditorSettings()).DoModal(); });
    std::printf("case=sheet n=preferences ms=%.1f\n", prefs);
    std::printf("case=sheet n=project_options ms=%.1f\n", project);
    // Every cell file is rewritten: one run, reported.
    const auto t = std::chrono::steady_clock::now();
    frame->OnCopyData(0, *rec::EncodeLayerRename({"layer1", "layer1x", 1}), keep);
    std::printf("case=rename n=%d ms=%.1f answer=%d\n", cells, Ms(t), answer);
  }
  if (argc <= 1) std::filesystem::remove_all(folder);
  return 0;
}
