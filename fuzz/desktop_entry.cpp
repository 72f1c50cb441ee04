// Desktop entries other programs installed, read for the program and icon
// they name: any text reads without a fault, and a path written the way
// Morvex writes its own Exec lines reads back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/desktop_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const os::DesktopEntry entry = os::read_desktop_entry(text);
  (void)os::exec_program(entry.exec);
  (void)os::exec_program(entry.try_exec);

  if (text.find('\0') != std::string_view::npos) return 0;
  const std::string written = os::escape_desktop_string(os::quote_exec_argument(text));
  if (os::exec_program(os::unescape_desktop_string(written)) != text) std::abort();
  const std::string file = "[Desktop Entry]\nExec=" + written + " %U\n";
  if (os::exec_program(os::read_desktop_entry(file).exec) != text) std::abort();
  return 0;
}
