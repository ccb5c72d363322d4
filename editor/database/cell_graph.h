#pragma once
// A scratch copy of the cell hierarchy for what-if checks: one node per plain cell with its parent and
// child nodes. The project builds it, changes it as a command would, asks Reaches, and frees it.

#include <memory>
#include <unordered_map>

#include "editor/database/item_array.h"

class CCell;

class CCellGraphNode {
 public:
  explicit CCellGraphNode(CCell* cell) : cell_(cell) {}
  virtual ~CCellGraphNode() = default;

  CCell* GetCell() const { return cell_; }
  CItemArray<CCellGraphNode*>& Parents() { return parents_; }
  CItemArray<CCellGraphNode*>& Children() { return children_; }
  // 1 when this node stands for `cell` or a node below it does (each node visited once).
  int Reaches(const CCell* cell) const;
  // Removes the first occurrence; 0 when absent.
  int RemoveChild(CCellGraphNode* node);
  int RemoveParent(CCellGraphNode* node);

 private:
  CCell* cell_;
  CItemArray<CCellGraphNode*> parents_;
  CItemArray<CCellGraphNode*> children_;
};

// The nodes by cell; owns them.
using CCellGraph = std::unordered_map<CCell*, std::unique_ptr<CCellGraphNode>>;
