/*
 * Turns the translator's tables into the stipple list and the technology file. The Format
 * functions build each text in memory, the Prepare functions put it into a CAtomicFile, and
 * CommitTranslatorFile moves it to its target. Preparing and committing are separate so that a
 * caller can have both files ready before either target changes; the two Write functions do both
 * steps for one file. CollectTranslatedLayers picks the layers, and its order is the order of the
 * lines in each layer section. Failures are logged through the tables and returned as false.
 */
#include "translators/technology/tech_writers.h"

#include <unordered_map>

#include "formats/tec_lines.h"
#include "platform/base/text.h"

namespace translators::technology {

namespace {

constexpr std::string_view kEol = formats::tec::kTecLineEnd;

struct Rgb {
  int red, green, blue;
};

const LayerPurposeEntry* DisplayOf(const CCadenceTables& tables, std::string_view layer, std::string_view purpose) {
  return tables.LayerDisplays().Find(layer, &purpose);
}

// The fill colour of the packet of the layer display (layer, purpose), or the default.
Rgb DisplayFill(const CCadenceTables& tables, std::string_view layer, std::string_view purpose, Rgb fallback) {
  const LayerPurposeEntry* e = DisplayOf(tables, layer, purpose);
  if (!e || !e->packet || !e->packet->fill) return fallback;
  return {e->packet->fill->red, e->packet->fill->green, e->packet->fill->blue};
}

// A null colour gives black, so a layer without a packet, or whose packet lacks this colour, is
// written as 0 0 0.
Rgb ColorOf(const DisplayColor* c) { return c ? Rgb{c->red, c->green, c->blue} : Rgb{0, 0, 0}; }

// Null both when the layer has no display and when its display has no packet, so callers need only
// one test.
const DisplayPacket* PacketOf(const TranslatedLayer& l) { return l.display ? l.display->packet : nullptr; }

// The number is the position of the name in kStyles: "dots" gives 2. Reordering the array would
// change the written file. A missing packet or style, or a name not listed, gives 0, the same as
// "solid".
int LineStyleIndex(const TranslatedLayer& l) {
  const DisplayPacket* p = PacketOf(l);
  if (!p || !p->line_style) return 0;
  static const char* const kStyles[] = {"solid", "dashed", "dots", "shortDash", "doubleDash", "hidden"};
  for (int i = 0; i < 6; ++i)
    if (p->line_style->name == kStyles[i]) return i;
  return 0;
}

// The width is at least 1: size 5 gives 5, while size 0 or a missing style gives 1.
int LineWidth(const TranslatedLayer& l) {
  const DisplayPacket* p = PacketOf(l);
  return p && p->line_style && p->line_style->size > 1 ? p->line_style->size : 1;
}

void Head(std::string* out, const char* section) {
  const char* sep = "#----------------------------------------";
  *out += sep;
  *out += kEol;
  *out += "%\t";
  *out += section;
  *out += kEol;
  *out += sep;
  *out += kEol;
}

void Line(std::string* out, const std::string& text) {
  *out += text;
  *out += kEol;
}

void ColorLine(std::string* out, const std::string& name, Rgb c) {
  Line(out, platform::StrFormat("%s\t%d\t%d\t%d", name.c_str(), c.red, c.green, c.blue));
}

}  // namespace

// Two entries can end up with one name: for layer poly, an entry without purpose and one whose
// purpose is called "non" both give "poly.non". CollectTranslatedLayers keeps the first.
std::string StreamEntryName(const LayerPurposeEntry& entry) {
  if (!entry.purpose) return entry.layer->name + ".non";
  if (entry.purpose->name == "drawing") return entry.layer->name;
  return entry.layer->name + "." + entry.purpose->name;
}

// The collected layers point into the tables' entries, so the tables must not be reset while the
// list is in use.
bool CollectTranslatedLayers(CCadenceTables& tables, std::vector<TranslatedLayer>* layers) {
  layers->clear();
  std::unordered_map<std::string, std::string> seen;  // lower-case name -> the name written
  for (const auto& e : tables.StreamEntries().Entries()) {
    // Skipped before its name is recorded, so an untranslated entry does not keep out a later
    // translated one of the same name.
    if (!e->translate) continue;
    TranslatedLayer l;
    l.name = StreamEntryName(*e);
    // emplace leaves an existing element alone, so on a repeat `it` still holds the spelling
    // written first, which the warning quotes.
    auto [it, fresh] = seen.emplace(platform::ToLowerAscii(l.name), l.name);
    if (!fresh) {
      tables.ReportWarning("'%s' LAYER IS WRITTEN ONCE, AS '%s' ...", l.name.c_str(), it->second.c_str());
      continue;
    }
    l.entry = e.get();
    if (e->purpose) {
      // Find takes the purpose by pointer, and null asks for the entry without purpose. When
      // nothing matches, display stays null and the layer is written with the default colours and
      // styles.
      std::string_view p = e->purpose->name;
      l.display = tables.LayerDisplays().Find(e->layer->name, &p);
    } else {
      l.display = tables.LayerDisplays().Find(e->layer->name, nullptr);
    }
    layers->push_back(std::move(l));
  }
  // Counted after untranslated entries and repeats are gone. The list stays filled on failure, so
  // callers must go by the return value.
  if (int(layers->size()) > kMaxTranslatedLayers) {
    tables.ReportError("THERE ARE %d TRANSLATED LAYERS, MORE THAN %d ...", int(layers->size()), kMaxTranslatedLayers);
    return false;
  }
  return true;
}

bool FormatStippleList(CCadenceTables& tables, std::string* text) {
  const DisplayDevice* d = tables.FindDevice("display");
  if (!d) {
    tables.ReportError("THERE IS NO 'DISPLAY' DISPLAY DEVICE ...");
    return false;
  }
  // Cleared only once the device is found; on failure the caller's string keeps its content.
  text->clear();
  for (const auto& [name, stipple] : d->stipples) {
    *text += stipple->name;
    // A row 0xb000 (pixels 1 0 1 1, then zeros) has its bytes swapped to 0x00b0 and is written as
    // ffff00b0, since the upper 16 bits are set in each row.
    for (uint16_t row : stipple->rows) {
      // The first Cadence pixel is bit 15 of the row; the list keeps pixel 0 in the low byte's top bit.
      const unsigned swapped = unsigned((row & 0xff) << 8 | row >> 8);
      *text += platform::StrFormat("\t%08x", 0xffff0000u | swapped);
    }
    *text += "\tHollow";
    *text += kEol;
  }
  return true;
}

// stipple_path is only written into the text; the list itself is not opened, so it need not exist
// yet.
std::string FormatTranslatedTech(const CCadenceTables& tables, const std::vector<TranslatedLayer>& layers,
                                 const std::string& stipple_path) {
  std::string out;
  Head(&out, "definition");
  for (const auto& l : layers) Line(&out, l.name);
  Head(&out, "stipple_file");
  Line(&out, stipple_path);
  Head(&out, "cif_name");
  for (const auto& l : layers) Line(&out, l.name + "\tCFF");
  Head(&out, "dxf_name");
  for (const auto& l : layers) Line(&out, l.name + "\tDXF");
  Head(&out, "gds_num");
  for (const auto& l : layers) Line(&out, platform::StrFormat("%s\t%d", l.name.c_str(), l.entry->stream_number));
  Head(&out, "color");
  for (const auto& l : layers) ColorLine(&out, l.name, ColorOf(PacketOf(l) ? PacketOf(l)->fill : nullptr));
  Head(&out, "fill_style");
  for (const auto& l : layers) {
    const DisplayPacket* p = PacketOf(l);
    // The packet's fill_style wins over its stipple; with neither, or without a packet, "empty"
    // remains.
    std::string fill = "empty";
    if (p && p->fill_style) fill = *p->fill_style;
    else if (p && p->stipple) fill = p->stipple->name;
    Line(&out, l.name + "\t" + fill);
  }
  Head(&out, "line_color");
  for (const auto& l : layers) ColorLine(&out, l.name, ColorOf(PacketOf(l) ? PacketOf(l)->outline : nullptr));
  Head(&out, "line_style");
  for (const auto& l : layers) Line(&out, platform::StrFormat("%s\t%d", l.name.c_str(), LineStyleIndex(l)));
  Head(&out, "line_width");
  for (const auto& l : layers) Line(&out, platform::StrFormat("%s\t%d", l.name.c_str(), LineWidth(l)));
  Head(&out, "line_color_sel");
  const Rgb select = DisplayFill(tables, "select", "drawing", {255, 0, 0});
  for (const auto& l : layers) ColorLine(&out, l.name, select);
  // Style and width of a selected layer repeat the normal ones; the selection shows in the colour
  // alone.
  Head(&out, "line_style_sel");
  for (const auto& l : layers) Line(&out, platform::StrFormat("%s\t%d", l.name.c_str(), LineStyleIndex(l)));
  Head(&out, "line_width_sel");
  for (const auto& l : layers) Line(&out, platform::StrFormat("%s\t%d", l.name.c_str(), LineWidth(l)));
  Head(&out, "path");
  for (const auto& l : layers)
    Line(&out, platform::StrFormat("%s\t%.3f\t%d\t%.3f\t%.3f", l.name.c_str(), 1.0, 0, 0.0, 0.0));
  Head(&out, "datatype");
  for (const auto& l : layers) Line(&out, l.name + "\t0");
  Head(&out, "textsize");
  for (const auto& l : layers) Line(&out, platform::StrFormat("%s\t%.3f", l.name.c_str(), 1.0));
  Head(&out, "priority");
  // Priorities count from 1 in list order, so the order of the stream entries decides them.
  for (size_t i = 0; i < layers.size(); ++i)
    Line(&out, platform::StrFormat("%s\t%d", layers[i].name.c_str(), int(i + 1)));
  Head(&out, "sys_color");
  const Rgb background = DisplayFill(tables, "background", "drawing", {0, 0, 0});
  ColorLine(&out, "background", background);
  // The foreground is the complement of the background, not a display of its own: 10 20 30 gives
  // 245 235 225.
  ColorLine(&out, "foreground", {255 - background.red, 255 - background.green, 255 - background.blue});
  ColorLine(&out, "text", DisplayFill(tables, "text", "drawing", {255, 255, 255}));
  ColorLine(&out, "noselect", {0, 255, 255});
  ColorLine(&out, "cellbound", DisplayFill(tables, "instance", "drawing", {255, 255, 255}));
  ColorLine(&out, "grid", DisplayFill(tables, "grid", "drawing", {255, 255, 255}));
  ColorLine(&out, "drag", {192, 192, 192});
  ColorLine(&out, "error", DisplayFill(tables, "marker", "error", {255, 255, 0}));
  ColorLine(&out, "ruler", DisplayFill(tables, "axis", "drawing", {130, 0, 0}));
  // Reads the same display as line_color_sel, but falls back to 130 0 0 instead of 255 0 0.
  ColorLine(&out, "instance_select", DisplayFill(tables, "select", "drawing", {130, 0, 0}));
  ColorLine(&out, "edge_vertex", DisplayFill(tables, "edgeLayer", "drawing", {0, 255, 255}));
  return out;
}

namespace {

// The chain stops at the first step that fails, and one message serves all three. Abandon then
// gives up the file; success still leaves the target to CommitTranslatorFile.
bool PrepareText(CCadenceTables& tables, const std::string& path, const std::string& text, const char* what,
                 platform::CAtomicFile* file) {
  if (file->Open(path) && file->Write(text) && file->Prepare()) return true;
  tables.ReportError("CANNOT OPEN '%s' FILE TO WRITE VANTRIX'S %s FILE ...", path.c_str(), what);
  file->Abandon();
  return false;
}

}  // namespace

bool PrepareStippleList(CCadenceTables& tables, const std::string& path, platform::CAtomicFile* file) {
  std::string text;
  // The text is complete before the file is opened, so a missing display device ends the work
  // without touching the path.
  if (!FormatStippleList(tables, &text)) return false;
  return PrepareText(tables, path, text, "STIPPLE", file);
}

bool PrepareTranslatedTech(CCadenceTables& tables, const std::string& path, const std::string& stipple_path,
                           platform::CAtomicFile* file) {
  std::vector<TranslatedLayer> layers;
  if (!CollectTranslatedLayers(tables, &layers)) return false;
  return PrepareText(tables, path, FormatTranslatedTech(tables, layers, stipple_path), "TECHNOLOGY", file);
}

bool CommitTranslatorFile(CCadenceTables& tables, platform::CAtomicFile* file, const char* what) {
  if (file->Commit()) return true;
  tables.ReportError("CANNOT OPEN '%s' FILE TO WRITE VANTRIX'S %s FILE ...", file->Target().c_str(), what);
  return false;
}

bool WriteStippleList(CCadenceTables& tables, const std::string& path) {
  platform::CAtomicFile file;
  // The && keeps the commit from running on a file that could not be prepared.
  return PrepareStippleList(tables, path, &file) && CommitTranslatorFile(tables, &file, "STIPPLE");
}

bool WriteTranslatedTech(CCadenceTables& tables, const std::string& path, const std::string& stipple_path) {
  platform::CAtomicFile file;
  return PrepareTranslatedTech(tables, path, stipple_path, &file) && CommitTranslatorFile(tables, &file, "TECHNOLOGY");
}

}  // namespace translators::technology
