#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace base {

// Pointers to entries a node-based map owns, by their 64-bit keys, in one
// open-addressed array: a lookup reads one slot, with the key beside the
// pointer, where the map reads its bucket, the node before the bucket's
// first and that node. The owner adds each entry it makes and takes out
// each it erases; the pointers must stay valid while indexed.
template <class T>
class EntryIndex {
 public:
  // Where a lookup of `key` starts reading: a caller that looks many keys
  // up asks for their slots ahead. Null while nothing is indexed.
  [[nodiscard]] const void* slot_of(std::uint64_t key) const {
    return slots_.empty() ? nullptr : &slots_[home(key)];
  }
  [[nodiscard]] T* find(std::uint64_t key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(key);; i = next(i)) {
      const Slot& s = slots_[i];
      if (s.entry == nullptr) return nullptr;
      if (s.key == key) return s.entry;
    }
  }

  // `key` must not be indexed yet.
  void insert(std::uint64_t key, T* entry) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(key, entry);
    ++count_;
  }

  void erase(std::uint64_t key) {
    if (slots_.empty()) return;
    std::size_t hole = home(key);
    for (;; hole = next(hole)) {
      if (slots_[hole].entry == nullptr) return;
      if (slots_[hole].key == key) break;
    }
    // Later slots of the probe run move back into the hole when their
    // home lies at or before it, so no lookup meets an empty slot early.
    for (std::size_t j = next(hole); slots_[j].entry != nullptr; j = next(j)) {
      const std::size_t h = home(slots_[j].key);
      const bool reaches = hole < j ? (h <= hole || h > j) : (h <= hole && h > j);
      if (!reaches) continue;
      slots_[hole] = slots_[j];
      hole = j;
    }
    slots_[hole] = Slot{};
    --count_;
  }

  void clear() {
    slots_.clear();
    count_ = 0;
  }

  [[nodiscard]] std::size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint64_t key = 0;
    T* entry = nullptr;
  };
  static constexpr std::size_t kFirstSlots = 16;

  // Fibonacci hashing: the top bits of the product, so that keys which
  // differ only in their low bits (counters) spread too.
  [[nodiscard]] std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  [[nodiscard]] std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void place(std::uint64_t key, T* entry) {
    std::size_t i = home(key);
    while (slots_[i].entry != nullptr)
      i = next(i);
    slots_[i] = Slot{key, entry};
  }

  // Twice the slots, so that at most half are taken.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = old.empty() ? kFirstSlots : 2 * old.size();
    slots_.assign(size, Slot{});
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (const Slot& s : old) {
      if (s.entry != nullptr) place(s.key, s.entry);
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  unsigned shift_ = 64;
};

}  // namespace base
