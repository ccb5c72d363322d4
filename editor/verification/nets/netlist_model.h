#pragma once
// What the Netlist Viewer shows, without its window: the nets and devices of an extraction with shapes,
// the W and L of MOS transistors and resistors from the netlist "EXTRACT.1", each terminal's net name,
// the searches of the eight modes and the rows of the found devices.
//
// Node numbers and card numbers start again in every cell of a hierarchical extraction, so nets,
// terminals and cards are matched within one cell: the cell of a net or device is the text after the
// first ":" of its name (none in the top cell), and a card is matched inside its ".SUBCKT" block with
// the device of that cell.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/verification/nets/net_record.h"
#include "editor/verification/nets/record_index.h"

class ShapeFileReader;

struct NetlistViewerOptions {
  bool match_whole = false;
  bool regular = false;
  bool display_all = false;
  bool find_in_results = false;
  // What the text is compared with: 0 name, 1 net, 2 model, 3 value, 4 W, 5 L, 6 area, 7 perimeter.
  int select_mode = 0;
};

class CNetlistModel {
 public:
  static constexpr int kColumns = 11;  // Name, N1..N4, Model, Value, W, L, Area, Peri

  // Reads nets, devices and "EXTRACT.1" of the cell folder and builds the terminal names and lookups.
  // False (the results dropped) when any step fails; the readers and "Cannot read extract file." say
  // why, a terminal without a net or a device without an outline fails silently.
  bool Load(const std::string& cell_folder, ShapeFileReader* reader);
  void Reset();
  bool Loaded() const { return loaded_; }

  // The W and L of the cards of `path` into the devices (shows "Cannot read extract file." when the
  // file is missing, older than the folder's "layout.1" or unreadable).
  static bool ReadExtractFile(const std::string& cell_folder, DeviceList* devices);
  static bool MatchText(std::string_view text, std::string_view pattern, const NetlistViewerOptions& options);

  // The search: -1 when nothing happens (an empty text without "Display all"), else the number found.
  // Without results it loads them again from `cell_folder` first (0 when that fails).
  int Find(const std::string& text, const NetlistViewerOptions& options, const std::string& cell_folder,
           ShapeFileReader* reader);
  // The devices marked found, in list order, and the texts of a row.
  std::vector<size_t> FoundDevices() const;
  std::vector<std::string> RowTexts(size_t device) const;
  // The name of the net of terminal `t` of a loaded device.
  std::string_view TerminalName(const DeviceRecord& device, size_t t) const;
  // The record a double click on `column` (0 Name, 1..4 N1..N4) of a cell with `text` highlights: the
  // device's outline or the net; null for other columns, an empty text or an unknown name.
  const NetRecord* Lookup(int column, const std::string& text) const;

  const PooledNetList* Nets() const { return nets_.get(); }
  const DeviceList* Devices() const { return devices_.get(); }

 private:
  bool BuildTerminalNames();
  bool BuildLookupMaps();

  std::unique_ptr<PooledNetList> nets_;
  std::unique_ptr<DeviceList> devices_;
  // Over the loaded lists (dropped with them).
  CRecordIndex device_outlines_;  // devices by name
  CRecordIndex nets_by_name_;
  // The outlines of devices and the nets looked up so far as records, by list index (made on a first
  // lookup; the maps keep them in place, so a record stays valid while the results do).
  mutable std::unordered_map<uint32_t, NetRecord> outline_records_;
  mutable std::unordered_map<uint32_t, NetRecord> net_records_;
  bool loaded_ = false;
};

// The cell of a net or device name: the text after its first ":", empty in the top cell.
std::string CellOfName(const std::string& name);
