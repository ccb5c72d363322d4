// Writing the technology file: the current form (colours as red, green, blue) and the old form (colours
// as indexes into a 64-entry colour map written beside it).
#include <algorithm>
#include <filesystem>

#include "editor/technology/tech_file.h"
#include "editor/technology/tech_services.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

using platform::StrFormat;

namespace {

const char kSeparator[] = "#----------------------------------------------\r\n";
const char kEol[] = "\r\n";
constexpr int kMapEntries = 64;
constexpr int kMaxMapColors = 56;
// The map entries the old form keeps for its system colours.
constexpr int kKeptEntries[] = {0, 29, 30, 31, 32, 63};

void Section(std::string* out, const char* keyword) {
  *out += kSeparator;
  *out += StrFormat("%%\t%s", keyword);
  *out += kEol;
  *out += kSeparator;
}

std::string Components(const char* format, Color c) {
  return StrFormat(format, platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c));
}

int MapIndex(const std::vector<Color>& map, Color c) {
  for (size_t i = 0; i < map.size(); ++i)
    if (map[i] == c) return static_cast<int>(i);
  return 0;
}

// Lexically normal form of an absolute path, for comparing two spellings of one file.
std::string NormalPath(const std::string& path) {
  return std::filesystem::path(platform::NormalizeSeparators(path)).lexically_normal().string();
}

}  // namespace

void CTechFile::ShowWriteFailure(bool blank_for_line_feed) const {
  bool blank = blank_for_line_feed && options_.failure_box_blank_for_save_as;
  platform::ShowMessageBox(std::string("This technology file is used by other program or read-only.") +
                               (blank ? " " : "\n") +
                               "So can't save. Please check other program and file properties.",
                           "", platform::MessageIcon::kStop, platform::MessageButtons::kOk);
}

std::string CTechFile::WrittenPath(const std::string& resolved, const std::string& text,
                                   const std::string& path) const {
  if (text.empty() || resolved.empty()) return resolved;
  std::string normal = platform::NormalizeSeparators(text);
  std::string from_new_folder =
      platform::IsAbsolutePath(normal) ? normal : platform::JoinPath(TechAbsoluteFolder(path), normal);
  // The text still names the same file from where the technology now lies: keep the user's spelling.
  if (NormalPath(from_new_folder) == NormalPath(resolved)) return text;
  return resolved;
}

std::string CTechFile::BuildTec(const std::string& path, bool old_form, const std::vector<Color>* map,
                                const TecWriteRequest& request) const {
  std::string out;
  auto per_layer = [&](const char* keyword, auto&& line) {
    Section(&out, keyword);
    for (const auto& layer : layers_) {
      out += layer->name;
      out += line(*layer);
      out += kEol;
    }
  };
  auto index_of = [&](Color c) { return StrFormat("\t\t%d", MapIndex(*map, c)); };

  per_layer("definition", [](const LayerDef&) { return std::string(); });
  if (old_form) {
    Section(&out, "colormap_file");
    out += options_.paths_as_read ? WrittenPath(colormap_file_, colormap_file_text_, path) : colormap_file_;
    out += kEol;
  }
  Section(&out, "stipple_file");
  if (options_.paths_as_read) {
    out += WrittenPath(stipple_file_, stipple_file_text_, path);
  } else {
    // A list in the folder of the file being written is written by its file name, so the folder can
    // move; the folder is the written file's, so a copy saved elsewhere still finds its list.
    std::string list_folder, list_name;
    platform::SplitPath(stipple_file_, &list_folder, &list_name);
    bool same_folder = !list_folder.empty() && platform::StripTrailingSeparators(list_folder) ==
                                                   platform::StripTrailingSeparators(TechAbsoluteFolder(path));
    out += same_folder ? list_name : stipple_file_;
  }
  out += kEol;
  per_layer("cif_name", [](const LayerDef& l) { return "\t\t" + l.cif_name; });
  per_layer("dxf_name", [](const LayerDef& l) { return "\t\t" + l.dxf_name; });
  per_layer("gds_num", [](const LayerDef& l) { return StrFormat("\t\t%d", l.gds_number); });
  per_layer("color", [&](const LayerDef& l) {
    return old_form ? "\t" + index_of(l.style.fill_color) : "\t" + Components("\t%d\t%d\t%d", l.style.fill_color);
  });
  per_layer("fill_style", [&](const LayerDef& l) {
    const CStipple* s = Stipple(l.style.fill_style);
    return "\t\t" + (s ? s->name : std::string("empty"));
  });
  per_layer("line_color", [&](const LayerDef& l) {
    return old_form ? index_of(l.style.line_color) : Components("\t\t%d\t%d\t%d", l.style.line_color);
  });
  per_layer("line_style", [](const LayerDef& l) { return StrFormat("\t\t%d", l.style.line_style); });
  per_layer("line_width", [](const LayerDef& l) { return StrFormat("\t\t%d", l.style.line_width); });
  per_layer("line_color_sel", [&](const LayerDef& l) {
    return old_form ? index_of(l.style.line_color_sel) : Components("\t\t%d\t%d\t%d", l.style.line_color_sel);
  });
  per_layer("line_style_sel", [](const LayerDef& l) { return StrFormat("\t\t%d", l.style.line_style_sel); });
  per_layer("line_width_sel", [](const LayerDef& l) { return StrFormat("\t\t%d", l.style.line_width_sel); });
  per_layer("path", [](const LayerDef& l) {
    return StrFormat("\t\t%.3f\t%d\t%.3f\t%.3f", l.path_width * 0.001, l.path_type, l.path_ext1 * 0.001,
                     l.path_ext2 * 0.001);
  });
  per_layer("datatype", [](const LayerDef& l) { return StrFormat("\t\t%d", l.datatype); });
  per_layer("textsize", [](const LayerDef& l) { return StrFormat("\t\t%.1lf", l.text_size); });
  if (options_.priority_from_order) {
    // The top of the priority order gets the layer count, the bottom 1, so reading sorts it back.
    std::vector<int> position(layers_.size(), -1);
    std::vector<std::string> sorted;
    const std::vector<std::string>* order = request.priority_order;
    if (!order) order = &(sorted = SortedPriorityOrder());
    int next = 0;
    for (const std::string& name : *order) {
      int index = FindLayerIndex(name);
      if (index >= 0 && position[static_cast<size_t>(index)] < 0) position[static_cast<size_t>(index)] = next++;
    }
    for (int& p : position)
      if (p < 0) p = next++;
    Section(&out, "priority");
    for (size_t i = 0; i < layers_.size(); ++i) {
      out += layers_[i]->name;
      out += StrFormat("\t\t%d", GetLayerCount() - position[i]);
      out += kEol;
    }
  } else {
    per_layer("priority", [](const LayerDef& l) { return StrFormat("\t\t%d", l.priority); });
  }
  if (!old_form) {
    Section(&out, "sys_color");
    for (int i = 0; i < kSysColorCount; ++i) {
      // The short keywords take one tab, the rest two, as the file has always been laid out.
      bool one_tab = i == 0 || i == 1 || i == 3 || i == 4;
      out += kSysColorKeywords[i];
      out += Components(one_tab ? "\t%d\t%d\t%d" : "\t\t%d\t%d\t%d", colors_[static_cast<size_t>(i)]);
      out += kEol;
    }
  }
  Section(&out, "rule");
  out += "DRC_RULE\t\t" + drc_rule_ + kEol;
  out += "EXTRACTION_RULE\t\t" + extraction_rule_ + kEol;
  out += kSeparator;
  return out;
}

int CTechFile::WriteTech(const std::string& path, const TecWriteRequest& request) {
  if (WriteRefused()) return 0;
  std::string error;
  if (path.empty() || !TechWriteFiles({{path, BuildTec(path, false, nullptr, request)}}, &error)) {
    ShowWriteFailure(request.save_as);
    return 0;
  }
  modified_ = 0;
  old_form_ = 0;  // the file on disk is now of the current form
  if (options_.report_update) platform::LogMessage(1, ">  Current technology '%s' updated\r\n", path.c_str());
  return 1;
}

int CTechFile::WriteTechWithColormap(const std::string& path, const TecWriteRequest& request) {
  if (WriteRefused()) return 0;
  std::vector<Color> distinct;
  auto add = [&](Color c) {
    if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
  };
  for (const auto& l : layers_) add(l->style.fill_color);
  for (const auto& l : layers_) add(l->style.line_color);
  for (const auto& l : layers_) add(l->style.line_color_sel);
  if (distinct.size() > static_cast<size_t>(kMaxMapColors)) {
    platform::ShowMessageBox(
        StrFormat("You set %d different Color. You should decrease number of colors under 56",
                  static_cast<int>(distinct.size())),
        "", platform::MessageIcon::kNone, platform::MessageButtons::kOk);
    return 0;
  }
  // Entries no colour fills keep what the colour map held there when it was read (black without one).
  std::vector<Color> map(kMapEntries);
  for (int i = 0; i < kMapEntries; ++i) map[static_cast<size_t>(i)] = map_as_read_[static_cast<size_t>(i)];
  for (size_t k = 0; k < distinct.size(); ++k) {
    size_t entry = k < 28 ? k + 1 : k + 5;  // 1..28, then 33 onward
    map[entry] = distinct[k];
  }
  for (int kept : kKeptEntries) map[static_cast<size_t>(kept)] = colors_[static_cast<size_t>(kept)];
  if (options_.confirmed_system_slots && request.system_colors_confirmed) {
    // Confirmed system colours go to the slots the old form reads them from ("error", "noselect",
    // "text", "drag", "grid").
    static const struct {
      int slot, system;
    } kSlots[] = {{29, 7}, {30, 3}, {31, 2}, {32, 6}, {63, 5}};
    for (const auto& k : kSlots) map[static_cast<size_t>(k.slot)] = colors_[static_cast<size_t>(k.system)];
  }
  std::string map_text;
  for (int i = 0; i < kMapEntries; ++i) {
    Color c = map[static_cast<size_t>(i)];
    map_text += StrFormat("%d\t%d\t%d\t%d", i, platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c));
    map_text += kEol;
  }
  std::string error;
  if (path.empty() || colormap_file_.empty() ||
      !TechWriteFiles({{path, BuildTec(path, true, &map, request)}, {colormap_file_, map_text}}, &error)) {
    ShowWriteFailure(true);
    return 0;
  }
  modified_ = 0;
  if (options_.report_update) platform::LogMessage(1, ">  Current technology '%s' updated\r\n", path.c_str());
  return 1;
}
