#pragma once
// The pictures of instance contents a view has drawn: one colour image and mask per cell, depth,
// rotation, magnification, reflection and pixel size, stamped wherever the same request comes again
// (the placement's offset is not part of it). Lookups are hashed; the cache keeps the most recently
// used pictures within a byte budget and drops the least recently used first.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "editor/database/db_cell_view.h"

struct InstanceImageKey {
  std::string cell_name;
  int32_t reflection = 1;
  double angle = 0;
  double magnification = 1;
  int32_t width = 0, height = 0;
  int32_t depth = 0;  // 0 when the all-detail flag is set: every depth draws the same
  bool all_detail = false;
  bool highlight = false;
  bool operator==(const InstanceImageKey&) const = default;
};

struct InstanceImageKeyHash {
  size_t operator()(const InstanceImageKey& k) const;
};

class CInstanceImageCache {
 public:
  // Colour and mask pixels per view.
  static constexpr size_t kDefaultBudget = size_t(128) << 20;
  // No picture is made larger than this on a side, whatever the settings allow.
  static constexpr int32_t kMaxSide = 3000;

  explicit CInstanceImageCache(size_t budget_bytes = kDefaultBudget) : budget_(budget_bytes) {}

  // The picture for `key`, made by `make` on a miss (null from `make`: none, and nothing kept).
  const CInstanceImage* Lookup(const InstanceImageKey& key, const std::function<bool(CInstanceImage*)>& make);
  void Invalidate(const std::string& cell_name);
  void RemoveAll();
  size_t Count() const { return lru_.size(); }
  size_t Bytes() const { return bytes_; }
  int64_t Misses() const { return misses_; }

 private:
  struct Entry {
    InstanceImageKey key;
    CInstanceImage image;
    size_t bytes = 0;
  };
  void DropOldest();
  size_t budget_;
  size_t bytes_ = 0;
  int64_t misses_ = 0;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<InstanceImageKey, std::list<Entry>::iterator, InstanceImageKeyHash> index_;
};
