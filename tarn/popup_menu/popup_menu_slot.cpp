#include "tarn/popup_menu/popup_menu_slot.h"

#include <utility>

namespace tarn {

void PopupMenuSlot::open() {
  if (std::holds_alternative<popup_menu_slot::Pending>(state_)) state_ = popup_menu_slot::Open{};
}

bool PopupMenuSlot::finish(popup_menu_slot::Finished result) {
  if (!std::holds_alternative<popup_menu_slot::Pending>(state_) &&
      !std::holds_alternative<popup_menu_slot::Open>(state_)) {
    return false;
  }
  state_ = std::move(result);
  return true;
}

std::optional<popup_menu_slot::Finished> PopupMenuSlot::take() {
  auto* finished = std::get_if<popup_menu_slot::Finished>(&state_);
  if (finished == nullptr) return std::nullopt;
  popup_menu_slot::Finished result = std::move(*finished);
  state_ = popup_menu_slot::Closed{};
  return result;
}

void PopupMenuSlot::close(PopupMenuHost& host) {
  const std::shared_ptr<PopupMenuSlot> slot = std::exchange(host.current, nullptr);
  if (slot) slot->state_ = popup_menu_slot::Closed{};
}

}  // namespace tarn
