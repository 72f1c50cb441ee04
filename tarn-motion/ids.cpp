/*
 * Formats node and property ids as labelled decimal text, such as NodeId(7).
 */
#include "tarn-motion/ids.h"

#include <fmt/format.h>

namespace tarn {

std::string node_debug(NodeId id) {
  return fmt::format("NodeId({})", id);
}
std::string prop_debug(PropId prop) {
  return fmt::format("PropId({})", prop);
}

}  // namespace tarn
