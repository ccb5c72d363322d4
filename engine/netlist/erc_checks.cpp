/*
 * Keeps one selection flag per node and narrows the selection through a chain of electrical
 * checks. InitErcModule empties the node range, ReadErcEdgeFile widens it layer by layer and
 * SetErcFlags then sizes the table from it, so these run in that order before a check. A check
 * reads net pairs, labels or both, turns candidates into marks and ends in MergeErcFlags, which
 * makes the marks the candidates of the next check. The table lives in the shared state behind
 * ErcState, so checks pass their result on through it alone. A check that returns false has not
 * merged.
 */
#include "engine/netlist/erc_checks.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "engine/layers/edge_files.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/netlist/nodal_table.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/text.h"

namespace engine {

// Defined here because the header only forward-declares CEdgeBufDiskQ: destroying the unique_ptr
// members needs the complete type.
CErcState::~CErcState() = default;

// Created on first use inside the net state. The slot is a shared_ptr<void>, so the cast holds
// only as long as nothing but a CErcState is stored there; make_shared keeps the right deleter.
CErcState& ErcState() {
  std::shared_ptr<void>& slot = NetState().erc;
  if (!slot) slot = std::make_shared<CErcState>();
  return *static_cast<CErcState*>(slot.get());
}

namespace {

// Selection tables over more nodes than this are refused as out of memory.
constexpr int64_t kMaxNodeRange = int64_t(1) << 28;

// The flag of a node, or null when there is no table or the node lies outside the range; callers
// must test it. With a range of 10 to 14, node 12 is entry 2. The subtraction is done in 64 bits
// because the range may span negative and positive ids. The pointer dies when the table is
// rebuilt.
int32_t* Flag(int32_t node) {
  CErcState& s = ErcState();
  if (s.flags.empty() || node < s.range_min || node > s.range_max) return nullptr;
  return &s.flags[size_t(int64_t(node) - s.range_min)];
}

const char* CountName(int code) {
  switch (code) {
    case 3: return "LT";
    case 4: return "LE";
    case 5: return "EQ";
    case 6: return "NE";
    case 7: return "GT";
    case 8: return "GE";
    default: return "??";
  }
}

// The labels of a check with their virtual-wiring classes.
struct CLabelClasses {
  std::vector<TextRecord> labels;
  // The first label of a node decides: later labels on the same node do not change its class.
  std::unordered_map<int32_t, int32_t> class_of;               // node -> the second node of its first label
  std::unordered_map<int32_t, std::vector<int32_t>> members;  // class -> its label nodes, once each

  // A null or empty name means no labels and succeeds, which leaves every node in a class of its
  // own. Labels with node -1 stay in `labels` but join no class.
  bool Read(const char* name) {
    if (name && *name && !ReadTextFile(name, &labels)) return false;
    for (const TextRecord& t : labels) {
      if (t.node == -1) continue;
      // The member is added only when the node is new, which keeps a node with several labels from
      // being listed twice.
      if (class_of.emplace(t.node, t.second_node).second) members[t.second_node].push_back(t.node);
    }
    return true;
  }
  // A node without a label is its own class, so callers can map net-file nodes without checking
  // for labels first.
  int32_t Class(int32_t node) const {
    auto it = class_of.find(node);
    return it == class_of.end() ? node : it->second;
  }
  // Every node joined with a label matching `rule`, once.
  template <class F>
  void ForJoinedNodes(const char* rule, F f) const {
    // Classes already handled. With labels on nodes 4 and 9 that both have second node 2, a match
    // on either calls f for 4 and 9, and a second match in the class adds nothing.
    std::unordered_set<int32_t> done;
    for (const TextRecord& t : labels) {
      if (t.node == -1 || !MatchNetName(rule, t.name)) continue;
      const int32_t c = Class(t.node);
      if (!done.insert(c).second) continue;
      auto it = members.find(c);
      if (it == members.end()) {
        f(t.node);
        continue;
      }
      for (int32_t n : it->second) f(n);
    }
  }
};

// Second half of a DISC check: whatever was not cleared counts as marked. It has to run after the
// clearing, since a mark set first would still be overwritten by ClearErcNode but the cleared
// nodes must be 0 here to be passed over.
void RemainingCandidatesMarked() {
  for (int32_t& f : ErcState().flags)
    if (f == -1) f = 1;
}

bool OutOfMemory() {
  ReportOutOfMemory();
  return false;
}

// Groups of label indexes (file order inside each, groups by their first member) by a key.
template <class Key>
std::vector<std::vector<size_t>> GroupLabels(size_t n, Key key) {
  std::unordered_map<decltype(key(0)), size_t> index;
  std::vector<std::vector<size_t>> groups;
  for (size_t i = 0; i < n; ++i) {
    // The candidate group number is the current group count; emplace ignores it when the key is
    // already known, so `it->second` is right in both cases.
    auto [it, fresh] = index.emplace(key(i), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  return groups;
}

// Every pair i < j of a group whose `other` keys differ, in (i, j) order, in time linear in the group and
// the pairs: a jump table skips each run of the i's own key.
template <class F>
void ForDifferingPairs(const std::vector<size_t>& group, const std::vector<int64_t>& other, F f) {
  const size_t g = group.size();
  // Entry p is the first position after p whose key differs from p's, or g. Filled from the back
  // so each entry can reuse the next one: keys A, A, B give 2, 2, 3.
  std::vector<size_t> next_different(g + 1, g);
  for (size_t p = g; p-- > 0;)
    next_different[p] = p + 1 < g && other[group[p + 1]] == other[group[p]] ? next_different[p + 1] : p + 1;
  for (size_t i = 0; i < g; ++i) {
    const int64_t own = other[group[i]];
    for (size_t j = i + 1; j < g;) {
      if (other[group[j]] == own) {
        // The position reached is the end or a different key, so each jump is followed by a
        // reported pair or by the end of the loop. For A, A, B the pairs are (0, 2) and (1, 2).
        j = next_different[j];
        continue;
      }
      f(group[i], group[j]);
      ++j;
    }
  }
}

// Numbers the names in order of first appearance, ignoring ASCII case, so later comparisons are on
// integers: "VDD", "gnd", "vdd" become 0, 1, 0.
std::vector<int64_t> NameKeys(const std::vector<TextRecord>& labels) {
  std::unordered_map<std::string, int64_t> ids;
  std::vector<int64_t> keys(labels.size());
  for (size_t i = 0; i < labels.size(); ++i)
    keys[i] = ids.emplace(platform::ToUpperAscii(labels[i].name), int64_t(ids.size())).first->second;
  return keys;
}

}  // namespace

bool InitErcModule() {
  LogRunMessage(">> INITIALIZE THE ERC CHECK MODULE");
  CErcState& s = ErcState();
  // The minimum starts above the maximum: SetErcFlags takes that as an empty range, and the first
  // edge read replaces both.
  s.range_min = 2147483646;
  s.range_max = -2147483646;
  s.flags.clear();
  s.flags.shrink_to_fit();
  return true;
}

// A layer that yields no edges leaves the range as it was and is no error in itself; the result
// comes from the run's failed flag, so an earlier failure also gives false.
bool ReadErcEdgeFile(const char* layer) {
  LogRunMessage("   READ THE '%s' EDGE FILE", layer);
  CErcState& s = ErcState();
  CEdgeBufDiskQ q(13);
  if (ReadEdgeFile(layer, &q) > 0) {
    EdgeRecord e;
    while (q.ReadNext(&e)) s.range_min = std::min(s.range_min, e.tag), s.range_max = std::max(s.range_max, e.tag);
  }
  q.Reset();
  return !CurrentRun().failed;
}

bool SetErcFlags() {
  LogRunMessage("   SET THE ERC FLAGS");
  CErcState& s = ErcState();
  s.flags.clear();
  if (s.range_min > s.range_max) return true;
  // Counted in 64 bits, because the span of two 32-bit ids can exceed 32 bits. The limit is tested
  // before allocating; at the limit the table takes 1 GiB.
  const int64_t n = int64_t(s.range_max) - s.range_min + 1;
  if (n > kMaxNodeRange) return OutOfMemory();
  try {
    s.flags.assign(size_t(n), -1);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  return true;
}

bool ResetErcFlags() {
  LogRunMessage("   RESET THE ERC FLAGS");
  std::fill(ErcState().flags.begin(), ErcState().flags.end(), -1);
  return true;
}

// Each flag is decided from its old value in one pass, so a mark that becomes -1 is not dropped
// again. 0 stays 0, which is why a dropped node cannot return before a reset. Merging twice
// without marks in between empties the selection.
void MergeErcFlags() {
  LogRunMessage("   MERGE THE ERC FLAGS");
  for (int32_t& f : ErcState().flags) f = f == -1 ? 0 : f == 1 ? -1 : f;
}

// Only a candidate can be marked. This is what makes a check narrow the selection: a node dropped
// earlier stays at 0 even if it meets the new condition.
void MarkErcNode(int32_t node) {
  if (int32_t* f = Flag(node); f && *f == -1) *f = 1;
}

// Clears candidates and marks alike, and MarkErcNode cannot bring the node back afterwards.
void ClearErcNode(int32_t node) {
  if (int32_t* f = Flag(node)) *f = 0;
}

// After a merge the selected nodes hold -1, not 1, so the test is against 0. With a fresh table
// and no check run, every node of the range is selected.
bool IsErcNodeSelected(int32_t node) {
  const int32_t* f = Flag(node);
  return f && *f != 0;
}

// The count is the left operand: code 7 with n 2 and count 3 asks 3 > 2 and is true.
bool CompareCount(int code, int64_t n, int64_t count) {
  switch (code) {
    case 3: return count < n;
    case 4: return count <= n;
    case 5: return count == n;
    case 6: return count != n;
    case 7: return count > n;
    case 8: return count >= n;
    default: return false;
  }
}

// Selects devices or shapes (first node of a pair) by whether a net they touch carries the label.
// With the pair (12, 3) and the label on node 3, CONN keeps 12, while DISC drops 12 and keeps the
// other candidates, including those without any pair. Another mode returns true and leaves the
// flags alone.
bool ErcEconnect(const char* net, int mode, const char* label, const char* labels) {
  if (mode != 1 && mode != 2) return true;
  LogRunMessage(">> ERC CHECK : ECONNECT BY '%s' %s '%s'", net, mode == 1 ? "CONN" : "DISC", label);
  try {
    std::vector<NodeRecord> pairs;
    CLabelClasses classes;
    if (!ReadNetFile(net, &pairs) || !classes.Read(labels)) return false;
    // The nets carrying the label, as a flag table over the pairs' second nodes and the label nodes.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const NodeRecord& p : pairs) lo = std::min(lo, p.second), hi = std::max(hi, p.second);
    for (const TextRecord& t : classes.labels) lo = std::min(lo, t.node), hi = std::max(hi, t.node);
    std::vector<uint8_t> labelled;
    if (lo <= hi) {
      // The table spans both node sets, so its size depends on the ids and not on the number of
      // records; one stray large id can reach the limit.
      if (int64_t(hi) - lo + 1 > kMaxNodeRange) return OutOfMemory();
      labelled.assign(size_t(int64_t(hi) - lo + 1), 0);
      classes.ForJoinedNodes(label, [&](int32_t n) {
        if (n >= lo && n <= hi) labelled[size_t(int64_t(n) - lo)] = 1;
      });
    }
    for (const NodeRecord& p : pairs) {
      // Needs no range test: the bounds were taken over these same pairs, so a table exists
      // whenever this loop runs.
      if (!labelled[size_t(int64_t(p.second) - lo)]) continue;
      if (mode == 1) MarkErcNode(p.first);
      else ClearErcNode(p.first);
    }
    if (mode == 2) RemainingCandidatesMarked();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  MergeErcFlags();
  return true;
}

namespace {

// Shared by both counts. Net nodes are first replaced by their class, so nets joined by virtual
// wiring count as one; sorting then brings equal keys together and distinct partners are counted
// by comparing neighbours. Each run holds at least one pair, so a count of 0 never occurs and a
// node absent from the file is not tested.
bool CountCheck(const char* title, const char* net, int comparison, int32_t n, const char* labels, bool by_net) {
  LogRunMessage(">> ERC CHECK : %s BY '%s' %s %d", title, net, CountName(comparison), n);
  try {
    std::vector<NodeRecord> pairs;
    CLabelClasses classes;
    if (!ReadNetFile(net, &pairs) || !classes.Read(labels)) return false;
    for (NodeRecord& p : pairs) {
      // Saved before the class overwrites `second`: the by-net branch marks a node under its
      // number in the file, not under its class.
      p.value = p.second;  // the net as the file names it
      p.second = classes.Class(p.second);
    }
    if (!by_net) {
      // The second key matters as much as the first: duplicates must be adjacent to count once.
      // Node 7 with classes 3, 3, 5 counts 2, so GE 2 marks it.
      std::sort(pairs.begin(), pairs.end(), [](const NodeRecord& a, const NodeRecord& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
      });
      for (size_t i = 0; i < pairs.size();) {
        size_t j = i;
        int64_t distinct = 0;
        for (; j < pairs.size() && pairs[j].first == pairs[i].first; ++j)
          if (j == i || pairs[j].second != pairs[j - 1].second) ++distinct;
        if (CompareCount(comparison, n, distinct)) MarkErcNode(pairs[i].first);
        i = j;
      }
    } else {
      // Grouped by net class here, counting distinct first nodes. The sort is stable so that pairs
      // equal in both keys keep file order, which fixes whose saved number ends the run.
      std::stable_sort(pairs.begin(), pairs.end(), [](const NodeRecord& a, const NodeRecord& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
      });
      for (size_t i = 0; i < pairs.size();) {
        size_t j = i;
        int64_t distinct = 0;
        for (; j < pairs.size() && pairs[j].second == pairs[i].second; ++j)
          if (j == i || pairs[j].first != pairs[j - 1].first) ++distinct;
        if (CompareCount(comparison, n, distinct)) MarkErcNode(pairs[j - 1].value);
        i = j;
      }
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  MergeErcFlags();
  return true;
}

}  // namespace

bool ErcNdcount(const char* net, int comparison, int32_t n, const char* labels) {
  return CountCheck("NDCOUNT", net, comparison, n, labels, false);
}

bool ErcElcount(const char* net, int comparison, int32_t n, const char* labels) {
  return CountCheck("ELCOUNT", net, comparison, n, labels, true);
}

// Works on labels alone, so it starts from the full range instead of the current selection. The
// reset precedes the reading: if the labels cannot be read, all nodes are left as candidates.
bool ErcLconnect(int mode, const char* label, const char* labels) {
  if (mode != 1 && mode != 2) return true;
  LogRunMessage(">> ERC CHECK : LCONNECT %s '%s'", mode == 1 ? "CONN" : "DISC", label);
  ResetErcFlags();
  try {
    CLabelClasses classes;
    if (!classes.Read(labels)) return false;
    classes.ForJoinedNodes(label, [mode](int32_t node) { mode == 1 ? MarkErcNode(node) : ClearErcNode(node); });
    if (mode == 2) RemainingCandidatesMarked();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  MergeErcFlags();
  return true;
}

bool ErcProbe(const char* label, const char* labels) {
  LogRunMessage(">> ERC CHECK : PROBE '%s'", label);
  ResetErcFlags();
  try {
    CLabelClasses classes;
    if (!classes.Read(labels)) return false;
    classes.ForJoinedNodes(label, MarkErcNode);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  MergeErcFlags();
  return true;
}

// Reports labels of different names within one wiring class. Each differing pair gets its own
// message: names A, B, A in one class give two, for the first and second and for the second and
// third.
bool ErcShortPath(const char* labels) {
  LogRunMessage(">> ERC CHECK : SHORT PATH");
  ResetErcFlags();
  try {
    CLabelClasses classes;
    if (!classes.Read(labels)) return false;
    const std::vector<TextRecord>& l = classes.labels;
    const std::vector<int64_t> names = NameKeys(l);
    std::vector<size_t> wired;  // labels with a node
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].node != -1) wired.push_back(i);
    const auto groups = GroupLabels(wired.size(), [&](size_t k) { return classes.Class(l[wired[k]].node); });
    for (const std::vector<size_t>& group : groups) {
      std::vector<size_t> members;
      // Groups hold positions in `wired`; they are turned back into label indexes because `names`
      // and `l` are indexed by label.
      for (size_t k : group) members.push_back(wired[k]);
      ForDifferingPairs(members, names, [&](size_t i, size_t j) {
        LogRunMessage("   MULTILAB ERROR: SHORT BETWEEN '%s' AND '%s' \n", l[i].name, l[j].name);
        MarkErcNode(l[i].node);
        MarkErcNode(l[j].node);
      });
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  MergeErcFlags();
  return true;
}

// The mirror of ErcShortPath: labels are grouped by name and compared by class, so a pair means
// one name on two unconnected classes.
bool ErcOpenPath(const char* labels) {
  LogRunMessage(">> ERC CHECK : OPEN PATH");
  ResetErcFlags();
  try {
    CLabelClasses classes;
    if (!classes.Read(labels)) return false;
    const std::vector<TextRecord>& l = classes.labels;
    const std::vector<int64_t> names = NameKeys(l);
    // A label without a node is joined with nothing: a class of its own.
    std::vector<int64_t> cls(l.size());
    // The made-up classes lie far below the 32-bit range, so they cannot equal a real one, and the
    // index makes each unique: label 3 gets -1099511627779. Two nodeless labels of one name
    // therefore count as open.
    for (size_t i = 0; i < l.size(); ++i)
      cls[i] = l[i].node == -1 ? -int64_t(i) - (int64_t(1) << 40) : int64_t(classes.Class(l[i].node));
    const auto groups = GroupLabels(l.size(), [&](size_t i) { return names[i]; });
    for (const std::vector<size_t>& group : groups)
      ForDifferingPairs(group, cls, [&](size_t i, size_t j) {
        LogRunMessage("   SAMELAB ERROR: OPEN SIGNAL '%s'\n", l[j].name);
        MarkErcNode(l[i].node);
        MarkErcNode(l[j].node);
      });
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  MergeErcFlags();
  return true;
}

}  // namespace engine
