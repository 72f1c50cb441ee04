#include "tarn-core/image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "base/fatal.h"

namespace tarn {
namespace {

uint64_t next_live_image_id() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Animation::FrameAt Animation::frame_at(double elapsed) const {
  const std::size_t n = end_times.size();
  const double total = end_times.back();
  const double loops = std::floor(elapsed / total);
  if (limited && loops >= plays) return {n - 1, false, total};
  const double t = elapsed - total * loops;
  const auto past = static_cast<std::size_t>(
      std::upper_bound(end_times.begin(), end_times.end(), t) - end_times.begin());
  const std::size_t frame = std::min(n - 1, past);
  return {frame, true, total * loops + end_times[frame]};
}

LiveImage::LiveImage()
    : shared_(std::make_shared<Shared>()),
      signal_(LiveRect::make(0, 0, 0, 0)),
      id_(next_live_image_id()) {}

void LiveImage::set_pixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba,
                           bool premultiplied) const {
  if (rgba.size() != uint64_t{width} * height * 4)
    base::fatal("rgba must hold width * height pixels");
  {
    const std::scoped_lock hold(shared_->lock);
    LiveImageState& s = shared_->state;
    s.width = width;
    s.height = height;
    s.rgba = std::move(rgba);
    s.premultiplied = premultiplied;
    s.image.reset();
    ++s.generation;
  }
  signal_.wake_dependents();
}

void LiveImage::set_image(SharedImageData image) const {
  {
    const std::scoped_lock hold(shared_->lock);
    LiveImageState& s = shared_->state;
    s.width = image->levels.front().width;
    s.height = image->levels.front().height;
    s.rgba.clear();
    s.rgba.shrink_to_fit();
    s.premultiplied = false;
    s.image = std::move(image);
    ++s.generation;
  }
  signal_.wake_dependents();
}

void LiveImage::clear() const {
  {
    const std::scoped_lock hold(shared_->lock);
    LiveImageState& s = shared_->state;
    const uint64_t generation = s.generation + 1;
    s = LiveImageState{};
    s.generation = generation;
  }
  signal_.wake_dependents();
}

std::vector<uint8_t> LiveImage::copy_pixels() const {
  const std::scoped_lock hold(shared_->lock);
  return shared_->state.rgba;
}

LiveImageState LiveImage::state() const {
  const std::scoped_lock hold(shared_->lock);
  return shared_->state;
}

std::pair<uint32_t, uint32_t> LiveImage::pixel_size() const {
  const std::scoped_lock hold(shared_->lock);
  return {shared_->state.width, shared_->state.height};
}

uint64_t LiveImage::generation() const {
  const std::scoped_lock hold(shared_->lock);
  return shared_->state.generation;
}

SharedImageData LiveImage::image() const {
  const std::scoped_lock hold(shared_->lock);
  return shared_->state.image;
}

}  // namespace tarn
