#pragma once

// The messages of the XDND protocol (version 5, freedesktop.org), as the
// 32-bit items of a client message: read from what a peer sent, checked
// before use, and written for a peer. Nothing here touches a connection.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace wsys::xdnd {

// XDND's XdndStatus is `StatusReply` here: Xlib defines `Status`.

// The versions this side speaks; a peer of another version is ignored.
inline constexpr std::uint32_t kMinVersion = 3;
inline constexpr std::uint32_t kVersion = 5;

enum class Kind : std::uint8_t { Enter, Position, StatusReply, Leave, Drop, Finished };

// The five items of a format-32 client message.
using Items = std::array<std::uint32_t, 5>;

struct Enter {
  std::uint32_t source = 0;
  std::uint32_t version = 0;
  // The source lists its types in XdndTypeList instead of the three here.
  bool more_types = false;
  std::vector<std::uint32_t> types;
};
struct Position {
  std::uint32_t source = 0;
  // Root window coordinates.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t time = 0;
  std::uint32_t action = 0;
};
struct StatusReply {
  std::uint32_t target = 0;
  bool accepted = false;
  std::uint32_t action = 0;
};
struct Leave {
  std::uint32_t source = 0;
};
struct Drop {
  std::uint32_t source = 0;
  std::uint32_t time = 0;
};
struct Finished {
  std::uint32_t target = 0;
  bool accepted = false;
  std::uint32_t action = 0;
};
using Message = std::variant<Enter, Position, StatusReply, Leave, Drop, Finished>;

// A message of the kind its type atom names; none when its format is not
// 32, its window is None, or an Enter names a version outside 3 to 5.
[[nodiscard]] std::optional<Message> read_message(Kind kind, int format, const Items& items);

// The items a target answers with and a source sends.
[[nodiscard]] Items status_items(std::uint32_t target, bool accepted, std::uint32_t action);
[[nodiscard]] Items finished_items(std::uint32_t target, bool accepted, std::uint32_t action);
[[nodiscard]] Items enter_items(std::uint32_t source, const std::vector<std::uint32_t>& types);
[[nodiscard]] Items position_items(std::uint32_t source, std::int32_t x, std::int32_t y,
                                   std::uint32_t time, std::uint32_t action);
[[nodiscard]] Items leave_items(std::uint32_t source);
[[nodiscard]] Items drop_items(std::uint32_t source, std::uint32_t time);

}  // namespace wsys::xdnd
