// The desktop portal's Response signals as the file dialog reads them:
// whatever a peer on the session bus sends is a result or an error.
#include <cstdint>
#include <optional>

#include "fuzz/bus_peer.h"
#include "tarn/file_dialog/file_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::PeerBytes peer(data, size);
  while (std::optional<os::bus::Message> message = peer.next())
    (void)tarn::file_dialog::read_portal_response(*message);
  return 0;
}
