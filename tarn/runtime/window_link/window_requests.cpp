/*
 * Numbers window requests across threads and packs a window size into one 64-bit value and back.
 */
#include "tarn/runtime/window_link/window_requests.h"

#include <bit>

#include "base/fatal.h"

namespace tarn {

std::uint64_t next_window_request_order() {
  static std::atomic<std::uint64_t> counter{1};
  return take_window_request_order(counter);
}

std::uint64_t take_window_request_order(std::atomic<std::uint64_t>& counter) {
  // Relaxed order is enough, as only the numbers' uniqueness matters; 0 comes back only after the
  // counter has wrapped.
  const std::uint64_t order = counter.fetch_add(1, std::memory_order_relaxed);
  if (order == 0) base::fatal("window request order exhausted");
  return order;
}

WindowFrameRequest window_frame_for_size(float width, float height, bool resize, bool center) {
  WindowFrameRequest request;
  request.variant = resize ? SizeRequestKind::ResizeAndPlace : SizeRequestKind::Place;
  // The floats' bits are kept exactly: 800 by 600 gives 0x4416000044480000.
  request.a = std::uint64_t{std::bit_cast<std::uint32_t>(width)} |
              (std::uint64_t{std::bit_cast<std::uint32_t>(height)} << 32);
  request.d = center ? 1 : 0;
  return request;
}

std::pair<float, float> window_frame_size(const WindowFrameRequest& request) {
  // The narrowing cast drops the height's half.
  return {std::bit_cast<float>(static_cast<std::uint32_t>(request.a)),
          std::bit_cast<float>(static_cast<std::uint32_t>(request.a >> 32))};
}

}  // namespace tarn
