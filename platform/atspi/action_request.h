#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/atspi/node.h"

namespace atspi {

enum class ScrollUnit : std::uint8_t { Item = 0, Page = 1 };

struct ActionPoint {
  double x = 0;
  double y = 0;
};

using ActionData =
    std::variant<std::monostate, std::string, double, ScrollUnit, ActionPoint, TextSelection>;

// What assistive technology asked of one node; made on the bridge's
// thread, carried out by the toolkit on its own.
struct ActionRequest {
  Action action = Action::Click;
  std::uint64_t target = 0;
  ActionData data;
};

// The name the toolkit's log prints for an action.
[[nodiscard]] std::string_view action_log_name(Action action);

}  // namespace atspi
