#pragma once
// Labels on nets: ID LABEL turns a layer's raw layout texts into label records, ATTACH gives each label
// the region it lies on (the labels left over go on to the next layer of a chain), PRE ATTACH collects
// the attached labels as "6PAD", POST ATTACH maps them to compact nodes with the SAMELAB (one name on
// two nodes) and MULTILAB (two names on one node) reports, and VIRTUAL WIRING ties labels of one power
// or ground class, or of one name with one suffix, by giving them the node of the first of them.

#include <cstdint>

#include "engine/layers/edit_texts.h"

namespace engine {

inline constexpr char kPreAttachLabels[] = "6PAD";

// ">> IDENTIFY THE '%s' LAYER TEXT TO '%s' LAYER": the raw text file of `input` as `output`'s label
// file, each name through CheckPowerGroundLabel (refused labels left out). Nothing is written when the
// raw file is missing.
bool IdentifyLayerText(const char* input, const char* output);
// Copies the ".TXT" label file of `from` to `to` (nothing when the names are equal).
bool CopyLayerFile(const char* from, const char* to);

// Empties the attached-label array of PRE ATTACH.
void InitTextArray();
// Attaches the labels of `texts` (its ".ETX" file when from_edit_file is 1, else its ".TXT" file) to the
// regions of `conductor` and writes those left over as `unattached`'s ".TXT" file, in (x, y) order.
bool AttachTextLayer(const char* conductor, const char* texts, const char* unattached, int from_edit_file);
bool DisplayUnattachedText(const char* file, const char* texts);
// Sorts the attached labels by (x, y) and writes them as `name` ("6PAD").
bool WriteAttachedLabels(const char* name);

// SAMELAB and MULTILAB cases of the last GenerateLabelNodes.
struct LabelReportCounts {
  int64_t samelab = 0;
  int64_t multilab = 0;
};
LabelReportCounts LastLabelReportCounts();
// POST ATTACH: `input`'s labels with compact nodes, one per (name, node), as `output`. A label whose node
// lies outside the relation table fails the step.
bool GenerateLabelNodes(const char* input, const char* output);

// Whether two labels are wired: both with a power (ground) suffix, given or from a built-in name, or the
// same other suffix and the same name, case ignored.
bool AreLabelsVirtuallyWired(const char* a, const char* b);
// VIRTUAL WIRING: sets every label's second node (its own node when `enabled` is false, else the node of
// the first label of its wiring class in file order) and writes `output`.
bool VirtualWiring(const char* input, const char* output, bool enabled);
// a when a < 0; else the second node of the first label whose node is a; else a.
int32_t MappedLabelNode(const TextRecord* labels, int64_t n, int32_t a);

}  // namespace engine
