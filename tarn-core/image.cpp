/*
 * Publishes a picture's changing pixels to readers on other threads and works out which animation
 * frame is due. Each change builds a complete new state, swaps it in under the lock and then wakes
 * the dependents; the getters take the current state pointer under the same lock and read from it
 * after letting go.
 */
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
  // With end times {0.1, 0.3} and 0.75 elapsed, two loops are done, t is 0.15, frame 1 shows and
  // the next change is at 0.9. An empty list of end times is not allowed here.
  const double loops = std::floor(elapsed / total);
  if (limited && loops >= plays) return {n - 1, false, total};
  const double t = elapsed - total * loops;
  const auto past = static_cast<std::size_t>(
      std::upper_bound(end_times.begin(), end_times.end(), t) - end_times.begin());
  // Rounding can leave t at the last end time, where upper_bound gives n; the cap keeps the index
  // valid.
  const std::size_t frame = std::min(n - 1, past);
  return {frame, true, total * loops + end_times[frame]};
}

LiveImage::LiveImage()
    : shared_(std::make_shared<Shared>()),
      signal_(LiveRect::make(0, 0, 0, 0)),
      id_(next_live_image_id()) {}

void LiveImage::replace_state(LiveImageState next) const {
  auto made = std::make_shared<LiveImageState>(std::move(next));
  {
    const std::scoped_lock hold(shared_->lock);
    // Counted under the lock, so two writers at once cannot both take the same number.
    made->generation = shared_->state->generation + 1;
    shared_->state = std::move(made);
  }
  signal_.wake_dependents();
}

void LiveImage::set_pixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba,
                           bool premultiplied) const {
  // The product is taken in 64 bits: 65536 × 65536 would wrap to 0 in 32.
  if (rgba.size() != uint64_t{width} * height * 4)
    base::fatal("rgba must hold width * height pixels");
  LiveImageState next;
  next.rgba = std::move(rgba);
  next.premultiplied = premultiplied;
  next.width = width;
  next.height = height;
  replace_state(std::move(next));
}

void LiveImage::set_image(SharedImageData image) const {
  LiveImageState next;
  // Needs a picture with at least one level, and reads its size before the pointer is moved away.
  next.width = image->levels.front().width;
  next.height = image->levels.front().height;
  next.image = std::move(image);
  replace_state(std::move(next));
}

void LiveImage::clear() const {
  replace_state({});
}

std::shared_ptr<const LiveImageState> LiveImage::state() const {
  const std::scoped_lock hold(shared_->lock);
  return shared_->state;
}

std::vector<uint8_t> LiveImage::copy_pixels() const {
  return state()->rgba;
}

std::pair<uint32_t, uint32_t> LiveImage::pixel_size() const {
  const std::shared_ptr<const LiveImageState> now = state();
  return {now->width, now->height};
}

uint64_t LiveImage::generation() const {
  return state()->generation;
}

SharedImageData LiveImage::image() const {
  return state()->image;
}

}  // namespace tarn
