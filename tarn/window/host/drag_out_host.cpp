/*
 * Carries a drag that leaves the window from its start to its end. `start_drag_out` builds the
 * payload and picture and gives them to the event loop with a callback; the callback queues the
 * outcome in `drag_out_ends_` and requests a redraw. `take_drag_out_ends` later moves the queued
 * outcomes into the runtime's pointer state. A picture that cannot be made leaves the drag without
 * one but does not stop it.
 */
#include <algorithm>
#include <cmath>

#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/drag_image.h"
#include "tarn/window/host/drag_image_gpu.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {
namespace {

// Cancelled shares the final return, so a value outside the listed cases also counts as cancelled.
input::DragOutcome runtime_outcome(wsys::DragOutEnd end) {
  switch (end) {
    case wsys::DragOutEnd::Copied:
      return input::DragOutcome::Copied;
    case wsys::DragOutEnd::Moved:
      return input::DragOutcome::Moved;
    case wsys::DragOutEnd::Linked:
      return input::DragOutcome::Linked;
    case wsys::DragOutEnd::Cancelled:
      break;
  }
  return input::DragOutcome::Cancelled;
}

wsys::DragOut drag_out_of(const DragOutPayload& payload) {
  wsys::DragOut drag;
  for (const std::string& file : payload.files)
    drag.files.emplace_back(file);
  drag.text = payload.text;
  drag.png = payload.png;
  return drag;
}

}  // namespace

std::optional<ExportedDragImage> AppHost::render_drag_image(const DragOutRecord& record) {
  if (!window_) return std::nullopt;
  std::optional<ExportedDragImage> image;
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    const float s = rt.metrics.scale_factor;
    // With the GPU presenting, failure to read back ends here with no image; the CPU bitmap is not
    // tried instead.
    if (window_->gpu && gpu_presents(window_->mode)) {
      image = tarn::render_drag_image(*window_->gpu, gpu_frame_input(rt, images_.pages),
                                      record.visible, s);
      return;
    }
    if (!window_->cpu || !window_->cpu->bitmap) return;
    // The painter's pixels: BGRA, sRGB-encoded, shown in an opaque window.
    const wsys::CpuBitmap& bitmap = *window_->cpu->bitmap;
    // The bitmap may be larger than the window, so the frame's own size is worked out and limited
    // to the bitmap: 100.5 points at scale 1.5 make 151 pixels. Its pitch still comes from the
    // whole bitmap.
    const auto side = [s](float logical, std::uint32_t limit) {
      return std::min(static_cast<std::uint32_t>(std::max(std::ceil(logical * s), 0.0f)), limit);
    };
    image = export_drag_image(std::span(bitmap.pixels(), bitmap.length()), bitmap.pitch(),
                              side(rt.metrics.logical_width, bitmap.width()),
                              side(rt.metrics.logical_height, bitmap.height()), record.visible, s,
                              FrameFormat{});
  });
  return image;
}

std::optional<wsys::DragPicture> AppHost::drag_picture(const DragOutRecord& record) {
  std::optional<ExportedDragImage> exported = render_drag_image(record);
  if (!exported) return std::nullopt;
  DragImage image;
  image.png = std::move(exported->png);
  if (record.payload.opaque_background)
    image.png = flatten_drag_image(std::move(*image.png), *record.payload.opaque_background);
  image.pointer = record.press_point;
  // The exported origin and size replace the record's own box, so the picture lies exactly over
  // the pixels it was cut from, after rounding and clipping.
  image.element = {exported->origin.x, exported->origin.y, exported->size.x, exported->size.y};
  image.display_size = exported->size;
  image.placement = drag_placement::AtElement{};
  return drag_picture_of(image, runtime_view().metrics.scale_factor);
}

void AppHost::start_drag_out(wsys::EventLoop& loop, DragOutRecord record) {
  // Needs an open window, since `window_` is dereferenced below. The payload is copied and the
  // picture made before the record's path is moved into the callback.
  wsys::DragOut drag = drag_out_of(record.payload);
  drag.picture = drag_picture(record);
  const wsys::WindowId id = window_->id;
  // The callback captures its own handle to the list of ends and the window's id, not the host.
  // The loop is held by reference and must outlive the drag.
  loop.start_drag_out(
      id, std::move(drag),
      [ends = drag_out_ends_, path = std::move(record.path), &loop, id](wsys::DragOutEnd end) {
        ends->push_back(ExternalDragEnd{path, runtime_outcome(end)});
        loop.request_redraw(id);
      });
}

void AppHost::take_drag_out_ends() {
  if (drag_out_ends_->empty()) return;
  // The list is emptied before the runtime is entered, so each end is delivered once.
  std::vector<ExternalDragEnd> ends = std::exchange(*drag_out_ends_, {});
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    for (ExternalDragEnd& end : ends)
      runtime.pointer.drag_end_list.push_back(std::move(end));
  });
}

}  // namespace tarn
