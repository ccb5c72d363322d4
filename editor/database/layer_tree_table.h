#pragma once
// The 256 layer trees of a cell. The table of slots is made on the first write access, so that the many
// cells of a large project that are never opened cost one pointer each instead of 2 KB; reading a slot
// of a table not yet made gives an empty slot. Indexed by layer 0..255, iterable like an array (a table
// not yet made iterates as empty).

#include <array>
#include <cstddef>
#include <memory>

class CQuadTree;

class CLayerTreeTable {
 public:
  using Slot = std::unique_ptr<CQuadTree>;

  Slot& operator[](size_t layer) {
    if (!table_) table_ = std::make_unique<std::array<Slot, 256>>();
    return (*table_)[layer];
  }
  const Slot& operator[](size_t layer) const {
    static const Slot kNone;
    return table_ ? (*table_)[layer] : kNone;
  }
  static constexpr size_t size() { return 256; }

  Slot* begin() { return table_ ? table_->data() : nullptr; }
  Slot* end() { return table_ ? table_->data() + 256 : nullptr; }
  const Slot* begin() const { return table_ ? table_->data() : nullptr; }
  const Slot* end() const { return table_ ? table_->data() + 256 : nullptr; }

 private:
  std::unique_ptr<std::array<Slot, 256>> table_;
};
