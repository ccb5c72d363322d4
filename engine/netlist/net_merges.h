#pragma once
// MERGE NET (a net file copied, or two merged), MERGE CAP and MERGE DIODE (parallel devices with equal
// terminals become one, and the device regions are renumbered to match), and MERGE THE DEVICE REGION ID
// (the device-region layer of a device kind from one layer or two).

#include <cstdint>
#include <vector>

namespace engine {

// ">> COPY THE NET FILE TO '%s' FROM '%s'" and the record counts.
bool CopyNetFile(const char* source, const char* target);
// ">> GENERATE NET FILE '%s' BY MERGING '%s' AND '%s' NET FILES": both sorted files merged by (device id,
// node), of equal heads the second file's first, a record equal in both fields to the one before dropped.
bool MergeNetFiles(const char* first, const char* second, const char* target);

// The capacitor merge: `network`'s capacitors (and the device-region edge file of that name, whose edges
// carry the device id) become `output`'s, parallel capacitors summed, capacitors between two supply nets
// dropped, and in lumped mode (the run's lumpcap setting) every capacitor turned into capacitors to the
// ground node (the node of the first label matching "*:G" in `labels`). Every region of the edge file,
// rewritten as `output`'s, carries the final id of its capacitor, or 0 when the capacitor was dropped.
bool MergeSameCapacitors(const char* network, const char* output, const char* labels);
// The diode merge: parallel diodes summed in area and perimeter; no lumped mode, no supply test.
bool MergeSameDiodes(const char* network, const char* output, const char* labels);
// The id map of the last merge: index an original id, the final id (0 dropped); ids outside map to
// themselves.
const std::vector<int32_t>& LastMergeIdMap();

// ">> GENERATE THE DEVICE REGION ID '%s' FROM '%s' LAYER": the layer's edge file copied to `id`.
bool GenerateDeviceRegionId(const char* layer, const char* id);
// ">> GENERATE THE DEVICE REGION ID '%s' BY MERGING '%s' AND '%s'": both layers' edges as one sorted file.
bool MergeDeviceRegionIds(const char* first, const char* second, const char* id);

}  // namespace engine
