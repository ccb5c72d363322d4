/*
 * Turns an auto-wiring setup into the forms the rest of the program needs (command words, builder
 * parameters, registry values, the text of a parameter file) and reads the last two back. The
 * setup's hv and mode fields steer nearly everything: they pick the registry section, the key
 * prefixes and the port wording, so a caller sets them before loading or importing. Labels are
 * kept outside the program by text and inside it by index into the caller's list, so load and
 * import look them up again. The file reader works from a key table built for the current form,
 * then settles label positions once the last line is read.
 */
#include "editor/dialogs/autowiring/autowiring_values.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

using platform::StrFormat;

// The setup's type is an index into this table, and the registry stores that index as a number, so
// reordering the words would change the meaning of saved values.
constexpr const char* kTypes[4] = {"LeftBottom", "LeftTop", "RightBottom", "RightTop"};
constexpr const char* kInclinations[2] = {"Same", "Different"};

// The ports' key prefixes: in the registry and in the file.
const char* RegistryPrefix(const CAutoWiringSetup& s, int port) {
  // Both one-sided modes share R and L, so a vertical bundle keeps its upper port under R; the
  // separate registry section of each mode keeps the values apart.
  static const char* const one[2] = {"R", "L"};
  static const char* const corner[3] = {"H", "C", "V"};
  return s.hv ? corner[port] : one[port];
}
const char* FilePrefix(const CAutoWiringSetup& s, int port) {
  static const char* const one[2] = {"UR", "LL"};
  static const char* const corner[3] = {"H", "C", "V"};
  return s.hv ? corner[port] : one[port];
}
// The corner port (port 1 of the hv form) has no offset. Arguments, registry keys and file lines
// all ask here, so they leave it out together.
bool HasOffset(const CAutoWiringSetup& s, int port) { return !s.hv || port != 1; }

// Six decimals, used for command arguments and registry text; the parameter file writes three
// instead.
std::string Real(double v) { return StrFormat("%f", v); }

// Exact match, case included. Passing the last hit plus one as from walks through labels that
// share a text; a from beyond the list gives -1.
int FindLabel(const std::vector<CWireLabel>& labels, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < labels.size(); ++i)
    if (labels[i].text == text) return int(i);
  return -1;
}
int FindLabelNoCase(const std::vector<CWireLabel>& labels, const std::string& text) {
  for (size_t i = 0; i < labels.size(); ++i)
    if (platform::EqualsNoCase(labels[i].text, text)) return int(i);
  return -1;
}
// An index outside the list, such as the -1 an import leaves for an unknown label, gives an empty
// text.
std::string LabelText(const std::vector<CWireLabel>& labels, int index) {
  return index >= 0 && size_t(index) < labels.size() ? labels[size_t(index)].text : std::string();
}

// The phrase of the label warning for a port, spaced as the system has always written it.
const char* PortPhrase(const CAutoWiringSetup& s, int port) {
  if (s.hv) return (const char* const[]){"the H (x, y)", "the C (x, y)", "the V  (x, y)"}[port];
  if (s.mode == 1) return port == 0 ? "the upper (x, y)" : "the lower  (x, y)";
  return port == 0 ? "the right (x, y)" : "the left  (x, y)";
}

}  // namespace

const char* AutoWiringTypeWord(int type) { return kTypes[type >= 0 && type < 4 ? type : 0]; }

// One index has two wordings: align 2 is "Bottom" for a horizontal bundle and "Right" for a
// vertical one. An index out of range falls back to 0.
const char* AutoWiringAlignWord(int mode, int align) {
  static const char* const h[3] = {"Top", "Center", "Bottom"};
  static const char* const v[3] = {"Left", "Center", "Right"};
  const int a = align >= 0 && align < 3 ? align : 0;
  return mode == 1 ? v[a] : h[a];
}

// The words are positional: four leading ones, then five per port (four for the corner port), then
// the zoom word. That makes 15 for a one-sided bundle and 19 for a corner one, plus one more when
// instances are made.
std::vector<std::string> AutoWiringArgs(const CAutoWiringSetup& s) {
  std::vector<std::string> a;
  const char* inclination = kInclinations[s.inclination == 1 ? 1 : 0];
  if (s.hv) {
    a = {"HV", platform::ToUpperAscii(AutoWiringTypeWord(s.type)), StrFormat("%d", s.wires), inclination};
  } else {
    a = {s.mode == 1 ? "V" : "H", StrFormat("%d", s.wires), inclination, AutoWiringAlignWord(s.mode, s.align)};
  }
  for (int p = 0; p < s.PortCount(); ++p) {
    const CWirePort& port = s.ports[p];
    // The point is a single argument joined by a comma, so x 1.5 and y 2 become
    // "1.500000,2.000000".
    a.push_back(StrFormat("%f,%f", port.x, port.y));
    a.push_back(Real(port.width));
    a.push_back(Real(port.length));
    a.push_back(Real(port.space));
    if (HasOffset(s, p)) a.push_back(Real(port.offset));
  }
  a.push_back(s.zoom ? "on" : "off");
  // The count is left out altogether when no instances are wanted, so it has to stay last.
  if (s.make_instance) a.push_back(StrFormat("%d", s.instance_count));
  return a;
}

namespace {

// With offset false the result gets 0 whatever the port holds, so a stale value in the corner port
// never reaches the builder.
WireSide Side(const CWirePort& p, bool offset) {
  WireSide s;
  s.x = p.x;
  s.y = p.y;
  s.width = p.width;
  s.length = p.length;
  s.space = p.space;
  s.offset = offset ? p.offset : 0;
  return s;
}

}  // namespace

// Port 0 (right or upper) becomes side1 and port 1 (left or lower) side2. Instance making has no
// flag of its own here: a per_instance of 0 stands for off.
AutoWiringParams OneSideParams(const CAutoWiringSetup& s) {
  AutoWiringParams p;
  p.orientation = s.mode == 1 ? "V" : "H";
  p.wires = s.wires;
  p.inclination = kInclinations[s.inclination == 1 ? 1 : 0];
  p.align = AutoWiringAlignWord(s.mode, s.align);
  p.side1 = Side(s.ports[0], true);
  p.side2 = Side(s.ports[1], true);
  p.per_instance = s.make_instance ? s.instance_count : 0;
  return p;
}

AutoWiringHVParams CornerParams(const CAutoWiringSetup& s) {
  AutoWiringHVParams p;
  p.corner = platform::ToUpperAscii(AutoWiringTypeWord(s.type));
  p.wires = s.wires;
  p.inclination = kInclinations[s.inclination == 1 ? 1 : 0];
  p.h = Side(s.ports[0], true);
  p.bend = Side(s.ports[1], false);
  p.v = Side(s.ports[2], true);
  p.per_instance = s.make_instance ? s.instance_count : 0;
  return p;
}

// Returns the message of the first check that fails, or an empty string when the setup may run.
// Port 0 is the right or upper one, so horizontal bundles compare x and vertical ones y. Corner
// bundles are not checked here.
std::string AutoWiringRunCheck(const CAutoWiringSetup& s) {
  if (s.hv) return {};
  const CWirePort &first = s.ports[0], &second = s.ports[1];
  if (s.mode == 1) {
    if (first.y < second.y) return "The Y coordinate of Upper Side Port is not greater than Lower Side Port";
    if (first.length < 0) return "The Init Length of Upper Side Port cannot be smaller than 0.";
    if (second.length < 0) return "The Init Length of Lower Side Port cannot be smaller than 0.";
    return {};
  }
  if (first.x < second.x) return "The X coordinate of Right Side Port is not greater than Left Side Port";
  if (first.length < 0) return "The Init Length of Right Side Port cannot be smaller than 0.";
  if (second.length < 0) return "The Init Length of Left Side Port cannot be smaller than 0.";
  if (first.width < 0) return "The Width of Right Side Port cannot be smaller than 0.";
  return {};
}

// True with the port unchanged when it does not use a label; false, also unchanged, when its index
// is outside the list or the label is not present.
bool ApplyLabelPosition(CWirePort* port, const std::vector<CWireLabel>& labels) {
  if (!port->use_label_pos) return true;
  if (port->label < 0 || size_t(port->label) >= labels.size() || !labels[size_t(port->label)].present) return false;
  const Point& o = labels[size_t(port->label)].origin;
  // Label origins are in thousandths of the port's unit: an origin x of 2500 gives 2.5.
  port->x = o.x * 0.001;
  port->y = o.y * 0.001;
  return true;
}

// --- registry ---

const char* AutoWiringSection(const CAutoWiringSetup& s) {
  return s.hv ? "AUTOWIRING_HV" : s.mode == 1 ? "AutoWiringV" : "AutoWiringH";
}

// hv and mode must already be set, since they choose the section and keys. Missing entries fall
// back to one wire and zeros.
void LoadAutoWiringSetup(const platform::CProfile& profile, const std::vector<CWireLabel>& labels, CAutoWiringSetup* s) {
  const char* section = AutoWiringSection(*s);
  // Negative numbers become 0 here and the callers cap the top, so the result stays inside the
  // word tables: a stored Type of 7 loads as 3, and -1 as 0.
  auto index = [&](const char* key, int fallback) { return std::max(0, int(profile.GetInt(section, key, fallback))); };
  // Reals are stored as text; an absent or unreadable one counts as 0.
  auto real = [&](const std::string& key) {
    return platform::ParseDoublePrefix(profile.GetString(section, key, ""), nullptr).value_or(0.0);
  };
  if (s->hv) s->type = std::min(index("Type", 0), 3);
  s->wires = int(profile.GetInt(section, "NumWires", 1));
  s->inclination = std::min(index("Inclination", 0), 1);
  if (!s->hv) s->align = std::min(index("Align", 0), 2);
  for (int p = 0; p < s->PortCount(); ++p) {
    const std::string k = RegistryPrefix(*s, p);
    CWirePort& port = s->ports[p];
    port.x = real(k + "X");
    port.y = real(k + "Y");
    port.use_label_pos = int(profile.GetInt(section, k + "UseLabelPos", 0)) ? 1 : 0;
    // The label is found again by its text, ignoring case, because its index may differ from one
    // label list to the next.
    const int found = FindLabelNoCase(labels, profile.GetString(section, k + "Label", ""));
    port.label = found >= 0 ? found : 0;
    // The index has just fallen back to 0, which may be an unrelated label. Switching label use
    // off keeps the port at its stored coordinates.
    if (found < 0) port.use_label_pos = 0;
    port.width = real(k + "Width");
    port.length = real(k + "InitLength");
    port.space = real(k + "Space");
    port.offset = HasOffset(*s, p) ? real(k + "Offset") : 0;
  }
  s->zoom = int(profile.GetInt(section, "ZoomWires", 0)) ? 1 : 0;
  s->make_instance = int(profile.GetInt(section, "MakeInstance", 0)) ? 1 : 0;
  s->instance_count = int(profile.GetInt(section, "MakeInstanceCount", 0));
}

// Counterpart of LoadAutoWiringSetup: a key renamed or dropped in one has to change in the other,
// or the value silently loads as its default.
void SaveAutoWiringSetup(platform::CProfile& profile, const std::vector<CWireLabel>& labels, const CAutoWiringSetup& s) {
  const char* section = AutoWiringSection(s);
  if (s.hv) profile.WriteInt(section, "Type", s.type);
  profile.WriteInt(section, "NumWires", s.wires);
  profile.WriteInt(section, "Inclination", s.inclination);
  if (!s.hv) profile.WriteInt(section, "Align", s.align);
  for (int p = 0; p < s.PortCount(); ++p) {
    const std::string k = RegistryPrefix(s, p);
    const CWirePort& port = s.ports[p];
    profile.WriteString(section, k + "X", Real(port.x));
    profile.WriteString(section, k + "Y", Real(port.y));
    profile.WriteInt(section, k + "UseLabelPos", port.use_label_pos);
    profile.WriteString(section, k + "Label", LabelText(labels, port.label));
    profile.WriteString(section, k + "Width", Real(port.width));
    profile.WriteString(section, k + "InitLength", Real(port.length));
    profile.WriteString(section, k + "Space", Real(port.space));
    if (HasOffset(s, p)) profile.WriteString(section, k + "Offset", Real(port.offset));
  }
  profile.WriteInt(section, "ZoomWires", s.zoom);
  profile.WriteInt(section, "MakeInstance", s.make_instance);
  profile.WriteInt(section, "MakeInstanceCount", s.instance_count);
}

// --- the parameter file ---

std::string FormatAutoWiringFile(const CAutoWiringSetup& s, const std::vector<CWireLabel>& labels) {
  // The reader skips lines that start with '#', so this heading does not disturb an import.
  std::string out = "#\n# Vantrix Station Layout Editor AutoWiring Parameters\n#\n";
  const auto flag = [](int on) { return on ? "ON" : "OFF"; };
  if (s.hv) out += StrFormat("Type %s\n", AutoWiringTypeWord(s.type));
  out += StrFormat("NumWires %d\n", s.wires);
  out += StrFormat("Inclination %s\n", kInclinations[s.inclination == 1 ? 1 : 0]);
  if (!s.hv) out += StrFormat("Align %s\n", AutoWiringAlignWord(s.mode, s.align));
  for (int p = 0; p < s.PortCount(); ++p) {
    const char* k = FilePrefix(s, p);
    const CWirePort& port = s.ports[p];
    // Three decimals only: 1.23456 goes out as 1.235, so an export and import can round a value
    // that the registry keeps to six places.
    out += StrFormat("%sX %.3f\n%sY %.3f\n", k, port.x, k, port.y);
    out += StrFormat("%sUseLabelPos %s\n", k, flag(port.use_label_pos));
    out += StrFormat("%sLabel %s\n", k, LabelText(labels, port.label).c_str());
    out += StrFormat("%sWidth %.3f\n%sLength %.3f\n%sSpace %.3f\n", k, port.width, k, port.length, k, port.space);
    if (HasOffset(s, p)) out += StrFormat("%sOffset %.3f\n", k, port.offset);
  }
  out += StrFormat("ZoomWires %s\n", flag(s.zoom));
  // The reader compares the whole word with "Ins", so "NOIns" reads back as off.
  out += StrFormat("MakeInstance %s\n", s.make_instance ? "Ins" : "NOIns");
  out += StrFormat("InstanceByCount %d\n", s.instance_count);
  return out;
}

namespace {

enum class Field { kType, kWires, kInclination, kAlign, kX, kY, kUse, kLabel, kWidth, kLength, kSpace, kOffset, kZoom, kMake, kCount };

// One key the reader accepts; port stays -1 for keys that belong to the whole setup.
struct Key {
  std::string name;
  Field field;
  int port = -1;
};

// Order matters, because the reader takes the first name that begins with the key in the file:
// "URL" means URLabel since it comes before URLength, while "URLe" reaches URLength.
std::vector<Key> FileKeys(const CAutoWiringSetup& s) {
  std::vector<Key> keys;
  if (s.hv) keys.push_back({"Type", Field::kType});
  keys.push_back({"NumWires", Field::kWires});
  keys.push_back({"Inclination", Field::kInclination});
  if (!s.hv) keys.push_back({"Align", Field::kAlign});
  for (int p = 0; p < s.PortCount(); ++p) {
    const std::string k = FilePrefix(s, p);
    for (const auto& [suffix, field] : {std::pair{"X", Field::kX}, std::pair{"Y", Field::kY},
                                        std::pair{"UseLabelPos", Field::kUse}, std::pair{"Label", Field::kLabel},
                                        std::pair{"Width", Field::kWidth}, std::pair{"Length", Field::kLength},
                                        std::pair{"Space", Field::kSpace}, std::pair{"Offset", Field::kOffset}})
      if (field != Field::kOffset || HasOffset(s, p)) keys.push_back({k + suffix, field, p});
  }
  keys.push_back({"ZoomWires", Field::kZoom});
  keys.push_back({"MakeInstance", Field::kMake});
  keys.push_back({"InstanceByCount", Field::kCount});
  return keys;
}

}  // namespace

// Wires, inclination, align and the ports are reset first, so lines missing from the file do not
// leave old values there. Type, zoom and the instance fields keep what the caller had unless the
// file names them.
void ReadAutoWiringFile(const std::string& text, const std::vector<CWireLabel>& labels, CAutoWiringSetup* s) {
  s->wires = 1;
  s->inclination = 0;
  s->align = 0;
  for (CWirePort& port : s->ports) port = CWirePort{};
  std::string label_texts[3];
  const std::vector<Key> keys = FileKeys(*s);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; at then passes the size and ends
    // the loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    // Files with CR LF line ends would otherwise leave the CR in a label's text, and the exact
    // label search would miss.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() <= 1 || line.front() == '#') continue;
    const size_t key_end = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, key_end);
    // A line that starts with a blank has an empty key, which would count as a prefix of the very
    // first known name.
    if (key.empty()) continue;
    // A label's text is the rest of the line after the key and its blank (a text may hold blanks).
    const std::string rest = key_end == std::string_view::npos ? std::string() : std::string(line.substr(key_end + 1));
    // Fields other than labels use just the first word after the key. The view points into rest,
    // which therefore has to live as long as it does.
    std::string_view word = platform::TrimBlanks(rest);
    word = word.substr(0, word.find_first_of(" \t"));
    const Key* match = nullptr;
    for (const Key& k : keys)
      if (key.size() <= k.name.size() && platform::StartsWithNoCase(k.name, key)) {
        match = &k;
        break;
      }
    // Keys of the other form, such as Align in a corner import, are passed over without a message.
    if (!match) continue;
    // Null for whole-setup keys. The cases below that use it are reached only through keys that
    // FileKeys gave a port index.
    CWirePort* port = match->port >= 0 ? &s->ports[match->port] : nullptr;
    const std::string value(word);
    const double real = platform::ParseDoublePrefix(value, nullptr).value_or(0.0);
    // Clamped before the cast, since converting a double beyond int's range is undefined.
    // Fractions are cut toward zero: "NumWires 4.7" gives 4.
    const int integer = int(std::trunc(std::clamp(real, -2147483648.0, 2147483647.0)));
    switch (match->field) {
      case Field::kType: {
        // A word that matches none of the four leaves type 0, LeftBottom.
        s->type = 0;
        for (int i = 0; i < 4; ++i)
          if (platform::EqualsNoCase(value, kTypes[i])) s->type = i;
        break;
      }
      case Field::kWires: s->wires = integer; break;
      case Field::kCount: s->instance_count = integer; break;
      case Field::kInclination: s->inclination = platform::EqualsNoCase(value, "Different") ? 1 : 0; break;
      case Field::kAlign:
        // Words of both modes are accepted, so "Bottom" from a horizontal file becomes "Right" in
        // a vertical window. An unknown word leaves align as it was.
        if (platform::StartsWithNoCase(value, "Left") || platform::StartsWithNoCase(value, "Top")) s->align = 0;
        else if (platform::StartsWithNoCase(value, "Center")) s->align = 1;
        else if (platform::StartsWithNoCase(value, "Right") || platform::StartsWithNoCase(value, "Bottom")) s->align = 2;
        break;
      case Field::kX: port->x = real; break;
      case Field::kY: port->y = real; break;
      case Field::kWidth: port->width = real; break;
      case Field::kLength: port->length = real; break;
      case Field::kSpace: port->space = real; break;
      case Field::kOffset: port->offset = real; break;
      case Field::kUse: port->use_label_pos = platform::StartsWithNoCase(value, "ON") ? 1 : 0; break;
      case Field::kZoom: s->zoom = platform::StartsWithNoCase(value, "ON") ? 1 : 0; break;
      case Field::kMake: s->make_instance = platform::EqualsNoCase(value, "Ins") ? 1 : 0; break;
      case Field::kLabel:
        // The text is kept because the index alone cannot serve the search for duplicates below,
        // nor the warning when the label is unknown (index -1).
        label_texts[match->port] = rest;
        port->label = FindLabel(labels, rest);
        break;
    }
  }
  // Of labels with one text, the one at the file's coordinates.
  for (int p = 0; p < s->PortCount(); ++p) {
    // Done after the whole file is read, as the label, its coordinates and the use flag may come
    // in any order.
    CWirePort& port = s->ports[p];
    if (!port.use_label_pos) continue;
    bool found = false;
    // With labels "A", "B", "A" the search visits index 0, then 2, then gets -1 and stops.
    if (port.label >= 0)
      for (int i = port.label; i >= 0 && !found; i = FindLabel(labels, label_texts[p], size_t(i) + 1)) {
        const CWireLabel& l = labels[size_t(i)];
        // The tolerance absorbs the rounding of the product with 0.001; an exact comparison could
        // reject a label at the very same point.
        if (l.present && std::fabs(l.origin.x * 0.001 - port.x) <= 1e-7 && std::fabs(l.origin.y * 0.001 - port.y) <= 1e-7) {
          port.label = i;
          found = true;
        }
      }
    if (found) continue;
    platform::LogMessage(platform::kLogWarning,
                         "WARNING>  There's no label which has the same coordinate and name as '%s' of which "
                         "coordinate is (%g, %g), %s has been set to (%g, %g).\r\n",
                         label_texts[p].c_str(), port.x, port.y, PortPhrase(*s, p), port.x, port.y);
    // The port keeps the coordinates from the file, and with the flag off ApplyLabelPosition will
    // not move it to another label.
    port.use_label_pos = 0;
  }
}

bool ExportAutoWiringFile(const std::string& path, const CAutoWiringSetup& setup, const std::vector<CWireLabel>& labels) {
  if (!platform::AtomicWriteFile(path, FormatAutoWiringFile(setup, labels))) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot write the parameter file '%s'.\r\n", path.c_str());
    return false;
  }
  return true;
}

// False, with the setup untouched, only when the file cannot be read. Once it is read the import
// counts as done, even if lines were skipped or a label was not found.
bool ImportAutoWiringFile(const std::string& path, const std::vector<CWireLabel>& labels, CAutoWiringSetup* setup) {
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) {
    platform::LogMessage(platform::kLogError, "WARNING>  Failed to open file '%s'.\r\n", path.c_str());
    return false;
  }
  ReadAutoWiringFile(text, labels, setup);
  return true;
}
