#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/wsys/geometry.h"
#include "platform/wsys/monitor.h"
#include "tarn/states/window_placement.h"

namespace tarn {

struct WindowSpec;
struct WindowMetrics;

// The window's client-area corner minus the primary monitor's corner, in
// logical pixels; none when the client position is unknown. An unknown
// primary monitor counts as the corner 0, 0.
[[nodiscard]] std::optional<std::pair<float, float>> window_origin_on_primary(
    std::optional<wsys::PhysicalPosition> client, std::optional<wsys::Monitor> primary,
    double scale);

// Stores where the window's client area is; whether its origin on the
// primary monitor moved (an unknown position never does).
bool refresh_window_origin(WindowMetrics& metrics, std::optional<wsys::PhysicalPosition> client,
                           std::optional<wsys::Monitor> primary, double scale);

// The monitor a placement goes to, by its id; none without monitors.
[[nodiscard]] std::optional<std::uint64_t> pick_placement_monitor(
    std::span<const wsys::Monitor> monitors, DisplayChoice choice,
    std::optional<std::pair<double, double>> point,
    std::optional<std::pair<double, double>> cursor);

// The attributes a native window is created with.
[[nodiscard]] wsys::WindowAttributes build_window_attributes(
    const WindowSpec& spec, const std::string& title, float width, float height,
    std::optional<std::pair<float, float>> min_override, bool visible);

}  // namespace tarn
