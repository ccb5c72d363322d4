#pragma once
// What one run of the Cadence translator keeps of the two files it reads: layers, purposes, layer
// displays and stream entries from the technology file; display devices with their packets, aliases,
// colours, stipples and line styles from the display resource file. Each grammar action calls one Add
// operation, which checks the entry, warns when it refuses it and otherwise stores it. Names are keyed
// without regard to ASCII case and iterated in that order; the two entry lists keep file order and are
// indexed by their exact (layer, purpose) spellings, so large techDisplays sections stay linear.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace translators::technology {

// Letters A to Z folded to lower case, then byte order.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

struct NumberedName {
  std::string name;
  std::optional<std::string> abbreviation;
  int number = 0;
};

struct DisplayColor {
  std::string name;
  int red = 0, green = 0, blue = 0;
  bool blink = false;
};

struct DisplayStipple {
  std::string name;
  uint16_t rows[16] = {};
};

struct DisplayLineStyle {
  std::string name;
  int size = 1;
  std::string pattern;
};

struct DisplayPacket {
  std::string name;
  const DisplayStipple* stipple = nullptr;
  const DisplayLineStyle* line_style = nullptr;
  const DisplayColor* fill = nullptr;
  const DisplayColor* outline = nullptr;
  std::optional<std::string> fill_style;
};

struct DisplayDevice {
  std::string name;
  std::map<std::string, std::unique_ptr<DisplayPacket>, NoCaseLess> packets;
  std::map<std::string, const DisplayPacket*, NoCaseLess> aliases;
  std::map<std::string, std::unique_ptr<DisplayColor>, NoCaseLess> colors;
  std::map<std::string, std::unique_ptr<DisplayStipple>, NoCaseLess> stipples;
  std::map<std::string, std::unique_ptr<DisplayLineStyle>, NoCaseLess> line_styles;
};

struct LayerPurposeEntry {
  const NumberedName* layer = nullptr;
  const NumberedName* purpose = nullptr;
  const DisplayPacket* packet = nullptr;
  int stream_number = 0;
  int data_type = 0;
  bool translate = false;
};

// A list of entries in the order of addition, found by the exact spelling of the layer's name or
// abbreviation and of the purpose's name or abbreviation (or no purpose).
class CLayerPurposeList {
 public:
  void Append(std::unique_ptr<LayerPurposeEntry> entry);
  // The first entry matching, or null. `purpose` null: only entries without purpose match.
  const LayerPurposeEntry* Find(std::string_view layer, const std::string_view* purpose) const;
  const std::vector<std::unique_ptr<LayerPurposeEntry>>& Entries() const { return entries_; }
  void Clear();

 private:
  std::vector<std::unique_ptr<LayerPurposeEntry>> entries_;
  std::unordered_map<std::string, size_t> index_;  // key -> first entry
};

// "ERROR>" and "WARNING>" lines and progress go through one sink; each call is one message that may
// hold line ends.
using TranslatorLogSink = std::function<void(std::string_view text)>;

class CCadenceTables {
 public:
  explicit CCadenceTables(TranslatorLogSink log = {}) : log_(std::move(log)) {}
  void SetLog(TranslatorLogSink log) { log_ = std::move(log); }

  // The one way every part of a run reports (TranslatorLog).
  void TranslatorLog(std::string_view text) const;
  void ReportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReportNoMemory();
  void ReportSyntaxError(std::string_view text, std::string_view word, int64_t line);
  bool ErrorMark() const { return error_mark_; }
  void ClearErrorMark() { error_mark_ = false; }

  // --- grammar actions; true unless memory ran out ---
  bool AddTechLayer(std::string_view name, std::string_view number, const std::string_view* abbreviation);
  bool AddTechPurpose(std::string_view name, std::string_view number, const std::string_view* abbreviation);
  bool CheckDisplayPackets(std::string_view layer, std::string_view purpose, std::string_view packet);
  bool AddStreamLayer(std::string_view layer, std::string_view stream, std::string_view data_type,
                      std::string_view translate);
  bool AddStreamLayerPurpose(std::string layer, std::string purpose, std::string_view stream,
                             std::string_view data_type, std::string_view translate);
  bool AddDisplayDevice(std::string_view name);
  bool AddDisplayColor(std::string_view device, std::string_view color, std::string_view red,
                       std::string_view green, std::string_view blue, const std::string_view* blink);
  bool AddDisplayStipple(std::string_view device, std::string_view stipple);
  bool AddDisplayLineStyle(std::string_view device, std::string_view style, std::string_view size,
                           std::string_view pattern);
  bool AddDisplayPacket(std::string_view device, std::string_view packet, std::string_view stipple,
                        std::string_view line_style, std::string_view fill, std::string_view outline,
                        const std::string_view* fill_style);
  bool AddPacketAlias(std::string device, std::string alias, std::string packet);
  void AddWord(std::string_view word);
  void ClearWords() { words_.clear(); }
  void AddStippleRow();

  // --- look-ups ---
  const NumberedName* FindLayer(std::string_view word) const;
  const NumberedName* FindPurpose(std::string_view word) const;
  const DisplayDevice* FindDevice(std::string_view name) const;
  const DisplayPacket* FindDisplayPacket(std::string_view device, std::string_view packet) const;
  static bool IsReservedLayerName(std::string_view word);

  // The user-defined layers of techLayers, by layer number.
  std::vector<const NumberedName*> UserLayers() const;
  const CLayerPurposeList& LayerDisplays() const { return displays_; }
  const CLayerPurposeList& StreamEntries() const { return streams_; }
  const std::vector<std::string>& Words() const { return words_; }
  int StippleRowCount() const { return row_count_; }
  const uint16_t* StippleRows() const { return rows_; }

  // Empties everything (ResetCadenceTables).
  void Reset();

 private:
  using NameTable = std::map<std::string, std::unique_ptr<NumberedName>, NoCaseLess>;
  using AbbreviationTable = std::map<std::string, const NumberedName*, NoCaseLess>;
  static const NumberedName* Lookup(const NameTable& names, const AbbreviationTable& abbreviations,
                                    std::string_view word);
  DisplayDevice* Device(std::string_view name);
  void ClearStippleRows();

  TranslatorLogSink log_;
  bool error_mark_ = false;
  NameTable user_layers_, reserved_layers_, purposes_;
  AbbreviationTable user_abbreviations_, reserved_abbreviations_, purpose_abbreviations_;
  std::map<std::string, std::unique_ptr<DisplayDevice>, NoCaseLess> devices_;
  CLayerPurposeList displays_, streams_;
  std::vector<std::string> words_;
  uint16_t rows_[256] = {};
  int row_count_ = 0;
};

inline void ResetCadenceTables(CCadenceTables& tables) { tables.Reset(); }

// The Cadence number rule: an optional sign and the leading decimal digits (none: 0); a value outside
// 0..255 gives 0.
int CadenceByte(std::string_view word);
// The integer of the same rule without the range (saturating at the int range).
int64_t CadenceInteger(std::string_view word);
// A flag word is true when it begins with "t" or "T".
bool CadenceFlag(std::string_view word);
// Drops one leading and then one trailing double quote.
void TrimQuotes(std::string* word);
// "1" gives 1, any other character 0; the first of the 16 characters is the most significant bit.
uint16_t RowBitsFromText(std::string_view sixteen);

}  // namespace translators::technology
