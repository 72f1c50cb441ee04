#pragma once

// The settings and history screens' value controls: the on/off switch and
// its labelled row, the 0 to 100 % slider with its percentage, and one tab
// of a tab strip. The caller passes the current value on every frame; the
// controls hand changes to their actions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tarn/el/el.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/handlers.h"

namespace morvex {

struct AppPalette;
struct AppState;

// The knob's size and its reach: a press within 11 points of the knob's
// centre grabs the knob instead of jumping.
inline constexpr float kKnob = 18.0f;
inline constexpr float kKnobGrab = kKnob / 2.0f + 2.0f;

// A `width` × `height` box at (`left`, `top`) inside the row that holds it,
// taking no room in the row: the slider's and the scrubber's parts.
tarn::El placed_box(float left, float top, float width, float height);

// The value a slider built with `value` takes after `steps` keyboard or
// assistive steps of 5: clamped to 0..100.
[[nodiscard]] std::uint32_t slider_step_value(std::uint32_t value, std::int32_t steps);

// The value one step of a drag over a slider `width` wide, built with
// `value`, asks for; none when the step changes nothing. A press away from
// the knob jumps to the pointer; a press on the knob keeps the pointer's
// offset from its centre for the rest of the drag, which the drag record
// carries. Positions are the slider's own.
[[nodiscard]] std::optional<std::uint32_t> slider_drag_value(float width, std::uint32_t value,
                                                             tarn::DragRecord& drag);

// The 38 × 22 pill, on or off. The row around it carries the state.
tarn::El switch_track(const AppPalette& palette, std::string key, bool on);

// A labelled row around a switch keyed `id` + "-switch"; the row is the
// accessible switch and runs `action` when pressed.
tarn::El switch_row_face(const AppPalette& palette, std::string id, std::string_view label,
                         bool on);
template <class F>
tarn::El switch_row(const AppPalette& palette, std::string id, std::string_view label, bool on,
                    F action) {
  return switch_row_face(palette, std::move(id), label, on).on_press(std::move(action));
}

// The slider keyed `id` with its track, fill and knob, `width` wide, inside
// a row keyed `id` + "-control" with the percentage beside it. Both actions
// receive the new whole percentage: `step` for keyboard and assistive
// steps, `drag` while dragging; `end` runs when the drag lets go. The knob
// and the numeric value stop at 100; the texts show `value` as given.
tarn::El slider_face(const AppPalette& palette, std::string id, std::string_view label,
                     std::uint32_t value, float width);
template <class Step, class Drag, class End>
tarn::El slider(const AppPalette& palette, std::string id, std::string_view label,
                std::uint32_t value, float width, Step step, Drag drag, End end) {
  tarn::El control = slider_face(palette, std::move(id), label, value, width);
  tarn::El& bar = control.children_list.front();
  bar = std::move(bar)
            .on_step([value, step = std::move(step)](AppState& state, std::int32_t steps) {
              step(state, slider_step_value(value, steps));
            })
            .on_drag([value, width, drag = std::move(drag), end = std::move(end)](
                         AppState& state, tarn::DragRecord& record, tarn::HandlerCx& cx) {
              if (record.phase == tarn::DragRecord::kUp) {
                end(state);
                return;
              }
              if (std::optional<std::uint32_t> next = slider_drag_value(width, value, record)) {
                if (record.phase == tarn::DragRecord::kMove) cx.raise_urgency();
                drag(state, *next);
              }
            });
  return control;
}
template <class Step, class Drag>
tarn::El slider(const AppPalette& palette, std::string id, std::string_view label,
                std::uint32_t value, float width, Step step, Drag drag) {
  return slider(palette, std::move(id), label, value, width, std::move(step), std::move(drag),
                [](AppState&) {});
}

// One tab of a strip, 28 high; pressing it runs `action` with `value`.
tarn::El tab_face(const AppPalette& palette, std::string id, std::string_view label, bool selected);
template <class F>
tarn::El tab(const AppPalette& palette, std::string id, std::string_view label, bool selected,
             std::uint8_t value, F action) {
  return tab_face(palette, std::move(id), label, selected)
      .on_press([value, action = std::move(action)](AppState& state) { action(state, value); });
}

}  // namespace morvex
