#include "tarn/window/app_icon.h"

#include <mutex>

namespace tarn {
namespace {

struct Slot {
  std::mutex lock;
  std::optional<AppIconImages> images;
};

Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace

void store_app_icon(AppIconImages images) {
  std::scoped_lock hold(slot().lock);
  slot().images = std::move(images);
}

std::optional<AppIconImages> app_icon_images() {
  std::scoped_lock hold(slot().lock);
  return slot().images;
}

}  // namespace tarn
