#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace wsys {

// Readers of the two settings stores of an X11 desktop. Both read what
// another program wrote, so any bytes give an answer or none.

// `Xft.dpi` from the root window's RESOURCE_MANAGER text (Xrm lines of
// "name:<blanks>value"); none unless it is a positive number.
[[nodiscard]] std::optional<double> xft_dpi(std::string_view resources);

// An integer setting from the bytes of the XSETTINGS manager's
// _XSETTINGS_SETTINGS property; none when it is missing, of another type,
// or the bytes are cut short.
[[nodiscard]] std::optional<std::int32_t> xsettings_int(std::span<const std::uint8_t> bytes,
                                                        std::string_view name);

// The process a window names in its _NET_WM_PID, from the property's
// bytes as Xlib hands a format-32 property over (one `long` per item);
// none unless the first item is a process id.
[[nodiscard]] std::optional<std::uint32_t> wm_pid_from(std::span<const std::uint8_t> bytes);

// The window the root's _NET_ACTIVE_WINDOW names, from its bytes as above;
// none when it names none.
[[nodiscard]] std::optional<std::uint64_t> active_window_from(std::span<const std::uint8_t> bytes);

// Whether a list of atoms, as a format-32 property such as a window's
// _NET_WM_STATE comes (one `long` per item), holds `atom`; a trailing
// part item is not read.
[[nodiscard]] bool atom_listed(std::span<const std::uint8_t> bytes, std::uint64_t atom);

// The desktop's scale: Xft.dpi / 96, else the integer GDK_SCALE, else 1.
[[nodiscard]] double desktop_scale(std::optional<double> dpi,
                                   std::optional<std::string_view> gdk_scale);

// XSETTINGS `Net/DoubleClickTime` in milliseconds when it is a sensible
// positive value, else 400 ms.
[[nodiscard]] std::chrono::milliseconds double_click_time_from(std::optional<std::int32_t> setting);

}  // namespace wsys
