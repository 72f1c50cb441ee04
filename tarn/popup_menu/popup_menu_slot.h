#pragma once

// The life of one pop-up menu the window shows: posted, open, finished
// with its result, closed once the result is taken or abandoned.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "tarn-core/shape.h"

namespace tarn {

struct PopupMenuHost;

namespace popup_menu_slot {
// Asked for, not yet on screen.
struct Pending {};
// On screen in the window.
struct Open {};
// Chosen (an item's id) or dismissed (none); the pointer is where it was
// when the menu ended, in window points.
struct Finished {
  std::optional<std::string> choice;
  bool pointer_inside = false;
  Point pointer;
};
// Taken or abandoned.
struct Closed {};
}  // namespace popup_menu_slot

// Shared between the window's pop-up record and the menu's handlers: the
// handlers store the result, the window takes it.
class PopupMenuSlot {
 public:
  using State = std::variant<popup_menu_slot::Pending, popup_menu_slot::Open,
                             popup_menu_slot::Finished, popup_menu_slot::Closed>;

  [[nodiscard]] const State& state() const { return state_; }
  // A posted menu shows.
  void open();
  // The menu ended: stored when it was pending or open, else dropped.
  // Whether it was stored.
  bool finish(popup_menu_slot::Finished result);
  // The finished result, leaving the slot closed; none when not finished.
  [[nodiscard]] std::optional<popup_menu_slot::Finished> take();

  // The window closes, hides or goes away: its menu ends and whatever it
  // finished with is dropped undelivered.
  static void close(PopupMenuHost& host);

 private:
  State state_ = popup_menu_slot::Pending{};
};

// The window's pop-up record: the menu it shows, if any. The window
// looks for a finished one after every frame, since only the menu's
// handlers, which run in frames, finish it.
struct PopupMenuHost {
  std::shared_ptr<PopupMenuSlot> current;
};

}  // namespace tarn
