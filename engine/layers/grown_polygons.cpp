#include "engine/layers/grown_polygons.h"

#include <algorithm>
#include <map>
#include <queue>
#include <tuple>

#include "engine/layers/edge_queue.h"

namespace engine {

// A sweep along x over the boxes by their left ends keeps the y intervals of the boxes still open at
// the current x, pairwise apart: a box that meets open intervals joins them into one (their members all
// meet something) that stays open until the furthest of their right ends.
std::vector<char> BoxesMeetingOthers(const std::vector<GrownBox>& boxes, std::vector<uint32_t>* by_left) {
  const size_t n = boxes.size();
  std::vector<char> meets(n, 0);
  struct Start {
    double left, bottom;
    uint32_t box;
  };
  std::vector<Start> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = Start{boxes[k].left, boxes[k].bottom, static_cast<uint32_t>(k)};
  std::sort(order.begin(), order.end(),
            [](const Start& a, const Start& b) { return a.left != b.left ? a.left < b.left : a.bottom < b.bottom; });
  if (by_left) {
    by_left->resize(n);
    for (size_t k = 0; k < n; ++k) (*by_left)[k] = order[k].box;
  }
  struct Open {
    double top, right;
    int64_t member;  // the one box of an interval nothing has met yet, else -1
    uint64_t id;
  };
  std::map<double, Open> open;  // bottom -> interval
  using Ending = std::tuple<double, uint64_t, double>;  // right, id, bottom
  std::priority_queue<Ending, std::vector<Ending>, std::greater<Ending>> endings;
  uint64_t next_id = 0;
  for (const Start& s : order) {
    const GrownBox& b = boxes[s.box];
    while (!endings.empty() && std::get<0>(endings.top()) < b.left) {
      const auto [right, id, bottom] = endings.top();
      endings.pop();
      auto it = open.find(bottom);
      if (it != open.end() && it->second.id == id) open.erase(it);
    }
    double bottom = b.bottom, top = b.top, right = b.right;
    bool met = false;
    auto it = open.upper_bound(bottom);
    if (it != open.begin() && std::prev(it)->second.top >= bottom) --it;
    while (it != open.end() && it->first <= top) {
      met = true;
      if (it->second.member >= 0) meets[it->second.member] = 1;
      bottom = std::min(bottom, it->first);
      top = std::max(top, it->second.top);
      right = std::max(right, it->second.right);
      it = open.erase(it);
    }
    if (met) meets[s.box] = 1;
    const uint64_t id = next_id++;
    open.emplace(bottom, Open{top, right, met ? -1 : static_cast<int64_t>(s.box), id});
    endings.emplace(right, id, bottom);
  }
  return meets;
}

void CGrownPolygons::Reserve(size_t count) {
  boxes_.reserve(count);
  rectangle_.reserve(count);
}

void CGrownPolygons::AddRectangle(const GrownBox& box) {
  boxes_.push_back(box);
  rectangle_.push_back(1);
}

void CGrownPolygons::AddMerged(const GrownBox& box) {
  boxes_.push_back(box);
  rectangle_.push_back(0);
}

bool CGrownPolygons::SendMeetingTo(CEdgeBufDiskQ* merge) {
  meets_ = BoxesMeetingOthers(boxes_, &by_left_);
  apart_ = 0;
  for (size_t k = 0; k < boxes_.size(); ++k) {
    if (!rectangle_[k]) continue;
    if (!meets_[k]) {
      ++apart_;
      continue;
    }
    const GrownBox& b = boxes_[k];
    if (!merge->AddEdgeRaw(b.left, b.bottom, b.right, b.bottom, 0, 0, 1) ||
        !merge->AddEdgeRaw(b.left, b.top, b.right, b.top, 0, 0, 2))
      return false;
  }
  return true;
}

// The apart rectangles' records come in the queues' order (x1, then y1, a bottom before a top at one
// point) straight from the boxes by left end: apart rectangles of one left end lie one above the other.
bool CGrownPolygons::WriteWith(CEdgeBufDiskQ* swept, CEdgeBufDiskQ* out) {
  size_t next = 0;
  EdgeRecord sides[2];
  int side = 2;  // the next of the current rectangle's records; 2 when there is none
  auto advance = [&] {
    if (side == 0) {
      side = 1;
      return;
    }
    side = 2;
    while (next < by_left_.size()) {
      const uint32_t i = by_left_[next++];
      if (!rectangle_[i] || meets_[i]) continue;
      const GrownBox& b = boxes_[i];
      sides[0] = EdgeRecord{};
      sides[0].x1 = b.left, sides[0].y1 = b.bottom, sides[0].x2 = b.right, sides[0].y2 = b.bottom, sides[0].dir = 1;
      sides[1] = sides[0];
      sides[1].y1 = sides[1].y2 = b.top, sides[1].dir = 2;
      side = 0;
      return;
    }
  };
  advance();
  bool ok = true;
  const EdgeRecord* r = swept ? swept->Peek() : nullptr;
  while (ok && (r || side < 2)) {
    if (r && (side == 2 || EdgeRecordLess(kSortGeometric, *r, sides[side]))) {
      ok = out->AddRecord(*r);
      swept->Advance();
      r = swept->Peek();
    } else {
      ok = out->AddRecord(sides[side]);
      advance();
    }
  }
  ok = ok && (!swept || !swept->Failed()) && out->EndWrite(0);
  std::vector<GrownBox>().swap(boxes_);
  std::vector<char>().swap(rectangle_);
  std::vector<char>().swap(meets_);
  std::vector<uint32_t>().swap(by_left_);
  apart_ = 0;
  return ok;
}

}  // namespace engine
