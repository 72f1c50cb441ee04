#pragma once

// The StatusNotifierItem object: its properties and its Activate call.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/os/bus.h"
#include "tarn/tray/tray_shared.h"

namespace tarn {

inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

// RGBA rows to the item's pixmap bytes: ARGB32 in network byte order.
std::vector<std::uint8_t> argb32_network_order(std::span<const std::uint8_t> rgba);

// Answers a call on the item; nothing for a call that is not the item's.
std::optional<os::bus::CallAnswer> answer_item_call(os::bus::Message& call, TrayShared& shared,
                                                    const TrayEventSink& emit);

}  // namespace tarn
