/*
 * Carries text labels from raw layout text to the nets they name, with a label file between
 * stages. Labels are filtered, then attached to conductors layer by layer, and what one layer
 * leaves over can be the input of the next. Attached labels gather in the array held by
 * NetState(), which has to be emptied before a chain of layers and written out after it. A later
 * stage replaces region nodes through LookupNode, drops duplicates and reports naming conflicts.
 * The last stage leaves each label's node alone and fills second_node, which MappedLabelNode then
 * reads.
 */
#include "engine/netlist/label_nodes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/nodal_table.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// Cases reported line by line; the next one prints a single "too many" line and later ones are
// only counted.
constexpr int64_t kReportLimit = 100;

LabelReportCounts g_counts;  // per thread of the run would be sounder, but runs are one per thread

// Case counts here, unlike in WiringClass, so "vdd" and "VDD" are two names in the SAMELAB and
// MULTILAB reports.
bool SameName(const TextRecord& a, const TextRecord& b) { return std::strncmp(a.name, b.name, 63) == 0; }

// The wiring class of a label: "" for none, "P", "G", or the upper-cased name and suffix.
std::string WiringClass(const char* label) {
  std::string name, suffix;
  SplitLabelSuffix(label, &name, &suffix);
  // A given suffix wins over the name: the built-in power and ground names are consulted only for
  // a label without one.
  if (suffix.empty()) {
    if (IsPowerName(name.c_str())) suffix = "P";
    else if (IsGroundName(name.c_str())) suffix = "G";
    else return "";
  }
  // Folding case before the test makes a suffix "p" the same class as "P". The name is dropped for
  // P and G, so all power labels share one class, while name "ck" with suffix "a" gives "CK:A" and
  // matches that name only.
  suffix = platform::ToUpperAscii(suffix);
  if (suffix == "P" || suffix == "G") return suffix;
  return platform::ToUpperAscii(name) + ":" + suffix;
}

}  // namespace

bool IdentifyLayerText(const char* input, const char* output) {
  LogRunMessage(">> IDENTIFY THE '%s' LAYER TEXT TO '%s' LAYER", input, output);
  std::vector<TextRecord> raw;
  bool missing = false;
  // A missing raw file counts as success with no output; any other read failure is returned as
  // false.
  if (!ReadRawTextFile(input, &raw, &missing)) return missing;
  std::vector<TextRecord> kept;
  kept.reserve(raw.size());
  // Taken by copy because the check is handed the name itself: whatever it leaves there is what
  // gets stored.
  for (TextRecord t : raw) {
    if (CheckPowerGroundLabel(t.name)) kept.push_back(t);
  }
  return WriteTextRecords(output, kept.data(), int64_t(kept.size()));
}

bool CopyLayerFile(const char* from, const char* to) { return CopyWorkTxtFile(from, to); }

void InitTextArray() { NetState().attached_labels.clear(); }

bool AttachTextLayer(const char* conductor, const char* texts, const char* unattached, int from_edit_file) {
  LogRunMessage(">> ATTACH '%s' TEXT LAYER TO '%s' LAYER", texts, conductor);
  LogRunMessage("   UNATTACHED '%s' TEXT LAYER TO '%s' LAYER", texts, unattached);
  std::vector<TextRecord> labels;
  if (!(from_edit_file == 1 ? ReadEditTextRecords(texts, &labels) : ReadTextFile(texts, &labels))) return false;
  // The leftover file is written even when there are no labels, so a next layer reading it finds
  // an empty file and not a stale one.
  if (labels.empty()) return WriteTextRecords(unattached, nullptr, 0);
  SortTextRecords(labels.data(), int64_t(labels.size()), 1);
  // Node 0 means "not attached" below, so nodes left from an earlier step must be cleared before
  // the regions are tried.
  for (TextRecord& t : labels) t.node = 0;
  CEdgeBufDiskQ layer(1);
  bool ok = true;
  if (ReadEdgeFile(conductor, &layer) > 0) {
    ok = AttributeTextsToPolygons(&layer, labels.data(), int64_t(labels.size()), 1, &NetState().attached_labels,
                                  nullptr, 0);
  }
  // An empty conductor and a failed read both skip the attribution with ok still true; only the
  // run's failed mark tells them apart. On an empty conductor every label is left over.
  layer.Reset();
  if (!ok || CurrentRun().failed) return false;
  std::vector<TextRecord> rest;
  for (const TextRecord& t : labels)
    if (t.node == 0) rest.push_back(t);
  return WriteTextRecords(unattached, rest.data(), int64_t(rest.size()));
}

bool DisplayUnattachedText(const char* file, const char* texts) {
  LogRunMessage(">> DISPLAY UNATTACHED TEXT OF '%s' TEXT LAYER", texts);
  std::vector<TextRecord> labels;
  return ReadTextFile(file, &labels);
}

bool WriteAttachedLabels(const char* name) {
  std::vector<TextRecord>& labels = NetState().attached_labels;
  // Sorts the shared array itself, so its order changes for later users too.
  SortTextRecords(labels.data(), int64_t(labels.size()), 1);
  return WriteTextRecords(name, labels.data(), int64_t(labels.size()));
}

LabelReportCounts LastLabelReportCounts() { return g_counts; }

bool GenerateLabelNodes(const char* input, const char* output) {
  // Reset before the first possible failure, so a step that fails early does not show the counts
  // of the previous one.
  g_counts = {};
  std::vector<TextRecord> labels;
  if (!ReadTextFile(input, &labels)) return false;
  for (TextRecord& t : labels) {
    const int32_t v = LookupNode(t.node);
    // Only a node that was valid before the lookup can be an error here; a label with a negative
    // node passes on with whatever the lookup gave.
    if (v < 0 && t.node >= 0) {
      LogRunMessage("ERROR> THE NODE %d OF '%s' LABEL IS NOT IN THE NODAL RELATION TABLE.", t.node, t.name);
      MarkRunFailed();
      return false;
    }
    t.node = v;
  }
  // The loop below compares neighbours only, so it needs equal names side by side, and equal nodes
  // side by side within a name.
  SortTextRecords(labels.data(), int64_t(labels.size()), 4);
  std::vector<TextRecord> names;
  // Index of the first label of the name being scanned; reports name its node as the first of each
  // pair.
  size_t current = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    const TextRecord& t = labels[i];
    if (names.empty() || !SameName(t, labels[current])) {
      current = i;
      names.push_back(t);
      continue;
    }
    // Same name on the same node is a plain duplicate. Name A on nodes 5, 5, 9 leaves A/5 and A/9
    // and counts one SAMELAB case, "5 AND 9".
    if (t.node == names.back().node) continue;
    ++g_counts.samelab;
    if (g_counts.samelab <= kReportLimit) {
      LogRunMessage("SAMELAB      :     %-10s %-10d AND         %-10d ...", t.name, labels[current].node, t.node);
    } else if (g_counts.samelab == kReportLimit + 1) {
      LogRunMessage("SAMELAB      :     THERE ARE TOO MANY SAMELAB ...");
    }
    names.push_back(t);
  }
  // Regrouped by node, since the second pass looks for different names next to each other on one
  // node.
  SortTextRecords(names.data(), int64_t(names.size()), 2);
  std::vector<TextRecord> nodes;
  for (const TextRecord& t : names) {
    if (nodes.empty() || t.node != nodes.back().node) {
      nodes.push_back(t);
      continue;
    }
    if (SameName(t, nodes.back())) continue;
    ++g_counts.multilab;
    const TextRecord* first = &nodes.back();
    // Walks back to the first label kept for this node so each report refers to it: names A, B, C
    // on node 7 give "A AND B" and "A AND C", two cases. All three stay in the output.
    for (size_t k = nodes.size(); k-- > 0 && nodes[k].node == t.node;) first = &nodes[k];
    if (g_counts.multilab <= kReportLimit) {
      LogRunMessage("MULTILAB     :     %-10d %-10s AND        %-10s ...", t.node, first->name, t.name);
    } else if (g_counts.multilab == kReportLimit + 1) {
      LogRunMessage("MULTILAB      :     THERE ARE TOO MANY MULTILAB ...");
    }
    nodes.push_back(t);
  }
  LogRunMessage(">> GENERATE %s.TXT FILE", output);
  // Runs one past the limit on purpose: the 101st label prints the dotted line that stands for the
  // rest.
  for (size_t i = 0; i < nodes.size() && int64_t(i) <= kReportLimit; ++i) {
    if (int64_t(i) < kReportLimit) LogRunMessage("   LABEL '%s' ---> %ld NODE", nodes[i].name, long(nodes[i].node));
    else LogRunMessage("   LABEL ....");
  }
  return WriteTextRecords(output, nodes.data(), int64_t(nodes.size()));
}

bool AreLabelsVirtuallyWired(const char* a, const char* b) {
  const std::string ca = WiringClass(a);
  // Two labels without a class must not match each other, hence the test for an empty class before
  // the comparison.
  return !ca.empty() && ca == WiringClass(b);
}

bool VirtualWiring(const char* input, const char* output, bool enabled) {
  std::vector<TextRecord> labels;
  if (!ReadTextFile(input, &labels)) return false;
  if (!enabled) {
    LogRunMessage("IGNORE VIRTUAL WIRE CONNECTION ...");
    for (TextRecord& t : labels) t.second_node = t.node;
    return WriteTextRecords(output, labels.data(), int64_t(labels.size()));
  }
  // Wiring is an equivalence on the labels' classes: every member takes the node of the class's first
  // member in file order, which the pairwise test over every later label gives too.
  std::unordered_map<std::string, size_t> first_of_class;
  for (size_t i = 0; i < labels.size(); ++i) {
    TextRecord& t = labels[i];
    const std::string c = WiringClass(t.name);
    if (c.empty()) {
      t.second_node = t.node;
      continue;
    }
    // emplace leaves an existing entry alone, so the class keeps pointing at its first label.
    const auto [it, inserted] = first_of_class.emplace(c, i);
    if (inserted) {
      t.second_node = t.node;
    } else {
      // The first label comes earlier in the file, so its second_node is already set. With VDD on
      // node 4 and a later VDD on node 9, both of class P, the second gets second_node 4 and keeps
      // node 9.
      const TextRecord& first = labels[it->second];
      LogRunMessage("VIRTUAL WIRING : '%s' AND '%s' ...", first.name, t.name);
      t.second_node = first.second_node;
    }
  }
  return WriteTextRecords(output, labels.data(), int64_t(labels.size()));
}

int32_t MappedLabelNode(const TextRecord* labels, int64_t n, int32_t a) {
  if (a < 0) return a;
  // A linear scan that stops at the first match; a null array acts as an empty one, and the node
  // comes back unchanged.
  for (int64_t i = 0; labels && i < n; ++i)
    if (labels[i].node == a) return labels[i].second_node;
  return a;
}

}  // namespace engine
