// Calls on the tray's dbusmenu object as a tray host (or anyone on the
// session bus) sends them: every call is answered, refused or passed on,
// against a menu with entries, a separator and a disabled entry.
#include <cstdint>
#include <optional>

#include "fuzz/bus_peer.h"
#include "tarn/tray/dbus_menu.h"
#include "tarn/tray/tray_shared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::TrayShared shared;
  shared.menu = {{"open", "Open _Morvex", true},
                 {std::nullopt, "", true},
                 {"record", "Start\trecording", false},
                 {"quit", "Quit", true}};
  int events = 0;
  const tarn::TrayEventSink emit = [&](tarn::TrayEvent) { ++events; };
  fuzzing::PeerBytes peer(data, size);
  while (std::optional<os::bus::Message> message = peer.next())
    (void)tarn::answer_menu_call(*message, shared, emit);
  return 0;
}
