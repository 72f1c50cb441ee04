// What the window system's property readers take from other programs: the
// root window's resource text, the XSETTINGS manager's property bytes, and
// the active window and its process id, and a window's state atoms.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/wsys/x_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)wsys::xft_dpi(std::string_view(reinterpret_cast<const char*>(data), size));
  if (const auto settings = wsys::parse_xsettings(bytes)) (void)wsys::system_theme_from(*settings);
  (void)wsys::xsettings_int(bytes, "Net/DoubleClickTime");
  (void)wsys::double_click_time_from(wsys::xsettings_int(bytes, "Net/CursorBlinkTime"));
  (void)wsys::active_window_from(bytes);
  (void)wsys::wm_pid_from(bytes);
  (void)wsys::atom_listed(bytes, 0x1234);
  return 0;
}
