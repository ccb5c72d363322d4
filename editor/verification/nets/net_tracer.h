#pragma once
// Net tracing over the editor's own layout: from one box, polygon or path of the edit cell, every shape
// joined to it on its layer (touching, edges and corners included) or through the contacts of the
// connection rules, down through every instance and array element a shape touches. Each shape found is
// kept once per placement path, in the edit cell's coordinates, so a cell placed twice gives two shapes.
//
// The trace walks the chain of the start layer (ConnectionTable::BuildChain): at each position it grows
// the pending shapes on their own layer until closed, searches them on the neighbouring chain layers and
// marks them done; it moves on in its direction to the nearest position with pending shapes, turns at
// the ends, and stops when no position has any. Arrays are searched only over the element index range
// that can touch the shape. Every 1,000 shapes it polls the drawing abort flag (Esc); an aborted trace
// keeps nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/database/item_array.h"
#include "editor/database/transform.h"
#include "editor/verification/nets/connection_table.h"
#include "editor/verification/nets/net_record.h"

class CCell;
class CInstance;
class CLayerNames;
class CObj;

struct MarkedShape {
  bool polygon = false;
  Rect box = kEmptyBox;
  std::vector<Point> points;  // a polygon's points, in the edit cell's coordinates
  uint32_t path = 0;          // the placement path (0: the edit cell itself)
  int32_t id = 0;             // the object's id in its cell
};

class NetTracer {
 public:
  enum class Outcome { kTraced, kNothing, kAborted };
  // `layers` turns the chain's names into layer indexes (a name it lacks leaves its position empty).
  explicit NetTracer(const CLayerNames* layers) : layers_(layers) {}

  ConnectionTable& Table() { return table_; }
  const ConnectionTable& Table() const { return table_; }
  int AddRule(const std::string& l1, const std::string& l2, const std::string& c) { return table_.AddRule(l1, l2, c); }
  void DeleteRule(const std::string& l1, const std::string& l2, const std::string& c) { table_.DeleteRule(l1, l2, c); }
  int FindRuleByAnyLayer(const std::string& name) const { return table_.FindRuleByAnyLayer(name); }

  // Frees the chain and every shape; the rules stay.
  void Reset();
  // A whole trace from `object` of `cell` (the edit cell). kNothing for a label, instance, circle or
  // ellipse, or a layer outside the chain.
  Outcome Start(CCell* cell, const CObj* object);
  // The traced shapes, in chain order and each position's order: boxes as five closed points, polygons
  // as they are; the box of them all.
  void BuildResult(NetRecord* record) const;

  size_t ShapeCount() const { return shapes_.size(); }
  const std::vector<MarkedShape>& Shapes() const { return shapes_; }
  // The chain of the last trace as names and as layer indexes (-1 where the technology lacks a name).
  const std::vector<std::string>& ChainNames() const { return chain_names_; }
  const std::vector<int>& ChainLayers() const { return chain_; }
  int LayerOfShape(size_t shape) const;
  // "12", "5:7[2][0]:31": each instance level's id and colon, an array element's indexes in brackets.
  std::string PathKey(const MarkedShape& shape) const;
  // How many array elements the trace searched (the benchmark's check that untouched ones are skipped).
  uint64_t ElementsVisited() const { return elements_visited_; }

 private:
  struct PathNode {
    uint32_t parent;
    int32_t instance;
    int32_t column, row;  // -1 for a single placement
    bool operator==(const PathNode&) const = default;
  };
  struct PathHash {
    size_t operator()(const PathNode& p) const {
      uint64_t h = (uint64_t(p.parent) << 32) ^ uint32_t(p.instance);
      h = h * 0x9E3779B97F4A7C15ull ^ ((uint64_t(uint32_t(p.column)) << 32) | uint32_t(p.row));
      return size_t(h * 0xC2B2AE3D27D4EB4Full);
    }
  };
  struct Query {
    Rect box;
    std::vector<Point> points;  // empty: the box alone
  };
  bool Step(size_t position);
  // Searches shape `index` on the layer of chain position `target`; new shapes go to pending[target].
  void Search(size_t index, size_t target, std::vector<uint32_t>* found);
  void SearchCell(CCell* cell, int layer, const Query& query, uint32_t path, const CTransform& placement,
                  std::vector<uint32_t>* found);
  void DescendInstances(CInstance* instance, int layer, const Query& query, uint32_t path,
                        const CTransform& placement, std::vector<uint32_t>* found);
  void SearchElement(CCell* child, int layer, const Query& query, uint32_t path, const CTransform& placement,
                     const CTransform& element, std::vector<uint32_t>* found);
  bool AddShape(const CObj* object, uint32_t path, const CTransform& placement, bool mapped,
                std::vector<uint32_t>* found);
  uint32_t PathOf(uint32_t parent, int32_t instance, int32_t column, int32_t row);
  static uint64_t Key(uint32_t path, int32_t id) { return (uint64_t(path) << 32) | uint32_t(id); }
  // The shapes found so far, by placement path and object id. Ids are slots of their cell, so each path
  // whose cell's slots fit the budget gets a span of one bit per slot; other ids and paths go to the
  // hash set. A dense span stays in cache where a hash set of a million keys misses on every lookup.
  void PrepareFound(uint32_t path, const CCell* cell);
  bool Found(uint32_t path, int32_t id) const {
    const FoundSpan& span = spans_[path];
    const uint64_t bit = uint32_t(id);
    if (bit < uint64_t(span.words) * 64) return found_bits_[span.offset + (bit >> 6)] >> (bit & 63) & 1;
    return keys_.count(Key(path, id)) != 0;
  }
  // Marks (path, id) found; false when it already was.
  bool MarkFound(uint32_t path, int32_t id);

  const CLayerNames* layers_;
  ConnectionTable table_;
  CCell* cell_ = nullptr;
  std::vector<std::string> chain_names_;
  std::vector<int> chain_;
  std::vector<std::vector<uint32_t>> pending_, done_;
  std::vector<MarkedShape> shapes_;
  std::vector<uint16_t> shape_position_;
  struct FoundSpan {
    size_t offset = 0;
    uint32_t words = 0;
    bool prepared = false;
  };
  std::vector<FoundSpan> spans_;  // by path
  std::vector<uint64_t> found_bits_;
  std::unordered_set<uint64_t> keys_;
  std::vector<std::unique_ptr<CObjArray>> scratch_;  // by descent level
  size_t scratch_depth_ = 0;
  std::vector<PathNode> paths_;
  std::unordered_map<PathNode, uint32_t, PathHash> path_index_;
  int direction_ = 1;
  bool aborted_ = false;
  size_t next_poll_ = 1000;
  uint64_t elements_visited_ = 0;
};
