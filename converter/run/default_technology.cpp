/*
 * Makes the technology for an import that was given none. PrepareDefaultTechnology reserves an
 * empty file before the run, and WriteDefaultTechnology fills it late in the import, when the
 * layer table holds what the input brought; after a failed run ReleaseDefaultTechnology takes an
 * unfilled file away. The text is built in memory by DefaultTechnologyText with colours from
 * MakeDefaultColours. Being empty is what marks a file as merely reserved, so nothing may be
 * written to it before the full text.
 */
#include "converter/run/default_technology.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

bool PrepareDefaultTechnology(const std::string& project_path, const std::string& base_folder, std::string* tech_path,
                              std::string* message) {
  // Only a name with something before ".prj" has a stem; cutting four characters below relies on
  // this test.
  if (project_path.size() <= 4 || !platform::EndsWithNoCase(project_path, ".prj")) {
    *message = "The Project file name is wrong.";
    return false;
  }
  const std::string stem = project_path.substr(0, project_path.size() - 4);
  std::string why;
  // For "chip.prj" the names tried are chip_default.tec, chip_default_1.tec, chip_default_2.tec
  // and so on. Creating the file is itself the test for a free name, so no other program can take
  // the name between a check and the creation.
  for (int i = 0; i <= 10000; ++i) {
    const std::string candidate = stem + (i == 0 ? "_default.tec" : "_default_" + std::to_string(i) + ".tec");
    const std::string path = platform::MakeAbsolutePath(base_folder, candidate);
    switch (platform::WriteNewFile(path, "")) {
      case platform::CreateResult::kCreated:
        *tech_path = candidate;
        // The caller gets the unresolved name, not the absolute path that was created, so later
        // steps must resolve it against the same folder.
        return true;
      case platform::CreateResult::kExists:
        continue;
      // errno is copied first, because the folder calls below may change it.
      case platform::CreateResult::kError: {
        // The folder refuses files: no later name would do better. Say which folder, and why.
        const int error = errno;
        const std::string folder = platform::PathFolderOrDot(path);
        why = platform::FolderExists(folder) ? " The folder '" + folder + "' refuses new files: " + std::strerror(error) + "."
                                             : " The folder '" + folder + "' does not exist.";
        // The `break` leaves only the switch; with i at its limit the loop's own step then ends
        // the loop.
        i = 10000;
        break;
      }
    }
  }
  *message = "Can't create a default techfile." + why;
  return false;
}

void ReleaseDefaultTechnology(const std::string& tech_path, const std::string& base_folder) {
  const std::string path = platform::MakeAbsolutePath(base_folder, tech_path);
  platform::FileInfo info;
  // The size test protects a technology that was already written: a run can still fail after that,
  // while saving the project, and the filled file then stays.
  if (platform::GetFileInfo(path, &info) && info.size == 0) platform::RemoveFile(path);
}

namespace {

// A value from 1 to 126 is lifted into the upper half, so that generated colours stay bright.
uint32_t Lift(uint32_t v) { return v >= 1 && v <= 126 ? (v + 127) % 255 : v; }

}  // namespace

// The first 30 positions have fixed colours; the later ones are computed from the position and the
// count. A layer at position 30 or beyond can therefore change colour when the table grows, while
// the earlier ones keep theirs. A negative count gives an empty list.
std::vector<std::string> MakeDefaultColours(int count) {
  static const uint8_t kFixed[30][3] = {
      {255, 0, 0},     {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 0, 255},     {255, 0, 255},
      {255, 255, 255}, {255, 127, 0},   {0, 255, 127},   {127, 0, 255},   {255, 127, 127}, {127, 255, 127},
      {127, 127, 255}, {255, 255, 127}, {127, 255, 255}, {255, 127, 255}, {191, 127, 0},   {0, 191, 127},
      {127, 0, 191},   {191, 255, 127}, {127, 191, 255}, {255, 127, 191}, {0, 191, 191},   {255, 0, 191},
      {255, 255, 191}, {191, 255, 191}, {127, 191, 0},   {191, 127, 255}, {127, 255, 0},   {0, 191, 255}};
  std::vector<std::string> colours;
  colours.reserve(size_t(std::max(count, 0)));
  const uint32_t n = uint32_t(std::max(count, 0));
  for (uint32_t j = 0; j < n; ++j) {
    uint32_t r, g, b;
    if (j < 30) {
      r = kFixed[j][0], g = kFixed[j][1], b = kFixed[j][2];
    } else {
      // For 31 layers and j = 30, a is 238080 and a % 255 is 165, kept as red. Green is (197 * 30)
      // % 255 = 45, lifted to 172; blue is (28444 * 30) % 255 = 90, lifted to 217. The arithmetic
      // is unsigned, so a very large count wraps instead of overflowing.
      const uint32_t a = n * 7680u + (j - 30) * n * 256u;
      r = Lift(a % 255);
      g = Lift(((r + 32) * j) % 255);
      b = Lift(((g * r + 64) * j) % 255);
      // Lift leaves 0 as it is, so all three can be 0, and black would vanish on the black
      // background set in sys_color. It happens at j = 255 with 256 layers, where these formulas
      // give 127, 127, 127.
      if (r == 0 && g == 0 && b == 0) {
        r = ((n + 16) * j + 127) % 255;
        g = ((r + 16) * j + 127) % 255;
        b = (607 + (j - 30) * 16) % 255;
      }
    }
    char text[40];
    std::snprintf(text, sizeof text, "\t\t%u\t%u\t%u", r, g, b);
    colours.emplace_back(text);
  }
  return colours;
}

// Writes one section after another, each with a line for every layer. `order` is a list of indices
// into the table, so the table itself is not rearranged; j is the place in the output and is the
// same for a layer in every section, which keeps its colour and priority together.
std::string DefaultTechnologyText(const CLayerTable& table, bool gds_import) {
  const std::vector<LayerEntry>& entries = table.Entries();
  const int count = int(entries.size());
  std::vector<int> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  if (gds_import)
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return entries[size_t(a)].gds_number < entries[size_t(b)].gds_number; });
  const std::vector<std::string> colours = MakeDefaultColours(count);
  static const std::string kSeparator = "#" + std::string(46, '-') + "\n";

  std::string out;
  out.reserve(size_t(count) * 600 + 2048);
  auto section = [&](const char* name) {
    out += kSeparator;
    out += "%\t";
    out += name;
    out += '\n';
    out += kSeparator;
  };
  // One line per layer: its name, then what `tail` gives for position j.
  auto lines = [&](const char* name, auto&& tail) {
    section(name);
    for (int j = 0; j < count; ++j) {
      const LayerEntry& e = entries[size_t(order[size_t(j)])];
      out += e.name;
      tail(e, j);
      out += '\n';
    }
  };
  // Makes a `tail` for the sections whose value is the same for every layer. The text pointer is
  // copied and must stay valid, which string literals do.
  auto constant = [&](const char* text) { return [&out, text](const LayerEntry&, int) { out += text; }; };

  lines("definition", constant(""));
  section("stipple_file");
  out += '\n';
  lines("cif_name", [&](const LayerEntry& e, int) { out += "\t\t" + e.cif_name; });
  lines("dxf_name", [&](const LayerEntry& e, int) { out += "\t\t" + e.dxf_name; });
  // Without GDSII input the layers are numbered by place, 0, 1, 2 and so on, which also keeps the
  // numbers distinct.
  lines("gds_num", [&](const LayerEntry& e, int j) { out += "\t\t" + std::to_string(gds_import ? int(e.gds_number) : j); });
  lines("color", [&](const LayerEntry&, int j) { out += '\t' + colours[size_t(j)]; });
  lines("fill_style", constant("\t\tempty"));
  lines("line_color", [&](const LayerEntry&, int j) { out += colours[size_t(j)]; });
  lines("line_style", constant("\t\t0"));
  lines("line_width", constant("\t\t1"));
  lines("line_color_sel", [&](const LayerEntry&, int j) { out += colours[size_t(j)]; });
  lines("line_style_sel", constant("\t\t1"));
  lines("line_width_sel", constant("\t\t3"));
  lines("path", constant("\t\t1.000\t0\t0.000\t0.0"));
  lines("datatype", [&](const LayerEntry& e, int) {
    // A datatype outside 0 to 255, or one from an import that is not GDSII, is written as 0.
    const int d = gds_import && e.gds_datatype >= 0 && e.gds_datatype <= 255 ? e.gds_datatype : 0;
    out += "\t\t" + std::to_string(d);
  });
  lines("textsize", constant("\t\t1.0"));
  // Priorities count down, so the first layer gets the highest: three layers get 3, 2 and 1.
  lines("priority", [&](const LayerEntry&, int j) { out += "\t\t" + std::to_string(count - j); });
  section("sys_color");
  out += "background\t0\t0\t0\n"
         "foreground\t255\t255\t255\n"
         "text\t255\t255\t255\n"
         "noselect\t127\t255\t127\n"
         "cellbound\t255\t255\t255\n"
         "grid\t159\t159\t159\n"
         "drag\t255\t255\t0\n"
         "error\t255\t255\t255\n"
         "ruler\t255\t255\t0\n"
         "instance_select\t255\t0\t0\n"
         "edge_vertex\t0\t127\t255\n";
  section("rule");
  out += "DRC_RULE\t\t\nEXTRACTION_RULE\t\t\n";
  out += kSeparator;
  return out;
}

bool CheckImportLayerCount(CRunContext& run, const CLayerTable& table) {
  const int count = table.LayerCount();
  // The limit itself is allowed: 256 layers pass and 257 are refused.
  if (count <= kMaxDefaultTechnologyLayers) return true;
  run.RunLogError("a project holds at most %d layers; this import has %d.", kMaxDefaultTechnologyLayers, count);
  return false;
}

bool WriteDefaultTechnology(CRunContext& run, const std::string& tech_path, const CLayerTable& table) {
  if (!CheckImportLayerCount(run, table)) return false;
  // The run kind was stored by the import runner at its start; it chooses between sorting by GDSII
  // number and table order.
  const bool gds_import = run.Values().kind == RunKind::kGdsiiToProject;
  std::string error;
  // The path is resolved as the run resolves its other paths, so the run's folder has to be the
  // one the file was reserved in.
  if (!platform::AtomicWriteFile(run.ResolvePath(tech_path), DefaultTechnologyText(table, gds_import), &error)) {
    run.RunLogError("%s", "Can't write the information of layers on the technology file.");
    run.RunLogError("%s", error.c_str());
    return false;
  }
  return true;
}

}  // namespace converter
