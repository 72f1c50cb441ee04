#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "tarn-motion/ids.h"

namespace tarn {

// Runs of node ids whose slots follow one another, as the scene's slot
// table last answered for them. A run so held answers for every part of
// it without the table being read again, which for the rows of a list is
// a read of thousands of ids, until a write to the table at one of its
// ids drops it. A few are held: a commit asks one run for each stretch of
// rows between the rows it built anew, and the next commit asks the same.
class FollowingRuns {
 public:
  // The slot of `first` when a held run covers [first, first + count),
  // kNone otherwise.
  [[nodiscard]] std::uint32_t start(NodeId first, std::uint64_t count) const {
    for (const Run& r : runs_) {
      const std::uint64_t at = first - r.first;
      if (count != 0 && at < r.count && count <= r.count - at)
        return r.slot + static_cast<std::uint32_t>(at);
    }
    return kNone;
  }
  // Holds the run in place of the one held longest.
  void hold(NodeId first, std::uint64_t count, std::uint32_t slot) {
    runs_[next_] = Run{first, count, slot};
    next_ = (next_ + 1) % kRuns;
    bound();
  }
  // Inline: a first commit sets the slot of each of thousands of ids, most
  // of them outside every held run, which one test tells.
  void drop_holding(NodeId id) {
    if (id - lo_ >= hi_ - lo_) return;
    for (Run& r : runs_)
      if (id - r.first < r.count) r = Run{};
    bound();
  }

 private:
  struct Run {
    NodeId first = 0;
    std::uint64_t count = 0;
    std::uint32_t slot = kNone;
  };
  static constexpr std::size_t kRuns = 4;

  void bound() {
    lo_ = hi_ = 0;
    for (const Run& r : runs_) {
      if (r.count == 0) continue;
      lo_ = hi_ == 0 ? r.first : std::min(lo_, r.first);
      hi_ = std::max(hi_, r.first + r.count);
    }
  }

  std::array<Run, kRuns> runs_{};
  std::size_t next_ = 0;
  // Every held run lies in [lo_, hi_).
  NodeId lo_ = 0;
  NodeId hi_ = 0;
};

}  // namespace tarn
