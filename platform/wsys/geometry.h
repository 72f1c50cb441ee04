#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wsys {

// Window-system sizes and positions are physical pixels unless a record
// says it is logical (physical divided by the window's scale factor).
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct LogicalSize {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// A size that is either logical or physical, as a window is created with.
struct InnerSize {
  double width = 0.0;
  double height = 0.0;
  bool physical = false;
  friend bool operator==(const InnerSize&, const InnerSize&) = default;
};

enum class WindowLevel : std::uint8_t { Normal, AlwaysOnTop };

// The caption buttons a window offers.
struct WindowButtons {
  bool close = true;
  bool minimise = true;
  bool maximise = true;
  friend bool operator==(const WindowButtons&, const WindowButtons&) = default;
};

// A window's icon: straight RGBA rows, top first.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// What a native window is created with.
struct WindowAttributes {
  InnerSize inner_size{800.0, 600.0, false};
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  // None: the window system places the window.
  std::optional<PhysicalPosition> position;
  bool resizable = true;
  WindowButtons buttons;
  std::string title;
  bool visible = true;
  bool transparent = false;
  // The system frame (title bar and borders).
  bool decorations = true;
  WindowLevel level = WindowLevel::Normal;
  std::string class_name;
  // Created without taking the keyboard focus.
  bool inactive = false;
  std::optional<WindowIcon> icon;
};

// The size and scale a window starts with, as the window system would make
// it from its attributes.
struct NewWindowMetrics {
  PhysicalSize size;
  double scale = 1.0;
  friend bool operator==(const NewWindowMetrics&, const NewWindowMetrics&) = default;
};

}  // namespace wsys
