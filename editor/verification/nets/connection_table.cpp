/*
 * Keeps the rules that say which two layers a contact joins, and reads and writes them as text
 * lines. AddRule refuses whatever would make a layer branch, so the accepted rules form simple
 * chains or rings, which BuildChain lays out as an alternating list of layers and contacts. Names
 * are compared without regard to case throughout.
 */
#include "editor/verification/nets/connection_table.h"

#include "editor/database/cell_file.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace {

bool Same(const std::string& a, const std::string& b) { return platform::EqualsNoCase(a, b); }
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

int ConnectionTable::Uses(const std::string& name, bool as_contact) const {
  int n = 0;
  for (const ConnectionRule& r : rules_)
    n += as_contact ? Same(r.contact, name) : (Same(r.layer1, name) || Same(r.layer2, name));
  return n;
}

int ConnectionTable::AddRule(const std::string& layer1, const std::string& layer2, const std::string& contact) {
  if (layer1.empty() || layer2.empty() || contact.empty()) return -1;
  // The three names must differ from one another, and a rule already present is refused with its
  // layers in either order.
  if (Same(layer1, layer2) || Same(layer1, contact) || Same(layer2, contact)) return -1;
  for (const ConnectionRule& r : rules_)
    if (Same(r.contact, contact) && ((Same(r.layer1, layer1) && Same(r.layer2, layer2)) ||
                                     (Same(r.layer1, layer2) && Same(r.layer2, layer1))))
      return -1;
  // A layer may appear in two rules at most, one for each neighbour, and a contact in one. With
  // M1-M2 by V1 and M2-M3 by V2 in the table, M2-M4 by V3 is refused because M2 is used twice
  // already.
  if (Uses(layer1, false) >= 2 || Uses(layer2, false) >= 2 || Uses(contact, true) >= 1) return -1;
  // A name serves either as a layer or as a contact across the whole table, never as both.
  if (Uses(layer1, true) || Uses(layer2, true) || Uses(contact, false)) return -1;
  rules_.push_back({layer1, layer2, contact, false});
  return int(rules_.size()) - 1;
}

int ConnectionTable::FindRule(const std::string& layer1, const std::string& layer2,
                              const std::string& contact) const {
  // The contact alone picks the rule, as AddRule gives a contact to one rule only; the layers then
  // just have to agree, in either order.
  const int i = FindRuleByContact(contact);
  if (i < 0) return -1;
  const ConnectionRule& r = rules_[size_t(i)];
  const bool match = (Same(r.layer1, layer1) && Same(r.layer2, layer2)) || (Same(r.layer1, layer2) && Same(r.layer2, layer1));
  return match ? i : -1;
}

void ConnectionTable::DeleteRule(const std::string& layer1, const std::string& layer2, const std::string& contact) {
  const int i = FindRule(layer1, layer2, contact);
  // The rules behind the erased one move down, so indexes obtained earlier no longer fit.
  if (i >= 0) rules_.erase(rules_.begin() + i);
}

int ConnectionTable::FindRuleByContact(const std::string& name) const {
  for (size_t i = 0; i < rules_.size(); ++i)
    if (Same(rules_[i].contact, name)) return int(i);
  return -1;
}

int ConnectionTable::FindRuleByAnyLayer(const std::string& name) const {
  for (size_t i = 0; i < rules_.size(); ++i)
    if (Same(rules_[i].layer1, name) || Same(rules_[i].layer2, name) || Same(rules_[i].contact, name)) return int(i);
  return -1;
}

void ConnectionTable::ExtendChain(const std::string& name, bool front, std::vector<std::string>* chain) {
  for (ConnectionRule& r : rules_) {
    if (r.visited) continue;
    const std::string* other = Same(r.layer1, name) ? &r.layer2 : Same(r.layer2, name) ? &r.layer1 : nullptr;
    if (!other) continue;
    // Marking the rule before going on ends the recursion when the layers form a ring.
    r.visited = true;
    if (front) {
      // The contact goes in first so that the layer ends up in front of it: M2 V2 M3 becomes V1 M2
      // V2 M3 and then M1 V1 M2 V2 M3.
      chain->insert(chain->begin(), r.contact);
      chain->insert(chain->begin(), *other);
    } else {
      chain->push_back(r.contact);
      chain->push_back(*other);
    }
    ExtendChain(*other, front, chain);
  }
}

std::vector<std::string> ConnectionTable::BuildChain(const std::string& name) {
  std::vector<std::string> chain;
  for (ConnectionRule& r : rules_) {
    if (!Same(r.contact, name) && !Same(r.layer1, name) && !Same(r.layer2, name)) continue;
    // The first rule that mentions the name becomes the middle, and the chain grows from both its
    // ends. A name found in no rule gives an empty chain.
    chain = {r.layer1, r.contact, r.layer2};
    r.visited = true;
    ExtendChain(r.layer1, true, &chain);
    ExtendChain(r.layer2, false, &chain);
    break;
  }
  // The marks live in the rules themselves, so the next call would skip these rules if they stayed
  // set.
  for (ConnectionRule& r : rules_) r.visited = false;
  return chain;
}

std::string ConnectionFilePath(const std::string& project_path) {
  // The extension is matched in any case: "chip.PRJ" gives "chip.con". Any other ending gives an
  // empty path, which ReadConnectionFile answers with false.
  if (project_path.size() < 4 || !Same(project_path.substr(project_path.size() - 4), ".prj")) return "";
  return project_path.substr(0, project_path.size() - 4) + ".con";
}

bool ReadConnectionFile(const std::string& path, const CLayerNames& layers, ConnectionTable* table,
                        std::vector<ConnectionFileLine>* accepted) {
  std::string text;
  if (path.empty() || !platform::ReadWholeFile(path, &text)) return false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    std::vector<std::string> words;
    size_t i = 0;
    // Only the first three words count and the rest of the line is ignored. A carriage return is
    // blank, so lines ending in CR LF read the same.
    while (i < line.size() && words.size() < 3) {
      while (i < line.size() && Blank(line[i])) ++i;
      size_t j = i;
      while (j < line.size() && !Blank(line[j])) ++j;
      if (j > i) words.emplace_back(line.substr(i, j - i));
      i = j;
    }
    if (words.size() < 3) continue;
    bool known = true;
    for (const std::string& w : words) known = known && w.size() <= 511 && layers.SearchLayer(w) >= 0;
    // A line with an unknown layer or a refused rule is skipped without failing the read, so true
    // means only that the file could be read. Rules are added to what the table already holds.
    if (!known || table->AddRule(words[0], words[1], words[2]) < 0) continue;
    if (accepted) accepted->push_back({words[0], words[1], words[2]});
  }
  return true;
}

bool WriteConnectionFile(const std::string& path, const std::vector<ConnectionFileLine>& rows, std::string* error) {
  std::string text;
  // The contact comes last because ReadConnectionFile takes the third word as the contact.
  for (const ConnectionFileLine& r : rows) text += r.layer1 + "\t" + r.layer2 + "\t" + r.contact + "\n";
  return platform::WriteWholeFile(path, text, error);
}
