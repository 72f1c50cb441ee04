#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/atspi/action_request.h"

namespace tarn {

struct A11yValue;
struct ModalRecord;
struct QueuedInput;
struct RetainedTree;

// The records a request is checked against and queued into.
struct A11yActionCx {
  const RetainedTree& tree;
  const ModalRecord& modal;
  std::vector<QueuedInput>& queue;
};

// Turns one request into the input event that carries it to its element
// in the next frame; false when it is refused: the window, an unknown
// element, a disabled one, one outside the modal scope, or an action the
// element does not take.
bool handle_a11y_action(const A11yActionCx& cx, const atspi::ActionRequest& request);

// The steps a numeric set value moves the element by; none without a
// positive step or a reachable range, 0 when the value stays.
[[nodiscard]] std::optional<std::int32_t> value_step_count(double requested,
                                                           const A11yValue& value);

}  // namespace tarn
