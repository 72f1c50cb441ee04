#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/wsys/geometry.h"
#include "tarn/window/window_handle.h"

namespace tarn {

// The framework draws the caption itself, this high (logical pixels).
struct CustomFrame {
  float caption_height = 0.0f;
};

enum class StartState : std::uint8_t { Maximised, FullScreen, FullScreenOverMaximised };

enum class Appearance : std::uint8_t { Light, Dark };

struct LogicalPair {
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const LogicalPair&, const LogicalPair&) = default;
};

// What a frame observer is told of: a GPU present; a frame shown without
// one (the CPU's frame copied into the window, or a frame that would change
// nothing on screen); a frame that was not drawn.
enum class FrameEventKind : std::uint8_t { Presented, ShownWithoutPresent, NotDrawn };

// One frame event for the window's frame observer.
struct FrameReport {
  std::optional<double> refresh_hz;
  std::optional<double> build_ms;
  std::optional<double> latency_ms;
  std::chrono::steady_clock::time_point a{};
  std::chrono::steady_clock::time_point b{};
  std::optional<std::chrono::steady_clock::time_point> frame_time;
  std::shared_ptr<const std::string> label;
  std::uint64_t sequence = 0;
  FrameEventKind kind = FrameEventKind::Presented;
};

// Everything an application asks for one window. Consumed by open_window,
// which keeps copies of what the host reads later.
// The developer command line's native trace: where it goes, whether
// elements without a key or a label are traced too, and how many frames
// to present before the window closes.
struct NativeTraceOptions {
  std::filesystem::path path;
  bool trace_all = false;
  std::optional<std::uint64_t> frames;
};

struct WindowSpec {
  // Identity and text.
  std::shared_ptr<const std::string> label = std::make_shared<const std::string>("main");
  std::string title;

  // Geometry; sizes are logical unless named physical.
  LogicalPair size{1200.0f, 800.0f};
  std::optional<wsys::PhysicalSize> physical_size;
  std::optional<wsys::PhysicalPosition> position;
  std::optional<LogicalPair> min_size;
  std::optional<LogicalPair> min_size_fallback;
  std::optional<LogicalPair> max_size;
  bool fit_content = false;
  bool fixed_placement = false;

  // Appearance and behaviour.
  bool transparent = false;
  bool borderless = false;
  bool click_through = false;
  bool always_on_top = false;
  bool visible = true;
  bool resizable = true;
  std::optional<CustomFrame> custom_frame;
  std::optional<StartState> start_state;
  // 0 … 3; 3 is passed on as 1.
  std::uint8_t color_scheme = 3;
  // The developer's "dark" or "light", which the desktop's theme does not
  // change.
  std::optional<Appearance> appearance_override;

  // Life cycle.
  bool create_on_resume = true;
  bool open_inactive = false;
  bool hide_on_close = false;
  // When set, a close hides the window only while this answers true (the
  // tray it comes back from still runs); otherwise the close closes.
  std::function<bool()> hide_on_close_while;
  bool keep_alive_when_closed = false;
  bool release_on_hide = false;
  bool starts_hidden = false;

  // Callbacks.
  std::function<void(const WindowHandle&, const std::string& label)> on_created;
  std::function<void(const WindowHandle&)> on_window;
  // Each time the window's readiness is reported.
  std::function<void(const WindowHandle&, const std::string& label)> on_ready;
  std::function<void(const FrameReport&)> frame_observer;

  std::optional<NativeTraceOptions> native_trace;

  // The window's handle, shared with the application.
  WindowHandle handle;
};

}  // namespace tarn
