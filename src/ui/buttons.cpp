/*
 * Builds the looks of the application's buttons; the templates in the header add the press action
 * afterwards. A face starts from button_shell, which gives it identity, focus and centring, then
 * takes a size, its colours, and last its one child. The text and danger faces get their size from
 * text_shell, while the glyph and icon faces are fixed squares that also carry a tooltip.
 * disabled_button stands apart from that path because the shell would make it focusable.
 */
#include "src/ui/buttons.h"

#include "src/palette.h"
#include "src/ui/focus_look.h"
#include "tarn-text/icon/kind.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

// Shared by text_shell and disabled_button, so a button keeps its height and side padding when it
// is swapped for its disabled look.
constexpr float kTextHeight = 28.0f;
constexpr float kTextPadding = 14.0f;
constexpr float kRadius = 8.0f;
constexpr tarn::el::TextStyle kLabelStyle{0, 12.0f, 500.0f};

// What every kind shares: the role, name, focus, the centred child and the
// corner radius. A row too narrow for its buttons never squeezes one below
// its label, which would break the label between its letters.
El button_shell(std::string id, std::string_view label) {
  return El{}
      .key(std::move(id))
      .role("button")
      .label(label)
      .focusable(true)
      .flex_shrink(0.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .radius(kRadius);
}

// A button that shows no words names itself in a tooltip while the
// pointer rests on it.
El named_by_tooltip(El e, std::string_view label) {
  return std::move(e).tooltip(std::string(label));
}

// Sets both sides in points; the square faces and the icon's own box go through here.
El sized(El e, float width, float height) {
  return std::move(e).width(Dimension::points(width)).height(Dimension::points(height));
}

// Sets no width, so the label decides it: a label 40 wide with 14 of padding on each side makes
// 68, before any border.
El text_shell(std::string id, std::string_view label) {
  return button_shell(std::move(id), label)
      .height(Dimension::points(kTextHeight))
      .padding_left(kTextPadding)
      .padding_right(kTextPadding);
}

// Decorative because the button element already carries the same words as its accessible name;
// otherwise they could be announced twice.
El label_text(std::string_view label, tarn::Color ink) {
  return tarn::el::text(label).key("label").text_style(kLabelStyle).color(ink).decorative();
}

// The size comes from icon_size_with_override, so base_size is a request and the icon's record has
// a say in it. Both sides take the one result, which keeps the box square. The ink reaches the
// drawing through currentColor, so the tint is held at white and the colour is set on the element.
El icon_content(const tarn::icon::IconSource& icon, float base_size, tarn::Color ink) {
  float size = tarn::icon::icon_size_with_override(icon, base_size);
  El e = sized(El{}.role("icon").icon(icon), size, size);
  e.visual_mut().tint = tarn::kWhite;
  return std::move(e).color(ink).decorative();
}

// The shared hover and press fills plus the focus ring. danger() does not use it, since its fills
// are shades of its own colour.
El with_states(El e, const AppPalette& palette) {
  return with_focus_ring(
      std::move(e).hover_fill(palette[Swatch::hover]).press_fill(palette[Swatch::press]), palette);
}

}  // namespace

namespace button_face {

// `primary` picks the fill here and the ink below, and the two must change together: on_accent is
// meant for the accent fill, text for the control fill.
El text(const AppPalette& palette, std::string id, std::string_view label, bool primary) {
  El e = text_shell(std::move(id), label)
             .background(palette[primary ? Swatch::accent : Swatch::control]);
  return with_states(std::move(e), palette)
      .child(label_text(label, palette[primary ? Swatch::on_accent : Swatch::text]));
}

El danger(const AppPalette& palette, std::string id, std::string_view label) {
  return with_focus_ring(text_shell(std::move(id), label), palette)
      .background(palette.with_alpha(Swatch::danger, 0.14f))
      .border(palette.hairline, palette.with_alpha(Swatch::danger, 0.32f))
      .hover_fill(palette.with_alpha(Swatch::danger, 0.22f))
      .press_fill(palette.with_alpha(Swatch::danger, 0.30f))
      .child(label_text(label, palette[Swatch::danger]));
}

El glyph(const AppPalette& palette, std::string id, std::string_view glyph, std::string_view label,
         bool accent) {
  El e = named_by_tooltip(sized(button_shell(std::move(id), label), 24.0f, 24.0f), label);
  if (accent) {
    e = std::move(e)
            .background(palette.with_alpha(Swatch::accent, 0.14f))
            .border(palette.hairline, palette.with_alpha(Swatch::accent, 0.32f));
  } else {
    // A transparent border of the same width as the accented one, so switching `accent` changes
    // colours and not the border's width.
    e = std::move(e).border(palette.hairline, kTransparent);
  }
  tarn::el::TextStyle style{0, accent ? 16.0f : 15.0f, 400.0f};
  return with_states(std::move(e), palette)
      .child(tarn::el::text(glyph)
                 .key("glyph")
                 .text_style(style)
                 .color(palette[accent ? Swatch::accent : Swatch::text_muted])
                 .decorative());
}

El icon(const AppPalette& palette, std::string id, const tarn::icon::IconSource& icon,
        std::string_view label, bool primary) {
  El e = named_by_tooltip(sized(button_shell(std::move(id), label), 32.0f, 32.0f), label)
             .background(palette[primary ? Swatch::accent : Swatch::control]);
  return with_states(std::move(e), palette)
      .child(icon_content(icon, 16.0f, palette[primary ? Swatch::on_accent : Swatch::text]));
}

// Sets neither background nor border, so at rest only the icon shows; the fills from with_states
// appear on hover and press.
El small_icon(const AppPalette& palette, std::string id, const tarn::icon::IconSource& icon,
              std::string_view label) {
  El e = named_by_tooltip(sized(button_shell(std::move(id), label), 24.0f, 24.0f), label);
  return with_states(std::move(e), palette)
      .child(icon_content(icon, 18.0f, palette[Swatch::text_muted]));
}

}  // namespace button_face

// Repeats the shell's key, role, label and centring but leaves out focus, the ring and the hover
// and press fills. Fill and ink are both thinned, to 0.28 and 0.55, so that the label stays
// stronger than its ground.
El disabled_button(const AppPalette& palette, std::string id, std::string_view label) {
  return El{}
      .key(std::move(id))
      .role("button")
      .label(label)
      .disabled(true)
      .height(Dimension::points(kTextHeight))
      .padding_left(kTextPadding)
      .padding_right(kTextPadding)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .radius(kRadius)
      .background(palette.with_alpha(Swatch::accent, 0.28f))
      .child(label_text(label, palette.with_alpha(Swatch::on_accent, 0.55f)));
}

}  // namespace morvex
