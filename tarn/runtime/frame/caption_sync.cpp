#include "tarn/runtime/frame/caption_sync.h"

#include <string_view>
#include <variant>

#include "tarn/runtime/commit/caption_button.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// The caption button a path ends in, if any.
std::optional<CaptionButton> button_of(std::string_view path) {
  for (const CaptionButton button :
       {CaptionButton::Minimise, CaptionButton::Maximise, CaptionButton::Close}) {
    const std::string_view key = caption_button_key(button);
    if (path.ends_with(key) &&
        (path.size() == key.size() || path[path.size() - key.size() - 1] == '/')) {
      return button;
    }
  }
  return std::nullopt;
}

CaptionState read_caption_state(const Runtime& rt, std::optional<float> caption_height,
                                NativeCaption native) {
  CaptionState state;
  if (!caption_height) return state;
  state.direction = 0;
  state.height = *caption_height;
  state.maximised = native.maximised;
  state.minimise_box = native.minimise_box;
  state.maximise_box = native.maximise_box;
  state.no_full_caption = !native.full_caption;
  state.buttons = caption_pointer_state(rt.pointer.state);
  return state;
}

}  // namespace

CaptionButtonState caption_pointer_state(const PointerState& pointer) {
  if (const auto* press = std::get_if<PressRecord>(&pointer.press)) {
    const std::optional<CaptionButton> button = button_of(press->path);
    if (!button) return {};
    const bool over = press->tracking == PressTracking::Inside;
    return {over ? CaptionPointer::Pressed : CaptionPointer::PressedAway, *button};
  }
  if (pointer.hovered_path) {
    if (const std::optional<CaptionButton> button = button_of(*pointer.hovered_path)) {
      return {CaptionPointer::Hovered, *button};
    }
  }
  return {};
}

bool sync_caption_metrics(Runtime& rt, std::optional<float> caption_height, NativeCaption native) {
  const CaptionState state = read_caption_state(rt, caption_height, native);
  const float room = static_cast<float>(caption_button_count(state)) *
                     caption_button_width(rt.metrics.scale_factor);
  const CaptionInsets insets{0.0f, room, state.height};
  bool changed = false;
  if (insets != rt.window.caption_insets) {
    rt.window.caption_insets = insets;
    changed = true;
  }
  if (state != rt.window.caption_state) {
    rt.window.caption_state = state;
    changed = true;
  }
  if (changed) rt.commit.dirty = 1;
  return changed;
}

bool press_moves_window(const Runtime& rt, Point p) {
  const CaptionInsets& insets = rt.window.caption_insets;
  const CaptionState& state = rt.window.caption_state;
  if (state.direction != 0 || state.no_full_caption || p.y < 0.0f || p.y >= insets.height)
    return false;
  if (p.x < insets.leading || p.x >= rt.metrics.logical_width - insets.trailing) return false;
  const HitCx cx{rt.tree, rt.paint, rt.motion, rt.modal, rt.metrics.scale_factor};
  return !pointer_target_at(cx, p).has_value();
}

}  // namespace tarn
