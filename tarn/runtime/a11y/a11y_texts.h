#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// One flag per node, true when the node must be sent again: on a full
// update, for the root when asked, for a node the previous tree lacks (no
// fingerprint at its place in `previous`), or when its fingerprint changed.
[[nodiscard]] std::vector<bool> a11y_changed_flags(
    std::span<const A11yNodeStamp> nodes, std::span<const std::optional<std::uint64_t>> previous,
    bool full_update, bool root);

}  // namespace tarn
