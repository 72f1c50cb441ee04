#pragma once

#include <cstddef>
#include <vector>

#include "tarn-motion/ids.h"

namespace tarn {

// The owners whose drawn values may have changed since the reader last
// cleared the list: a track opened, written, moved or let go, a frame
// record written or dropped. A reader that asks a per-node question every
// frame asks it again only of these. While the list has not been cleared,
// or once it outgrows its limit, every owner counts as changed.
class OwnerChanges {
 public:
  void note(NodeId owner) {
    if (all_) return;
    if (owners_.size() == kLimit) {
      mark_all();
      return;
    }
    owners_.push_back(owner);
  }
  void mark_all() {
    all_ = true;
    owners_.clear();
  }
  void clear() {
    all_ = false;
    owners_.clear();
  }
  [[nodiscard]] bool all() const { return all_; }
  // Each owner once or more, in no order; empty when `all()`.
  [[nodiscard]] const std::vector<NodeId>& owners() const { return owners_; }

 private:
  // Past this many notes a reader's per-node answers cost less than
  // looking the owners up, and the list stops growing in a process that
  // never reads it.
  static constexpr std::size_t kLimit = 4096;

  std::vector<NodeId> owners_;
  bool all_ = true;
};

}  // namespace tarn
