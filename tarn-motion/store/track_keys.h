#pragma once

#include <cstdint>

#include "base/node_slots.h"
#include "tarn-motion/ids.h"
#include "tarn-motion/store/prop_chains.h"

namespace tarn {

// The track of each (owner, property): an owner holds a few tracks, in a
// chain reached through the owner's node slot.
class TrackKeys {
 public:
  // A property no owner holds, as most are of most nodes, is answered
  // from its count without reading the owner's slot.
  [[nodiscard]] std::uint32_t find(NodeId owner, PropId prop) const {
    if (!chains_.any_of_prop(prop)) return kNone;
    const std::uint32_t* track = chains_.find(heads_.find(owner), prop);
    return track != nullptr ? *track : kNone;
  }
  void set(NodeId owner, PropId prop, std::uint32_t track);
  void erase(NodeId owner, PropId prop);
  void reserve_owners(NodeId end) { heads_.reserve(end); }
  // Whether some owner holds a key of the property. Paint asks a channel of
  // every node that few nodes or none hold, and this answers for them all.
  [[nodiscard]] bool any_of_prop(PropId prop) const { return chains_.any_of_prop(prop); }

 private:
  base::NodeSlots heads_;
  PropChains<std::uint32_t> chains_;
};

}  // namespace tarn
