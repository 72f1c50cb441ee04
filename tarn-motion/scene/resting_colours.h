#pragma once

#include <array>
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
//
// A tree shows a few colours over and over (a row's fill, its texts'
// colour): each colour is kept once with a count of the node channels
// resting on it, and a node's chain names it, so that a coloured mount
// writes a few bytes rather than the colour whole.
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
    const std::uint32_t* kept = chains_.find(heads_[slot], p);
    return kept == nullptr ? nullptr : &kept_[*kept].colour;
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
  // How many distinct colours are kept for the nodes.
  [[nodiscard]] std::size_t kept() const { return kept_.size() - free_.size(); }

 private:
  struct Kept {
    Colour colour;
    std::uint32_t holds = 0;
  };
  // The index of a kept colour equal to `colour` bit for bit, held once
  // more; one that matches none of the recent ones is kept afresh.
  std::uint32_t keep(const Colour& colour);
  // Lets go of one hold of the kept colour; the last one frees its index.
  void let_go(std::uint32_t index);

  // By slot, the head of its chain; grown when a slot first holds one.
  std::vector<std::uint32_t> heads_;
  // Each node channel's index in `kept_`.
  PropChains<std::uint32_t> chains_;
  std::vector<Kept> kept_;
  std::vector<std::uint32_t> free_;
  // The indexes kept last, newest first, each tried before a new entry.
  std::array<std::uint32_t, 4> recent_{kNone, kNone, kNone, kNone};
};

}  // namespace tarn
