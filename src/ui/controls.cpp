/*
 * Builds the switch, slider and tab faces and does the slider's arithmetic. slider_face turns a
 * value into knob and fill positions, and percent_at goes the other way, from a pointer position
 * to a value; both work over the same travel, the width less one knob. The slider template in the
 * header joins them by sending steps to slider_step_value and drag records to slider_drag_value.
 * Nothing here stores the value: the caller gets the new one through its action and passes it in
 * again on the next build. What lasts through a drag is the grab offset in the drag record.
 */
#include "src/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "src/palette.h"
#include "src/ui/focus_look.h"
#include "src/ui/panels.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

// Used both for the step taken and for the step told to assistive technology, so the two agree.
constexpr std::uint32_t kStepPercent = 5;
// The switch's track and the slider glide to a new value.
constexpr tarn::TransitionSpec kGlide{0, tarn::TransitionSpec::kSpring, 0.25f, 0.0f};

El knob(const AppPalette& palette, float left, float top) {
  return placed_box(left, top, kKnob, kKnob)
      .key("knob")
      .radius(kKnob / 2.0f)
      .background(palette[Swatch::knob])
      .shadow(tarn::Shadow{0.0f, 1.0f, 3.0f, 0.0f, palette[Swatch::knob_shadow]})
      .shadow(tarn::Shadow{0.0f, 0.0f, 0.5f, 0.0f, palette[Swatch::knob_ring]})
      .decorative();
}

// The knob's fraction of its travel.
float fraction(std::uint32_t value) {
  // Capped so that a value above 100 leaves the knob at the end of its travel.
  return static_cast<float>(std::min<std::uint32_t>(value, 100)) / 100.0f;
}

// The knob's centre runs from kKnob / 2 to kKnob / 2 + travel, hence the half knob taken off. With
// travel 200 and no offset, x = 109 gives (109 - 9) / 200 = 0.5, so 50. Positions past either end
// clamp to 0 or 100. `travel` must be above zero.
std::uint32_t percent_at(float x, float offset, float travel) {
  float t = std::clamp((x - offset - kKnob / 2.0f) / travel, 0.0f, 1.0f);
  return static_cast<std::uint32_t>(std::round(t * 100.0f));
}

}  // namespace

El placed_box(float left, float top, float width, float height) {
  // An absolutely placed box would be placed in the window, since no
  // element here makes a containing block: margins take it there instead,
  // and the right one gives back the room it took along the row.
  return El{}
      .margin_left(left)
      .margin_top(top)
      .margin_right(-(left + width))
      .flex_shrink(0.0f)
      .width(Dimension::points(width))
      .height(Dimension::points(height));
}

// Signed 64-bit arithmetic lets a step down go below zero and be clamped, where unsigned would
// wrap: 3 with -1 step is -2, so 0. Values are not snapped to multiples of 5: 37 with one step
// gives 42.
std::uint32_t slider_step_value(std::uint32_t value, std::int32_t steps) {
  std::int64_t next = static_cast<std::int64_t>(value) + std::int64_t{kStepPercent} * steps;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(next, 0, 100));
}

std::optional<std::uint32_t> slider_drag_value(float width, std::uint32_t value,
                                               tarn::DragRecord& drag) {
  // At least 1, so a slider no wider than its knob does not divide by zero.
  float travel = std::max(width - kKnob, 1.0f);
  float x = drag.position.x;
  if (drag.phase == tarn::DragRecord::kStart) {
    // The drag keeps the grab offset from the knob's centre, 0 for a jump.
    float grab = x - (fraction(value) * travel + kKnob / 2.0f);
    // Example with width 218 and value 50: the knob's centre is at 109. A press at 115 is 6 off,
    // within 11, so it grabs and changes nothing; moving to 135 then gives (135 - 6 - 9) / 200, or
    // 60. A press at 159 is 50 off and jumps to 75.
    bool on_knob = std::fabs(grab) <= kKnobGrab;
    // Written in both cases, because the moves that follow read it.
    drag.scratch = on_knob ? grab : 0.0f;
    if (on_knob) return std::nullopt;
    return percent_at(x, 0.0f, travel);
  }
  if (drag.phase != tarn::DragRecord::kMove) return std::nullopt;
  return percent_at(x, drag.scratch, travel);
}

// The knob keeps 2 points clear of the pill's edge: 2 from the left when off, and 38 - 18 - 2 = 18
// when on.
El switch_track(const AppPalette& palette, std::string key, bool on) {
  return El{}
      .key(std::move(key))
      .role("switch")
      .width(Dimension::points(38.0f))
      .height(Dimension::points(22.0f))
      .radius(11.0f)
      .background(palette[on ? Swatch::accent : Swatch::control])
      .transition(kGlide)
      .child(knob(palette, on ? 18.0f : 2.0f, 2.0f));
}

El switch_row_face(const AppPalette& palette, std::string id, std::string_view label, bool on) {
  // Built before the next statement moves `id` away. The track has the switch role itself, so it
  // is made decorative here to leave the row as the one accessible switch.
  El track = switch_track(palette, id + "-switch", on).decorative();
  return with_focus_ring(labelled_row(palette, std::move(id), label, std::move(track)), palette)
      .role("switch")
      .selected(on)
      .focusable(true)
      .hover_fill(palette[Swatch::hover])
      .press_fill(palette[Swatch::press]);
}

El slider_face(const AppPalette& palette, std::string id, std::string_view label,
               std::uint32_t value, float width) {
  // The knob's left edge is at travel * f, and the fill ends under the knob's centre, half a knob
  // further: at width 218 and value 50, 100 and 109.
  float f = fraction(value);
  float travel = width - kKnob;
  std::string percent = std::to_string(value) + "%";
  El bar = with_focus_ring(El{}, palette)
               .key(id)
               .role("slider")
               .label(label)
               .a11y_value(std::min<std::uint32_t>(value, 100))
               .a11y_range(0.0, 100.0, kStepPercent)
               .value_text(percent)
               .width(Dimension::points(width))
               .height(Dimension::points(22.0f))
               .transition(kGlide)
               .child(placed_box(0.0f, 9.0f, width, 4.0f)
                          .key("track")
                          .radius(2.0f)
                          .background(palette[Swatch::control])
                          .decorative())
               .child(placed_box(0.0f, 9.0f, kKnob / 2.0f + travel * f, 4.0f)
                          .key("fill")
                          .radius(2.0f)
                          .background(palette[Swatch::accent])
                          .decorative())
               .child(knob(palette, travel * f, 2.0f));
  // The bar must stay the first child, since the slider template attaches its handlers to
  // children_list.front(). The fixed width of the percentage keeps the row from shifting between
  // "5%" and "100%".
  return El{}
      .key(std::move(id) + "-control")
      .gap(12.0f, 12.0f)
      .align_items(CrossAlign::Center)
      .child(std::move(bar))
      .child(tarn::el::text_owned(std::move(percent))
                 .key("value")
                 .width(Dimension::points(40.0f))
                 .text_style({0, 12.0f, 500.0f})
                 .color(palette[Swatch::text_muted])
                 .decorative());
}

// Fill and border are set in both states and are transparent when unselected, so selecting a tab
// changes its colours and not its size.
El tab_face(const AppPalette& palette, std::string id, std::string_view label, bool selected) {
  return with_focus_ring(El{}, palette)
      .key(std::move(id))
      .role("tab")
      .label(label)
      .selected(selected)
      .focusable(true)
      // Whole, as a button is: a squeezed tab breaks its label inside words.
      .flex_shrink(0.0f)
      .height(Dimension::points(28.0f))
      .padding_left(18.0f)
      .padding_right(18.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .radius(8.0f)
      .background(selected ? palette.with_alpha(Swatch::accent, 0.22f) : kTransparent)
      .border(palette.hairline, selected ? palette.with_alpha(Swatch::accent, 0.32f) : kTransparent)
      .hover_fill(palette[Swatch::hover])
      .press_fill(palette[Swatch::press])
      .child(tarn::el::text(label)
                 .key("label")
                 .text_style({0, 12.0f, 500.0f})
                 .color(palette[selected ? Swatch::accent : Swatch::text_muted])
                 .decorative());
}

}  // namespace morvex
