/*
 * Gathers which shape ids touch which node of a netlist and writes the result as a net map.
 * PrepareBackAnnotateNet comes first: it hangs a fresh state on the current netlist outputs, with
 * the labels and one id list per node. BackAnnotateNet may then run for several layers, adding
 * touching pairs through AddBackAnnotationId, and WriteBackAnnotateNetMap takes the state away and
 * writes it. Without netlist outputs or state these steps succeed and collect or write nothing.
 * DecodeNetMap reads the same format back and needs no state.
 */
#include "engine/netlist/back_annotation.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/netlist_outputs.h"
#include "engine/netlist/touch_nets.h"
#include "formats/big_endian.h"
#include "formats/shape_files.h"
#include "platform/base/files.h"

namespace engine {
namespace sf = formats::shape_files;
namespace {

constexpr uint16_t kNodeBegin = 0x3000;
constexpr uint16_t kNodeEnd = 0x3100;
constexpr int32_t kNetMapVersion = 4000;

struct BackAnnotationState {
  std::vector<TextRecord> labels;
  // Holds indexes into labels, so labels must not be reordered once this is filled.
  std::unordered_map<int32_t, size_t> first_label;  // node -> its first label
  std::vector<std::vector<int32_t>> ids;             // per node 0 .. largest
};

// Null before the prepare step and again once the map step has taken the state. The annotation is
// an untyped pointer, so the cast relies on PrepareBackAnnotateNet having put this type there.
BackAnnotationState* State() {
  NetlistOutputs* out = CurrentNetlistOutputs();
  return out ? static_cast<BackAnnotationState*>(out->annotation.get()) : nullptr;
}

// Follows one wire and no further: if the first label on node 7 has second node 3, ids of 7 go to
// 3, even when a label on 3 points on to 2. A node without a label stands for itself.
int32_t MappedNode(const BackAnnotationState& s, int32_t node) {
  const auto it = s.first_label.find(node);
  return it == s.first_label.end() ? node : s.labels[it->second].second_node;
}

// A missing file counts as an empty layer. Errors are taken from the run's failed mark, so a run
// that had failed earlier also gives false once the file exists.
bool ReadEdges(const char* layer, std::vector<EdgeRecord>* edges) {
  edges->clear();
  if (!platform::FileExists(WorkDatFilePath(layer))) return true;
  CEdgeBufDiskQ queue(0);
  ReadEdgeFile(layer, &queue);
  EdgeRecord e;
  while (queue.ReadNext(&e)) edges->push_back(e);
  return !CurrentRun().failed;
}

// The names of a node in the map: the distinct names (case ignored, the first spelling kept) of the
// labels on it or wired to it when a label is on it and there are several; else its first label's name
// or its number.
std::vector<std::string> NodeNames(const BackAnnotationState& s, int32_t node) {
  const auto first = s.first_label.find(node);
  std::vector<std::string> names;
  if (first != s.first_label.end()) {
    std::unordered_set<std::string> seen;
    for (const TextRecord& label : s.labels) {
      if (label.node != node && label.second_node != node) continue;
      if (seen.insert(FoldName(label.name)).second) names.push_back(label.name);
    }
  }
  // A single distinct name falls through, so its spelling comes from the first label on the node,
  // even if an earlier label wired to it differs in case.
  if (names.size() > 1) return names;
  if (first != s.first_label.end()) return {s.labels[first->second].name};
  return {std::to_string(node)};
}

void Put16(std::string* out, uint16_t v) { sf::PutToken(out, v); }

}  // namespace

bool PrepareBackAnnotateNet(const char* labels) {
  LogRunMessage(">> PREPARE BACK-ANNOATATE NET ...");
  NetlistOutputs* out = CurrentNetlistOutputs();
  if (!out) return true;  // no netlist: the checker's run
  out->annotation = std::make_shared<BackAnnotationState>();
  BackAnnotationState& s = *State();
  // Unreadable labels do not fail the step: nodes then stand for themselves and are named by their
  // numbers.
  if (!ReadTextFile(labels ? labels : "", &s.labels)) s.labels.clear();
  // emplace leaves an existing entry alone, so the earliest label of a node wins.
  for (size_t i = 0; i < s.labels.size(); ++i) s.first_label.emplace(s.labels[i].node, i);
  // Node numbers index the lists directly: a highest number of 5 gives six lists, 0 to 5, and a
  // negative one still gives a list for node 0.
  const int32_t largest = std::max<int32_t>(CurrentDeck().HighestNodeNumber, 0);
  s.ids.assign(size_t(largest) + 1, {});
  return true;
}

void AddBackAnnotationId(int32_t node, int32_t id) {
  BackAnnotationState* s = State();
  if (!s || id < 0 || node < 0 || size_t(node) >= s->ids.size()) return;
  const int32_t mapped = MappedNode(*s, node);
  // The range is checked again because the mapped number comes from a label and may lie outside
  // the lists. Such an id is dropped silently.
  if (mapped < 0 || size_t(mapped) >= s->ids.size()) return;
  s->ids[size_t(mapped)].push_back(id);
}

bool BackAnnotateNet(const char* nodes, const char* ids) {
  LogRunMessage(">> BACK-ANNOATATE NET '%s' FROM '%s' ...", ids ? ids : "", nodes ? nodes : "");
  if (!State()) return true;
  // The touch sweep pairs the first ids of the two layers: the id layer's shapes go in with their ids there.
  std::vector<EdgeRecord> shapes;
  if (!ReadEdges(ids ? ids : "", &shapes)) return false;
  if (shapes.empty() || !platform::FileExists(WorkDatFilePath(nodes ? nodes : ""))) return true;
  const std::string keyed = std::string("9BAKID") + (ids ? ids : "");
  CEdgeBufDiskQ writer(1);
  for (EdgeRecord e : shapes) {
    // The sweep reports tags, so the polygon number, which is the id here, is copied there: a
    // shape with polygon 12 touching node 5 yields the pair (5, 12). The copy goes to a layer of
    // its own name, leaving the source layer as it was.
    e.tag = e.polygon;
    if (!writer.AddRecord(e)) return false;
  }
  if (!writer.EndWrite(0) || !WriteEdgeFile(keyed.c_str(), &writer)) {
    MarkRunFailed();
    return false;
  }
  writer.Reset();
  CEdgeBufDiskQ a(0), b(1);
  const int32_t na = ReadEdgeFile(nodes, &a);
  const int32_t nb = ReadEdgeFile(keyed.c_str(), &b);
  std::vector<NodeRecord> pairs;
  // An empty side means no pairs and no error; a failed read is caught by the run's mark in the
  // return below. The node layer must stay the first argument, since the pairs are used as node,
  // then id.
  const bool ok = na <= 0 || nb <= 0 || SweepTouchingNodes(&a, &b, &pairs);
  for (const NodeRecord& p : pairs) AddBackAnnotationId(p.first, p.second);
  return ok && !CurrentRun().failed;
}

bool WriteBackAnnotateNetMap(const char* name) {
  const std::string base = name ? name : "";
  LogRunMessage(">> CREATE OUTPUT BACK-ANNOATATE NET-MAP FILE '%s' ...", base.c_str());
  NetlistOutputs* out = CurrentNetlistOutputs();
  if (!out || !out->annotation) return true;
  // The sets go with this step, whatever becomes of the map.
  const std::shared_ptr<void> held = std::move(out->annotation);
  BackAnnotationState* owned = static_cast<BackAnnotationState*>(held.get());
  const std::string file_name = base + ".1";
  CResultText file;
  if (base.empty() || !file.Open(BuildResultFilePath(file_name.c_str()), file_name)) {
    LogRunMessage("ERROR> CAN'T CREATE OUTPUT SIPCE FILE '%s' ...", base.c_str());
    MarkRunFailed();
    return false;
  }
  std::string bytes;
  Put16(&bytes, 1);
  Put16(&bytes, 2);
  sf::PutInt(&bytes, kNetMapVersion);
  Put16(&bytes, 42);
  for (size_t node = 0; node < owned->ids.size(); ++node) {
    std::vector<int32_t>& ids = owned->ids[node];
    if (ids.empty()) continue;
    // unique drops only neighbouring duplicates, so the sort must come first: 9, 4, 9 becomes 4,
    // 9.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const std::vector<std::string> names = NodeNames(*owned, static_cast<int32_t>(node));
    Put16(&bytes, kNodeBegin);
    sf::PutInt(&bytes, static_cast<int32_t>(node));
    sf::PutInt(&bytes, static_cast<int32_t>(names.size()));
    for (const std::string& n : names) {
      if (!sf::PutString(&bytes, n)) {
        LogRunMessage("ERROR> A NAME OF THE '%s' NET-MAP FILE IS TOO LONG ...", file_name.c_str());
        MarkRunFailed();
        return false;
      }
    }
    sf::PutInt(&bytes, static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) sf::PutInt(&bytes, id);
    Put16(&bytes, kNodeEnd);
    // Flushing at 64 KiB keeps the buffer small. The test runs between nodes, so one large node
    // may exceed it.
    if (bytes.size() >= (size_t(1) << 16)) {
      file.Append(bytes);
      bytes.clear();
    }
  }
  Put16(&bytes, 255);
  file.Append(bytes);
  return file.Finish();
}

// Nodes decoded before a fault stay in entries, so a caller must check the result before using
// them.
bool DecodeNetMap(const std::string& bytes, std::vector<NetMapEntry>* entries, std::string* error) {
  entries->clear();
  formats::CBigEndianInput in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + " at byte " + std::to_string(in.Position());
    return false;
  };
  uint16_t t1 = 0, t2 = 0, t3 = 0;
  int32_t version = 0;
  if (!in.U16(&t1) || !in.U16(&t2) || !in.I32(&version) || !in.U16(&t3) || t1 != 1 || t2 != 2 ||
      version != kNetMapVersion || t3 != 42)
    return fail("a bad header");
  for (;;) {
    uint16_t token = 0;
    if (!in.U16(&token)) return fail("no end token");
    if (token == 255) return true;
    if (token != kNodeBegin) return fail("an unknown token");
    NetMapEntry e;
    int32_t k = 0, m = 0;
    // A name takes at least its two length bytes, so a count that the remaining input cannot hold
    // is refused before the loop.
    if (!in.I32(&e.node) || !in.I32(&k) || k < 0 || !in.Has(uint64_t(k), 2)) return fail("a bad name count");
    for (int32_t i = 0; i < k; ++i) {
      uint16_t length = 0;
      std::string text;
      if (!in.U16(&length) || (length > 0 && !in.Bytes(length, &text))) return fail("a bad name");
      // The stored length includes the closing zero: "VDD" has length 4 and loses its last byte
      // here. Length 0 gives an empty text, on which pop_back must not be called.
      if (!text.empty()) text.pop_back();
      e.names.push_back(text);
    }
    // The size test comes before the resize, so a damaged count cannot ask for more memory than
    // the input could fill.
    if (!in.I32(&m) || m < 0 || !in.Has(uint64_t(m), 4)) return fail("a bad id count");
    e.ids.resize(size_t(m));
    for (int32_t& id : e.ids)
      if (!in.I32(&id)) return fail("a short id list");
    if (!in.U16(&token) || token != kNodeEnd) return fail("no node end token");
    entries->push_back(std::move(e));
  }
}

}  // namespace engine
