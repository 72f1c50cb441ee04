#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

// Which flex rows of the layout that runs read a definite height they are
// laid out into, found once a layout for each row asked: the answer
// depends on the styles and children below the row, which no layout
// changes. The room is kept from one layout to the next, so that a
// relayout takes none.
class HeightReads {
 public:
  // Each layout starts with no row's answer known, in room for `count`
  // nodes.
  void begin_layout(std::size_t count);
  [[nodiscard]] std::optional<bool> known(std::uint32_t node) const {
    if (node >= stamps_.size()) return std::nullopt;
    const std::uint32_t stamp = stamps_[node];
    if ((stamp >> 1) != generation_) return std::nullopt;
    return (stamp & 1u) != 0;
  }
  // A node past the room (a view laid out without a layout's start) keeps
  // no answer.
  void set(std::uint32_t node, bool reads) {
    if (node < stamps_.size()) stamps_[node] = (generation_ << 1) | (reads ? 1u : 0u);
  }

 private:
  // A node's stamp: the generation of its answer, then the answer's bit.
  // Generation 0 is no layout's, so a fresh slot holds no answer.
  std::vector<std::uint32_t> stamps_;
  std::uint32_t generation_ = 0;
};

}  // namespace tarn
