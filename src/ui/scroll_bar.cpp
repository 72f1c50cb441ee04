#include "src/ui/scroll_bar.h"

#include <algorithm>

#include "src/palette.h"
#include "src/ui/scroll_bar_state.h"
#include "tarn/states/handler_cx.h"

namespace morvex {

// The handlers are typed over the application's state, which they never
// read: they update the bar's shared cells.
struct AppState;

namespace {

using tarn::Dimension;
using tarn::El;

constexpr float kThumbWidth = 10.0f;
constexpr float kThumbInset = 12.0f;  // from the bounds' right edge to the thumb's left
constexpr float kMinThumb = 28.0f;
// Below this nothing scrolls.
constexpr float kLeastOffset = 0.5f;

// The content moved per point of thumb travel.
std::optional<float> content_per_thumb_point(const ScrollBarState& bar) {
  float largest = bar.metrics->max_offset_y;
  float height = bar.viewport.get().height;
  if (!(largest > kLeastOffset) || !(height > 1.0f)) return std::nullopt;
  float travel = std::max(height - bar.thumb.get().height, 1.0f);
  return largest / travel;
}

// Draws the element at the cell's rectangle, at once.
tarn::LiveBinding frame_binding(const tarn::LiveRect& cell) {
  return tarn::LiveBinding{.cell = cell,
                           .spring_duration = std::nullopt,
                           .spring_bounce = std::nullopt,
                           .kind = tarn::LiveBinding::kFrame,
                           .fall_duration = std::nullopt,
                           .fall_bounce = std::nullopt,
                           .playback = nullptr};
}

}  // namespace

tarn::Rect thumb_rect(const tarn::Rect& bounds, const tarn::ScrollMetrics& metrics) {
  float offset = metrics.offset_y;
  float largest = metrics.max_offset_y;
  float visible = metrics.height;
  if (!(bounds.width > 1.0f) || !(bounds.height > 1.0f) || !(largest > kLeastOffset) ||
      !(visible + largest > 0.0f)) {
    return {};
  }
  float h = bounds.height;
  // A list shorter than the least thumb gets a thumb as long as itself.
  float length = std::clamp(h * visible / (visible + largest), std::min(kMinThumb, h), h);
  float at = std::clamp(offset / largest, 0.0f, 1.0f);
  return {bounds.x + bounds.width - kThumbInset, bounds.y + (h - length) * at, kThumbWidth, length};
}

void scroll_thumb_rect(const tarn::LiveRect& thumb, const tarn::Rect& bounds,
                       const tarn::ScrollMetrics& metrics) {
  tarn::Rect r = thumb_rect(bounds, metrics);
  thumb.set(r.x, r.y, r.width, r.height);
}

El scroller(const ScrollBarState& bar, std::string id, El content) {
  return std::move(content)
      .key(std::move(id))
      .on_layout_tx([bar](AppState&, const tarn::Rect& bounds, tarn::HandlerCx& cx) {
        bar.viewport.set(bounds.x, bounds.y, bounds.width, bounds.height);
        scroll_thumb_rect(bar.thumb, bounds, *bar.metrics);
        cx.mark_state_render();
      })
      .on_scroll_metrics([bar](const tarn::ScrollMetrics& metrics) {
        *bar.metrics = metrics;
        scroll_thumb_rect(bar.thumb, bar.viewport.get(), metrics);
      });
}

std::optional<float> thumb_drag_offset(const ScrollBarState& bar, tarn::DragRecord& drag) {
  std::optional<float> per_point = content_per_thumb_point(bar);
  if (!per_point) return std::nullopt;
  // The drag keeps the pointer height at which the offset would be 0. The
  // height is the window's: the thumb moves under the pointer, so a
  // height inside it would give back part of each move it follows.
  if (drag.phase == tarn::DragRecord::kStart) {
    drag.scratch = drag.window.y - bar.metrics->offset_y / *per_point;
    return std::nullopt;
  }
  if (drag.phase != tarn::DragRecord::kMove) return std::nullopt;
  return std::clamp((drag.window.y - drag.scratch) * *per_point, 0.0f, bar.metrics->max_offset_y);
}

El scroll_thumb(const ScrollBarState& bar, const AppPalette& palette, std::string thumb_id,
                std::string_view scroller_id) {
  return El{}
      .key(std::move(thumb_id))
      .absolute_at(0.0f, 0.0f)
      .width(Dimension::points(kThumbWidth))
      .height(Dimension::points(0.0f))
      .radius(5.0f)
      .background(palette.with_alpha(Swatch::text_muted, 0.45f))
      .hover_fill(palette.with_alpha(Swatch::text_muted, 0.8f))
      .decorative()
      .upsert_channel_entry(frame_binding(bar.thumb))
      .on_drag([bar, scroller = std::string(scroller_id)](AppState&, tarn::DragRecord& drag,
                                                          tarn::HandlerCx& cx) {
        cx.mark_state_render();
        if (std::optional<float> offset = thumb_drag_offset(bar, drag))
          cx.push_keyed_request(scroller, 0.0f, *offset);
      });
}

}  // namespace morvex
