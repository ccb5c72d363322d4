/*
 * Writes the SPICE netlist as text cards and feeds the matching records to the device shape file.
 * CreateSpiceOutputFile comes first, then for each cell BeginSpiceCell, the card writers and
 * EndSpiceCell, and CloseSpiceOutputFile at the end. They share the current NetlistOutputs, which
 * holds the open files, the cell's state and the next number of each card kind. A device writer
 * loads its network through CNetworkCards, builds its lines with CCard and ends with the shape
 * records and a count block. Without an open netlist these steps do nothing and succeed.
 */
#include "engine/netlist/spice_writer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/run_context.h"
#include "platform/base/files.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/coordinate_file.h"
#include "engine/netlist/device_networks.h"
#include "engine/netlist/instance_pins.h"
#include "engine/netlist/netlist_outputs.h"
#include "engine/netlist/shape_file_output.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"

namespace engine {
namespace {

const std::string kStars(79, '*');
// Carries its own newline, unlike kStars.
constexpr char kDashes[] = "*---------------------------------------------------\n";

// Null when there are no outputs or their netlist isn't open; the callers take that as nothing to
// write, not as an error.
NetlistOutputs* Open() {
  NetlistOutputs* out = CurrentNetlistOutputs();
  return out && out->netlist.IsOpen() ? out : nullptr;
}

// Copies one section of the include file: the lines after the marker `section` ("%%HEADER", "%%END") up
// to the next marker. A line without a word goes with the line that last had one.
void CopyIncludeSection(CResultText& netlist, const char* section) {
  const std::string& path = CurrentRun().spice_file;
  platform::CLineReader reader;
  // The include file is optional: an unset path or a file that can't be opened copies nothing and
  // reports nothing.
  if (path.empty() || !reader.Open(ResolveNamedFile(ReportDir(), path))) return;
  // after_marker tells whether the last line with a word was a marker; it decides what happens to
  // blank lines.
  bool copying = false, after_marker = false;
  std::string line;
  while (reader.ReadLine(&line)) {
    // Drops the carriage return of a file with CRLF line ends, so the netlist gets plain newlines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view text = platform::TrimBlanks(line);
    if (text.empty()) {
      // With the lines "%%HEADER", blank, ".PARAM A=1", blank, "%%END", the first blank line is
      // dropped and the second one copied.
      if (copying && !after_marker) netlist.Append(line + "\n");
      continue;
    }
    const std::string_view word = text.substr(0, text.find_first_of(" \t"));
    after_marker = word.substr(0, 2) == "%%";
    if (after_marker) {
      // Any word that starts with "%%" ends the running section, and only the wanted one, in upper
      // or lower case, starts copying again. The marker line itself isn't copied.
      copying = platform::EqualsNoCase(word, section);
      continue;
    }
    // The line goes out with its leading blanks; the trimmed text serves only to find the word.
    if (copying) netlist.Append(line + "\n");
  }
}

std::string LocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The result must fit 31 characters and the terminator, since strftime leaves the buffer
  // undefined otherwise. The two formats used here give 8 characters each.
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

void WriteBanner(CResultText& netlist) {
  CRunContext& run = CurrentRun();
  // SPICE reads the first line of a netlist as its title, so the cell name must come before
  // anything else.
  netlist.Format("%s\n", platform::ToUpperAscii(run.top_cell_name).c_str());
  netlist.Format("%s\n", kStars.c_str());
  netlist.Append("**            Vantrix Station Brenmo Pro 2017 \n");
  netlist.Append("**            Copyright (c) Orvek. All rights reserved. \n");
  // The run's setup may supply its own time and date; the system clock is used only where it
  // doesn't.
  const std::string time = run.setup.time_of_day ? run.setup.time_of_day() : LocalTime("%H:%M:%S");
  const std::string date = run.setup.local_date ? run.setup.local_date() : LocalTime("%m/%d/%y");
  netlist.Format("**            TIME = %s  DATE = %s \n", time.c_str(), date.c_str());
  netlist.Format("%s\n", kStars.c_str());
}

// Names five to a line: `first` opens the first line and `next` every further one.
void WriteNameLines(CResultText& netlist, const std::vector<std::string>& names, const char* first,
                    const char* next) {
  // Seven names give five on the first line and two on the next. An empty list still writes
  // `first` and a newline, which a .SUBCKT line without ports needs.
  netlist.Append(first);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0 && i % 5 == 0) netlist.Append(next);
    netlist.Format(" %s", names[i].c_str());
  }
  netlist.Append("\n");
}

// One card under construction.
class CCard {
 public:
  // Creating a card uses up a number of its kind, so create one only for a device that will be
  // written. Nothing reaches the netlist before End().
  CCard(NetlistOutputs& out, const CNodeNames& names, int kind, const char* letter)
      : out_(out), names_(names), kind_(kind) {
    number_ = out.next_number[kind]++;
    name_ = std::string(letter) + std::to_string(number_);
    text_ = platform::StrFormat("%s%-7d ", letter, number_);
  }
  int32_t Number() const { return number_; }
  // Names a terminal and counts its position. Node -1 is unconnected and gets a name that no other
  // terminal in the cell shares: the third terminal of M12 becomes "NC_M12_3".
  std::string NodeText(int32_t node) {
    ++position_;
    return node == -1 ? "NC_" + name_ + "_" + std::to_string(position_) : names_.Name(node);
  }
  void Node(int32_t node) { Field("%7s ", NodeText(node)); }
  // Node -2 means the device has no substrate terminal, so nothing is written. Node -1 is still
  // written, as an unconnected name: "$SUB=NC_C4_3" on capacitor 4, after its two nodes.
  void Substrate(int32_t node) {
    if (node == -2) return;
    Field(" %15s ", "$SUB=" + NodeText(node));
  }
  // The format must hold exactly one string conversion, as the value is its only argument.
  void Field(const char* format, const std::string& value) { text_ += platform::StrFormat(format, value.c_str()); }
  void Real(const char* format, double value) { text_ += platform::StrFormat(format, value); }
  void Text(std::string_view text) { text_ += text; }
  void End() {
    text_ += "\n";
    out_.netlist.Append(text_);
  }

 private:
  // Both are references, so the outputs and the node names must outlive the card.
  NetlistOutputs& out_;
  const CNodeNames& names_;
  int kind_;
  int32_t number_ = 0;
  int position_ = 0;
  std::string name_;
  std::string text_;
};

// A device without a model name is written under its network's name.
std::string ModelField(const char* network, const char* model) {
  return model && *model ? model : (network ? network : "");
}

// The line must bring its own newline, since the closing dashes follow directly.
void WriteCountBlock(CResultText& netlist, const std::string& line) {
  netlist.Append(kDashes);
  netlist.Append(line);
  netlist.Append(kDashes);
  netlist.Append("*\n");
}

// Sorting before the cards are made lets their numbers follow the device ids; records with equal
// ids keep their file order.
template <class R>
void SortById(std::vector<R>* records) {
  std::stable_sort(records->begin(), records->end(), [](const R& a, const R& b) { return a.id < b.id; });
}

// Only under this format do capacitor and resistor cards carry their model as "$[name]".
bool PassiveModels() { return CurrentRuleSettings().NetlistFormat == 1; }

template <class R>
bool ReadNetwork(NetlistOutputs& out, const char* network, const char* netlist, std::vector<R>* records) {
  LogRunMessage("   OUTPUT '%s' TO SPICE FILE '%s' ...", network ? network : "", netlist ? netlist : "");
  if (out.shapes) LogRunMessage("   OUTPUT '%s' TO DEVICE SHAPE FILE 'devshape.1' ...", network ? network : "");
  return ReadNetworkFile<R>(network ? network : "", records);
}

// The shape parameters are "%g" with a suffix.
std::string Value(const char* format, double value) { return platform::StrFormat(format, value); }

// One device network's cards: its records, node names and model field, then the shape records and the
// count block.
template <class R>
struct CNetworkCards {
  // Set by Begin; Shapes and Finish use it without a check, so call them only after Begin returned
  // true.
  NetlistOutputs* out = nullptr;
  std::vector<R> records;
  CNodeNames names;
  std::string field;
  // Filled by the card writers only when shapes are on, one item per card.
  std::vector<DeviceShapeItem> items;
  // Tells the two meanings of a false Begin apart: the writers return !failed, so an empty network
  // is a success and an unreadable one an error.
  bool failed = false;

  // False when there is nothing to write: no netlist, a network without records, or one that cannot be
  // read (failed).
  bool Begin(const char* network, const char* model, const char* netlist, const char* labels) {
    out = Open();
    if (!out) return false;
    if (!ReadNetwork(*out, network, netlist, &records)) {
      failed = true;
      return false;
    }
    if (records.empty()) return false;
    // The names are loaded once per network, before any card asks for one.
    names.Load(labels);
    field = ModelField(network, model);
    return true;
  }
  bool Shapes() const { return out->shapes; }
  // The count line names the kind ("MOSEF", "LDD", ...) and the model field, or `label` when given.
  bool Finish(const char* network, int token, const char* model, const char* kind, const std::string& label = "",
              size_t count = 0) {
    // A failure here doesn't hold back the count block; it only shows in the result.
    const bool ok = !out->shapes || WriteDeviceShapes(network, token, model, items);
    // `count` matters only together with `label`; otherwise the number of records is shown.
    const std::string& shown = label.empty() ? field : label;
    WriteCountBlock(out->netlist, platform::StrFormat("*\t# OF %s %-10s : %zu\n", kind, shown.c_str(),
                                                      label.empty() ? records.size() : count));
    return ok;
  }
};

}  // namespace

bool SpiceOutputIsOpen() { return Open() != nullptr; }

bool CreateSpiceOutputFile(const char* name) {
  const std::string base = name ? name : "";
  CRunContext& run = CurrentRun();
  NetlistOutputs& out = CreateNetlistOutputs();
  // Fixed at creation, so later steps look at the outputs and not at the settings.
  out.shapes = run.settings.shapefile;
  LogRunMessage(">> CREATE OUTPUT SPICE FILE '%s' ...", base.c_str());
  if (out.shapes) LogRunMessage(">> CREATE DEVICE SHAPE FILE 'devshape.1' ...");
  // The name "chip" gives the result file "chip.1".
  const std::string file_name = base + ".1";
  if (base.empty() || !out.netlist.Open(BuildResultFilePath(file_name.c_str()), file_name)) {
    LogRunMessage("ERROR> CAN'T CREATE OUTPUT SIPCE FILE '%s' ...", base.c_str());
    ReleaseNetlistOutputs();
    MarkRunFailed();
    return false;
  }
  // If the shape files can't be created, the netlist is given up as well; the run has both or
  // neither.
  if (out.shapes && !OpenShapeFiles(out)) {
    ReleaseNetlistOutputs();
    MarkRunFailed();
    return false;
  }
  // The banner comes before the header section because its first line is the netlist's title.
  WriteBanner(out.netlist);
  CopyIncludeSection(out.netlist, "%%HEADER");
  return true;
}

bool CloseSpiceOutputFile(const char*) {
  NetlistOutputs* out = Open();
  if (!out) return true;
  // The closing section must be added before Finish ends the file.
  CopyIncludeSection(out->netlist, "%%END");
  bool ok = out->netlist.Finish();
  // The shape files are finished even when the netlist failed, because the call stands before the
  // "&&".
  if (out->shapes) ok = FinishShapeFiles(*out) && ok;
  return ok;
}

bool CopyNetlistToOutputPath(const char* name) {
  const std::string& target = CurrentRun().netlist_name;
  // Without a target name there is nothing to copy, which counts as success.
  if (target.empty()) return true;
  return CopyResultFileTo(name, target.c_str());
}

bool BeginSpiceCell(const char* ports, const char* globals) {
  NetlistOutputs* out = Open();
  if (!out) return true;
  CRunContext& run = CurrentRun();
  // Takes the deck's running cell, or the run's top cell when none is set.
  const CellRecord* cell = CurrentDeck().RunCell ? CurrentDeck().RunCell : run.top_cell;
  out->cell_name = cell ? cell->name : run.top_cell_name;
  out->cell_is_top = !cell || cell == run.top_cell;
  out->in_cell = true;
  out->netlist.Format("*'%s' LAYOUT CELL\n", out->cell_name.c_str());
  // The top cell's cards stand outside any .SUBCKT block, so it gets only a commented list of its
  // global names, and none at all when there are no such labels.
  if (out->cell_is_top) {
    out->subckt_open = false;
    CNodeNames global;
    global.Load(globals);
    std::vector<std::string> names;
    for (const TextRecord& label : global.Labels()) names.push_back(CNodeNames::FieldText(label.name, false));
    if (!names.empty()) WriteNameLines(out->netlist, names, "*.GLOBAL", "\n*.GLOBAL");
  } else {
    // The ports are named as the cards inside the block name their nodes, so that they connect.
    CNodeNames port;
    port.Load(ports);
    std::vector<std::string> names;
    for (const TextRecord& label : port.Labels()) names.push_back(CNodeNames::FieldText(label.name, true));
    // WriteSubcircuitCalls forms the called name with the same function, so calls and definitions
    // match. A "+" at the start of a line continues a SPICE card.
    const std::string head = ".SUBCKT " + CellOutputName(out->cell_name.c_str());
    WriteNameLines(out->netlist, names, head.c_str(), "\n+");
    out->subckt_open = true;
  }
  // Numbers start at 1 in each cell and run on over its networks: two MOS networks of 10 and 5
  // devices get M1 to M10 and M11 to M15.
  std::fill(std::begin(out->next_number), std::end(out->next_number), 1);
  BeginCoordinateBlock(*out);
  return true;
}

bool EndSpiceCell() {
  NetlistOutputs* out = Open();
  if (!out) return true;
  // Only a cell that opened a .SUBCKT block closes one; for the top cell the flag is false.
  if (out->subckt_open) {
    out->netlist.Append(".ENDS\n*\n");
    out->subckt_open = false;
  }
  EndCoordinateBlock(*out);
  out->in_cell = false;
  return true;
}

bool WriteSubcircuitCalls(const char* instances, const char* pins, const char* labels) {
  NetlistOutputs* out = Open();
  if (!out) return true;
  std::vector<InstancePinEntry> entries;
  std::string error;
  const std::string pin_path = WorkPinFilePath(pins ? pins : "");
  // A cell without a pin file has no calls to write.
  if (!platform::FileExists(pin_path)) return true;
  if (!DecodeInstancePinFile(pin_path, &entries, &error)) {
    LogRunMessage("ERROR> THE '%s' INSTANCE PIN FILE IS DAMAGED (%s) ...", pins ? pins : "", error.c_str());
    MarkRunFailed();
    return false;
  }
  CNodeNames names;
  names.Load(labels);
  std::vector<PlacedInstance> placed;
  // Pin entries and placed instances are matched by position alone. This index runs on over all
  // table records, so the expansion must give the instances in the order of the pin file.
  size_t entry = 0;
  int32_t calls = 0;
  bool ok = ForEachTableRecord(instances, [&](const CellRecord* child, const InstanceRecord& record) {
    // A record without a child cell takes no pin entry.
    if (!child) return true;
    const std::string output = CellOutputName(child->name);
    // An array becomes one call per element: 2 columns by 3 rows use six entries and write six X
    // cards.
    for (const PlacedInstance& element : ExpandInstanceRecord(record, child)) {
      // Running out of entries stops the walk and fails the run; the calls written before stay in
      // the netlist.
      if (entry >= entries.size()) {
        LogRunMessage("ERROR> THE '%s' INSTANCE PIN FILE HAS FEWER ENTRIES THAN '%s' ...", pins ? pins : "",
                      instances ? instances : "");
        MarkRunFailed();
        return false;
      }
      CCard card(*out, names, kCardX, "X");
      // These are nodes of the calling cell, named with its own labels. The called cell's name
      // must follow the nodes, as an X card takes it last.
      for (const InstancePinRecord& pin : entries[entry].pins) card.Node(pin.parent_node);
      ++entry;
      card.Field(" %s", output);
      card.End();
      ++calls;
      placed.push_back(element);
      // The shape record carries the card's number, which is known only now.
      placed.back().number = card.Number();
    }
    return true;
  });
  // Runs even after a failed walk, with the instances placed up to then.
  if (out->shapes) ok = WriteInstanceShapes(placed) && ok;
  if (calls > 0) WriteCountBlock(out->netlist, platform::StrFormat("*\t# OF SUBCKT CALL : %d\n", calls));
  return ok;
}

bool WriteMosCards(const char* network, const char* model, const char* netlist, const char* labels) {
  CNetworkCards<MosRecord> n;
  // False only for a network that couldn't be read; no open netlist or no records is a success.
  if (!n.Begin(network, model, netlist, labels)) return !n.failed;
  for (const MosRecord& r : n.records) {
    CCard card(*n.out, n.names, kCardM, "M");
    card.Node(r.sd1);
    card.Node(r.gate);
    card.Node(r.sd2);
    // With -2 the card has three nodes and the model follows at once; otherwise the substrate is
    // the fourth.
    if (r.substrate != -2) card.Node(r.substrate);
    card.Field("%10s ", n.field);
    card.Text(platform::StrFormat("W=%gU L=%gU", r.w, r.l));
    // A negative value means not measured and is left out, while 0 is written as "AS=0P". The
    // shape record below follows the same rule.
    if (r.as >= 0) card.Real(" AS=%gP", r.as);
    if (r.ps >= 0) card.Real(" PS=%gU", r.ps);
    if (r.ad >= 0) card.Real(" AD=%gP", r.ad);
    if (r.pd >= 0) card.Real(" PD=%gU", r.pd);
    card.End();
    if (!n.Shapes()) continue;
    // The record keeps the node numbers, including -1, and not the names that the card shows.
    DeviceShapeItem item{r.id, kCardM, card.Number(), {r.sd1, r.gate, r.sd2}, {}};
    if (r.substrate != -2) item.terminals.push_back(r.substrate);
    if (r.as >= 0) item.parameters.push_back({"AS", Value("%gP", r.as)});
    if (r.ps >= 0) item.parameters.push_back({"PS", Value("%gU", r.ps)});
    if (r.ad >= 0) item.parameters.push_back({"AD", Value("%gP", r.ad)});
    if (r.pd >= 0) item.parameters.push_back({"PD", Value("%gU", r.pd)});
    n.items.push_back(std::move(item));
  }
  return n.Finish(network, kShapeKindTransistor, model, "MOSEF");
}

// Writes LDD devices as M cards, so they share the number sequence of the MOS cards in the cell.
bool WriteLddCards(const char* network, const char* model, const char* netlist, const char* labels, int type1,
                   int type2) {
  CNetworkCards<LddRecord> n;
  if (!n.Begin(network, model, netlist, labels)) return !n.failed;
  for (const LddRecord& r : n.records) {
    CCard card(*n.out, n.names, kCardM, "M");
    card.Node(r.drain);
    card.Node(r.gate);
    card.Node(r.source);
    if (r.substrate != -2) card.Node(r.substrate);
    card.Field("%10s ", n.field);
    if (r.w >= 0) card.Real(" W=%gU", r.w);
    if (r.l >= 0) card.Real(" L=%gU", r.l);
    card.Text(" $LDD");
    // type1 and type2 are character codes, with -1 for none: 'N' and 'P' give "$LDD[NP]", 'N'
    // alone "$LDD[N]". Without type1, type2 is ignored and no brackets are written.
    if (type1 != -1) {
      card.Text("[");
      card.Text(std::string(1, static_cast<char>(type1)));
      if (type2 != -1) card.Text(std::string(1, static_cast<char>(type2)));
      card.Text("]");
    }
    card.End();
    if (!n.Shapes()) continue;
    DeviceShapeItem item{r.id, kCardM, card.Number(), {r.drain, r.gate, r.source}, {}};
    if (r.substrate != -2) item.terminals.push_back(r.substrate);
    if (r.l >= 0) item.parameters.push_back({"L", Value("%gU", r.l)});
    if (r.w >= 0) item.parameters.push_back({"W", Value("%gU", r.w)});
    n.items.push_back(std::move(item));
  }
  return n.Finish(network, kShapeKindTransistor, model, "LDD");
}

bool WriteBjtCards(const char* network, const char* model, const char* netlist, const char* labels) {
  CNetworkCards<BjtRecord> n;
  if (!n.Begin(network, model, netlist, labels)) return !n.failed;
  for (const BjtRecord& r : n.records) {
    // Q cards have their own number sequence, though their shape records are of the same
    // transistor kind as those of M cards.
    CCard card(*n.out, n.names, kCardQ, "Q");
    card.Node(r.collector);
    card.Node(r.base);
    card.Node(r.emitter);
    if (r.substrate != -2) card.Node(r.substrate);
    card.Field("%10s ", n.field);
    if (r.emitter_share > 0) card.Real(" $EA=%gP", r.emitter_share);
    card.End();
    if (!n.Shapes()) continue;
    DeviceShapeItem item{r.id, kCardQ, card.Number(), {r.collector, r.base, r.emitter}, {}};
    if (r.emitter_share >= 0) item.parameters.push_back({"AREA", Value("%gP", r.emitter_share)});
    n.items.push_back(std::move(item));
  }
  return n.Finish(network, kShapeKindTransistor, model, "BJT");
}

bool WriteCapacitorCards(const char* network, const char* model, const char* netlist, const char* labels) {
  CNetworkCards<CapacitorRecord> n;
  if (!n.Begin(network, model, netlist, labels)) return !n.failed;
  // Must come before the loop, since a card takes its number when it is created.
  SortById(&n.records);
  // The card shows the model only when one is given and the format asks for it; the count block
  // names it, or the network, in either case.
  const bool named = model && *model && PassiveModels();
  for (const CapacitorRecord& r : n.records) {
    CCard card(*n.out, n.names, kCardC, "C");
    card.Node(r.node1);
    card.Node(r.node2);
    card.Real("%gP", r.capacitance);
    card.Substrate(r.substrate);
    if (named) card.Field(" $[%s]", model);
    card.End();
    if (!n.Shapes()) continue;
    // VALUE is formatted just as on the card, so the two texts agree.
    DeviceShapeItem item{r.id, kCardC, card.Number(), {r.node1, r.node2}, {{"VALUE", Value("%gP", r.capacitance)}}};
    if (r.area >= 0) item.parameters.push_back({"CA", Value("%gP", r.area)});
    n.items.push_back(std::move(item));
  }
  return n.Finish(network, kShapeKindCapacitor, model, "CAPACITOR");
}

bool WriteDiodeCards(const char* network, const char* model, const char* netlist, const char* labels) {
  CNetworkCards<DiodeRecord> n;
  if (!n.Begin(network, model, netlist, labels)) return !n.failed;
  SortById(&n.records);
  for (const DiodeRecord& r : n.records) {
    CCard card(*n.out, n.names, kCardD, "D");
    card.Node(r.anode);
    card.Node(r.cathode);
    // The model stands before the area and perimeter; these two are told apart on the card only by
    // order and unit.
    card.Field("%10s ", n.field);
    card.Text(platform::StrFormat("%gP %gU", r.area, r.perimeter));
    card.Substrate(r.substrate);
    card.End();
    if (!n.Shapes()) continue;
    DeviceShapeItem item{r.id, kCardD, card.Number(), {r.anode, r.cathode}, {}};
    if (r.area >= 0) item.parameters.push_back({"DA", Value("%gP", r.area)});
    if (r.perimeter >= 0) item.parameters.push_back({"DP", Value("%gU", r.perimeter)});
    n.items.push_back(std::move(item));
  }
  return n.Finish(network, kShapeKindDiode, model, "DIODE");
}

bool WriteResistorCards(const char* network, const char* model, const char* netlist, const char* labels) {
  CNetworkCards<ResistorRecord> n;
  if (!n.Begin(network, model, netlist, labels)) return !n.failed;
  const bool named = model && *model && PassiveModels();
  // The records aren't sorted here, so the numbers follow the order of the network file.
  for (const ResistorRecord& r : n.records) {
    CCard card(*n.out, n.names, kCardR, "R");
    card.Node(r.node1);
    card.Node(r.node2);
    card.Real("%g", r.resistance);
    card.Substrate(r.substrate);
    if (named) card.Field(" $[%s]", model);
    // Width and length are added only when positive; a zero is left out as well.
    if (r.w > 0) card.Real(" $W=%g", r.w);
    if (r.l > 0) card.Real(" $L=%g", r.l);
    card.End();
    if (!n.Shapes()) continue;
    DeviceShapeItem item{r.id, kCardR, card.Number(), {r.node1, r.node2}, {{"VALUE", Value("%g", r.resistance)}}};
    if (r.area >= 0) item.parameters.push_back({"RA", Value("%gP", r.area)});
    n.items.push_back(std::move(item));
  }
  return n.Finish(network, kShapeKindResistor, model, "RESISTOR");
}

bool WriteElementCards(const char* network, const char* model, const char* netlist, const char* labels) {
  CNetworkCards<ElementRecord> n;
  if (!n.Begin(network, model, netlist, labels)) return !n.failed;
  // The slash sets the element's name off from the nodes before it; the count block shows the same
  // text.
  const std::string element = std::string("/") + (model ? model : "");
  int32_t cards = 0;
  for (const ElementRecord& r : n.records) {
    // An element without terminals has no card, no number and no shape record.
    if (r.count < 1) continue;
    CCard card(*n.out, n.names, kCardXB, "XB");
    // Keeps the loop and the copy into the shape record inside the record's node array when the
    // count is larger.
    const int32_t terminals = std::min(r.count, kMaxElementTerminals);
    for (int32_t k = 0; k < terminals; ++k) card.Node(r.nodes[k]);
    card.Field("%7s", element);
    // The "$" opens the comment part once for both values, so it comes before either is written.
    if (r.perimeter != 0 || r.area != 0) card.Text(" $");
    if (r.perimeter > 0) card.Real("PERI=%gU ", r.perimeter);
    if (r.area > 0) card.Real("AREA=%gP", r.area);
    card.End();
    ++cards;
    if (!n.Shapes()) continue;
    DeviceShapeItem item{r.id, kCardXB, card.Number(), std::vector<int32_t>(r.nodes, r.nodes + terminals), {}};
    if (r.perimeter >= 0) item.parameters.push_back({"PERI", Value("%gU", r.perimeter)});
    if (r.area >= 0) item.parameters.push_back({"AREA", Value("%gP", r.area)});
    n.items.push_back(std::move(item));
  }
  // When no record had terminals, neither a count block nor shape records are written.
  if (cards == 0) return true;
  // Passes the number of cards, as skipped records don't count: 10 records with 3 lacking
  // terminals show 7.
  return n.Finish(network, kShapeKindResistor, model, "ELEMENT", element, size_t(cards));
}

}  // namespace engine
