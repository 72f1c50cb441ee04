#pragma once

// What the passes after a flatten read of a memo's run, found once when the
// run is flattened: while the run is carried over its records stay as they
// were, so the passes take the answers from the run's memo entry instead of
// reading every record again.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace tarn::commit {

// Offsets in a run, ascending: a word of bits for those below 31, as all
// of a row's are, and a list of the rest, so that a short run's offsets
// take no block of their own for a pass to read. The word's top bit tells
// whether the list holds any, so that the word alone says where to look.
class RunOffsets {
 public:
  static constexpr std::uint32_t kNear = 31;

  RunOffsets() = default;
  RunOffsets(std::initializer_list<std::uint32_t> offsets) {
    for (const std::uint32_t k : offsets)
      push_back(k);
  }
  // The offsets of an ascending list.
  RunOffsets(const std::vector<std::uint32_t>& offsets) {
    for (const std::uint32_t k : offsets)
      push_back(k);
  }

  // Adds an offset above every one held.
  void push_back(std::uint32_t k) {
    if (k < kNear) {
      word_ |= std::uint32_t{1} << k;
    } else {
      far_.push_back(k);
      word_ |= kFarBit;
    }
  }
  // Bit k for each offset k below `kNear`.
  [[nodiscard]] std::uint32_t near() const { return word_ & ~kFarBit; }
  [[nodiscard]] bool has_far() const { return (word_ & kFarBit) != 0; }
  // The offsets from `kNear` on, ascending.
  [[nodiscard]] std::span<const std::uint32_t> far() const { return far_; }

  friend bool operator==(const RunOffsets&, const RunOffsets&) = default;

 private:
  static constexpr std::uint32_t kFarBit = std::uint32_t{1} << kNear;

  std::vector<std::uint32_t> far_;
  std::uint32_t word_ = 0;
};

struct RunShape {
  // The offsets in the run of the records the relayout visits one by one
  // (`relayout_visits`). The flags after it share its last word: the
  // flatten reads them beside the memo entry's run, on one line.
  [[no_unique_address]] RunOffsets visited;
  // Whether the id of the run's record k is its first record's id plus k.
  bool ids_follow = false;
  // Whether every visited record is a text neither anchored nor
  // aspect-fitted: the relayout then lists them as texts unread.
  bool texts_only = false;
};
static_assert(sizeof(RunShape) == sizeof(RunOffsets));

// A run the flatten carried over whole to `start` of the new list, with
// what the relayout's pass over the list needs of its shape. That is taken
// while the flatten holds the run's memo entry: the pass comes long after,
// and then reads the entries of long runs alone. A list's indexes take 32
// bits, as its visits do.
struct CarriedRun {
  CarriedRun(std::uint64_t start, std::uint64_t count, const RunShape* shape)
      : start(static_cast<std::uint32_t>(start)),
        count(static_cast<std::uint32_t>(count)),
        near_visits(shape->visited.near()),
        texts_only(shape->texts_only),
        far(shape->visited.has_far() ? shape : nullptr) {}

  std::uint32_t start = 0;
  std::uint32_t count = 0;
  // The shape's visits below `RunOffsets::kNear`, as its bits.
  std::uint32_t near_visits = 0;
  bool texts_only = false;
  // The shape, where it visits records from `RunOffsets::kNear` on.
  const RunShape* far = nullptr;
};

}  // namespace tarn::commit
