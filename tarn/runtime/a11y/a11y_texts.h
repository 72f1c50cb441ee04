#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"

// The texts and change flags the accessibility tree is built from.
namespace tarn {

inline constexpr std::size_t kA11yLabelLimit = 400;

// Appends the piece, trimmed of Unicode white space, after one space,
// cut back at a character start so that the label keeps within 400 bytes.
// A piece that does not fit at all adds nothing, not even the space.
void a11y_label_append(std::string& label, std::string_view piece);

// What the accessibility tree knew of a node at its last update.
struct A11yNodeStamp {
  std::uint64_t id = 0;
  std::uint64_t fingerprint = 0;
};

using A11yPreviousNodes = std::unordered_map<std::uint64_t, std::uint64_t, base::NodeIdHash>;

// One flag per node, true when the node must be sent again: on a full
// update, for the root when asked, for a node the previous tree lacks, or
// when its fingerprint changed.
[[nodiscard]] std::vector<bool> a11y_changed_flags(std::span<const A11yNodeStamp> nodes,
                                                   const A11yPreviousNodes& previous,
                                                   bool full_update, bool root);

}  // namespace tarn
