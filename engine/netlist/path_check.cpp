/*
 * Finds which kinds of label each net can reach through device channels and marks the nets that
 * meet a level's condition. The construction reads the labels and the devices' net files, turns
 * channel terminals into directed links between nodes, spreads the label classes along them and
 * writes one flag word per node. A level reads that table back and tests each word. The
 * construction must have succeeded first: its success flag and node range in the ERC state tell
 * the level whether the table exists and which node each entry stands for.
 */
#include "engine/netlist/path_check.h"

#include <algorithm>
#include <new>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/counted_records.h"
#include "engine/netlist/erc_checks.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/files.h"

namespace engine {
namespace {

constexpr uint32_t kChannel = 0x1, kControl = 0x2, kToPower = 0x4, kToGround = 0x8, kToOther = 0x10;
constexpr uint32_t kPowerLabel = 0x100, kGroundLabel = 0x200, kOtherLabel = 0x400;
// At four bytes a flag word, 2^28 nodes already take 1 GiB; a wider range is handled as running
// out of memory.
constexpr int64_t kMaxNodeRange = int64_t(1) << 28;

std::string TablePath() {
  const std::string base = BuildWorkFilePath(kPathTableName);
  return base.empty() ? base : base + ".TAB";
}

bool Fail(bool out_of_memory) {
  if (out_of_memory) ReportOutOfMemory();
  MarkRunFailed();
  return false;
}

// The label's class bit and its label flag.
void LabelBits(const TextRecord& t, uint32_t* path, uint32_t* label) {
  // The bit pairs differ in meaning: `path` marks what a node can reach, `label` what it carries
  // itself.
  if (WildcardMatch("*:P", t.name)) *path = kToPower, *label = kPowerLabel;
  else if (WildcardMatch("*:G", t.name)) *path = kToGround, *label = kGroundLabel;
  else *path = kToOther, *label = kOtherLabel;
}

}  // namespace

bool DecodePathTable(const std::string& path, std::vector<PathTableEntry>* entries, std::string* error) {
  return DecodeCountedFile(path, entries, error);
}

bool ErcConstructPathNets() {
  LogRunMessage(">> ERC CHECK : CONSTRUCT THE NETS OF PATHCHK");
  CErcState& s = ErcState();
  // The flag and the old table go first, so that an early return cannot leave an earlier
  // construction's result in use.
  s.path_built = false;
  const std::string table_path = TablePath();
  if (!table_path.empty()) platform::RemoveFile(table_path);
  try {
    std::vector<TextRecord> labels;
    if (!ReadTextFile("9PAD", &labels)) return false;
    std::vector<NodeRecord> channel, control;
    for (const DeviceDefinition& e : CurrentRun().devices.definitions) {
      const bool mos = e.kind == 1, bjt = e.kind == 32, res = e.kind == 8;
      if (!mos && !bjt && !res) continue;
      const int files = res ? 1 : 2;
      for (int k = 0; k < files; ++k) {
        const std::string& name = e.terminal_ids[k];
        if (name.empty() || !platform::FileExists(WorkConFilePath(name.c_str()))) {
          LogRunMessage("ERROR> CANNOT READ THE '%s' NET FILE OF PATHCHK ...", name.c_str());
          return Fail(false);
        }
        std::vector<NodeRecord> pairs;
        if (!ReadNetFile(name.c_str(), &pairs)) return false;
        // A resistor's one file holds channel terminals. For the other two kinds the first file
        // holds the control terminal and the second the channel terminals.
        std::vector<NodeRecord>& into = res || k == 1 ? channel : control;
        into.insert(into.end(), pairs.begin(), pairs.end());
      }
    }
    // Success without a table: a level run after this logs its read error and selects nothing, but
    // does not fail the run.
    if (channel.empty()) return true;
    // Brings the records of a device together for the grouping below and puts its lowest node
    // first.
    std::stable_sort(channel.begin(), channel.end(), [](const NodeRecord& a, const NodeRecord& b) {
      return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    // The range covers both lists, so their nodes have an index without a test. Labels do not
    // count towards it, which is why theirs is tested.
    for (const auto* v : {&channel, &control})
      for (const NodeRecord& r : *v) lo = std::min(lo, r.second), hi = std::max(hi, r.second);
    if (int64_t(hi) - lo + 1 > kMaxNodeRange) return Fail(true);
    const size_t n = size_t(int64_t(hi) - lo + 1);
    std::vector<uint32_t> flags(n, 0);
    auto at = [&](int32_t node) -> int64_t {
      const int64_t k = int64_t(node) - lo;
      return k >= 0 && k < int64_t(n) ? k : -1;
    };
    // Must come before the links are built, because the supply tests there read these label flags.
    for (const TextRecord& t : labels) {
      uint32_t path = 0, label = 0;
      LabelBits(t, &path, &label);
      if (at(t.node) >= 0) flags[size_t(at(t.node))] |= label;
    }
    // Links from the first channel node of every device to each further one, never into a supply net.
    std::vector<std::pair<int32_t, int32_t>> links;  // (from index, to index)
    for (size_t i = 0; i < channel.size();) {
      size_t j = i;
      while (j < channel.size() && channel[j].first == channel[i].first) ++j;
      const int64_t f = at(channel[i].second);
      for (size_t k = i; k < j; ++k) {
        const int64_t m = at(channel[k].second);
        flags[size_t(m)] |= kChannel;
        if (k == i || m == f) continue;
        // The two directions are decided separately. With terminals 5, a power net, and 7, a plain
        // net, only the link 5 -> 7 is made: power spreads out to 7, but no class enters 5 through
        // the device.
        if (!(flags[size_t(m)] & (kPowerLabel | kGroundLabel))) links.emplace_back(int32_t(f), int32_t(m));
        if (!(flags[size_t(f)] & (kPowerLabel | kGroundLabel))) links.emplace_back(int32_t(m), int32_t(f));
      }
      i = j;
    }
    for (const NodeRecord& r : control) flags[size_t(at(r.second))] |= kControl;
    std::stable_sort(links.begin(), links.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // After the running sum, the links of node v lie from first[v] up to first[v + 1]. Three links
    // from nodes 0, 0 and 2 with n = 3 give 0, 2, 2, 3, so node 1 has none. The links must be
    // sorted by their source for this.
    std::vector<size_t> first(n + 1, 0);
    for (const auto& l : links) ++first[size_t(l.first) + 1];
    for (size_t k = 0; k < n; ++k) first[k + 1] += first[k];
    // Each label's class along the links, each node visited once per class.
    std::vector<int32_t> stack;
    for (const TextRecord& t : labels) {
      uint32_t bit = 0, label = 0;
      LabelBits(t, &bit, &label);
      const int64_t start = at(t.node);
      // A start that already has the bit was reached from an earlier label of the same class,
      // which also covers whatever lies beyond it.
      if (start < 0 || (flags[size_t(start)] & bit)) continue;
      flags[size_t(start)] |= bit;
      stack.assign(1, int32_t(start));
      while (!stack.empty()) {
        const int32_t v = stack.back();
        stack.pop_back();
        for (size_t e = first[size_t(v)]; e < first[size_t(v) + 1]; ++e) {
          const int32_t u = links[e].second;
          if (flags[size_t(u)] & bit) continue;
          // Set when the node is pushed, not when it is popped, so a loop of channels cannot push
          // it again.
          flags[size_t(u)] |= bit;
          stack.push_back(u);
        }
      }
    }
    std::vector<PathTableEntry> entries(n);
    for (size_t k = 0; k < n; ++k) entries[k] = {flags[k], 0};
    std::string error;
    if (table_path.empty() ||
        !WriteWorkFileBytes(table_path, EncodeCountedRecords(entries.data(), entries.size()), &error)) {
      LogRunMessage("ERROR> CANNOT WRITE THE FILE FOR RELATIONAL TABLE OF NET ...");
      return Fail(false);
    }
    // Set only once the table is written, together with the range that gives entry k the node
    // path_min + k.
    s.path_built = true;
    s.path_min = lo;
    s.path_max = hi;
    return true;
  } catch (const std::bad_alloc&) {
    return Fail(true);
  }
}

bool ErcPathchkLevel(int level) {
  LogRunMessage(">> ERC CHECK : PATHCHK LEVEL %d", level);
  ResetErcFlags();
  const CErcState& s = ErcState();
  std::vector<PathTableEntry> entries;
  std::string bytes, error;
  const std::string path = TablePath();
  const bool present = s.path_built && !path.empty() && platform::ReadWholeFile(path, &bytes, &error);
  // The count is compared in 64 bits with the range of the construction, since a table of another
  // size would match flags to the wrong nodes.
  const bool sound = present && DecodeCountedRecords(bytes, &entries, &error) &&
                     int64_t(entries.size()) == int64_t(s.path_max) - s.path_min + 1;
  if (!sound) {
    LogRunMessage("ERROR> CANNOT READ THE FILE FOR RELATIONAL TABLE OF NET ...");
    if (present) MarkRunFailed();  // a table of the wrong size is damaged, not merely missing
    entries.clear();
  }
  for (size_t k = 0; k < entries.size(); ++k) {
    const uint32_t f = entries[k].flags;
    bool hit = false;
    switch (level) {
      // A net carrying a supply label is left out even though it meets the path test: a ground net
      // has the ground path bit from its own label.
      case 1: hit = !(f & (kPowerLabel | kGroundLabel)) && (f & kChannel) && (f & kToGround) && !(f & kToPower); break;
      case 2: hit = !(f & (kPowerLabel | kGroundLabel)) && (f & kChannel) && (f & kToPower) && !(f & kToGround); break;
      case 3: hit = !(f & (kToPower | kToGround)); break;
      // Supply labels need no test of their own, because a labelled node in the range also has the
      // path bit of its class.
      case 4: hit = !(f & (kOtherLabel | kToPower | kToGround | kToOther)); break;
      default: break;
    }
    if (hit) MarkErcNode(int32_t(s.path_min + int64_t(k)));
  }
  MergeErcFlags();
  return true;
}

}  // namespace engine
