#pragma once

// Where the application's own elements begin in the retained list: past
// the window frame, and inside a developer playground's stage.

#include <cstdint>
#include <span>

namespace tarn {

struct RetainedNode;

namespace commit {

// 0 without elements; 1 when the first is the window frame ("tarn-frame"),
// else 0. With the playground open, the first element whose parent is a
// stage, the margin or the closed playground, when there is one.
[[nodiscard]] std::uint32_t find_content_start(std::span<const RetainedNode> nodes,
                                               bool playground_open);

}  // namespace commit
}  // namespace tarn
