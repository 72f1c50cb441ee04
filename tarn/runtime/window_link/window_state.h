#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/window_link/caption_state.h"
#include "tarn/runtime/window_link/contrast_palette.h"
#include "tarn/runtime/window_link/title_request.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/popup_menu.h"
#include "tarn/states/roles.h"

namespace tarn {

enum class TextInputSync : std::uint8_t { NotRequested, RequestedNone, RequestedKey };

// The one file dialog a window may have pending or shown, so that a second
// one is refused.
struct FileDialogSlot {
  static constexpr std::uint8_t kRequested = 1;
  static constexpr std::uint8_t kTaken = 2;  // the host's dialog worker has it

  FileDialogRequest request;
  std::uint64_t id = 0;
  FileDialogKind kind = FileDialogKind::Open;
  std::uint8_t state = kRequested;
};

struct PendingDialog {
  std::uint64_t id = 0;
  std::shared_ptr<QueuedFileDialog> answer;
};

// The window height a window that follows its content asks for.
struct ContentResize {
  float width = 0.0f;
  float height = 0.0f;
  bool animate = false;
  float duration = 0.3f;
  float bounce = 0.0f;
};

// The window's activity as the host last reported it.
enum class WindowActivity : std::uint8_t { Inactive = 0, Active = 1, NotYetKnown = 2 };

// Whether the window is active (state 1 to 3) and the variant it returns to.
struct ActivationState {
  std::uint8_t state = 0;
  std::uint8_t variant = 0;
};

// The window's state as the host brings the OS window in line with it.
struct WindowState {
  TitleCell title_request;
  std::uint8_t window_commands[2] = {0, 0};
  std::uint8_t url_window_ready = 0;
  std::vector<OpenUrlRequest> waiting_urls;
  std::string announcement;
  Politeness politeness = Politeness::Polite;
  std::uint32_t announcement_count = 0;
  std::optional<Instant> announcement_at;
  PopupMenuQueue popup_menus;
  // The menu the window shows over the view, and the look it is drawn in.
  PopupMenuOverlay popup_menu;
  std::uint64_t dialog_counter = 0;
  std::vector<PendingDialog> pending_dialogs;
  std::optional<FileDialogSlot> open_dialog;
  std::uint8_t overlay = 0;
  TextInputSync text_input_sync = TextInputSync::NotRequested;
  std::optional<std::string> text_input_key;
  bool blur = false;
  bool clipboard_clear = false;
  bool has_a11y_tree = false;
  float physical_width = 0.0f;
  float physical_height = 0.0f;
  float content_zoom = 1.0f;
  float host_scale = 1.0f;
  std::array<Color, 4> accents{};
  // The theme's focus colour, which the default focus ring draws in; the
  // host replaces it with the system's.
  Color focus_ring_color{0.0f, 0.194618f, 1.0f, 1.0f};
  // A contrast theme in effect, whose colours the views and the focus
  // ring take in place of their own, and the wish for more contrast.
  std::optional<ContrastPalette> contrast_palette;
  bool increase_contrast = false;
  std::optional<WindowFrameRequest> window_frame;
  // A handler's placement on a monitor and its move, until the host takes
  // them.
  std::optional<WindowPlacement> placement_request;
  std::optional<ScreenPoint> move_request;
  std::optional<WindowFrameMotion> window_frame_motion;
  bool window_frame_animate = false;
  WindowActivity activity = WindowActivity::NotYetKnown;
  std::uint8_t activation = 0;  // bit 0 pending; bit 1 the host's
  ExitRequest exit_request = ExitRequest::None;
  std::optional<ContentResize> content_resize;
  std::uint64_t native_surfaces = 0;
  // The custom frame's caption, which the window host keeps in step.
  CaptionInsets caption_insets;
  CaptionState caption_state;
  // The order number of a minimise the caption asked for, until the host
  // carries it out.
  std::optional<std::uint64_t> minimize_request;
};

}  // namespace tarn
