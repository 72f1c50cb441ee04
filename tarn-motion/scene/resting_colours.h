#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-motion/ids.h"
#include "tarn-motion/store/prop_chains.h"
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
  // `shown` is the colour read back from the lanes, which every read of a
  // resting colour answers: paint reads several of every node's colours.
  struct Colour {
    MotionValue lanes{};
    ValueKind kind = ValueKind::Color;
    Color shown;
  };

  // Inline: paint asks it of every node for several channels.
  [[nodiscard]] const Colour* find(std::uint32_t slot, PropId p) const {
    if (!chains_.any_of_prop(p) || slot >= heads_.size()) return nullptr;
    return chains_.find(heads_[slot], p);
  }
  // Whether some node holds a colour of the channel here (`PropChains`).
  [[nodiscard]] bool any_of_prop(PropId p) const { return chains_.any_of_prop(p); }
  // Holds `colour` as the node's colour of `p`, in place of one it held.
  void hold(std::uint32_t slot, PropId p, const Colour& colour);
  // The node's colour of `p`, let go of here; none when it holds none.
  std::optional<Colour> take(std::uint32_t slot, PropId p);
  // Lets go of every colour the node at `slot` holds.
  void release_slot(std::uint32_t slot);
  void reserve(std::size_t slots) { heads_.reserve(slots); }

 private:
  // By slot, the head of its chain; grown when a slot first holds one.
  std::vector<std::uint32_t> heads_;
  PropChains<Colour> chains_;
};

}  // namespace tarn
