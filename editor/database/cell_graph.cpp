/*
 * Searches the scratch hierarchy downward from a node, where the seen set ends the search even on
 * a cycle, and cuts links one side at a time.
 */
#include "editor/database/cell_graph.h"

#include <unordered_set>
#include <vector>

int CCellGraphNode::Reaches(const CCell* cell) const {
  std::unordered_set<const CCellGraphNode*> seen{this};
  std::vector<const CCellGraphNode*> pending{this};
  while (!pending.empty()) {
    const CCellGraphNode* n = pending.back();
    pending.pop_back();
    if (n->cell_ == cell) return 1;
    for (CCellGraphNode* child : n->children_)
      if (child && seen.insert(child).second) pending.push_back(child);
  }
  return 0;
}

// Cuts only this side: the child still lists this node until RemoveParent is called on it.
int CCellGraphNode::RemoveChild(CCellGraphNode* node) {
  const int at = children_.Find(node);
  if (at < 0 || !node) return 0;
  children_.RemoveAt(at);
  return 1;
}

int CCellGraphNode::RemoveParent(CCellGraphNode* node) {
  const int at = parents_.Find(node);
  if (at < 0 || !node) return 0;
  parents_.RemoveAt(at);
  return 1;
}
