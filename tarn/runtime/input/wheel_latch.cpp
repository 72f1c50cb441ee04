/*
 * Tracks a burst of wheel events and the key of its handler across frames. frame_step either
 * prolongs the latched burst or calls begin_burst, and record_handler files a key by comparing its
 * id with the generation and the burst.
 */
#include "tarn/runtime/input/wheel_latch.h"

namespace tarn {

void WheelLatch::begin_burst(bool queued, std::uint32_t burst_id) {
  const std::uint32_t old_generation = generation;
  generation = ++counter;
  stage = Stage::New;
  last_event_time = 0.0;
  state = 0;
  second_state = 0;
  if (!queued) {
    keys = Pending{};
  } else if (burst_id == old_generation) {
    auto* pending = std::get_if<Pending>(&keys);
    // The queued event belongs to the generation just ended, so the key recorded for that
    // generation becomes the burst key.
    std::optional<std::string> key =
        pending ? std::move(pending->key) : std::move(std::get<Settled>(keys).generation_key);
    keys = Settled{std::move(key), std::nullopt};
  } else if (auto* settled = std::get_if<Settled>(&keys); settled && burst == burst_id) {
    settled->generation_key.reset();
  } else {
    keys = Settled{};
  }
  burst = burst_id;
}

void WheelLatch::record_handler(std::uint32_t id, std::optional<std::string> key) {
  auto* settled = std::get_if<Settled>(&keys);
  if (id == generation) {
    (settled ? settled->generation_key : std::get<Pending>(keys).key) = std::move(key);
  } else if (!settled || burst != id) {
    // A key for a different burst id takes over the burst, while the current generation's key is
    // kept beside it.
    std::optional<std::string> displaced =
        settled ? std::move(settled->generation_key) : std::move(std::get<Pending>(keys).key);
    keys = Settled{std::move(key), std::move(displaced)};
    burst = id;
  } else {
    settled->burst_key = std::move(key);
  }
}

void WheelLatch::frame_step(bool generation_event_queued, std::optional<std::uint32_t> first_queued,
                            double now) {
  const auto* settled = std::get_if<Settled>(&keys);
  const bool holds_key =
      settled ? settled->generation_key.has_value() : std::get<Pending>(keys).key.has_value();
  // With the last event at 1.00, a step at 1.04 continues and one at 1.06 begins a new burst.
  if (stage == Stage::Latched && (holds_key || generation_event_queued) && second_state != 2 &&
      now - last_event_time <= kBurstGap) {
    stage = Stage::Continuing;
    last_event_time = now;
    return;
  }
  begin_burst(first_queued.has_value(), first_queued.value_or(0));
  stage = Stage::Begun;
  last_event_time = now;
}

}  // namespace tarn
