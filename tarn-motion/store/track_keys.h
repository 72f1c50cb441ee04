#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/node_slots.h"
#include "tarn-motion/ids.h"

namespace tarn {

// The track of each (owner, property). An owner holds a few tracks, so
// they form a short chain reached through the owner's node slot: a lookup
// reads an array and a few entries instead of hashing into one map of
// every key.
class TrackKeys {
 public:
  // A property no owner holds, as most are of most nodes, is answered
  // from its count without reading the owner's chain.
  [[nodiscard]] std::uint32_t find(NodeId owner, PropId prop) const {
    if (!any_of_prop(prop)) return kNone;
    for (std::uint32_t e = heads_.find(owner); e != kNone; e = entries_[e].next) {
      if (entries_[e].prop == prop) return entries_[e].track;
    }
    return kNone;
  }
  void set(NodeId owner, PropId prop, std::uint32_t track);
  void erase(NodeId owner, PropId prop);
  void reserve_owners(NodeId end) { heads_.reserve(end); }
  // Whether some owner holds a key of the property. Paint asks a channel of
  // every node that few nodes or none hold, and this answers for them all.
  // The properties from the last counted one on share its count, so that
  // an answer about one of them may be yes while none holds it.
  [[nodiscard]] bool any_of_prop(PropId prop) const { return per_prop_[counted(prop)] != 0; }

 private:
  static constexpr std::size_t kCountedProps = 128;
  [[nodiscard]] static std::size_t counted(PropId prop) {
    return prop < kCountedProps ? prop : kCountedProps - 1;
  }
  struct Entry {
    std::uint32_t track = kNone;
    std::uint32_t next = kNone;  // the owner's next entry, or the next free one
    PropId prop = 0;
  };

  base::NodeSlots heads_;
  std::vector<Entry> entries_;
  std::uint32_t free_ = kNone;
  std::array<std::uint32_t, kCountedProps> per_prop_{};
};

}  // namespace tarn
