/*
 * Pictures sit in a list ordered by last use, with a hash index of iterators into it, so list,
 * index and byte count change together. A hit moves to the front, while a miss makes room from the
 * back. A returned pointer lasts only until its entry is dropped.
 */
#include "editor/frame/drawing/instance_image_cache.h"

#include <cstring>

namespace {

size_t Mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

size_t BitsOf(double d) {
  uint64_t u = 0;
  std::memcpy(&u, &d, sizeof u);
  return size_t(u);
}

}  // namespace

size_t InstanceImageKeyHash::operator()(const InstanceImageKey& k) const {
  size_t h = std::hash<std::string>()(k.cell_name);
  h = Mix(h, size_t(k.reflection));
  h = Mix(h, BitsOf(k.angle));
  h = Mix(h, BitsOf(k.magnification));
  h = Mix(h, size_t(k.width) * 65537u + size_t(k.height));
  // Depth leaves two low bits for the flags: depth 3 with highlight gives 13.
  h = Mix(h, size_t(k.depth) * 4 + (k.all_detail ? 2 : 0) + (k.highlight ? 1 : 0));
  return h;
}

const CInstanceImage* CInstanceImageCache::Lookup(const InstanceImageKey& key,
                                                  const std::function<bool(CInstanceImage*)>& make) {
  if (key.width <= 0 || key.height <= 0 || key.width > kMaxSide || key.height > kMaxSide) return nullptr;
  if (auto it = index_.find(key); it != index_.end()) {
    // Splicing relinks the node, so the iterator in the index stays valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return &lru_.front().image;
  }
  ++misses_;
  const size_t bytes = size_t(key.width) * size_t(key.height) * 2 * sizeof(platform::Color);
  if (bytes > budget_) return nullptr;
  Entry entry;
  entry.key = key;
  entry.bytes = bytes;
  // Made before anything is dropped, so a failure costs no stored picture.
  if (!make || !make(&entry.image)) return nullptr;
  while (!lru_.empty() && bytes_ + bytes > budget_) DropOldest();
  lru_.push_front(std::move(entry));
  index_[key] = lru_.begin();
  bytes_ += bytes;
  return &lru_.front().image;
}

void CInstanceImageCache::DropOldest() {
  // The key lives in the list node, so the index entry goes first.
  const Entry& last = lru_.back();
  bytes_ -= last.bytes;
  index_.erase(last.key);
  lru_.pop_back();
}

void CInstanceImageCache::Invalidate(const std::string& cell_name) {
  for (auto it = lru_.begin(); it != lru_.end();) {
    if (it->key.cell_name == cell_name) {
      bytes_ -= it->bytes;
      index_.erase(it->key);
      it = lru_.erase(it);
    } else {
      ++it;
    }
  }
}

void CInstanceImageCache::RemoveAll() {
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}
