#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atspi/action_request.h"
#include "platform/atspi/tree_copy.h"
#include "platform/os/bus.h"

namespace atspi {

inline constexpr std::string_view kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr std::string_view kAccessiblePrefix = "/org/a11y/atspi/accessible";
inline constexpr std::string_view kCachePath = "/org/a11y/atspi/cache";
inline constexpr std::string_view kNullPath = "/org/a11y/atspi/null";

// One window as the bridge serves it.
struct ServedWindow {
  TreeCopy tree;
  bool active = false;
  // The window's top-left corner on the screen, in pixels.
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  // Called on the bridge's thread; it only records the request.
  std::function<void(ActionRequest)> on_action;
};

// A reference as AT-SPI writes it: (bus name, object path).
struct ObjectRef {
  std::string bus;
  std::string path;
};

// Everything the bridge answers from: the application root, its windows,
// and the desktop it was embedded under.
struct ServiceState {
  std::string bus_name;
  std::string app_name;
  std::int32_t app_id = 0;
  std::optional<ObjectRef> desktop;
  std::map<std::uint32_t, ServedWindow> windows;
};

[[nodiscard]] std::string node_path(std::uint32_t window, std::uint64_t node);

// Answers one call on the accessible tree or the cache. Unknown or swept
// objects answer UnknownObject, wrong arguments InvalidArgs; nothing a
// client sends stops the bridge.
[[nodiscard]] std::optional<os::bus::CallAnswer> answer_call(ServiceState& state,
                                                             os::bus::Message& call);

// Puts the events of one window's update on the bus.
void emit_events(os::bus::Connection& bus, const ServiceState& state, std::uint32_t window,
                 const std::vector<TreeEvent>& events);

// Window:Activate or Window:Deactivate, with the focus state of its node.
void emit_window_activation(os::bus::Connection& bus, const ServiceState& state,
                            std::uint32_t window, bool active);

// The AT-SPI action names of a node, in DoAction's order.
[[nodiscard]] std::vector<Action> served_actions(const Node& node);
[[nodiscard]] std::string_view action_name(Action action);

}  // namespace atspi
