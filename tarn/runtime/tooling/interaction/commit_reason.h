#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarn {

// Why the frame commits the view, one bit each; the budget line and the
// interaction traces name them in bit order.
enum class CommitReason : std::uint16_t {
  // A handler, the tick or the key feed changed state.
  Poll = 0x1,
  // A handled event carried the user-input flag.
  Input = 0x2,
  // A layout-type event was handled.
  Layout = 0x4,
  // A layout read's answer changed.
  Read = 0x8,
  // The dirty flag was set, or a handled event had no user-input flag.
  Dirty = 0x10,
  // The relayout flag was set.
  Relayout = 0x20,
  // The window itself asked for a frame.
  Settle = 0x40,
  // A virtual list needs rows it has not built.
  Virtual = 0x80,
  // The view is committed before a key-family event is routed.
  Route = 0x100,
  Instant = 0x200,
};

inline constexpr std::array<std::string_view, 10> kCommitReasonNames = {
    "poll",     "input",  "layout",  "read",  "dirty",
    "relayout", "settle", "virtual", "route", "instant"};

// The reasons one commit runs for.
class CommitReasons {
 public:
  constexpr CommitReasons() = default;
  constexpr CommitReasons(CommitReason reason) : bits_(static_cast<std::uint16_t>(reason)) {}
  [[nodiscard]] static constexpr CommitReasons from_bits(std::uint16_t bits) {
    CommitReasons reasons;
    reasons.bits_ = bits;
    return reasons;
  }

  [[nodiscard]] constexpr bool has(CommitReason reason) const {
    return (bits_ & static_cast<std::uint16_t>(reason)) != 0;
  }
  [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }
  [[nodiscard]] constexpr std::uint16_t bits() const { return bits_; }

  constexpr CommitReasons& operator|=(CommitReasons other) {
    bits_ |= other.bits_;
    return *this;
  }
  // `reason` when `on`, else nothing: the frame gathers its reasons from flags.
  constexpr CommitReasons& add_if(bool on, CommitReason reason) {
    if (on) *this |= reason;
    return *this;
  }
  [[nodiscard]] friend constexpr CommitReasons operator|(CommitReasons a, CommitReasons b) {
    return a |= b;
  }
  friend constexpr bool operator==(CommitReasons, CommitReasons) = default;

 private:
  std::uint16_t bits_ = 0;
};

[[nodiscard]] constexpr CommitReasons operator|(CommitReason a, CommitReason b) {
  return CommitReasons(a) | b;
}

}  // namespace tarn
