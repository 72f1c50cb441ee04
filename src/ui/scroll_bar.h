#pragma once

// The application's scroll bars: a thin thumb at the right edge of a
// scrolling list, no track. `scroller` keys the scrolling element and binds
// the reports that keep the bar's state current; `scroll_thumb` is the thumb
// the root view floats over it, drawn where the thumb cell says without a
// rebuild of the view.

#include <optional>
#include <string>
#include <string_view>

#include "tarn-core/rect.h"
#include "tarn/el/el.h"

namespace tarn {
struct DragRecord;
struct ScrollMetrics;
}  // namespace tarn

namespace morvex {

struct AppPalette;
struct ScrollBarState;

// The thumb for a list of `bounds` scrolled as `metrics` says: 10 wide, 2
// inside the bounds' right edge, as long as the visible share of the height
// but at least 28 (the whole height when that is less), travelling from the
// top at offset 0 to the bottom at the largest offset. (0, 0, 0, 0) when
// nothing scrolls.
[[nodiscard]] tarn::Rect thumb_rect(const tarn::Rect& bounds, const tarn::ScrollMetrics& metrics);

// thumb_rect stored in the thumb cell.
void scroll_thumb_rect(const tarn::LiveRect& thumb, const tarn::Rect& bounds,
                       const tarn::ScrollMetrics& metrics);

// `content` keyed `id`, reporting its bounds and scroll state into `bar`.
tarn::El scroller(const ScrollBarState& bar, std::string id, tarn::El content);

// The thumb keyed `thumb_id` for the scroller keyed `scroller_id`; dragging
// it scrolls that element.
tarn::El scroll_thumb(const ScrollBarState& bar, const AppPalette& palette, std::string thumb_id,
                      std::string_view scroller_id);

// The vertical offset one step of a thumb drag asks for; none while the
// list cannot scroll or the drag is not moving. The drag's first step keeps
// in the drag record what the later ones need. It reads the drag's window
// points: the thumb moves with the offset it asks for.
[[nodiscard]] std::optional<float> thumb_drag_offset(const ScrollBarState& bar,
                                                     tarn::DragRecord& drag);

}  // namespace morvex
