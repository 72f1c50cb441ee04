/*
 * Converts between the five raw items of a client message and typed messages, holding no state.
 * read_message checks the format, the window in item 0 and, for Enter, the version before it
 * returns anything; the *_items functions build the layouts for sending.
 */
#include "platform/wsys/xdnd_message.h"

#include <algorithm>

namespace wsys::xdnd {
namespace {

constexpr std::uint32_t kMoreTypesBit = 1;
constexpr std::uint32_t kAcceptBit = 1;

Enter read_enter(const Items& items) {
  // The version sits in the top byte and the flag in bit 0: 0x05000001 is version 5 with more
  // types.
  Enter enter{items[0], items[1] >> 24, (items[1] & kMoreTypesBit) != 0, {}};
  for (std::size_t i = 2; i < 5; ++i)
    if (items[i] != 0) enter.types.push_back(items[i]);
  return enter;
}

// The position packs x in the high and y in the low half of one item.
Position read_position(const Items& items) {
  return Position{items[0], static_cast<std::int32_t>(items[2] >> 16),
                  static_cast<std::int32_t>(items[2] & 0xFFFF), items[3], items[4]};
}

std::uint32_t packed_point(std::int32_t x, std::int32_t y) {
  const auto clamp = [](std::int32_t v) {
    // Clamping keeps each coordinate within its 16 bits, so a negative y cannot overwrite x. The
    // point (-5, 20) packs as 0x00000014.
    return static_cast<std::uint32_t>(std::clamp(v, 0, 0xFFFF));
  };
  return (clamp(x) << 16) | clamp(y);
}

}  // namespace

std::optional<Message> read_message(Kind kind, int format, const Items& items) {
  if (format != 32 || items[0] == 0) return std::nullopt;
  switch (kind) {
    case Kind::Enter: {
      Enter enter = read_enter(items);
      if (enter.version < kMinVersion || enter.version > kVersion) return std::nullopt;
      return enter;
    }
    case Kind::Position:
      return read_position(items);
    case Kind::StatusReply:
      return StatusReply{items[0], (items[1] & kAcceptBit) != 0, items[4]};
    case Kind::Leave:
      return Leave{items[0]};
    case Kind::Drop:
      return Drop{items[0], items[2]};
    case Kind::Finished:
      return Finished{items[0], (items[1] & kAcceptBit) != 0, items[2]};
  }
  return std::nullopt;
}

Items status_items(std::uint32_t target, bool accepted, std::uint32_t action) {
  // A refusal carries action 0 whatever the caller passed. The action is item 4 here but item 2 in
  // finished_items, matching read_message.
  return Items{target, accepted ? kAcceptBit : 0, 0, 0, accepted ? action : 0};
}

Items finished_items(std::uint32_t target, bool accepted, std::uint32_t action) {
  return Items{target, accepted ? kAcceptBit : 0, accepted ? action : 0, 0, 0};
}

Items enter_items(std::uint32_t source, const std::vector<std::uint32_t>& types) {
  Items items{source, kVersion << 24, 0, 0, 0};
  // Four or more types set the flag, and the first three are still sent in the message.
  if (types.size() > 3) items[1] |= kMoreTypesBit;
  for (std::size_t i = 0; i < 3 && i < types.size(); ++i)
    items[2 + i] = types[i];
  return items;
}

Items position_items(std::uint32_t source, std::int32_t x, std::int32_t y, std::uint32_t time,
                     std::uint32_t action) {
  return Items{source, 0, packed_point(x, y), time, action};
}

Items leave_items(std::uint32_t source) {
  return Items{source, 0, 0, 0, 0};
}

Items drop_items(std::uint32_t source, std::uint32_t time) {
  return Items{source, 0, time, 0, 0};
}

}  // namespace wsys::xdnd
