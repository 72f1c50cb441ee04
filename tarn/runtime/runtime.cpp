/*
 * Keeps the runtime's logical size and scale in step with what the window system reports. The
 * three resize entry points store the physical size, divide it by the content zoom, return early
 * when nothing that matters to them moved, and otherwise go through adopt_logical_metrics. They
 * differ in the marks they leave in `commit`: a full relayout, a resize relayout, or a repaint
 * that relays out only for a new size. Drag-out records take the opposite way, from content units
 * to window units.
 */
#include "tarn/runtime/runtime.h"

#include "tarn/env_settings.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/paint/clear_color.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/queries/node_queries.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

// Compares without tolerance: the smallest difference counts as a change, and a NaN equals
// nothing, itself included.
bool same_metrics(float a, float b) {
  return a == b;
}

struct ContentMetrics {
  float width;
  float height;
  float scale;
};

// Keeps the window system's size and scale and answers them in content
// units, after the content zoom.
ContentMetrics take_window_size(WindowState& window, float width, float height, float scale) {
  window.physical_width = width;
  window.physical_height = height;
  window.host_scale = scale;
  // The zoom must not be zero. At zoom 2, a window of 800 by 600 at scale 1 becomes 400 by 300 at
  // scale 2.
  const float zoom = window.content_zoom;
  return {width / zoom, height / zoom, scale * zoom};
}

}  // namespace

Runtime::Runtime(float width, float height, float scale, std::uint8_t flag,
                 std::unique_ptr<TextContext> text_context)
    : layout(LayoutStore::with_capacity(32)) {
  texts.text = std::move(text_context);
  metrics.scale_factor = scale;
  metrics.builder_flag = flag;
  metrics.logical_width = width;
  metrics.logical_height = height;
  // Never below 1: a scale of 0.75 still gives a raster scale of 1. adopt_logical_metrics applies
  // the same floor.
  motion.raster_scale = std::max(scale, 1.0f);
  // Paint reads each node's record where the scene keeps it.
  motion.scene.set_step_records(false);
  paint.keep_on = !env::paint_keep_off();
  paint.keep_verify = env::paint_keep_verify();
  commit.budget_ms = env::commit_budget_ms();
  window.physical_width = width;
  window.physical_height = height;
  window.host_scale = scale;
  window.accents = kAccentColors;
}

float Runtime::set_window_metrics(float width, float height, float scale) {
  window.physical_width = width;
  window.physical_height = height;
  window.host_scale = scale;
  const float zoom = window.content_zoom;
  const float new_width = width / zoom;
  const float new_height = height / zoom;
  const float new_scale = scale * zoom;

  // Comes before the early returns, which would otherwise skip it. With a target of 300, a height
  // of 300.4 keeps the target, while 301 drops it and asks for a full relayout; without a target
  // value, the current logical height is compared.
  if (metrics.follow_size != 0 && !metrics.size_lock && metrics.size_target_armed) {
    const float target = metrics.size_target.value_or(metrics.logical_height);
    if (std::fabs(new_height - target) > 0.5f) {
      metrics.size_target.reset();
      metrics.size_target_armed = false;
      commit.relayout = 1;
      commit.resize = 0;
    }
  }
  const bool scale_same = same_metrics(new_scale, metrics.scale_factor);
  // A height-only change is stored without a relayout of its own; a mark set just above stays in
  // place.
  if (metrics.follow_size != 0 && same_metrics(new_width, metrics.logical_width) && scale_same) {
    metrics.logical_width = new_width;
    metrics.logical_height = new_height;
    return metrics.scale_factor;
  }
  if (same_metrics(new_width, metrics.logical_width) &&
      same_metrics(new_height, metrics.logical_height) && scale_same) {
    return metrics.scale_factor;
  }
  adopt_logical_metrics(new_width, new_height, new_scale, scale_same);
  commit.relayout = 1;
  // Clearing `resize` turns a pending resize relayout into a full one.
  commit.resize = 0;
  return metrics.scale_factor;
}

// A changed logical size or scale: records drawn for the old scale go, and
// presences are rasterised again when the raster scale moves.
void Runtime::adopt_logical_metrics(float width, float height, float scale, bool scale_same) {
  if (!scale_same) paint.scale_dependent_records.clear();
  metrics.logical_width = width;
  metrics.logical_height = height;
  metrics.scale_factor = scale;
  const float raster = std::max(scale, 1.0f);
  // Compares the floored values: going from 0.75 to 1 clears the scale-dependent records but
  // rasterises no presence again.
  if (raster != motion.raster_scale) {
    motion.raster_scale = raster;
    for (const auto& [id, state] : motion.presence)
      motion.rerasterize.push_back(id);
  }
}

void Runtime::set_window_size_live(float width, float height, float scale) {
  const auto [new_width, new_height, new_scale] = take_window_size(window, width, height, scale);
  const bool scale_same = same_metrics(new_scale, metrics.scale_factor);
  // Only the value 1 takes this way out; with another nonzero value, a new height goes on to a
  // relayout.
  if (metrics.follow_size == 1 && same_metrics(new_width, metrics.logical_width) && scale_same) {
    metrics.logical_width = new_width;
    metrics.logical_height = new_height;
    return;
  }
  if (same_metrics(new_width, metrics.logical_width) &&
      same_metrics(new_height, metrics.logical_height) && scale_same) {
    return;
  }
  adopt_logical_metrics(new_width, new_height, new_scale, scale_same);
  // Must be tested before `relayout` is set. A relayout already pending keeps its kind, so a full
  // one is not reduced to a resize.
  if (commit.relayout == 0) commit.resize = 1;
  commit.relayout = 1;
}

float Runtime::set_window_metrics_rescaled(float width, float height, float scale) {
  const auto [new_width, new_height, new_scale] = take_window_size(window, width, height, scale);
  const bool scale_same = same_metrics(new_scale, metrics.scale_factor);
  // A window sized to its content asked for this height itself.
  if (metrics.follow_size != 0 && same_metrics(new_width, metrics.logical_width) && scale_same) {
    metrics.logical_width = new_width;
    metrics.logical_height = new_height;
    return metrics.scale_factor;
  }
  const bool size_same = same_metrics(new_width, metrics.logical_width) &&
                         same_metrics(new_height, metrics.logical_height);
  if (size_same && scale_same) return metrics.scale_factor;
  adopt_logical_metrics(new_width, new_height, new_scale, scale_same);
  // A new scale at an unchanged logical size ends here with a repaint alone.
  commit.dirty = 1;
  if (!size_same) {
    if (commit.relayout == 0) commit.resize = 1;
    commit.relayout = 1;
  }
  return metrics.scale_factor;
}

std::optional<DragOutRecord> Runtime::take_pending_drag_out() {
  // Taking the record empties the slot, so a second call returns none until another drag is
  // recorded.
  std::optional<DragOutRecord> record = std::exchange(pointer.pending_drag_out, std::nullopt);
  if (!record) return record;
  // The record is in content units, the caller's in window units: at zoom 1.5, an x of 10 becomes
  // 15.
  const float z = window.content_zoom;
  auto zoom_rect = [z](Rect& r) {
    r.x *= z;
    r.y *= z;
    r.width *= z;
    r.height *= z;
  };
  zoom_rect(record->visible);
  zoom_rect(record->drawn);
  record->press_point.x *= z;
  record->press_point.y *= z;
  return record;
}

Color Runtime::window_clear_color() const {
  return tarn::window_clear_color(paint, tree, motion, content_root_index(tree));
}

}  // namespace tarn
