#pragma once
// The edge index of the real-time edge-pair checks: a quad-tree over the boxes of one operand's edges,
// built once per check step. Leaves split when they hold more than 50 records and are larger than
// 10000 x 10000 database units, so dense small areas stay shallow. A record that reaches into several
// leaves is stored in each; a query hands it over once, in the leaf where the overlap of its box with the
// query begins, without a visited set.

#include <memory>
#include <vector>

#include "geometry/bool_edge_list.h"

// A closed axis-parallel box in database units.
struct RtDrcBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Meets(const RtDrcBox& o) const { return x1 <= o.x2 && x2 >= o.x1 && y1 <= o.y2 && y2 >= o.y1; }
};

// One edge with its box. Horizontal and vertical edges get boxes one unit wider on each side across the
// edge, so every box has area.
struct RtDrcEdgeBox {
  const BoolEdge* edge = nullptr;
  RtDrcBox box;
};
RtDrcEdgeBox MakeRtDrcEdgeBox(const BoolEdge& edge);

class RtDrcQuadNode {
 public:
  static constexpr int kSplitCount = 50;
  static constexpr double kSplitSize = 10000.0;

  explicit RtDrcQuadNode(const RtDrcBox& box) : box_(box) {}
  RtDrcQuadNode(const RtDrcQuadNode&) = delete;
  RtDrcQuadNode& operator=(const RtDrcQuadNode&) = delete;

  // Turns a leaf into an inner node with four empty leaves: 0 lower left, 1 lower right, 2 upper right,
  // 3 upper left.
  void Split();
  // Stores the record in every leaf below that its box reaches (the record must outlive the tree).
  void Insert(const RtDrcEdgeBox* record);
  // Calls visit(const BoolEdge&) once for every stored record whose box meets q (closed comparison).
  template <typename Visit>
  void Query(const RtDrcBox& q, Visit&& visit) const;

  bool IsLeaf() const { return count_ >= 0; }
  // Records held by a leaf; -1 for an inner node.
  int Count() const { return count_; }
  const RtDrcBox& Box() const { return box_; }
  const RtDrcQuadNode* Child(int i) const { return children_[i].get(); }
  // List a + 2b of a leaf: a is 1 for records starting left of the leaf, b for records starting below.
  // The front of a list is its last element.
  const std::vector<const RtDrcEdgeBox*>& List(int i) const { return lists_[i]; }
  // Records stored over all leaves (a record in four leaves counts four times).
  size_t StoredRecords() const;

 private:
  void Store(const RtDrcEdgeBox* record);

  RtDrcBox box_;
  int count_ = 0;
  std::unique_ptr<RtDrcQuadNode> children_[4];
  std::vector<const RtDrcEdgeBox*> lists_[4];
};

// The index over one operand.
class CRtDrcEdgeIndex {
 public:
  // Sorts the operand (loop number, x1, y1, slope, direction 1 first), writes each edge's position into
  // its mark, makes the boxes and the tree; false, building nothing, for an empty operand. The operand
  // must not change or grow while the index is used.
  bool Build(BoolEdgeList& operand);
  template <typename Visit>
  void Query(const RtDrcBox& q, Visit&& visit) const {
    if (root_) root_->Query(q, visit);
  }
  const RtDrcQuadNode* Root() const { return root_.get(); }
  const RtDrcBox& Bounds() const { return bounds_; }

 private:
  std::vector<RtDrcEdgeBox> boxes_;
  RtDrcBox bounds_;
  std::unique_ptr<RtDrcQuadNode> root_;
};

template <typename Visit>
void RtDrcQuadNode::Query(const RtDrcBox& q, Visit&& visit) const {
  if (!IsLeaf()) {
    for (const auto& child : children_)
      if (q.Meets(child->box_)) child->Query(q, visit);
    return;
  }
  const bool right = q.x1 > box_.x1, above = q.y1 > box_.y1;
  for (int list = 0; list < 4; ++list) {
    if (((list & 1) && !right) || ((list & 2) && !above)) continue;
    const std::vector<const RtDrcEdgeBox*>& items = lists_[list];
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if ((*it)->box.Meets(q)) visit(*(*it)->edge);
  }
}
