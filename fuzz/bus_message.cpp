// A D-Bus peer's bytes, after its authentication, as the bus layer reads
// them: each message sd-bus accepts is walked value by value and read the
// ways our services read theirs, and no read may stop the program.
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/bus_peer.h"
#include "platform/os/bus.h"

namespace {

// Every value, containers entered, to a bounded depth.
void walk(os::bus::Message& m, int depth) {
  for (int i = 0; i < 4096; ++i) {
    auto next = m.peek();
    if (!next || !*next) return;
    const char type = (*next)->type;
    const std::string contents = (*next)->contents;
    if (type == 'a' || type == 'r' || type == 'e' || type == 'v') {
      if (depth > 32 || !m.enter(type, contents.c_str()).value_or(false)) {
        if (!m.skip()) return;
        continue;
      }
      walk(m, depth + 1);
      if (!m.exit()) return;
    } else if (type == 's') {
      if (!m.read_string()) return;
    } else if (type == 'o') {
      if (!m.read_object_path()) return;
    } else if (type == 'u') {
      if (!m.read_u32()) return;
    } else if (type == 'i') {
      if (!m.read_i32()) return;
    } else if (type == 'b') {
      if (!m.read_boolean()) return;
    } else if (type == 'y') {
      if (!m.read_byte()) return;
    } else if (type == 'h') {
      auto fd = m.read_fd();
      if (fd) ::close(*fd);
      if (!fd) return;
    } else if (!m.skip()) {
      return;
    }
  }
}

// The typed reads of the tray menu, the notification server's signals and
// the portal's answer, whatever the message really holds.
void typed_reads(os::bus::Message& m) {
  (void)m.read_u32();
  (void)m.read_string();
  (void)m.read_strings();
  (void)m.read_bytes();
  (void)m.rewind();
  if (m.enter('a', "{sv}").value_or(false)) {
    while (m.peek().value_or(std::nullopt)) {
      if (!m.enter('e', "sv").value_or(false)) break;
      (void)m.read_string();
      if (m.enter('v', "as").value_or(false)) {
        (void)m.read_strings();
        (void)m.exit();
      } else {
        (void)m.skip();
      }
      (void)m.exit();
    }
  }
  (void)m.rewind();
  (void)m.read_i32();
  (void)m.read_string();
  (void)m.skip();
  (void)m.read_u32();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::PeerBytes peer(data, size);
  while (std::optional<os::bus::Message> message = peer.next()) {
    walk(*message, 0);
    (void)message->rewind();
    typed_reads(*message);
  }
  return 0;
}
