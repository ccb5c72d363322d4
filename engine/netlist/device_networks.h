#pragma once
// GENERATE DEVICE NETWORK: one builder per device kind reads the net files of the device's terminals
// (".CON", sorted by device id, then node) and the parameter files of its layers (device_parameters.h) and
// writes the device network file (".NET"): a 32-bit record count, then one record per device in increasing
// device id, little-endian, padding zero. Terminal nodes no pair names are -1; a substrate node is -1 when
// the substrate net file has no pair for the device and -2 when no substrate file was given. W and L are
// in micrometres, areas in square micrometres, perimeters in micrometres (database units are 0.001 um).
//
// A device that is connected wrongly is reported and left out; the other devices of its kind are written.
// A value that cannot be computed (a zero width or area below a division) is written as 0 with "WARNING>
// DEVICE %d : VALUE CANNOT BE COMPUTED, WRITTEN AS 0.". A builder that builds no device writes no file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ResistorRecord {
  int32_t id, node1, node2, substrate;
  double w, l, area, resistance;
};
struct DiodeRecord {
  int32_t id, anode, cathode, substrate;
  double area, perimeter;
};
struct CapacitorRecord {
  int32_t id, node1, node2, substrate;
  double area, capacitance;
};
struct MosRecord {
  int32_t id, gate, sd1, sd2, substrate, padding;
  double w, l, as, ad, ps, pd;
};
struct LddRecord {
  int32_t id, gate, source, drain, substrate, padding;
  double w, l;
};
struct BjtRecord {
  int32_t id, base, emitter, collector, substrate, padding;
  double area;           // square database units
  double emitter_share;  // square micrometres
};
inline constexpr int kMaxElementTerminals = 100;
struct ElementRecord {
  int32_t id, count;
  int32_t nodes[kMaxElementTerminals];
  double area, perimeter;
};
static_assert(sizeof(ResistorRecord) == 48 && sizeof(DiodeRecord) == 32 && sizeof(CapacitorRecord) == 32 &&
                  sizeof(MosRecord) == 72 && offsetof(MosRecord, w) == 24 && sizeof(LddRecord) == 40 &&
                  sizeof(BjtRecord) == 40 && sizeof(ElementRecord) == 424 && offsetof(ElementRecord, area) == 408,
              "device network records sit at their file offsets");

// The work file of a network name (".NET").
std::string WorkNetworkFilePath(const char* name);

// Count-plus-records transfers of each kind. A missing file reads as no devices (true); a damaged one is
// refused after "ERROR> THE '%s' NETWORK FILE IS DAMAGED (...) ..." with the run marked failed.
template <class R>
bool ReadNetworkFile(const char* name, std::vector<R>* records);
template <class R>
bool WriteNetworkFile(const char* name, const std::vector<R>& records);
// For tools: false with `error` naming the byte offset of the fault.
template <class R>
bool DecodeNetworkFile(const std::string& path, std::vector<R>* records, std::string* error);

// The builders; net file names may be empty where a terminal is optional (the substrate).
bool GenerateResistorNetwork(const char* terminals, const char* substrate, const char* network, double sheet);
bool GenerateDiodeNetwork(const char* anode, const char* cathode, const char* substrate, const char* network);
bool GenerateCapacitorNetwork(const char* terminal1, const char* terminal2, const char* substrate,
                              const char* network, double area_coefficient, double perimeter_coefficient);
bool GenerateMosNetwork(const char* gate, const char* source_drain, const char* substrate, const char* network,
                        const char* source_drain_parameters);
bool GenerateLddNetwork(const char* gate, const char* source, const char* drain, const char* substrate,
                        const char* network);
bool GenerateBjtNetwork(const char* collector, const char* base, const char* emitter, const char* substrate,
                        const char* network, const char* emitter_area);
bool GenerateElementNetwork(const char* element, int terminal_files, const char* t1, const char* t2,
                            const char* t3, const char* t4, const char* network);

}  // namespace engine
