// Reading the technology file ".tec" (both forms) and the colour map ".lcm" of the old form.
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

#include "editor/technology/tech_file.h"
#include "editor/technology/tech_services.h"
#include "formats/tec_lines.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

using platform::LogMessage;

namespace {

using formats::tec::SplitTecFields;
using formats::tec::TecLine;
using formats::tec::TecLineKind;

// One rule set serves reading the file, classifying its lines and matching section heads, so a
// line handed to ApplyDataLine is parsed exactly as it would be inside a file.
const formats::tec::TecLineOptions kTecRule = formats::tec::TecLineOptions::Editor();

// A missing field and one that does not parse give the same empty result. Callers take that as
// "leave the setting alone", so a short or garbled line is passed over without stopping the read.
std::optional<int> FieldInt(const std::vector<std::string_view>& f, size_t i) {
  if (i >= f.size()) return std::nullopt;
  auto v = platform::ParseInt32(f[i]);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

// Like FieldInt for reals, but infinities and NaN also count as unreadable, so no later arithmetic
// meets them.
std::optional<double> FieldReal(const std::vector<std::string_view>& f, size_t i) {
  if (i >= f.size()) return std::nullopt;
  auto v = platform::ParseDouble(f[i]);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Micrometres to database units, rounded half away from zero; empty when out of the int32 range.
std::optional<int> ToDbu(double micrometres) {
  double x = micrometres * 1000.0;
  // Adding or subtracting a half before truncation gives symmetric rounding: x = 2.5 becomes 3 and
  // x = -2.5 becomes -3.
  double r = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
  // The test is written as a negated "in range" so that NaN fails it too. A product that
  // overflowed to infinity is turned away here as well, before the cast, which would be undefined
  // for such values.
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) return std::nullopt;
  return static_cast<int>(r);
}

// Up to three components after the first field; missing ones (and those after one that does not
// read) count as 0.
RGBValue FieldRgb(const std::vector<std::string_view>& f) {
  // The break below keeps the zeros set here: "M1 10 x 30" gives {10, 0, 0}, not {10, 0, 30}.
  int c[3] = {0, 0, 0};
  for (size_t i = 0; i < 3; ++i) {
    auto v = FieldInt(f, i + 1);
    if (!v) break;
    c[i] = *v;
  }
  return {c[0], c[1], c[2]};
}

}  // namespace

// Stands outside the unnamed namespace because the member function ApplyEntry takes it as a
// parameter; a file-local type of the same name would be a different type.
enum class TecSection : int {
  kNone, kUnknown, kDefinition, kColormap, kStipple, kCif, kDxf, kGds, kColor, kFillStyle, kLineColor,
  kLineStyle, kLineWidth, kColorSel, kFillStyleSel, kLineColorSel, kLineStyleSel, kLineWidthSel, kPath,
  kDatatype, kTextSize, kPriority, kRule, kSysColor
};

namespace {

using Section = TecSection;

// The section a head names, matched in full without regard to case.
Section SectionOf(std::string_view keyword) {
  static const struct {
    const char* word;
    Section section;
  } kSections[] = {
      {"definition", Section::kDefinition}, {"colormap_file", Section::kColormap},
      {"stipple_file", Section::kStipple},  {"cif_name", Section::kCif},
      {"dxf_name", Section::kDxf},          {"gds_num", Section::kGds},
      {"color", Section::kColor},           {"fill_style", Section::kFillStyle},
      {"line_color", Section::kLineColor},  {"line_style", Section::kLineStyle},
      {"line_width", Section::kLineWidth},  {"color_sel", Section::kColorSel},
      {"fill_style_sel", Section::kFillStyleSel}, {"line_color_sel", Section::kLineColorSel},
      {"line_style_sel", Section::kLineStyleSel}, {"line_width_sel", Section::kLineWidthSel},
      {"path", Section::kPath},             {"datatype", Section::kDatatype},
      {"textsize", Section::kTextSize},     {"priority", Section::kPriority},
      {"rule", Section::kRule},             {"sys_color", Section::kSysColor},
  };
  // A head without a keyword gives kNone and an unlisted keyword kUnknown. ApplyEntry ignores the
  // lines under both, so unfamiliar sections are skipped up to the next head.
  if (keyword.empty()) return Section::kNone;
  for (const auto& s : kSections)
    if (formats::tec::TecSectionIs(keyword, s.word, kTecRule)) return s.section;
  return Section::kUnknown;
}

}  // namespace

// What the second pass carries from line to line.
struct CTechFile::TecReadPass {
  bool old_form = false;  // colour lines give indexes
  bool map_read = false;  // a colour map filled the table
  // Set by the section head itself. Together with stipple_line_seen it tells a head that had no
  // line under it from a file without the section.
  bool stipple_section_seen = false;
  // Set by the first data line, even a blank one, and also once the user has been asked about a
  // list, so the question comes at most once in a pass.
  bool stipple_line_seen = false;
};

// Reads in two passes over the same parsed lines: the first looks only for a colour map, the
// second applies every entry in file order through ApplyEntry. False means the file could not be
// read or, with the technology editor's options, that its map or stipple list could not. Settings
// applied before such a failure stay in place; nothing is rolled back.
bool CTechFile::ReadTech(const char* path) {
  if (!path) {
    LogMessage(1, "ERROR>  Missing technology file name\r\n");
    return false;
  }
  if (!*path) {
    LogMessage(1, "ERROR>  ReadTech::Invalid technology file name\r\n");
    return false;
  }
  std::vector<std::string> lines;
  if (!formats::tec::ReadTecFileLines(path, kTecRule, &lines)) {
    LogMessage(1, "ERROR>  Failed to open technology file '%s'\r\n", path);
    return false;
  }
  // Names and values are text: a NUL byte ends its line, as it ends every name the technology hands on
  // (a name kept with one would be written back and read again as another).
  for (std::string& line : lines)
    if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  // Set ahead of both passes because the browse dialogs for a missing map or list open in this
  // folder.
  tech_folder_ = TechAbsoluteFolder(path);
  tech_file_ = path;
  // Cleared before the passes, not after them: choosing or defaulting a map or list while reading
  // sets it again, so the technology then correctly counts as changed against its file.
  modified_ = 0;

  // Each line is classified once for both passes; the views point into `lines`.
  std::vector<TecLine> parsed;
  parsed.reserve(lines.size());
  // From here until the second pass ends `lines` must not change, which is why the NUL trimming
  // comes first.
  for (const std::string& line : lines) parsed.push_back(formats::tec::ParseTecLine(line, kTecRule));

  // First pass: an old-form file names its colour map before anything needs a colour.
  bool map_read = false;
  if (options_.map_path_is_next_data_line) {
    if (!ReadMapOfOldForm(parsed, &map_read)) return false;
  } else {
    ReadMapWithNotice(parsed, path, &map_read);
  }

  TecReadPass pass;
  // Taken after the first pass, which is what decides the form. The copy then holds for the whole
  // second pass.
  pass.old_form = old_form_ != 0;
  pass.map_read = map_read;
  Section section = Section::kNone;
  for (const TecLine& tl : parsed) {
    if (tl.kind == TecLineKind::kComment) continue;
    if (tl.kind == TecLineKind::kSection) {
      section = SectionOf(tl.section);
      if (section == Section::kStipple) pass.stipple_section_seen = true;
      // The list is normally read when its data line comes. If the stipple section had no line at
      // all, reaching "cif_name" is the point where the user is asked instead. A file with no
      // "cif_name" head after it never asks.
      if (section == Section::kCif && pass.stipple_section_seen && !pass.stipple_line_seen) {
        pass.stipple_line_seen = true;
        if (!options_.missing_list_reads_none) {
          // The result is not used: with the layout editor's options a technology is read on even
          // without patterns.
          AskForPatternList();
        } else if (AskForMissingList(stipple_file_) && !ReadPatternFile(stipple_file_.c_str())) {
          return false;
        }
      }
      continue;
    }
    // Only the stipple section can make this false; bad values in other sections are skipped.
    if (!ApplyEntry(section, tl, pass)) return false;
  }
  // Without a map the colours were set from fixed red, green and blue values and not from indexes,
  // so the technology goes on as the current form. A later ApplyDataLine then reads colour lines
  // as three components.
  if (old_form_ && !map_read && !options_.map_path_is_next_data_line) old_form_ = 0;
  return true;
}

// The layout editor's first pass. It never fails the read: every problem is logged and leaves
// *map_read false, which makes the second pass use the fallback colours. It stops at the first map
// path, or at the first section head after "colormap_file".
void CTechFile::ReadMapWithNotice(const std::vector<TecLine>& lines, const char* path, bool* map_read) {
  bool in_map = false;
  for (const TecLine& tl : lines) {
    if (tl.kind == TecLineKind::kComment) continue;
    if (tl.kind == TecLineKind::kSection) {
      if (in_map) {
        LogMessage(2, "ERROR>  Missing colormap file definition\r\n");
        break;
      }
      if (SectionOf(tl.section) == Section::kColormap) {
        // The head alone marks the old form, before any path is known, so a file whose map line is
        // missing still has its colour lines treated as indexes.
        old_form_ = 1;
        platform::ShowMessageBox(std::string("Current technology file '") + path +
                                     "'\nis old version. It is STRONGLY recommended that\t\nconverting to "
                                     "the new version. You can convert file\t\nusing Technology Editor",
                                 "Old Version Converting Information", platform::MessageIcon::kInformation,
                                 platform::MessageButtons::kOk);
        in_map = true;
      }
      continue;
    }
    if (!in_map) continue;
    std::string map_path(platform::TrimBlanks(tl.text));
    // A blank line does not end the search here; the next line with text names the map.
    if (map_path.empty()) continue;
    colormap_file_text_ = map_path;
    LogMessage(0, ">>  Read colormap file '%s'\r\n", map_path.c_str());
    if (ReadColorMapFile(map_path.c_str())) *map_read = true;
    else LogMessage(2, "ERROR>  Failed to create colormap\r\n");
    break;
  }
}

// The technology editor's first pass. False stops ReadTech and comes only from a named map for
// which the default could not stand in either. A file without a "colormap_file" head, or with no
// data line after it, returns true with the form untouched.
bool CTechFile::ReadMapOfOldForm(const std::vector<TecLine>& lines, bool* map_read) {
  bool waiting = false;
  for (const TecLine& tl : lines) {
    if (tl.kind == TecLineKind::kComment) continue;
    if (tl.kind == TecLineKind::kSection) {
      // Later section lines do not end the wait: the next data line names the map wherever it stands.
      if (SectionOf(tl.section) == Section::kColormap) waiting = true;
      continue;
    }
    if (!waiting) continue;
    std::string map_path(platform::TrimBlanks(tl.text));
    colormap_file_text_ = map_path;
    if (map_path.empty()) {
      old_form_ = 1;  // indexes into the table as it stands
      return true;
    }
    colormap_file_ = ResolveInTechFolder(map_path);
    if (!ReadColorMapFile(map_path.c_str())) {
      platform::ShowMessageBox("ERROR>  Failed to create colormap");
      return false;
    }
    // Set only once the map has been read, so a failure above leaves the form as it was.
    old_form_ = 1;
    *map_read = true;
    return true;
  }
  return true;
}

// Applies one line outside a file read, as if it stood under the given section head. Returns 0 for
// a missing or unknown section, a comment or a section head. A 1 means the line was accepted, not
// that something was set: a "colormap_file" line gives 1 and changes nothing.
int CTechFile::ApplyDataLine(const std::string& section, const std::string& line) {
  Section s = SectionOf(platform::TrimBlanks(section));
  if (s == Section::kNone || s == Section::kUnknown) return 0;
  TecLine tl = formats::tec::ParseTecLine(line, kTecRule);
  if (tl.kind == TecLineKind::kComment || tl.kind == TecLineKind::kSection) return 0;
  TecReadPass pass;
  pass.old_form = old_form_ != 0;
  // Claims a map whenever the old form is in force, so index colours go to the index setters and
  // not to the fixed fallbacks.
  pass.map_read = old_form_ != 0;
  // With both flags set, a blank stipple line leaves the present list alone under the layout
  // editor's options instead of clearing it.
  pass.stipple_section_seen = pass.stipple_line_seen = true;
  return ApplyEntry(s, tl, pass) ? 1 : 0;
}

// Two policies share this method. With the layout editor's options a list that cannot be read is
// logged and true is returned. With missing_list_reads_none the user is asked about a missing
// list, refusing reads on without patterns, and a list that exists but cannot be read returns
// false, which ends ReadTech.
bool CTechFile::ApplyStippleLine(std::string_view line, TecReadPass& pass) {
  std::string list(platform::TrimBlanks(line));
  if (!options_.missing_list_reads_none) {
    // A blank line names no list; it does not undo one an earlier line gave.
    if (!list.empty() || !pass.stipple_line_seen) stipple_file_ = list;
    if (!list.empty() || !pass.stipple_line_seen) stipple_file_text_ = list;
    // Set for a blank line too: a first blank line means "no list" and keeps ReadTech from asking
    // at "cif_name".
    pass.stipple_line_seen = true;
    if (!list.empty() && !ReadPatternFile(list.c_str())) LogMessage(2, "ERROR>  Failed to create patterns\r\n");
    return true;
  }
  pass.stipple_line_seen = true;
  stipple_file_text_ = list;
  stipple_file_ = list.empty() ? std::string() : ResolveInTechFolder(list);
  // When the user picks a file, AskForMissingList has replaced stipple_file_, and the read at the
  // end of the method takes the new one.
  if (!TechFileExists(stipple_file_) && !AskForMissingList(stipple_file_)) {
    // No list at all: nor the patterns an earlier line's list left, which the file no longer names; a
    // layer already filled with one keeps its name on a blank pattern.
    ReadPatternLines({});
    return true;
  }
  return stipple_file_.empty() || ReadPatternFile(stipple_file_.c_str());
}

bool CTechFile::ApplyEntry(TecSection section, const formats::tec::TecLine& tl, TecReadPass& pass) {
  // Handled before the entry check because the whole line is the path, blanks inside it included,
  // and because a blank line has a meaning here.
  if (section == Section::kStipple) return ApplyStippleLine(tl.text, pass);
  // Everything below relies on this, since the layer name is taken from the first field without a
  // size check.
  if (tl.kind != TecLineKind::kEntry) return true;
  const bool old_form = pass.old_form;
  // Without a map the technology editor still reads indexes, into the table as it stands.
  const bool fixed_fallback = !pass.map_read && !options_.old_colors_index_default_table;
  const std::vector<std::string_view>& f = tl.fields;
  std::string name(f[0]);
  // A colour line sets one colour, or two from one value; the current form gives red, green and blue, the
  // old form an index, and an old form without a map the first colour's fixed fallback.
  auto colours = [&](auto&& first, auto&& second, RGBValue fallback) {
    // Passing nullptr as the second setter means "one colour only". The test must be made at
    // compile time, because calling a null pointer would not compile in that instantiation.
    constexpr bool kTwo = !std::is_null_pointer_v<std::decay_t<decltype(second)>>;
    if (!old_form) {
      RGBValue c = FieldRgb(f);
      // The setters are generic lambdas, so the same one picks the component overload here and the
      // index overload when it gets an int below.
      first(c);
      if constexpr (kTwo) second(c);
    } else if (fixed_fallback) {
      first(fallback);
    } else if (auto v = FieldInt(f, 1)) {
      first(*v);
      if constexpr (kTwo) second(*v);
    }
  };
  switch (section) {
    case Section::kNone:
    case Section::kUnknown:
    case Section::kColormap:
    case Section::kStipple:
      break;
    case Section::kDefinition:
      // Creates the layer that the later sections refer to by name; the writer puts this section
      // first for the same reason.
      InsertLayerDef(name);
      break;
    case Section::kCif:
      // The field is a view into the line and has no terminator of its own, hence the temporary
      // string, which lives until the call returns.
      if (f.size() > 1) SetLayerCif(name, std::string(f[1]).c_str());
      break;
    case Section::kDxf:
      if (f.size() > 1) SetLayerDxf(name, std::string(f[1]).c_str());
      break;
    case Section::kGds:
      if (auto v = FieldInt(f, 1)) SetLayerGds(name, *v);
      break;
    case Section::kColor:
      // Sets the line colour along with the fill, so section order matters: a "line_color" entry
      // must come after "color" to have its own value, which is the order the writer uses.
      colours([&](auto v) { SetLayerColor(name, v); }, [&](auto v) { SetLayerLineColor(name, v); },
              RGBValue{0, 0, 0});
      break;
    case Section::kFillStyle:
      if (f.size() > 1) SetLayerFillStyle(name, std::string(f[1]));
      break;
    case Section::kLineColor:
      colours([&](auto v) { SetLayerLineColor(name, v); }, nullptr, RGBValue{255, 255, 255});
      break;
    case Section::kLineStyle:
      if (auto v = FieldInt(f, 1)) SetLayerLineStyle(name, *v);
      break;
    case Section::kLineWidth:
      if (auto v = FieldInt(f, 1)) SetLayerLineWidth(name, *v);
      break;
    case Section::kColorSel:
      // The same pairing for the selected state: a "line_color_sel" entry has to follow this one
      // to win.
      colours([&](auto v) { SetLayerColorSel(name, v); }, [&](auto v) { SetLayerLineColorSel(name, v); },
              RGBValue{255, 0, 0});
      break;
    case Section::kFillStyleSel:
      if (f.size() > 1) SetLayerFillStyleSel(name, std::string(f[1]).c_str());
      break;
    case Section::kLineColorSel:
      colours([&](auto v) { SetLayerLineColorSel(name, v); }, nullptr, RGBValue{255, 0, 0});
      break;
    case Section::kLineStyleSel:
      if (auto v = FieldInt(f, 1)) SetLayerLineStyleSel(name, *v);
      break;
    case Section::kLineWidthSel:
      if (auto v = FieldInt(f, 1)) SetLayerLineWidthSel(name, *v);
      break;
    // Only the width is required. Each later field is read only if the one before it was, and the
    // extensions count only as a pair: "M1 0.5 2 0.1 0.2" sets 500, type 2, 100 and 200, while "M1
    // 0.5 2 0.1" sets 500, type 2, 0 and 0.
    case Section::kPath: {
      auto width = FieldReal(f, 1);
      if (!width) break;
      auto type = FieldInt(f, 2);
      auto ext1 = type ? FieldReal(f, 3) : std::nullopt;
      auto ext2 = ext1 ? FieldReal(f, 4) : std::nullopt;
      auto w = ToDbu(*width);
      auto e1 = ToDbu(ext2 ? *ext1 : 0.0);
      auto e2 = ToDbu(ext2 ? *ext2 : 0.0);
      // One value out of range drops the whole line, so a layer never gets a new width with old
      // extensions.
      if (!w || !e1 || !e2) {
        Diag(2, "CTechFile::ReadTech", platform::StrFormat("Path length out of range for layer %s", name.c_str()));
        break;
      }
      SetLayerPath(name, *w, type ? *type : 0, *e1, *e2);
      break;
    }
    case Section::kDatatype:
      if (auto v = FieldInt(f, 1)) SetLayerDatatype(name, *v);
      break;
    case Section::kTextSize:
      if (auto v = FieldReal(f, 1)) SetLayerTextSize(name, *v);
      break;
    case Section::kPriority:
      if (auto v = FieldInt(f, 1)) SetLayerPriority(name, *v);
      break;
    case Section::kRule: {
      // Takes the rest of the line instead of the second field, so a rule path with blanks stays
      // whole. An empty value, as the writer puts out for an unset rule, changes nothing.
      std::string value(formats::tec::TecRestAfterFirstWord(tl.text));
      if (value.empty()) break;
      if (platform::EqualsNoCase(name, "drc_rule")) {
        drc_rule_ = value;
        LogMessage(0, ">  Set DRC Rule file to '%s'\r\n", value.c_str());
      } else if (platform::EqualsNoCase(name, "extraction_rule")) {
        extraction_rule_ = value;
        LogMessage(0, ">  Set ERC Rule file to '%s'\r\n", value.c_str());
      }
      break;
    }
    case Section::kSysColor:
      // In the old form the system colours come from the colour map's entries, and the writer
      // leaves this section out there.
      if (!old_form) SetSysColor(name, FieldRgb(f));
      else if (options_.reader_messages_as_boxes) platform::ShowMessageBox(">  Not available command");
      else LogMessage(1, ">  Not available command\r\n");
      break;
  }
  return true;
}

bool CTechFile::AskForMissingList(const std::string& shown) {
  // The text is put together before anything is assigned: `shown` is a reference to stipple_file_
  // itself in both calls, and the choice below overwrites it.
  int answer = platform::ShowMessageBox("Couldn't find stipple file\n" + shown + "\nSelect Yes to browse stipple file",
                                        "Stipple not found", platform::MessageIcon::kQuestion,
                                        platform::MessageButtons::kYesNo);
  if (answer != platform::IDYES) return false;
  platform::FileDialogRequest request;
  request.title = "Stipple File Name";
  request.default_extension = "lst";
  request.filter = "Stipple Files (*.lst)|*.lst|All Files (*.*; *)|*.*;*||";
  request.must_exist = true;
  request.overwrite_prompt = true;
  request.initial_folder = tech_folder_;
  std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
  // Cancelling the dialog counts the same as answering No.
  if (!chosen || chosen->empty()) return false;
  // This only records the choice; reading the file is left to the caller.
  stipple_file_ = *chosen;
  stipple_file_text_ = *chosen;
  modified_ = 1;
  list_chosen_ = true;
  return true;
}

// Yes browses, No takes the default list from the data folder. A cancelled dialog, or a chosen
// file that does not exist, falls back to the list already named. Returns true only when patterns
// were really read.
bool CTechFile::AskForPatternList() {
  std::string text = "Couldn't find stipple file\n" + stipple_file_ +
                     "\nSelect Yes to browse stipple file or No to load default file";
  int answer = platform::ShowMessageBox(text, "Stipple not found", platform::MessageIcon::kQuestion,
                                        platform::MessageButtons::kYesNo);
  if (answer == platform::IDYES) {
    platform::FileDialogRequest request;
    request.title = "Stipple File Name";
    request.default_extension = "lst";
    request.filter = "Stipple Files (*.lst)|*.lst|All Files (*.*; *)|*.*;*||";
    request.must_exist = true;
    request.initial_folder = tech_folder_;
    if (std::optional<std::string> chosen = platform::Prompts().ChooseFile(request)) {
      if (!TechFileExists(*chosen)) {
        LogMessage(1, "ERROR>  Failed to read pattern file '%s'\r\n", stipple_file_.c_str());
      } else {
        stipple_file_ = *chosen;
        modified_ = 1;
      }
    }
    if (stipple_file_.empty()) return false;
    if (ReadPatternFile(stipple_file_.c_str())) return true;
    LogMessage(2, "ERROR>  Failed to create patterns\r\n");
    return false;
  }
  LogMessage(1, "ERROR>  Failed to read pattern file '%s'\r\n", stipple_file_.c_str());
  std::string fallback = TechDataFile("stipple.lst");
  LogMessage(0, ">>  Read default pattern file '%s'\r\n", fallback.c_str());
  if (TechFileExists(fallback)) {
    // If the default list does not exist either, stipple_file_ keeps its old value and the read
    // below is still tried with it.
    stipple_file_ = fallback;
  } else {
    LogMessage(1, "ERROR>  Failed to read default pattern file '%s'\r\n", fallback.c_str());
    LogMessage(1, ">> Check your Orvek home directory '%s/data/vantrix'\r\n", TechHomeDirectory().c_str());
  }
  if (ReadPatternFile(stipple_file_.c_str())) {
    modified_ = 1;
    return true;
  }
  LogMessage(2, "ERROR>  Failed to create patterns\r\n");
  return false;
}

// Tries the named map in the technology's folder, then a file the user picks, then the default
// map, and returns 1 once one has been read. Whichever is used becomes colormap_file_, so a later
// old-form save writes its map to that path.
int CTechFile::ReadColorMapFile(const char* path) {
  if (options_.default_map_without_prompt) return ReadColorMapOrDefault(path);
  if (!path || !*path) {
    LogMessage(1, "ERROR>  Missing colormap file name\r\n");
    return 0;
  }
  std::string map_path = ResolveInTechFolder(path);
  // A path that resolves to a different spelling already counts as a change, because the layout
  // editor's writer puts out the resolved path.
  if (map_path != path) {
    colormap_file_ = map_path;
    modified_ = 1;
  }
  if (!TechFileExists(map_path)) {
    LogMessage(1, "ERROR>  Failed to read colormap '%s'\r\n", map_path.c_str());
    std::string text = "Couldn't find colormap file '" + map_path +
                       "'\nSelect Yes to browse new file or Cancel to read\t\na default colormap file";
    std::optional<std::string> chosen =
        TechBrowseForMissing(text, "Colormap not found", "Choose Colormap File", "lcm",
                             "Colormap File (*.lcm)|*.lcm", tech_folder_);
    if (chosen) {
      map_path = *chosen;
      colormap_file_ = map_path;
      LogMessage(1, ">>  Select new colormap file %s\r\n", map_path.c_str());
      modified_ = 1;
    } else {
      std::string fallback = TechDataFile("colormap.lcm");
      LogMessage(0, ">>  Read default colormap '%s'\r\n", fallback.c_str());
      if (!TechFileExists(fallback)) {
        LogMessage(1, "ERROR>  Failed to read default colormap '%s'\r\n", fallback.c_str());
        LogMessage(1, ">> Check your Orvek home directory '%s/data/vantrix'\r\n", TechHomeDirectory().c_str());
        return 0;
      }
      map_path = fallback;
      colormap_file_ = map_path;
      modified_ = 1;
    }
  }
  return ReadColorMapLines(map_path);
}

// The technology editor's map: the default one without asking, every message in the technology's log;
// the path stays the one the technology names, so a save writes the map there.
int CTechFile::ReadColorMapOrDefault(const char* path) {
  const char* op = "CTechFile::ReadColorMapFile";
  if (!path) {
    Diag(1, op, "Missing file name");
    return 0;
  }
  if (!*path) {
    Diag(1, op, "Invalid colormap file name");
    return 0;
  }
  // Set before the file is opened and not touched again, so it names this path even when the
  // colours come from the default map.
  colormap_file_ = ResolveInTechFolder(path);
  std::vector<std::string> lines;
  if (!TechReadLines(colormap_file_, &lines)) {
    Diag(0, op, platform::StrFormat("Faied to open '%s' colormap file", colormap_file_.c_str()));
    if (!TechReadLines(TechDataFile("colormap.lcm", options_), &lines)) {
      Diag(1, op, "Cannot open default colormap file");
      return 0;
    }
    Diag(0, op, "Load default colormap file");
  }
  ParseColorMapLines(lines);
  return 1;
}

int CTechFile::ReadColorMapLines(const std::string& path) {
  std::vector<std::string> lines;
  if (!TechReadLines(path, &lines)) {
    LogMessage(1, "ERROR>  Failed to open colormap '%s'\r\n", path.c_str());
    // With no map path, WriteTechWithColormap refuses to write, as it would have nowhere to put
    // the map.
    colormap_file_.clear();
    return 0;
  }
  ParseColorMapLines(lines);
  colormap_file_ = path;
  return 1;
}

void CTechFile::ParseColorMapLines(const std::vector<std::string>& lines) {
  // Counts accepted lines, not distinct slots: two lines for slot 12 count as two, and the later
  // colour stands.
  color_count_ = 0;
  for (const std::string& line : lines) {
    std::vector<std::string_view> f = SplitTecFields(line);
    auto index = FieldInt(f, 0);
    auto r = FieldInt(f, 1), g = FieldInt(f, 2), b = FieldInt(f, 3);
    if (!index || !r || !g || !b || *index < 0) continue;
    // An index past the table is reported, while a negative one was already skipped silently
    // above.
    if (*index >= kColorTableSize) {
      if (options_.default_map_without_prompt) Diag(0, "CTechFile::ReadColorMapFile", "Color index exceeded limit");
      else LogMessage(1, "ERROR>  Color index exceeded limit %d\r\n", kColorTableSize);
      continue;
    }
    RGBValue c{*r, *g, *b};
    // Must come before the narrowing casts: 300 would otherwise wrap to 44 and pass for a valid
    // component.
    if (c.red < 0 || c.red > 255 || c.green < 0 || c.green > 255 || c.blue < 0 || c.blue > 255) continue;
    colors_[static_cast<size_t>(*index)] = Rgb(static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green),
                                               static_cast<uint8_t>(c.blue));
    ++color_count_;
  }
  // A copy of the whole table, including slots no line named. The old-form writer fills its
  // unclaimed map entries from it, so later changes to colors_ do not reach them.
  map_as_read_ = colors_;
}
