/*
 * Collects the layers, purposes, stream settings and display resources that a text defines, and
 * logs what it can't accept. An Add method that returns a result resolves the names it is given,
 * warns and returns true when it refuses an entry, and returns false only when memory runs out
 * while storing. Name and device tables own the records; list entries, abbreviations and aliases
 * hold plain pointers to them. Definitions therefore have to come before their uses, and records
 * must not be freed while entries are still in use.
 */
#include "translators/technology/cadence_tables.h"

#include <algorithm>

#include <cstdarg>
#include <limits>
#include <new>

#include "platform/base/text.h"

namespace translators::technology {

namespace {

// Folds ASCII letters only. Working on unsigned values makes bytes above 127 sort after ASCII
// whatever the sign of char.
unsigned char Fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// Runs a storing step; memory running out is reported and ends the entry.
template <class Step>
bool Storing(CCadenceTables& tables, Step step) {
  // Only bad_alloc is caught; other exceptions pass through. The error mark set by the report
  // makes the parse fail even if a caller drops the result.
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    tables.ReportNoMemory();
    return false;
  }
}

// A display device word "display" in any case.
constexpr std::string_view kDisplayDevice = "display";

}  // namespace

// Orders by folded characters, then by length: "pin" comes before "PINS", and "Metal1" and
// "METAL1" are the same key.
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Reads an optional sign and leading digits and ignores the rest: "12.7" gives 12, "-5x" gives -5,
// and a word without digits gives 0.
int64_t CadenceInteger(std::string_view word) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  int64_t value = 0;
  const int64_t limit = std::numeric_limits<int32_t>::max();
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    // Capping at each digit also keeps the 64-bit value from overflowing, however long the number
    // is.
    if (value > limit) value = limit + 1;  // saturate: any such value is out of every range used
  }
  return negative ? -value : value;
}

// Out-of-range values become 0 and are not clamped: "255" stays 255, but "256" and "-1" both give
// 0.
int CadenceByte(std::string_view word) {
  int64_t v = CadenceInteger(word);
  return v < 0 || v > 255 ? 0 : int(v);
}

// Only the first character counts, so "t" and "TRUE" are set, while "nil" or a word that still has
// its opening quote is not.
bool CadenceFlag(std::string_view word) { return !word.empty() && (word[0] == 't' || word[0] == 'T'); }

// Takes at most one quote from each end, independently of the other. A lone quote goes in the
// first step, and the second emptiness test then guards back().
void TrimQuotes(std::string* word) {
  if (!word->empty() && word->front() == '"') word->erase(0, 1);
  if (!word->empty() && word->back() == '"') word->pop_back();
}

// The leftmost character becomes the highest bit: "1" alone gives 0x8000. Missing characters and
// any other than "1" count as 0; those past the sixteenth are ignored.
uint16_t RowBitsFromText(std::string_view sixteen) {
  uint16_t bits = 0;
  for (size_t i = 0; i < 16; ++i) {
    bits = uint16_t(bits << 1);
    if (i < sixteen.size() && sixteen[i] == '1') bits |= 1;
  }
  return bits;
}

// ---- entry lists ----

namespace {

// The separator keeps "ab" with "c" apart from "a" with "bc", and the second marker keeps an entry
// without a purpose apart from one with an empty purpose word. Neither byte is a word character
// for the scanner, so a scanned word can't contain one.
std::string EntryKey(std::string_view layer, const std::string_view* purpose) {
  std::string key(layer);
  if (purpose) {
    key += '\x01';
    key += *purpose;
  } else {
    key += '\x02';
  }
  return key;
}

}  // namespace

// Files one entry under up to four keys: layer "metal1" or "m1" combined with purpose "drawing" or
// "dg". The index stores positions in the list, so entries must not be removed or reordered one by
// one.
void CLayerPurposeList::Append(std::unique_ptr<LayerPurposeEntry> entry) {
  const size_t at = entries_.size();
  // Refers to the entry itself, which stays where it is when the owning pointer is moved into the
  // list on the next line.
  const LayerPurposeEntry& e = *entry;
  entries_.push_back(std::move(entry));
  // Every spelling the entry answers to: its layer's name or abbreviation, with its purpose's name or
  // abbreviation, or with no purpose word when it has none.
  std::vector<std::string_view> layers{e.layer->name};
  if (e.layer->abbreviation) layers.push_back(*e.layer->abbreviation);
  for (std::string_view l : layers) {
    if (!e.purpose) {
      // try_emplace leaves an existing key alone, so the earlier entry keeps a spelling that two
      // entries share.
      index_.try_emplace(EntryKey(l, nullptr), at);
      continue;
    }
    std::string_view p = e.purpose->name;
    index_.try_emplace(EntryKey(l, &p), at);
    if (e.purpose->abbreviation) {
      std::string_view a = *e.purpose->abbreviation;
      index_.try_emplace(EntryKey(l, &a), at);
    }
  }
}

// A null purpose finds only entries filed without one. The pointer returned stays good until
// Clear.
const LayerPurposeEntry* CLayerPurposeList::Find(std::string_view layer, const std::string_view* purpose) const {
  auto it = index_.find(EntryKey(layer, purpose));
  return it == index_.end() ? nullptr : entries_[it->second].get();
}

// Both go together, since the index holds positions in the list.
void CLayerPurposeList::Clear() {
  entries_.clear();
  index_.clear();
}

// ---- messages ----

void CCadenceTables::TranslatorLog(std::string_view text) const {
  if (log_) log_(text);
}

// Sorts by number and leaves reserved layers out. Numbers can repeat, as out-of-range ones are
// stored as 0; the stable sort then keeps the name table's order.
std::vector<const NumberedName*> CCadenceTables::UserLayers() const {
  std::vector<const NumberedName*> layers;
  for (const auto& [name, layer] : user_layers_) layers.push_back(layer.get());
  std::stable_sort(layers.begin(), layers.end(),
                   [](const NumberedName* a, const NumberedName* b) { return a->number < b->number; });
  return layers;
}

// Leaves the error mark alone, so a text that causes only warnings still parses successfully.
void CCadenceTables::ReportWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::StrFormatV(format, args);
  va_end(args);
  TranslatorLog("WARNING> " + text + "\n");
}

// Sets the mark that makes ParseCadenceText return false.
void CCadenceTables::ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::StrFormatV(format, args);
  va_end(args);
  error_mark_ = true;
  TranslatorLog("ERROR> " + text + "\n");
}

void CCadenceTables::ReportNoMemory() {
  error_mark_ = true;
  TranslatorLog("ERROR> NOT ENOUGH MEMORY ...\n");
}

// The views are copied because "%s" needs terminated strings, and the line is narrowed to int to
// fit "%d".
void CCadenceTables::ReportSyntaxError(std::string_view text, std::string_view word, int64_t line) {
  error_mark_ = true;
  std::string t(text), w(word);
  TranslatorLog(platform::StrFormat("ERROR> '%s' AT OR NEAR '%s' IN '%d' LINE\n", t.c_str(), w.c_str(), int(line)));
}

// ---- look-ups ----

bool CCadenceTables::IsReservedLayerName(std::string_view word) {
  // The comparison is exact, case included: "text" is reserved but "Text" is not.
  static const char* const kReserved[] = {
      "align", "annotate", "axis", "background", "border", "Cannotoccupy", "Canplace", "changedLayer", "device",
      "designFlow", "drive", "edgeLayer", "grid", "Group", "hardFence", "hilite", "hiz", "instance", "marker",
      "pin", "prBoundary", "resist", "Row", "select", "snap", "softFence", "spike", "stretch", "supply", "text",
      "unknown", "Unrouted", "unset", "y0", "y1", "y2", "y3", "y4", "y5", "y6", "y7", "y8", "y9",
      "winActiveBanner", "WinAttentionText", "WinBackground", "WinBorder", "WinBottomShadow", "WinButton",
      "WinError", "WinInactiveBanner", "WinText", "WinTopShadow", "wire"};
  for (const char* r : kReserved)
    if (word == r) return true;
  return false;
}

// Full names go first, so a word that is one record's name and another's abbreviation gives the
// record with that name.
const NumberedName* CCadenceTables::Lookup(const NameTable& names, const AbbreviationTable& abbreviations,
                                           std::string_view word) {
  if (auto it = names.find(word); it != names.end()) return it->second.get();
  if (auto it = abbreviations.find(word); it != abbreviations.end()) return it->second;
  return nullptr;
}

// User layers win over reserved ones, even when the word is only a user layer's abbreviation.
const NumberedName* CCadenceTables::FindLayer(std::string_view word) const {
  if (const NumberedName* n = Lookup(user_layers_, user_abbreviations_, word)) return n;
  return Lookup(reserved_layers_, reserved_abbreviations_, word);
}

const NumberedName* CCadenceTables::FindPurpose(std::string_view word) const {
  return Lookup(purposes_, purpose_abbreviations_, word);
}

const DisplayDevice* CCadenceTables::FindDevice(std::string_view name) const {
  auto it = devices_.find(name);
  return it == devices_.end() ? nullptr : it->second.get();
}

// The modifiable counterpart of FindDevice, for methods that add resources to a device.
DisplayDevice* CCadenceTables::Device(std::string_view name) {
  auto it = devices_.find(name);
  return it == devices_.end() ? nullptr : it->second.get();
}

// Packets are tried before aliases. An alias points straight at its packet, so one step resolves
// it.
const DisplayPacket* CCadenceTables::FindDisplayPacket(std::string_view device, std::string_view packet) const {
  const DisplayDevice* d = FindDevice(device);
  if (!d) return nullptr;
  if (auto it = d->packets.find(packet); it != d->packets.end()) return it->second.get();
  if (auto it = d->aliases.find(packet); it != d->aliases.end()) return it->second;
  return nullptr;
}

// ---- entries ----

namespace {

std::string S(std::string_view v) { return std::string(v); }

}  // namespace

// The duplicate check also covers abbreviations: a name already used as another layer's
// abbreviation is refused. The reserved list decides which pair of tables gets the record.
bool CCadenceTables::AddTechLayer(std::string_view name, std::string_view number,
                                  const std::string_view* abbreviation) {
  if (FindLayer(name)) {
    ReportWarning("'%s' LAYER HAS BEEN PREVIOUSLY DEFINED ...", S(name).c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto record = std::make_unique<NumberedName>();
    record->name = name;
    record->number = CadenceByte(number);
    if (abbreviation) record->abbreviation = std::string(*abbreviation);
    const bool reserved = IsReservedLayerName(name);
    // Taken before the record is moved into its table, because the abbreviation table needs the
    // address afterwards.
    const NumberedName* stored = record.get();
    (reserved ? reserved_layers_ : user_layers_).emplace(std::string(name), std::move(record));
    // Assignment through operator[] lets a later layer take over an abbreviation, whereas a
    // repeated name is refused above.
    if (abbreviation) (reserved ? reserved_abbreviations_ : user_abbreviations_)[std::string(*abbreviation)] = stored;
  });
}

bool CCadenceTables::AddTechPurpose(std::string_view name, std::string_view number,
                                    const std::string_view* abbreviation) {
  if (FindPurpose(name)) {
    ReportWarning("'%s' PURPOSE HAS BEEN PREVIOUSLY DEFINED ...", S(name).c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto record = std::make_unique<NumberedName>();
    record->name = name;
    record->number = CadenceByte(number);
    if (abbreviation) record->abbreviation = std::string(*abbreviation);
    const NumberedName* stored = record.get();
    purposes_.emplace(std::string(name), std::move(record));
    if (abbreviation) purpose_abbreviations_[std::string(*abbreviation)] = stored;
  });
}

// Ties a layer and purpose to a packet of the device named "display". The checks run in the order
// layer, purpose, packet, repeated pair, so only the first problem is logged. That device and its
// packets must have been read before this entry.
bool CCadenceTables::CheckDisplayPackets(std::string_view layer, std::string_view purpose, std::string_view packet) {
  const std::string l = S(layer), p = S(purpose), k = S(packet);
  const NumberedName* layer_record = FindLayer(layer);
  if (!layer_record) {
    ReportWarning("'%s' LAYER HAS NOT BEEN PREVIOUSLY DEFINED FOR (%s %s %s) DISPLAY PACKET ...", l.c_str(),
                  l.c_str(), p.c_str(), k.c_str());
    return true;
  }
  const NumberedName* purpose_record = FindPurpose(purpose);
  if (!purpose_record) {
    ReportWarning("'%s' PURPOSE HAS NOT BEEN PREVIOUSLY DEFINED FOR (%s %s %s) DISPLAY PACKET ...", p.c_str(),
                  l.c_str(), p.c_str(), k.c_str());
    return true;
  }
  const DisplayPacket* packet_record = FindDisplayPacket(kDisplayDevice, packet);
  if (!packet_record) {
    ReportWarning("'%s' PACKET HAS NOT BEEN PREVIOUSLY DEFINED FOR (%s %s %s) DISPLAY PACKET ...", k.c_str(),
                  l.c_str(), p.c_str(), k.c_str());
    return true;
  }
  // The index holds names and abbreviations, so a pair given earlier in its other spelling is
  // found too.
  if (displays_.Find(layer, &purpose)) {
    ReportWarning("(%s %s) PACKET HAS BEEN PREVIOUSLY DEFINED IN DISPLAY PACKET ...", l.c_str(), p.c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto entry = std::make_unique<LayerPurposeEntry>();
    entry->layer = layer_record;
    entry->purpose = purpose_record;
    entry->packet = packet_record;
    displays_.Append(std::move(entry));
  });
}

// Handles stream entries without a purpose. Looking up with a null purpose means that a layer
// already listed with a known purpose can still get one entry of this kind.
bool CCadenceTables::AddStreamLayer(std::string_view layer, std::string_view stream, std::string_view data_type,
                                    std::string_view translate) {
  const std::string l = S(layer), s = S(stream), d = S(data_type), t = S(translate);
  const NumberedName* layer_record = FindLayer(layer);
  if (!layer_record) {
    ReportWarning("'%s' LAYER HAS NOT BEEN PREVIOUSLY DEFINED FOR (%s %s %s %s) STREAMLAYERS ...", l.c_str(),
                  l.c_str(), s.c_str(), d.c_str(), t.c_str());
    return true;
  }
  if (streams_.Find(layer, nullptr)) {
    ReportWarning("(%s %s %s %s) HAS BEEN PREVIOUSLY DEFINED IN STREAMLAYERS ...", l.c_str(), s.c_str(), d.c_str(),
                  t.c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto entry = std::make_unique<LayerPurposeEntry>();
    entry->layer = layer_record;
    entry->stream_number = CadenceByte(stream);
    entry->data_type = CadenceByte(data_type);
    entry->translate = CadenceFlag(translate);
    streams_.Append(std::move(entry));
  });
}

// Layer and purpose are taken by value so that their quotes can be trimmed here; the scanner
// leaves quotes in its words.
bool CCadenceTables::AddStreamLayerPurpose(std::string layer, std::string purpose, std::string_view stream,
                                           std::string_view data_type, std::string_view translate) {
  TrimQuotes(&layer);
  TrimQuotes(&purpose);
  const std::string s = S(stream), d = S(data_type), t = S(translate);
  const NumberedName* layer_record = FindLayer(layer);
  if (!layer_record) {
    ReportWarning("'%s' LAYER HAS NOT BEEN PREVIOUSLY DEFINED FOR (%s %s %s %s %s) STREAMLAYERS ...", layer.c_str(),
                  layer.c_str(), purpose.c_str(), s.c_str(), d.c_str(), t.c_str());
    return true;
  }
  std::string_view p = purpose;
  if (streams_.Find(layer, &p)) {
    ReportWarning("(%s%s  %s %s %s) HAS BEEN PREVIOUSLY DEFINED IN STREAMLAYERS ...", layer.c_str(), purpose.c_str(),
                  s.c_str(), d.c_str(), t.c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto entry = std::make_unique<LayerPurposeEntry>();
    entry->layer = layer_record;
    // An unknown purpose causes no warning: the pointer is null and Append files the entry under
    // the layer alone.
    entry->purpose = FindPurpose(purpose);
    entry->stream_number = CadenceByte(stream);
    entry->data_type = CadenceByte(data_type);
    entry->translate = CadenceFlag(translate);
    streams_.Append(std::move(entry));
  });
}

bool CCadenceTables::AddDisplayDevice(std::string_view name) {
  if (FindDevice(name)) {
    ReportWarning("'%s' DISPLAY DEVICE HAS BEEN PREVIOUSLY DEFINED ...", S(name).c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto d = std::make_unique<DisplayDevice>();
    d->name = name;
    devices_.emplace(std::string(name), std::move(d));
  });
}

bool CCadenceTables::AddDisplayColor(std::string_view device, std::string_view color, std::string_view red,
                                     std::string_view green, std::string_view blue, const std::string_view* blink) {
  DisplayDevice* d = Device(device);
  if (!d) {
    ReportWarning("'%s' DISPLAY DEVICE FOR '%s' COLOR HAS NOT BEEN PREVIOUSLY DEFINED ...", S(device).c_str(),
                  S(color).c_str());
    return true;
  }
  // Color names need to be unique only within their device, as each device has its own table.
  if (d->colors.count(color)) {
    ReportWarning("'%s' COLOR HAS BEEN PREVIOUSLY DEFINED ...", S(color).c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto c = std::make_unique<DisplayColor>();
    c->name = color;
    c->red = CadenceByte(red);
    c->green = CadenceByte(green);
    c->blue = CadenceByte(blue);
    // A missing blink word counts as off.
    c->blink = blink && CadenceFlag(*blink);
    d->colors.emplace(std::string(color), std::move(c));
  });
}

// Turns the rows gathered by earlier AddStippleRow calls into a named stipple. It has no early
// return, because the rows must be dropped even when the stipple is refused.
bool CCadenceTables::AddDisplayStipple(std::string_view device, std::string_view stipple) {
  DisplayDevice* d = Device(device);
  bool ok = true;
  if (!d) {
    ReportWarning("'%s' DISPLAY DEVICE FOR '%s' STIPPLE HAS NOT BEEN PREVIOUSLY DEFINED ...", S(device).c_str(),
                  S(stipple).c_str());
  } else if (d->stipples.count(stipple)) {
    ReportWarning("'%s' STIPPLE HAS BEEN PREVIOUSLY DEFINED ...", S(stipple).c_str());
  } else {
    ok = Storing(*this, [&] {
      auto s = std::make_unique<DisplayStipple>();
      s->name = stipple;
      // Takes the first 16 of the gathered rows. With fewer, the rest are zero, because
      // ClearStippleRows blanks the whole buffer.
      for (int i = 0; i < 16; ++i) s->rows[i] = rows_[i];
      d->stipples.emplace(std::string(stipple), std::move(s));
    });
  }
  // Without this the next stipple's rows would be added after the ones gathered for this one.
  ClearStippleRows();
  return ok;
}

bool CCadenceTables::AddDisplayLineStyle(std::string_view device, std::string_view style, std::string_view size,
                                         std::string_view pattern) {
  DisplayDevice* d = Device(device);
  if (!d) {
    ReportWarning("'%s' DISPLAY DEVICE FOR '%s' LINE HAS NOT BEEN PREVIOUSLY DEFINED ...", S(device).c_str(),
                  S(style).c_str());
    return true;
  }
  if (d->line_styles.count(style)) {
    ReportWarning("'%s' LINE HAS BEEN PREVIOUSLY DEFINED ...", S(style).c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto l = std::make_unique<DisplayLineStyle>();
    l->name = style;
    int64_t n = CadenceInteger(size);
    // Keeps the size between 1 and the largest int: "0" and "-3" give 1, and a huge number, which
    // CadenceInteger caps at 2147483648, gives 2147483647 where int has 32 bits.
    l->size = n < 1 ? 1 : int(n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : n);
    l->pattern = pattern;
    d->line_styles.emplace(std::string(style), std::move(l));
  });
}

// Links a packet to the stipple, line style and colors of the same device. A name not found there
// is passed over without a warning and its link is not set, so these resources have to be defined
// first.
bool CCadenceTables::AddDisplayPacket(std::string_view device, std::string_view packet, std::string_view stipple,
                                      std::string_view line_style, std::string_view fill, std::string_view outline,
                                      const std::string_view* fill_style) {
  DisplayDevice* d = Device(device);
  if (!d) {
    ReportWarning("'%s' DISPLAY DEVICE FOR '%s' PACKET HAS NOT BEEN PREVIOUSLY DEFINED ...", S(device).c_str(),
                  S(packet).c_str());
    return true;
  }
  // Packets and aliases share one set of names here, so a packet can't take the name of an
  // existing alias.
  if (d->packets.count(packet) || d->aliases.count(packet)) {
    ReportWarning("'%s' PACKET HAS BEEN PREVIOUSLY DEFINED ...", S(packet).c_str());
    return true;
  }
  return Storing(*this, [&] {
    auto p = std::make_unique<DisplayPacket>();
    p->name = packet;
    if (auto it = d->stipples.find(stipple); it != d->stipples.end()) p->stipple = it->second.get();
    if (auto it = d->line_styles.find(line_style); it != d->line_styles.end()) p->line_style = it->second.get();
    if (auto it = d->colors.find(fill); it != d->colors.end()) p->fill = it->second.get();
    if (auto it = d->colors.find(outline); it != d->colors.end()) p->outline = it->second.get();
    if (fill_style) p->fill_style = std::string(*fill_style);
    d->packets.emplace(std::string(packet), std::move(p));
  });
}

bool CCadenceTables::AddPacketAlias(std::string device, std::string alias, std::string packet) {
  TrimQuotes(&device);
  TrimQuotes(&alias);
  TrimQuotes(&packet);
  DisplayDevice* d = Device(device);
  if (!d) {
    ReportWarning("'%s' DISPLAY DEVICE FOR '%s' ALIAS PACKET HAS NOT BEEN PREVIOUSLY DEFINED ...", device.c_str(),
                  alias.c_str());
    return true;
  }
  // The target may be named by an alias. The look-up returns the packet behind it, so aliases
  // never form chains.
  const DisplayPacket* target = FindDisplayPacket(device, packet);
  if (!target) {
    ReportWarning("'%s' PACKET FOR '%s' ALIAS PACKET HAS NOT BEEN PREVIOUSLY DEFINED ...", packet.c_str(),
                  alias.c_str());
    return true;
  }
  // Giving an alias again points it at the new target without a warning.
  return Storing(*this, [&] { d->aliases[alias] = target; });
}

// The result of Storing is dropped; a failure still shows through the error mark.
void CCadenceTables::AddWord(std::string_view word) {
  Storing(*this, [&] { words_.emplace_back(word); });
}

// Packs the collected words into one row, using the first character of each of the first 16. The
// words 0 1 1 give 0x6000, since absent words count as "0". The words themselves are not cleared
// here.
void CCadenceTables::AddStippleRow() {
  // Rows past the 256th are dropped with a warning, which doesn't fail the parse.
  if (row_count_ >= 256) {
    ReportWarning("THERE ARE TOO MANY STIPPLE PATTERNS ...");
    return;
  }
  char bits[16];
  for (size_t i = 0; i < 16; ++i) bits[i] = i < words_.size() && !words_[i].empty() ? words_[i][0] : '0';
  rows_[row_count_++] = RowBitsFromText(std::string_view(bits, 16));
}

void CCadenceTables::ClearStippleRows() {
  row_count_ = 0;
  for (uint16_t& r : rows_) r = 0;
}

// Empties the lists and abbreviation tables before the records they point to, so nothing is left
// with a dangling pointer along the way. The log function is kept.
void CCadenceTables::Reset() {
  error_mark_ = false;
  words_.clear();
  ClearStippleRows();
  displays_.Clear();
  streams_.Clear();
  user_abbreviations_.clear();
  reserved_abbreviations_.clear();
  purpose_abbreviations_.clear();
  user_layers_.clear();
  reserved_layers_.clear();
  purposes_.clear();
  devices_.clear();
}

}  // namespace translators::technology
