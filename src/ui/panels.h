#pragma once

// The layout and display pieces the screens share: rows with a label and a
// control, the titled card that stacks rows with separators, the framed
// one-line text field, the status dot and the running/not-found pill.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/el/el.h"

namespace tarn {
struct EditBuffer;
}

namespace morvex {

struct AppPalette;
struct AppState;

// 44 high: the label at the start, the control at the end.
tarn::El labelled_row(const AppPalette& palette, std::string id, std::string_view label,
                      tarn::El control);

// 52 high: the label with a smaller hint under it, the control at the end.
tarn::El two_line_row(const AppPalette& palette, std::string id, std::string_view label,
                      std::string_view hint, tarn::El control);

// An unkeyed column: the header (the title and the header action) when a
// title is given, then the card keyed "card" holding the rows with a
// separator between each two.
tarn::El card(const AppPalette& palette, std::optional<std::string_view> title,
              std::optional<tarn::El> action, std::vector<tarn::El> rows);

// A one-line field editing `buffer` in a rounded frame whose border turns
// to the accent while the buffer has focus. `access` finds the buffer in the
// application state; `changed` runs after its text changes. The text
// stands in the field as `align` says. The field takes focus from Tab and
// presses.
tarn::El framed_text_field_face(const AppPalette& palette, std::string id, std::string_view label,
                                float width, tarn::TextAlign align, const tarn::EditBuffer& buffer);
template <class Access, class Changed>
tarn::El framed_text_field(const AppPalette& palette, std::string id, std::string_view label,
                           float width, tarn::TextAlign align, const tarn::EditBuffer& buffer,
                           Access access, Changed changed) {
  tarn::El frame = framed_text_field_face(palette, std::move(id), label, width, align, buffer);
  tarn::El& input = frame.children_list.front();
  input = std::move(input).field_buffer(std::move(access)).on_field_change(std::move(changed));
  return frame;
}

// An 8 × 8 round dot keyed "dot".
tarn::El status_dot(tarn::Color color);

// A pill keyed "process-state": "Running" in the success colour, else
// "Not found" in the muted ink.
tarn::El process_status(const AppPalette& palette, bool running, float width);

}  // namespace morvex
