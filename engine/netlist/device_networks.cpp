/*
 * Builds one table of records per device kind by merging the net files of its terminals on the
 * device id and adding sizes looked up in parameter files. A builder steps a CDeviceWalk from
 * device to device, turns the nodes of each terminal file into record fields, then takes widths,
 * areas and perimeters by id from CWidthCursor and CIdValues. The merge and the width cursor only
 * move forward, so they depend on input sorted by device id. Resistors, diodes, capacitors, LDD
 * devices and box elements are finished in a single pass. MOS and bipolar transistors need a
 * second pass, because transistors on the same region share its area and the total must be known
 * first.
 */
#include "engine/netlist/device_networks.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/layers/record_sorts.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/counted_records.h"
#include "engine/netlist/device_parameters.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/touch_nets.h"

namespace engine {
namespace {

constexpr int32_t kNoNode = -1;
constexpr int32_t kNoSubstrateFile = -2;
// Starting value of the minimum search in CDeviceWalk::Next. It doubles as the end mark, so a
// device id has to be smaller than this to be returned.
constexpr int32_t kEndOfFile = 2147483646;
// Node ranges of the junction and emitter tables wider than this are refused as out of memory.
constexpr int64_t kMaxNodeRange = int64_t(1) << 28;

bool Given(const char* name) { return name && *name; }

// The net files of one device kind walked in parallel, device by device.
class CDeviceWalk {
 public:
  // The order of the names fixes the file index that Nodes and HasFile take later. A name that is
  // null or empty still gets a slot with an empty list, so the substrate keeps its index whether
  // or not it was given.
  bool Open(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      files_.emplace_back();
      given_.push_back(Given(n));
      if (Given(n) && !ReadNetFile(n, &files_.back())) return false;
    }
    // Nodes is usable only after Next has returned true, since begin_ and end_ are still empty
    // here.
    heads_.assign(files_.size(), 0);
    return true;
  }
  // The next device id (records below 1 skipped); false at the end of every file.
  bool Next(int32_t* id) {
    // Picks the smallest id at the head of the files. With heads at 3 and 5, the first call
    // returns 3 and gives the second file an empty range; the next call returns 5 if the first
    // file has nothing in between.
    int32_t best = kEndOfFile;
    for (size_t f = 0; f < files_.size(); ++f) {
      while (heads_[f] < files_[f].size() && files_[f][heads_[f]].first < 1) ++heads_[f];
      if (heads_[f] < files_[f].size()) best = std::min(best, files_[f][heads_[f]].first);
    }
    if (best == kEndOfFile) return false;
    for (size_t f = 0; f < files_.size(); ++f) {
      begin_.resize(files_.size());
      end_.resize(files_.size());
      // Takes the run of records with the chosen id. A file that lacks the device gets begin equal
      // to end, which Nodes turns into an empty list.
      size_t e = heads_[f];
      while (e < files_[f].size() && files_[f][e].first == best) ++e;
      begin_[f] = heads_[f];
      end_[f] = e;
      // Moving the head past the run is what makes the next call find a larger id.
      heads_[f] = e;
    }
    *id = best;
    return true;
  }
  // The nodes file f has for the current device, in node order.
  std::vector<int32_t> Nodes(size_t f) const {
    std::vector<int32_t> out;
    for (size_t k = begin_[f]; k < end_[f]; ++k) out.push_back(files_[f][k].second);
    return out;
  }
  bool HasFile(size_t f) const { return given_[f]; }

 private:
  std::vector<std::vector<NodeRecord>> files_;
  std::vector<bool> given_;
  std::vector<size_t> heads_, begin_, end_;
};

// A parameter file of one record per id, looked up by id.
class CIdValues {
 public:
  bool Read(const char* name, const char* suffix) { return ReadParameterFile(name, suffix, &records_); }
  double Value(int32_t id) const {
    if (records_.empty()) return 0;
    // The records are expected to hold consecutive ids, so the position is the distance from the
    // first id: with a first id of 5, id 7 is at position 2. The subtraction is done in 64 bits so
    // that distant ids cannot overflow.
    const int64_t k = int64_t(id) - records_.front().id;
    // An id outside the range, or one that does not match the record at its position, gives 0.
    // Callers cannot tell this from a stored 0.
    if (k < 0 || k >= int64_t(records_.size()) || records_[size_t(k)].id != id) return 0;
    return records_[size_t(k)].value;
  }
  const std::vector<ParameterRecord>& Records() const { return records_; }

 private:
  std::vector<ParameterRecord> records_;
};

// A width file walked in increasing device id: the values of each device.
class CWidthCursor {
 public:
  bool Read(const char* name) { return ReadParameterFile(name, kWidthSuffix, &records_); }
  // Sum and count of the device's values; devices must be asked in increasing id.
  void Values(int32_t id, double* sum, int* count) {
    *sum = 0;
    *count = 0;
    while (next_ < records_.size() && records_[next_].id < id) ++next_;
    // Scans with its own index and leaves next_ at the device's first record, so asking for the
    // same id again gives the same result. Ids the caller skipped are passed over by the next
    // call.
    for (size_t k = next_; k < records_.size() && records_[k].id == id; ++k) *sum += records_[k].value, ++*count;
  }
  const std::vector<ParameterRecord>& Records() const { return records_; }

 private:
  std::vector<ParameterRecord> records_;
  size_t next_ = 0;
};

// Keeps "no substrate file" apart from "file given, but no node for this device". With several
// nodes the first is used and each further one logs the warning, so three nodes log it twice.
int32_t Substrate(const CDeviceWalk& walk, size_t f, const char* warning) {
  if (!walk.HasFile(f)) return kNoSubstrateFile;
  const std::vector<int32_t> nodes = walk.Nodes(f);
  for (size_t k = 1; k < nodes.size(); ++k) LogRunMessage("%s", warning);
  return nodes.empty() ? kNoNode : nodes.front();
}

// The first node of a terminal; every further one logs the line and is ignored.
int32_t FirstNode(const CDeviceWalk& walk, size_t f, const char* warning) {
  const std::vector<int32_t> nodes = walk.Nodes(f);
  for (size_t k = 1; k < nodes.size(); ++k) LogRunMessage("%s", warning);
  return nodes.empty() ? kNoNode : nodes.front();
}

// a / b, or 0 with the device's warning when it cannot be computed.
double Quotient(double a, double b, int32_t id) {
  // The finite test also catches an overflowing quotient and a NaN operand, so neither infinity
  // nor NaN gets into a record through here.
  if (b != 0 && std::isfinite(a / b)) return a / b;
  LogRunMessage("WARNING> DEVICE %d : VALUE CANNOT BE COMPUTED, WRITTEN AS 0.", id);
  return 0;
}

// Having no devices counts as success.
template <class R>
bool Finish(const char* network, const std::vector<R>& records) {
  if (records.empty()) return true;
  return WriteNetworkFile(network, records);
}

// Returns false so that a builder can report and fail in one statement.
bool OutOfMemory() {
  ReportOutOfMemory();
  return false;
}

}  // namespace

// An empty base path is passed on as it is; appending the suffix would make it look like a usable
// file name.
std::string WorkNetworkFilePath(const char* name) {
  const std::string base = BuildWorkFilePath(name);
  return base.empty() ? base : base + ".NET";
}

template <class R>
bool ReadNetworkFile(const char* name, std::vector<R>* records) {
  return ReadCountedWorkFile(WorkNetworkFilePath(name), name, "NETWORK", records);
}
template <class R>
bool WriteNetworkFile(const char* name, const std::vector<R>& records) {
  return WriteCountedWorkFile(WorkNetworkFilePath(name), name, "NETWORK", records.data(), records.size());
}
template <class R>
bool DecodeNetworkFile(const std::string& path, std::vector<R>* records, std::string* error) {
  return DecodeCountedFile(path, records, error);
}

// The templates are defined in this source file, so other files can link only against the kinds
// instantiated here. A new record type needs its own line below.
#define SUITE_NETWORK_RECORD(R)                                                  \
  template bool ReadNetworkFile<R>(const char*, std::vector<R>*);                \
  template bool WriteNetworkFile<R>(const char*, const std::vector<R>&);         \
  template bool DecodeNetworkFile<R>(const std::string&, std::vector<R>*, std::string*);
SUITE_NETWORK_RECORD(ResistorRecord)
SUITE_NETWORK_RECORD(DiodeRecord)
SUITE_NETWORK_RECORD(CapacitorRecord)
SUITE_NETWORK_RECORD(MosRecord)
SUITE_NETWORK_RECORD(LddRecord)
SUITE_NETWORK_RECORD(BjtRecord)
SUITE_NETWORK_RECORD(ElementRecord)
#undef SUITE_NETWORK_RECORD

bool GenerateResistorNetwork(const char* terminals, const char* substrate, const char* network, double sheet) {
  if (Given(substrate))
    LogRunMessage(">> GENERATE THE RESISTOR NETWORK FILE '%s' FROM '%s' AND '%s' NET FILE", network, terminals,
                  substrate);
  else
    LogRunMessage(">> GENERATE THE RESISTOR NETWORK FILE '%s' FROM '%s' NET FILE", network, terminals);
  // An allocation that fails while the tables grow ends as a reported failure and a false result
  // instead of an exception in the caller.
  try {
    CDeviceWalk walk;
    CWidthCursor widths;
    CIdValues areas;
    if (!walk.Open({terminals, substrate}) || !widths.Read(network) || !areas.Read(network, kAreaSuffix))
      return false;
    std::vector<ResistorRecord> out;
    int32_t id = 0;
    while (walk.Next(&id)) {
      // Both ends of the resistor come from the same net file, so exactly two nodes are needed.
      // Their order is the file's node order and says nothing about direction.
      const std::vector<int32_t> nodes = walk.Nodes(0);
      if (nodes.size() >= 3) {
        LogRunMessage("WARNING> RESISTOR %d IS CONNECTED MORE THAN 2 TERMINALS", id);
        continue;
      }
      if (nodes.size() == 1) {
        LogRunMessage("WARNING> RESISTOR %d IS CONNECTED LESS THAN 2 TERMINALS", id);
        continue;
      }
      // Reached when the device occurs only in the substrate file; it is dropped without a
      // message.
      if (nodes.empty()) continue;
      ResistorRecord r{};
      r.id = id;
      r.node1 = nodes[0];
      r.node2 = nodes[1];
      r.substrate = Substrate(walk, 1, "WARNING> RES SUB MULTIPLELY CONNECTED.");
      double sum = 0;
      int count = 0;
      widths.Values(id, &sum, &count);
      // The width values of the device cover both ends, so half their sum is the mean width. Ends
      // of 2000 and 2000 with an area of 10000000 give w = 2000 and l = 5000, written as 2 and 5
      // micrometres.
      const double w = sum / 2, area = areas.Value(id);
      const double l = w > 0 && area > 0 ? area / w : 0;
      r.w = w / 1000;
      r.l = l / 1000;
      r.area = area / 1e6;
      // Sheet resistance times the number of squares: a sheet value of 100 with l = 5 and w = 2
      // gives 250. A zero width goes through the warning in Quotient and gives 0.
      r.resistance = Quotient(sheet * r.l, r.w, id);
      ReportUnconnectedResistor(r);
      out.push_back(r);
    }
    return Finish(network, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

bool GenerateDiodeNetwork(const char* anode, const char* cathode, const char* substrate, const char* network) {
  if (Given(substrate))
    LogRunMessage(">> GENERATE THE DIODE NETWORK FILE '%s' FROM '%s', '%s' AND '%s' NET FILES", network, anode,
                  cathode, substrate);
  else
    LogRunMessage(">> GENERATE THE DIODE NETWORK FILE '%s' FROM '%s' AND '%s' NET FILES", network, anode, cathode);
  try {
    CDeviceWalk walk;
    CIdValues areas, perimeters;
    if (!walk.Open({anode, cathode, substrate}) || !areas.Read(network, kAreaSuffix) ||
        !perimeters.Read(network, kPerimeterSuffix))
      return false;
    std::vector<DiodeRecord> out;
    int32_t id = 0;
    while (walk.Next(&id)) {
      DiodeRecord r{};
      r.id = id;
      // Several anode nodes keep the diode with the first of them, whereas several cathode nodes
      // drop it below.
      r.anode = FirstNode(walk, 0, "ERROR> DIODE TERM1 MULTIPLELY CONNECTED.");
      const std::vector<int32_t> cathodes = walk.Nodes(1);
      if (cathodes.size() > 1) {
        // Only this diode is left out; the others are written.
        LogRunMessage("ERROR> DIODE TERM2 MULTIPLELY CONNECTED.");
        continue;
      }
      r.cathode = cathodes.empty() ? kNoNode : cathodes.front();
      // Drops a diode with both sides on one node. This also covers a device found only in the
      // substrate file, where both sides are -1.
      if (r.anode == r.cathode) continue;
      r.substrate = Substrate(walk, 2, "WARNING> DIO SUB MULTIPLELY CONNECTED.");
      r.area = areas.Value(id) / 1e6;
      r.perimeter = perimeters.Value(id) / 1000;
      ReportUnconnectedDiode(r);
      out.push_back(r);
    }
    return Finish(network, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

bool GenerateCapacitorNetwork(const char* terminal1, const char* terminal2, const char* substrate,
                              const char* network, double area_coefficient, double perimeter_coefficient) {
  if (Given(substrate))
    LogRunMessage(">> GENERATE THE CAPACITOR NETWORK FILE '%s' BY '%s', '%s' AND '%s' NET FILES", network,
                  terminal1, terminal2, substrate);
  else
    LogRunMessage(">> GENERATE THE CAPACITOR NETWORK FILE '%s' BY '%s' AND '%s' NET FILES", network, terminal1,
                  terminal2);
  try {
    CDeviceWalk walk;
    CIdValues areas, perimeters;
    if (!walk.Open({terminal1, terminal2, substrate}) || !areas.Read(network, kAreaSuffix) ||
        !perimeters.Read(network, kPerimeterSuffix))
      return false;
    std::vector<CapacitorRecord> out;
    int32_t id = 0;
    while (walk.Next(&id)) {
      const std::vector<int32_t> t1 = walk.Nodes(0), t2 = walk.Nodes(1);
      if (t1.size() > 1 || t2.size() > 1) {
        // Both terminals are checked before the device is skipped, so one capacitor can log both
        // lines.
        if (t1.size() > 1) LogRunMessage("ERROR> CAP TERM1 MULTIPLELY CONNECTED.");
        if (t2.size() > 1) LogRunMessage("ERROR> CAP TERM2 MULTIPLELY CONNECTED.");
        continue;
      }
      CapacitorRecord r{};
      r.id = id;
      r.node1 = t1.empty() ? kNoNode : t1.front();
      r.node2 = t2.empty() ? kNoNode : t2.front();
      // A capacitor shorted to a single node, or with neither terminal connected, is left out
      // silently.
      if (r.node1 == r.node2) continue;
      r.substrate = Substrate(walk, 2, "WARNING> CAP SUB MULTIPLELY CONNECTED.");
      const double a = areas.Value(id), p = perimeters.Value(id);
      r.area = a / 1e6;
      // The coefficients apply per square micrometre and per micrometre. An area of 4000000 and a
      // perimeter of 8000 with coefficients 0.5 and 0.1 give 0.5 * 4 + 0.1 * 8 = 2.8.
      r.capacitance = area_coefficient * a / 1e6 + perimeter_coefficient * p / 1000;
      ReportUnconnectedCapacitor(r);
      out.push_back(r);
    }
    return Finish(network, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

namespace {

// Totals of one source/drain region, held in database units until the shares are written.
// BuildJunctionTable fills area and perimeter; GenerateMosNetwork then adds up width and takes the
// gate edges off perimeter.
struct Junction {
  double width = 0;  // the W of the transistors on the region, database units
  double area = 0;
  double perimeter = 0;
};

// The source/drain regions by node, from the region layer's area and perimeter files.
bool BuildJunctionTable(const char* name, std::vector<Junction>* table, int32_t* lo) {
  CIdValues areas, perimeters;
  if (!areas.Read(name, kAreaSuffix) || !perimeters.Read(name, kPerimeterSuffix)) return false;
  // The range spans both files, because a node may occur in just one of them. Nodes without a
  // record keep zeros.
  int32_t min = INT32_MAX, max = INT32_MIN;
  for (const auto* file : {&areas.Records(), &perimeters.Records()})
    for (const ParameterRecord& r : *file) min = std::min(min, r.id), max = std::max(max, r.id);
  table->clear();
  *lo = min;
  // With no records at all the table stays empty and *lo holds INT32_MAX, so callers have to test
  // for an empty table before using *lo.
  if (min > max) return true;
  if (int64_t(max) - min + 1 > kMaxNodeRange) return OutOfMemory();
  table->resize(size_t(int64_t(max) - min + 1));
  for (const ParameterRecord& r : areas.Records()) {
    const int64_t k = int64_t(r.id) - min;
    if (k < 0 || k >= int64_t(table->size())) LogRunMessage("WARNING> ERROR CODE 945.");
    else (*table)[size_t(k)].area = r.value;
  }
  for (const ParameterRecord& r : perimeters.Records()) {
    const int64_t k = int64_t(r.id) - min;
    if (k < 0 || k >= int64_t(table->size())) LogRunMessage("WARNING> ERROR CODE 946.");
    else (*table)[size_t(k)].perimeter = r.value;
  }
  return true;
}

}  // namespace

bool GenerateMosNetwork(const char* gate, const char* source_drain, const char* substrate, const char* network,
                        const char* source_drain_parameters) {
  if (Given(substrate))
    LogRunMessage(">> GENERATE THE MOS NETWORK FILE '%s' BY '%s', '%s' AND '%s' NET FILES", network, gate,
                  source_drain, substrate);
  else
    LogRunMessage(">> GENERATE THE MOS NETWORK FILE '%s' BY '%s' AND '%s' NET FILES", network, gate, source_drain);
  try {
    CDeviceWalk walk;
    if (!walk.Open({gate, source_drain, substrate})) return false;
    std::vector<MosRecord> out;
    std::vector<double> widths;  // W of each transistor in database units
    int32_t id = 0;
    while (walk.Next(&id)) {
      MosRecord r{};
      r.id = id;
      r.gate = FirstNode(walk, 0, "ERROR> MOS GATE MULTIPLELY CONNECTED.");
      const std::vector<int32_t> sd = walk.Nodes(1);
      // With a single node both sides get it, so sd1 equals sd2; with two, they follow the file's
      // node order.
      r.sd1 = r.sd2 = sd.empty() ? kNoNode : sd[0];
      if (sd.size() > 1) r.sd2 = sd[1];
      // Nodes from the third on are only reported; the transistor stays in the table.
      for (size_t k = 2; k < sd.size(); ++k) LogRunMessage("ERROR> MOS DRAIN MULTIPLELY CONNECTED.");
      r.substrate = Substrate(walk, 2, "ERROR> MOS SUB MULTIPLELY CONNECTED.");
      out.push_back(r);
    }
    // Leaves before the parameter files are opened, so a run without transistors does not depend
    // on them.
    if (out.empty()) return true;
    CWidthCursor width_file;
    CIdValues gate_areas;
    if (!width_file.Read(network) || !gate_areas.Read(network, kAreaSuffix)) return false;
    widths.resize(out.size());
    // The records were collected in increasing id, which is the order the width cursor requires.
    for (size_t k = 0; k < out.size(); ++k) {
      double sum = 0;
      int count = 0;
      width_file.Values(out[k].id, &sum, &count);
      // Half the sum over the source and drain edges, as for the resistor. A transistor with one
      // width record therefore gets half of that edge.
      const double w = sum / 2, g = gate_areas.Value(out[k].id);
      widths[k] = w;
      out[k].w = w / 1000;
      out[k].l = w > 0 && g > 0 ? g / w / 1000 : 0;
    }
    // Junctions: each source/drain region split among its transistors by their widths, less the gate edges.
    std::vector<Junction> table;
    int32_t lo = 0;
    if (!BuildJunctionTable(source_drain_parameters, &table, &lo)) return false;
    // Finds the junction of a node, or null when the node lies outside the table. The pointers
    // stay valid because the table is not resized after this point.
    auto slot = [&](int32_t node) -> Junction* {
      const int64_t k = int64_t(node) - lo;
      return table.empty() || k < 0 || k >= int64_t(table.size()) ? nullptr : &table[size_t(k)];
    };
    const std::vector<ParameterRecord>& wid = width_file.Records();
    size_t t = 0;
    for (const ParameterRecord& rec : wid) {
      Junction* j = slot(rec.node);
      if (!j) {
        LogRunMessage("WARNING> ERROR CODE 641");
        continue;
      }
      // The edge shared with the gate is no part of the junction's outer perimeter. It is taken
      // off before the transistor is looked up, so it counts even when no transistor has this id.
      j->perimeter -= rec.value;
      while (t < out.size() && out[t].id < rec.id) ++t;
      // Goes on rather than stopping, since the remaining records still have to reduce the
      // perimeters of their regions.
      if (t >= out.size()) continue;
      if (out[t].id > rec.id) {
        LogRunMessage("WARNING >> ERROR CODE 641-1");
        continue;
      }
      j->width += widths[t];
    }
    // Second walk over the same width records. It can start only now, because a share needs the
    // region's complete width and its fully reduced perimeter.
    size_t k = 0;
    for (size_t d = 0; d < out.size(); ++d) {
      MosRecord& r = out[d];
      while (k < wid.size() && wid[k].id < r.id) ++k;
      // The device's first width record fills as and ps, the second ad and pd. The counter also
      // advances for a record without a junction, so a missing source region does not move the
      // drain values into the source fields.
      for (int i = 0; k < wid.size() && wid[k].id == r.id; ++k, ++i) {
        const Junction* j = slot(wid[k].node);
        if (!j) {
          LogRunMessage("WARNING> ERROR CODE 642");
          continue;
        }
        if (i >= 2) {
          LogRunMessage("WARNING> ERROR CODE 643");
          continue;
        }
        // Two transistors with widths 2000 and 6000 on a region of area 16000000 get shares of
        // 0.25 and 0.75, that is 4 and 12 square micrometres.
        const double share = Quotient(widths[d], j->width, r.id);
        (i == 0 ? r.as : r.ad) = share * j->area / 1e6;
        (i == 0 ? r.ps : r.pd) = share * j->perimeter / 1000;
      }
      ReportUnconnectedMos(r);
    }
    return WriteNetworkFile(network, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

bool GenerateLddNetwork(const char* gate, const char* source, const char* drain, const char* substrate,
                        const char* network) {
  if (Given(substrate))
    LogRunMessage(">> GENERATE THE LDD NETWORK FILE '%s' BY '%s', '%s', '%s' AND '%s' NET FILES", network, gate,
                  source, drain, substrate);
  else
    LogRunMessage(">> GENERATE THE LDD NETWORK FILE '%s' BY '%s', '%s' AND '%s' NET FILES", network, gate, source,
                  drain);
  try {
    CDeviceWalk walk;
    CWidthCursor w1, w2;
    CIdValues areas;
    // The two width files are stored under the network name with "1" or "2" in front, while the
    // area file uses the plain name.
    const std::string n1 = std::string("1") + network, n2 = std::string("2") + network;
    if (!walk.Open({gate, source, drain, substrate}) || !w1.Read(n1.c_str()) || !w2.Read(n2.c_str()) ||
        !areas.Read(network, kAreaSuffix))
      return false;
    std::vector<LddRecord> out;
    int32_t id = 0;
    while (walk.Next(&id)) {
      LddRecord r{};
      r.id = id;
      r.gate = FirstNode(walk, 0, "ERROR> LDD GATE MULTIPLELY CONNECTED.");
      r.source = FirstNode(walk, 1, "ERROR> LDD SOURCE MULTIPLELY CONNECTED.");
      r.drain = FirstNode(walk, 2, "ERROR> LDD DRAIN MULTIPLELY CONNECTED.");
      r.substrate = Substrate(walk, 3, "ERROR> LDD SUB MULTIPLELY CONNECTED.");
      double s1 = 0, s2 = 0;
      int c1 = 0, c2 = 0;
      w1.Values(id, &s1, &c1);
      w2.Values(id, &s2, &c2);
      // Averages over the number of records found, not over a fixed two: 1000 and 1000 from one
      // file with 1000 and 1400 from the other give 4400 / 4 = 1100. A device without width
      // records divides by zero, so it gets the warning and a width of 0.
      const double w = Quotient(s1 + s2, c1 + c2, id), area = areas.Value(id);
      r.w = w / 1000;
      r.l = w > 0 && area > 0 ? area / w / 1000 : 0;
      ReportUnconnectedLdd(r);
      out.push_back(r);
    }
    return Finish(network, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

bool GenerateBjtNetwork(const char* collector, const char* base, const char* emitter, const char* substrate,
                        const char* network, const char* emitter_area) {
  if (Given(substrate))
    LogRunMessage(">> GENERATE THE BJT NETWORK FILE '%s' BY '%s', '%s', '%s' AND '%s' NET FILES", network,
                  collector, base, emitter, substrate);
  else
    LogRunMessage(">> GENERATE THE BJT NETWORK FILE '%s' BY '%s', '%s' AND '%s' NET FILES", network, collector,
                  base, emitter);
  try {
    CDeviceWalk walk;
    CIdValues areas, emitters;
    if (!walk.Open({collector, base, emitter, substrate}) || !areas.Read(network, kAreaSuffix) ||
        !emitters.Read(emitter_area, kAreaSuffix))
      return false;
    std::vector<BjtRecord> out;
    int32_t id = 0;
    while (walk.Next(&id)) {
      BjtRecord r{};
      r.id = id;
      r.collector = FirstNode(walk, 0, "WARNING> BJT COLLECTOR MULTIPLELY CONNECTED.");
      r.base = FirstNode(walk, 1, "WARNING> BJT BASE MULTIPLELY CONNECTED.");
      r.emitter = FirstNode(walk, 2, "WARNING> BJT EMITTER MULTIPLELY CONNECTED.");
      r.substrate = Substrate(walk, 3, "WARNING> BJT SUB MULTIPLELY CONNECTED.");
      // Kept in square database units, unlike the other device kinds; the conversion happens only
      // inside emitter_share.
      r.area = areas.Value(id);
      out.push_back(r);
    }
    // The emitter region's area split among the transistors on it by their own areas.
    const std::vector<ParameterRecord>& er = emitters.Records();
    std::vector<double> total;
    int32_t lo = er.empty() ? 0 : er.front().id;
    if (!er.empty()) {
      // Taking the range from the first and last record relies on ascending ids. The test for n <=
      // 0 refuses a file whose last id lies below its first.
      const int64_t n = int64_t(er.back().id) - lo + 1;
      if (n <= 0 || n > kMaxNodeRange) return OutOfMemory();
      total.assign(size_t(n), 0.0);
    }
    // Maps an emitter node to its place in total, or -1 for an unconnected emitter and for nodes
    // without an emitter region.
    auto index = [&](int32_t node) -> int64_t {
      const int64_t k = int64_t(node) - lo;
      return total.empty() || k < 0 || k >= int64_t(total.size()) ? -1 : k;
    };
    // Adds up the transistor areas on each emitter node before any share is computed, as the
    // divisor below has to be complete.
    for (const BjtRecord& r : out)
      if (index(r.emitter) >= 0) total[size_t(index(r.emitter))] += r.area;
    for (BjtRecord& r : out) {
      // Without an emitter region the share stays 0 from the zeroed record, and the transistor is
      // still written.
      if (index(r.emitter) < 0) {
        ReportUnconnectedBjt(r);
        continue;
      }
      const double share = emitters.Value(r.emitter);
      // Transistors of area 1000000 and 3000000 on an emitter region of 8000000 both get the
      // factor 8 / 4 = 2, so their shares are 2 and 6 square micrometres and add up to the
      // region's 8.
      r.emitter_share = r.area / 1e6 * Quotient(share, total[size_t(index(r.emitter))], r.id);
      ReportUnconnectedBjt(r);
    }
    return Finish(network, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

bool GenerateElementNetwork(const char* element, int terminal_files, const char* t1, const char* t2,
                            const char* t3, const char* t4, const char* network) {
  switch (terminal_files) {
    case 1:
      LogRunMessage(">> GENERATE THE ELEMENT '%s' NETWORK FILE '%s' FROM '%s' NET FILES", element, network, t1);
      break;
    case 2:
      LogRunMessage(">> GENERATE THE ELEMENT '%s' NETWORK FILE '%s' FROM '%s' AND '%s' NET FILES", element, network,
                    t1, t2);
      break;
    case 3:
      LogRunMessage(">> GENERATE THE ELEMENT '%s' NETWORK FILE '%s' FROM '%s', '%s' AND '%s' NET FILES", element,
                    network, t1, t2, t3);
      break;
    case 4:
      LogRunMessage(">> GENERATE THE ELEMENT '%s' NETWORK FILE '%s' FROM '%s', '%s', '%s' AND '%s' NET FILES",
                    element, network, t1, t2, t3, t4);
      break;
    default:
      LogRunMessage(">> CAN NOT GENERATE THE ELEMENT '%s' NETWORK FILE '%s'", element, network);
      // An unsupported number of terminal files is logged but returned as success, and nothing is
      // written.
      return true;
  }
  try {
    const char* names[4] = {t1, t2, t3, t4};
    CDeviceWalk walk;
    bool ok = true;
    // An initializer list has its length fixed at compile time, so each count needs its own call.
    // The default branch can only mean four here, because the first switch has already returned
    // for other counts.
    switch (terminal_files) {
      case 1: ok = walk.Open({names[0]}); break;
      case 2: ok = walk.Open({names[0], names[1]}); break;
      case 3: ok = walk.Open({names[0], names[1], names[2]}); break;
      default: ok = walk.Open({names[0], names[1], names[2], names[3]}); break;
    }
    CIdValues areas, perimeters;
    if (!ok || !areas.Read(network, kAreaSuffix) || !perimeters.Read(network, kPerimeterSuffix)) return false;
    std::vector<ElementRecord> out;
    int32_t id = 0;
    while (walk.Next(&id)) {
      ElementRecord r{};
      r.id = id;
      // Marks the slots past count as unconnected, where the zeroed record would show node 0.
      std::fill(std::begin(r.nodes), std::end(r.nodes), kNoNode);
      // Nodes are appended file by file, so those of t1 come before those of t2. The record does
      // not keep which file a node came from.
      for (int f = 0; f < terminal_files; ++f)
        for (int32_t node : walk.Nodes(size_t(f))) {
          // Once the array is full, each further node logs the line and is dropped, while the
          // element itself is kept with the nodes stored so far.
          if (r.count >= kMaxElementTerminals) {
            LogRunMessage("WARNING> TOO MANY TERMINALS OF BOX ELEMENT : THE MAXIMUM NUMBER OF TERMINALS IS '%d'.",
                          kMaxElementTerminals);
            continue;
          }
          r.nodes[r.count++] = node;
        }
      r.area = areas.Value(id) / 1e6;
      r.perimeter = perimeters.Value(id) / 1000;
      out.push_back(r);
    }
    return Finish(network, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

}  // namespace engine
