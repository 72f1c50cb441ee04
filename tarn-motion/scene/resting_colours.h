#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-motion/ids.h"
#include "tarn-motion/store/store.h"
#include "tarn-motion/value.h"

namespace tarn {

// The colours a mount writes past the scene's own channels, by node slot,
// as the lanes a track opened on them would rest on: a first commit mounts
// thousands of coloured nodes, and a colour that never moves needs none of
// a track's motion records. A colour leaves here for a track the first time
// it is written again, so that it moves from where it rests.
class RestingColours {
 public:
  struct Colour {
    MotionValue lanes{};
    ValueKind kind = ValueKind::Color;
  };

  // Inline: paint asks it of every node for several channels.
  [[nodiscard]] const Colour* find(std::uint32_t slot, PropId p) const {
    if (!any_of_prop(p) || slot >= heads_.size()) return nullptr;
    for (std::uint32_t e = heads_[slot]; e != kNone; e = entries_[e].next) {
      if (entries_[e].prop == p) return &entries_[e].colour;
    }
    return nullptr;
  }
  // Whether some node holds a colour of the channel here. The channels
  // from the last counted one on share its count, so that an answer about
  // one of them may be yes while none holds it.
  [[nodiscard]] bool any_of_prop(PropId p) const { return per_prop_[counted(p)] != 0; }
  // Holds `colour` as the node's colour of `p`, which it holds none of yet.
  void hold(std::uint32_t slot, PropId p, const Colour& colour);
  // The node's colour of `p`, let go of here; none when it holds none.
  std::optional<Colour> take(std::uint32_t slot, PropId p);
  // Lets go of every colour the node at `slot` holds.
  void release_slot(std::uint32_t slot);
  void reserve(std::size_t slots) { heads_.reserve(slots); }

 private:
  static constexpr std::size_t kCountedProps = 128;
  [[nodiscard]] static std::size_t counted(PropId p) {
    return p < kCountedProps ? p : kCountedProps - 1;
  }
  struct Entry {
    Colour colour;
    PropId prop = 0;
    std::uint32_t next = kNone;  // the slot's next entry, or the next free one
  };
  std::uint32_t take_entry();

  // By slot, the first of its entries; grown when a slot first holds one.
  std::vector<std::uint32_t> heads_;
  std::vector<Entry> entries_;
  std::uint32_t free_ = kNone;
  std::array<std::uint32_t, kCountedProps> per_prop_{};
};

}  // namespace tarn
