#include "tarn/window/monitors.h"

#include <cmath>

#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/window/window_spec.h"

namespace tarn {

std::optional<std::pair<float, float>> window_origin_on_primary(
    std::optional<wsys::PhysicalPosition> client, std::optional<wsys::Monitor> primary,
    double scale) {
  if (!client) return std::nullopt;
  const double left = primary ? primary->x : 0;
  const double top = primary ? primary->y : 0;
  return std::pair{static_cast<float>((client->x - left) / scale),
                   static_cast<float>((client->y - top) / scale)};
}

bool refresh_window_origin(WindowMetrics& metrics, std::optional<wsys::PhysicalPosition> client,
                           std::optional<wsys::Monitor> primary, double scale) {
  const std::optional<std::pair<float, float>> origin =
      window_origin_on_primary(client, std::move(primary), scale);
  if (!origin) return false;
  const Point at{origin->first, origin->second};
  if (at.x == metrics.window_position.x && at.y == metrics.window_position.y) return false;
  metrics.window_position = at;
  return true;
}

namespace {

bool names_monitor(const DisplayChoice& choice) {
  if (choice.kind <= 5 || choice.kind == 8 || choice.kind == 9) return choice.handle.has_value();
  return false;
}

bool contains(const wsys::Monitor& m, std::pair<double, double> p) {
  // Right and bottom lie one past the last pixel.
  return p.first >= m.x && p.second >= m.y && p.first < double(m.x) + m.width &&
         p.second < double(m.y) + m.height;
}

}  // namespace

std::optional<std::uint64_t> pick_placement_monitor(
    std::span<const wsys::Monitor> monitors, DisplayChoice choice,
    std::optional<std::pair<double, double>> point,
    std::optional<std::pair<double, double>> cursor) {
  const wsys::Monitor* named = nullptr;
  if (names_monitor(choice)) {
    for (const wsys::Monitor& m : monitors) {
      if (m.id == *choice.handle) {
        named = &m;
        break;
      }
    }
  }
  const std::optional<std::pair<double, double>> at =
      point ? point : (choice.kind == 7 ? cursor : std::nullopt);
  if (at) {
    if (named != nullptr) return named->id;
    for (const wsys::Monitor& m : monitors) {
      if (contains(m, *at)) return m.id;
    }
  }
  if (named != nullptr) return named->id;
  for (const wsys::Monitor& m : monitors) {
    if (m.primary) return m.id;
  }
  if (!monitors.empty()) return monitors.front().id;
  return std::nullopt;
}

wsys::WindowAttributes build_window_attributes(const WindowSpec& spec, const std::string& title,
                                               float width, float height,
                                               std::optional<std::pair<float, float>> min_override,
                                               bool visible) {
  wsys::WindowAttributes a;
  if (spec.physical_size) {
    a.inner_size = {double(spec.physical_size->width), double(spec.physical_size->height), true};
  } else {
    a.inner_size = {width, height, false};
  }
  // 420 wide and 400 high unless the window or the host says otherwise.
  std::pair<float, float> min{420.0f, 400.0f};
  if (spec.min_size) {
    min = {spec.min_size->width, spec.min_size->height};
  } else if (min_override) {
    min = *min_override;
  }
  if (spec.max_size) {
    // fmin takes the maximum's value for a NaN minimum.
    min = {std::fmin(min.first, spec.max_size->width),
           std::fmin(min.second, spec.max_size->height)};
    a.max_inner_size = wsys::LogicalSize{spec.max_size->width, spec.max_size->height};
  }
  a.min_inner_size = wsys::LogicalSize{min.first, min.second};
  a.position = spec.position;
  a.resizable = spec.resizable;
  a.buttons = wsys::WindowButtons{true, true, spec.resizable};
  a.visible = visible;
  a.transparent = spec.transparent;
  a.decorations = !spec.borderless;
  // The application draws the caption.
  if (spec.custom_frame) a.decorations = false;
  a.level = spec.always_on_top ? wsys::WindowLevel::AlwaysOnTop : wsys::WindowLevel::Normal;
  a.title = title;
  a.class_name = "Window Class";
  return a;
}

}  // namespace tarn
