/*
 * Sorts one operand's edges, gives each a box and spreads the boxes over a quad-tree that finds
 * the edges near a query box. Build starts from scratch, and leaves split themselves as records
 * come in. The tree points into the box array and the boxes point into the operand, so both must
 * stay in place while it is queried.
 */
#include "editor/verification/rtdrc/edge_index.h"

#include <algorithm>

// Relies on x1 not exceeding x2. A vertical edge at x 100 from y 0 to 50 gets the box 99..101 by
// 0..50.
RtDrcEdgeBox MakeRtDrcEdgeBox(const BoolEdge& e) {
  RtDrcEdgeBox r;
  r.edge = &e;
  if (e.x1 == e.x2)
    r.box = {e.x1 - 1, std::min(e.y1, e.y2), e.x2 + 1, std::max(e.y1, e.y2)};
  else if (e.y1 == e.y2)
    r.box = {e.x1, e.y1 - 1, e.x2, e.y2 + 1};
  else
    r.box = {e.x1, std::min(e.y1, e.y2), e.x2, std::max(e.y1, e.y2)};
  return r;
}

void RtDrcQuadNode::Split() {
  const double cx = (box_.x1 + box_.x2) / 2, cy = (box_.y1 + box_.y2) / 2;
  children_[0] = std::make_unique<RtDrcQuadNode>(RtDrcBox{box_.x1, box_.y1, cx, cy});
  children_[1] = std::make_unique<RtDrcQuadNode>(RtDrcBox{cx, box_.y1, box_.x2, cy});
  children_[2] = std::make_unique<RtDrcQuadNode>(RtDrcBox{cx, cy, box_.x2, box_.y2});
  children_[3] = std::make_unique<RtDrcQuadNode>(RtDrcBox{box_.x1, cy, cx, box_.y2});
  count_ = -1;
}

void RtDrcQuadNode::Store(const RtDrcEdgeBox* record) {
  const int a = record->box.x1 < box_.x1 ? 1 : 0, b = record->box.y1 < box_.y1 ? 1 : 0;
  lists_[a + 2 * b].push_back(record);
  ++count_;
}

void RtDrcQuadNode::Insert(const RtDrcEdgeBox* record) {
  if (IsLeaf()) {
    Store(record);
    if (count_ > kSplitCount && box_.x2 - box_.x1 > kSplitSize && box_.y2 - box_.y1 > kSplitSize) {
      std::vector<const RtDrcEdgeBox*> held[4];
      // The lists are taken out first, because Insert passes records on to the children only once
      // Split has made this an inner node.
      for (int i = 0; i < 4; ++i) held[i].swap(lists_[i]);
      Split();
      for (const auto& list : held)
        for (auto it = list.rbegin(); it != list.rend(); ++it) Insert(*it);
    }
    return;
  }
  const RtDrcBox& b = record->box;
  const double cx = (box_.x1 + box_.x2) / 2, cy = (box_.y1 + box_.y2) / 2;
  // A box that ends exactly on the centre line goes left only, one that starts on it right only.
  const bool left = b.x1 < cx, right = b.x2 > cx || b.x1 == cx;
  if (b.y2 > cy || b.y1 == cy) {
    if (left) children_[3]->Insert(record);
    if (right) children_[2]->Insert(record);
  }
  if (b.y1 < cy) {
    if (left) children_[0]->Insert(record);
    if (right) children_[1]->Insert(record);
  }
}

size_t RtDrcQuadNode::StoredRecords() const {
  if (IsLeaf()) return size_t(count_);
  size_t n = 0;
  for (const auto& child : children_) n += child->StoredRecords();
  return n;
}

bool CRtDrcEdgeIndex::Build(BoolEdgeList& operand) {
  root_.reset();
  boxes_.clear();
  bounds_ = {2147483647.0, 2147483647.0, -2147483648.0, -2147483648.0};
  const int n = operand.GetSize();
  if (n == 0) return false;
  operand.Sort();
  BoolEdge* edges = operand.GetData();
  boxes_.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    edges[i].mark = i;
    boxes_.push_back(MakeRtDrcEdgeBox(edges[i]));
    const RtDrcBox& b = boxes_.back().box;
    bounds_.x1 = std::min(bounds_.x1, b.x1);
    bounds_.y1 = std::min(bounds_.y1, b.y1);
    bounds_.x2 = std::max(bounds_.x2, b.x2);
    bounds_.y2 = std::max(bounds_.y2, b.y2);
  }
  root_ = std::make_unique<RtDrcQuadNode>(bounds_);
  root_->Split();
  // Inserted only once boxes_ is complete, since growth could move the elements the tree points
  // to.
  for (const RtDrcEdgeBox& r : boxes_) root_->Insert(&r);
  return true;
}
