#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace wsys {

// Readers of the two settings stores of an X11 desktop. Both read what
// another program wrote, so any bytes give an answer or none.

// `Xft.dpi` from the root window's RESOURCE_MANAGER text (Xrm lines of
// "name:<blanks>value"); none unless it is a positive number.
[[nodiscard]] std::optional<double> xft_dpi(std::string_view resources);

// One XSETTINGS colour, each channel 16 bits.
struct XSettingColor {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
  std::uint16_t alpha = 0;
  friend bool operator==(const XSettingColor&, const XSettingColor&) = default;
};
using XSettingValue = std::variant<std::int32_t, std::string, XSettingColor>;

// The settings of the XSETTINGS manager's _XSETTINGS_SETTINGS property by
// name (a name given twice keeps its first value), with the manager's
// serial.
struct XSettings {
  std::uint32_t serial = 0;
  std::map<std::string, XSettingValue, std::less<>> values;
};

// Reads the property's bytes; every length and count is checked against
// them, and the error says where they went wrong.
[[nodiscard]] base::Result<XSettings> parse_xsettings(std::span<const std::uint8_t> bytes);

// An integer setting from the property's bytes; none when it is missing,
// of another type, or the bytes are not a settings property.
[[nodiscard]] std::optional<std::int32_t> xsettings_int(std::span<const std::uint8_t> bytes,
                                                        std::string_view name);

// The desktop's theme by XSETTINGS `Net/ThemeName`: a name ending in
// "-dark" is dark ("Adwaita-dark"), any other light; none without the
// setting or when it is not text.
enum class SystemTheme : std::uint8_t { Light, Dark };
[[nodiscard]] std::optional<SystemTheme> system_theme_from(const XSettings& settings);
// `Net/ThemeName` itself; none without it or when it is not text.
[[nodiscard]] std::optional<std::string> theme_name_from(const XSettings& settings);
// `Gtk/EnableAnimations` set to 0: the desktop asks for reduced motion.
[[nodiscard]] bool animations_off_from(const XSettings& settings);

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
