#pragma once

#include <optional>

#include "tarn-core/color.h"
#include "tarn/runtime/window_link/caption_state.h"

namespace tarn {

class AppView;
struct PopupMenuOverlay;

// What a build works from, copied from the runtime before the build.
struct BuildContext {
  float scale = 1.0f;  // device pixels per point
  float width = 0.0f;  // layout size in points
  float height = 0.0f;
  // The window's height follows its content.
  bool fit_height = false;
  AppView* view = nullptr;
  // The caption the window draws itself, with its buttons' glyph colour;
  // none without a custom frame.
  std::optional<CaptionState> caption;
  Color caption_glyph{0.0f, 0.0f, 0.0f, 1.0f};
  // The pop-up menu drawn over everything; none while no menu shows.
  const PopupMenuOverlay* popup_menu = nullptr;
};

}  // namespace tarn
