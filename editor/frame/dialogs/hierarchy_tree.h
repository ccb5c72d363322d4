#pragma once
// The tree of the View Hierarchy dialog without a window: the project's base name as the root, the
// project's top cells under it and, under each cell, the cells it places, every list in order of names
// (without regard to case). A cell placed by several parents appears under each, so the whole tree can
// grow exponentially in shared levels: a node's children are made only when it is expanded or a search
// reaches them. A cell found again on its own path ends it (no children).
//
// Searching is the pre-order of the whole tree: a node, then its children's subtrees in order. Only cell
// nodes match (the root never does), by name without regard to case. A per-name memo of "this cell's
// subtree holds the name", computed once over the cells, lets a search skip every subtree without a
// match, so each search walks one path.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CCell;
class CProject;

class CHierarchyTree {
 public:
  static constexpr int kRoot = 0;
  static constexpr int kNone = -1;

  // An empty tree (not even a root) without a project.
  explicit CHierarchyTree(const CProject* project);

  bool IsEmpty() const { return nodes_.empty(); }
  int NodeCount() const { return int(nodes_.size()); }
  // The root's text is the project's base name; a cell node's its cell's name.
  const std::string& Text(int node) const;
  CCell* Cell(int node) const { return nodes_[size_t(node)].cell; }
  int Parent(int node) const { return nodes_[size_t(node)].parent; }
  // Whether a node may have children (it has child cells and does not repeat an ancestor).
  bool HasChildren(int node) const;
  // The children, made on first call.
  const std::vector<int>& Children(int node);

  // The first cell node named `name` in the subtree of `from` (itself included), or kNone.
  int FindInSubtree(int from, const std::string& name);
  // The next node after `from` in pre-order named `name`: its children's subtrees, then its following
  // siblings' subtrees, then those of its ancestors' following siblings; kNone when there is none.
  int FindNext(int from, const std::string& name);

 private:
  struct Node {
    CCell* cell = nullptr;  // null for the root
    int parent = kNone;
    bool filled = false;
    std::vector<int> children;
  };
  bool OnOwnPath(int node, const CCell* cell) const;
  // The child cells of a cell in display order (no null slots, each once).
  std::vector<CCell*> OrderedChildren(CCell* cell) const;
  bool Holds(CCell* cell, const std::string& name);
  void PrepareMemo(const std::string& name);
  int SearchChildren(int node, const std::string& name, size_t first_child);

  std::string root_text_;
  std::vector<CCell*> top_;
  std::vector<Node> nodes_;
  std::string memo_name_;
  bool memo_valid_ = false;
  bool cycle_seen_ = false;
  // 0 unknown, 1 on the walk, 2 holds, 3 does not.
  std::unordered_map<const CCell*, uint8_t> memo_;
};
