#pragma once
// The connection rules of net tracing: triples (layer 1, layer 2, contact) read "layer 1 and layer 2 are
// joined where a shape of the contact touches both". Names are compared without regard to case. The
// table keeps the conducting layers and contacts as simple paths or rings:
//   - the three names of a rule differ;
//   - no rule repeats another (same contact, same two layers in either order);
//   - a conducting layer takes part in at most two rules, a contact in one;
//   - no name is a contact in one rule and a conducting layer in another.
// A chain is such a path written out alternately, for example metal2, via, metal1, contact, poly.
//
// The project's connection file lies beside its ".prj" file as ".con": one rule a line, the three names
// separated by tabs.

#include <string>
#include <vector>

class CLayerNames;

struct ConnectionRule {
  std::string layer1, layer2, contact;
  bool visited = false;
};

class ConnectionTable {
 public:
  // Appends the rule when every invariant holds: its index, else -1.
  int AddRule(const std::string& layer1, const std::string& layer2, const std::string& contact);
  // Removes what FindRule finds; nothing when there is none.
  void DeleteRule(const std::string& layer1, const std::string& layer2, const std::string& contact);
  // The first rule whose contact is `contact`: its index when its layers are the two given in either
  // order, else -1.
  int FindRule(const std::string& layer1, const std::string& layer2, const std::string& contact) const;
  int FindRuleByContact(const std::string& name) const;
  // The first rule naming the layer as layer 1, layer 2 or contact, or -1.
  int FindRuleByAnyLayer(const std::string& name) const;
  // The chain through the first rule that names `name` (contact, layer 1 or layer 2, in that order),
  // extended at both ends through the rules not yet used; empty when no rule names it. In a ring the
  // closing layer stands at both ends.
  std::vector<std::string> BuildChain(const std::string& name);
  const std::vector<ConnectionRule>& Rules() const { return rules_; }
  void Clear() { rules_.clear(); }

 private:
  void ExtendChain(const std::string& name, bool front, std::vector<std::string>* chain);
  int Uses(const std::string& name, bool as_contact) const;
  std::vector<ConnectionRule> rules_;
};

// The connection file of a project file: its ".prj" extension (any case) replaced by ".con"; empty when
// the name does not end in ".prj".
std::string ConnectionFilePath(const std::string& project_path);

struct ConnectionFileLine {
  std::string layer1, layer2, contact;
};
// Reads the file's rules in file order into `table` and `accepted`: a line gives its first three words
// (blanks or tabs between them); a line of fewer words, with a name longer than 511 characters, a name
// `layers` lacks, or a rule the table refuses is skipped without a message. False when the file cannot
// be read (nothing is added).
bool ReadConnectionFile(const std::string& path, const CLayerNames& layers, ConnectionTable* table,
                        std::vector<ConnectionFileLine>* accepted);
// Replaces the file (atomically) with one "%s\t%s\t%s\n" line per row; an empty list gives an empty file.
bool WriteConnectionFile(const std::string& path, const std::vector<ConnectionFileLine>& rows,
                         std::string* error = nullptr);
