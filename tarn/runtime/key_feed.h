#pragma once

// A developer driver's attachment to a window: it feeds keys that were not
// typed on the keyboard and follows where keyboard focus goes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/states/handler_cx.h"
#include "tarn/states/key.h"

namespace tarn {

enum class PlaygroundEventKind : std::uint8_t {
  FocusMoved = 0,
  KeyBegins = 1,
  KeyDone = 2,
  FocusZone = 3,
  SlotFocus = 4,
};

// Where keyboard focus lies in a playground.
enum class FocusZone : std::uint8_t { Elsewhere = 0, Stage = 1, SidePanel = 2, Unclassified = 3 };

// What the runtime tells the driver. `detail` is the move's reason, the
// gate's mode, the zone or the slot flag, as the kind says.
struct PlaygroundEvent {
  PlaygroundEventKind kind = PlaygroundEventKind::FocusMoved;
  std::uint8_t detail = 0;
  std::optional<std::string> text;

  friend bool operator==(const PlaygroundEvent&, const PlaygroundEvent&) = default;
};

class KeyFeedGate {
 public:
  virtual ~KeyFeedGate() = default;
  [[nodiscard]] virtual bool is_on() const = 0;
  [[nodiscard]] virtual std::uint8_t mode() const = 0;
  // Offers the focused element; true when the driver takes the matter over.
  virtual bool offer_focus(std::optional<std::string_view> path) = 0;
};

class KeyFeed {
 public:
  virtual ~KeyFeed() = default;
  virtual void take_notes(std::vector<KeyFeedNote> notes) = 0;
  // Answers whether the application state changed.
  virtual bool advance(double clock, HandlerCx& cx) = 0;
  virtual std::vector<KeyEvent> take_keys() = 0;
  // Answers whether the runtime must run another frame.
  virtual bool notify(const PlaygroundEvent& event) = 0;
  virtual void set_dispatching(bool on) = 0;
};

}  // namespace tarn
