#pragma once

#include <chrono>
#include <optional>

#include "platform/atspi/tree_update.h"
#include "tarn/runtime/a11y/a11y_state.h"

namespace tarn {

struct A11yInputs;

using A11yUpdate = atspi::TreeUpdate;

// One built node with the stamp of the item it belongs to.
struct BuiltNode {
  atspi::Node node;
  std::uint64_t id = 0;
  std::uint64_t stamp = 0;
};

// The nodes of the items marked for rebuilding, in item order, with their
// children lists.
[[nodiscard]] std::vector<BuiltNode> a11y_assemble_nodes(const A11yInputs& in, const A11yPlan& plan,
                                                         const std::vector<bool>& rebuild,
                                                         std::string_view stored_title, bool hold);

[[nodiscard]] ChangeFingerprint change_fingerprint(const A11yInputs& in);

// The next update for the bridge, or nothing to send.
[[nodiscard]] std::optional<A11yUpdate> a11y_tree_update(A11yState& state, const A11yInputs& in,
                                                         std::chrono::steady_clock::time_point now);

// The cheap path for scrolling and edits: only the listed scroll
// containers are built again.
[[nodiscard]] A11yUpdate a11y_refresh(A11yState& state, const A11yInputs& in,
                                      const ChangeFingerprint& fingerprint);

}  // namespace tarn
