/*
 * Builds the panels that screens are laid out from: cards of rows, the frame of a text field, and
 * small status marks. labelled_row and two_line_row both come from spread_row, with text at one
 * end and the caller's control at the other, and card stacks finished rows with dividers between
 * them. The functions take their elements by value and move them into the tree. State such as
 * focus or a running process is read from the arguments on each call and kept nowhere here.
 */
#include "src/ui/panels.h"

#include <fmt/format.h>

#include "src/palette.h"
#include "src/ui/styled_text.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/runtime/commit/text_input.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

// A row with its children at the two ends, centred across.
El spread_row(std::string id, std::string_view label, float height) {
  return El{}
      .key(std::move(id))
      .label(label)
      .height(Dimension::points(height))
      .padding_left(12.0f)
      .padding_right(12.0f)
      .justify_content(MainAlign::SpaceBetween)
      .align_items(CrossAlign::Center);
}

// `after` is the index of the row above the line, which makes the key unique within its card. The
// side margins equal spread_row's padding, so the line starts and ends level with the rows'
// content.
El separator(const AppPalette& palette, std::size_t after) {
  return El{}
      .key(fmt::format("sep{}", after))
      .height(Dimension::points(palette.hairline))
      .margin_left(12.0f)
      .margin_right(12.0f)
      .background(palette[Swatch::divider])
      .decorative();
}

}  // namespace

// The row carries the label as its accessible name, so the visible text is decorative.
// switch_row_face builds on this row and adds the role, state and fills.
El labelled_row(const AppPalette& palette, std::string id, std::string_view label, El control) {
  return spread_row(std::move(id), label, 44.0f)
      .child(text(label, 13.0f, 400.0f, palette[Swatch::text]).key("label").decorative())
      .child(std::move(control));
}

// Taller than labelled_row, 52 against 44, to fit the hint. Only `label` becomes the accessible
// name; the hint is decorative and is not part of it.
El two_line_row(const AppPalette& palette, std::string id, std::string_view label,
                std::string_view hint, El control) {
  El labels =
      El{}.key("labels")
          .column()
          .gap(1.0f, 1.0f)
          .child(text(label, 13.0f, 400.0f, palette[Swatch::text]).key("label").decorative())
          .child(
              text(hint, 11.5f, 400.0f, palette[Swatch::text_muted]).key("subtitle").decorative());
  return spread_row(std::move(id), label, 52.0f)
      .radius(8.0f)
      .child(std::move(labels))
      .child(std::move(control));
}

// Stacks an optional header over a box of rows. The action belongs to the header, so it shows only
// when there is a title. With no rows the box is still drawn, empty.
El card(const AppPalette& palette, std::optional<std::string_view> title, std::optional<El> action,
        std::vector<El> rows) {
  El wrapper = El{}.column().gap(8.0f, 8.0f);
  if (title) {
    El header = El{}.key("header")
                    .width(Dimension::percent(1.0f))
                    .justify_content(MainAlign::SpaceBetween)
                    .align_items(CrossAlign::Center)
                    .child(text(*title, 11.5f, 600.0f, palette[Swatch::text_muted])
                               .key("header-label")
                               .margin_left(12.0f));
    if (action) header = std::move(header).child(std::move(*action));
    wrapper = std::move(wrapper).child(std::move(header));
  }
  El box = El{}.key("card")
               .column()
               .padding(4.0f)
               .background(palette[Swatch::surface])
               .radius(12.0f)
               .border(palette.hairline, palette[Swatch::border])
               .shadow(tarn::Shadow{0.0f, 1.0f, 2.0f, 0.0f, palette[Swatch::shadow_near]})
               .shadow(tarn::Shadow{0.0f, 8.0f, 24.0f, 0.0f, palette[Swatch::shadow_far]});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Dividers go between rows only, never before the first or after the last: three rows give
    // row, sep0, row, sep1, row.
    if (i > 0) box = std::move(box).child(separator(palette, i - 1));
    box = std::move(box).child(std::move(rows[i]));
  }
  return std::move(wrapper).child(std::move(box));
}

// A frame keyed `id` around the input itself, which is keyed "input" and holds the focus and the
// accessible label. The text and the focus state both come from `buffer`.
El framed_text_field_face(const AppPalette& palette, std::string id, std::string_view label,
                          float width, tarn::TextAlign align, const tarn::EditBuffer& buffer) {
  El input =
      tarn::build_text_input_element(buffer, {0, 13.0f, 400.0f})
          .single_line()
          .key("input")
          .focusable(true)
          .width(Dimension::percent(1.0f))
          .label(label)
          .color(palette[Swatch::text])
          .text_align(align)
          .field_accent_colors(palette[Swatch::text], palette.with_alpha(Swatch::accent, 0.3f));
  // Focus shows in the frame's edge, which turns accent-coloured, rather than in a ring around it.
  // Only the colour changes, so the field keeps its size.
  tarn::Color edge =
      buffer.focused ? palette.with_alpha(Swatch::accent, 0.7f) : palette[Swatch::border];
  return El{}
      .key(std::move(id))
      .width(Dimension::points(width))
      .height(Dimension::points(28.0f))
      .padding_left(8.0f)
      .padding_right(8.0f)
      .align_items(CrossAlign::Center)
      .radius(8.0f)
      .background(palette[Swatch::field])
      .border(palette.hairline, edge)
      .child(std::move(input));
}

// The radius is half the side, which makes the square a circle; the dot in process_status is made
// the same way at 6 points.
El status_dot(tarn::Color color) {
  return El{}
      .key("dot")
      .width(Dimension::points(8.0f))
      .height(Dimension::points(8.0f))
      .radius(4.0f)
      .background(color)
      .decorative();
}

// One colour serves the dot, the words and, at 0.12, the background, so the state changes all
// three together. The caller's fixed width keeps the pill the same size for either text. The words
// are not decorative, since nothing else here names the state.
El process_status(const AppPalette& palette, bool running, float width) {
  tarn::Color c = palette[running ? Swatch::success : Swatch::text_muted];
  return El{}
      .key("process-state")
      .width(Dimension::points(width))
      .height(Dimension::points(20.0f))
      .padding_left(8.0f)
      .padding_right(8.0f)
      .gap(6.0f, 6.0f)
      .align_items(CrossAlign::Center)
      .background(with_alpha(c, 0.12f))
      .radius(8.0f)
      .child(El{}.key("state-dot")
                 .width(Dimension::points(6.0f))
                 .height(Dimension::points(6.0f))
                 .radius(3.0f)
                 .background(c)
                 .decorative())
      .child(text(running ? "Running" : "Not found", 10.5f, 400.0f, c).key("state-label"));
}

}  // namespace morvex
