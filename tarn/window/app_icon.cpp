/*
 * Keeps one icon slot behind a mutex and a condition variable. Storing or giving up clears the
 * expectation and wakes the readers, which block only while an icon is expected.
 */
#include "tarn/window/app_icon.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarn {
namespace {

constexpr std::chrono::seconds kPatience{2};

struct Slot {
  std::mutex lock;
  std::condition_variable settled;
  std::optional<AppIconImages> images;
  bool expected = false;
};

Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace

void expect_app_icon() {
  std::scoped_lock hold(slot().lock);
  slot().expected = true;
}

void store_app_icon(AppIconImages images) {
  {
    std::scoped_lock hold(slot().lock);
    slot().images = std::move(images);
    slot().expected = false;
  }
  slot().settled.notify_all();
}

void give_up_app_icon() {
  {
    std::scoped_lock hold(slot().lock);
    slot().expected = false;
  }
  slot().settled.notify_all();
}

std::optional<AppIconImages> app_icon_images() {
  std::unique_lock hold(slot().lock);
  // Passes at once when nothing is expected; after a timeout the slot's earlier contents, perhaps
  // none, are returned.
  slot().settled.wait_for(hold, kPatience, [] { return !slot().expected; });
  return slot().images;
}

}  // namespace tarn
