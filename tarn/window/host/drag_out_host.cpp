#include <algorithm>
#include <cmath>

#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {
namespace {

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

std::optional<wsys::DragPicture> AppHost::drag_picture(const DragOutRecord& record) const {
  if (!window_ || window_->gpu || !window_->cpu || !window_->cpu->bitmap) return std::nullopt;
  const wsys::CpuBitmap& bitmap = *window_->cpu->bitmap;
  const float s = runtime_view().metrics.scale_factor;
  const Rect& r = record.visible;
  const auto edge = [](float v, std::uint32_t limit) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
  };
  const std::uint32_t left = edge(std::floor(r.x * s), bitmap.width());
  const std::uint32_t top = edge(std::floor(r.y * s), bitmap.height());
  const std::uint32_t right = edge(std::ceil((r.x + r.width) * s), bitmap.width());
  const std::uint32_t bottom = edge(std::ceil((r.y + r.height) * s), bitmap.height());
  if (left >= right || top >= bottom) return std::nullopt;
  wsys::DragPicture picture;
  picture.width = right - left;
  picture.height = bottom - top;
  picture.bgra.resize(std::size_t{picture.width} * picture.height * 4);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = bitmap.pixels() + (top + y) * bitmap.pitch() + std::size_t{left} * 4;
    std::uint8_t* out = picture.bgra.data() + std::size_t{y} * picture.width * 4;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      std::copy_n(row + std::size_t{x} * 4, 3, out + std::size_t{x} * 4);
      out[std::size_t{x} * 4 + 3] = 255;
    }
  }
  const auto hot = [](float pointer, std::uint32_t origin, std::uint32_t size) {
    const float at = std::round(pointer) - static_cast<float>(origin);
    return static_cast<std::int32_t>(std::clamp(at, 0.0f, static_cast<float>(size)));
  };
  picture.hot_x = hot(record.press_point.x * s, left, picture.width);
  picture.hot_y = hot(record.press_point.y * s, top, picture.height);
  return picture;
}

void AppHost::start_drag_out(wsys::EventLoop& loop, DragOutRecord record) {
  wsys::DragOut drag = drag_out_of(record.payload);
  drag.picture = drag_picture(record);
  const wsys::WindowId id = window_->id;
  loop.start_drag_out(
      id, std::move(drag),
      [ends = drag_out_ends_, path = std::move(record.path), &loop, id](wsys::DragOutEnd end) {
        ends->push_back(ExternalDragEnd{path, runtime_outcome(end)});
        loop.request_redraw(id);
      });
}

void AppHost::take_drag_out_ends() {
  if (drag_out_ends_->empty()) return;
  std::vector<ExternalDragEnd> ends = std::exchange(*drag_out_ends_, {});
  run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    for (ExternalDragEnd& end : ends)
      runtime.pointer.drag_end_list.push_back(std::move(end));
  });
}

}  // namespace tarn
