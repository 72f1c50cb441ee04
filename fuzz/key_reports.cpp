// What the window system reports of the keyboard, as the key path reads it
// before any element sees it: a stream of packed keyboard states, each with
// an optional logical key, through the Control+Shift side chord and the
// auto-repeat guard.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "tarn/runtime/input/key_header.h"
#include "tarn/runtime/input/repeat_guard.h"
#include "tarn/runtime/input/side_chord.h"
#include "tarn/states/key.h"

namespace {

// Nine bytes a report: the packed state, then the logical key's kind (the
// low bits) and whether focus sits on the first or the second path.
constexpr std::size_t kReport = 9;

std::optional<tarn::Key> key_of(std::uint8_t byte) {
  const auto kind = static_cast<tarn::Key::Kind>(byte % 23);
  if (byte % 23 == 22) return std::nullopt;
  if (kind == tarn::Key::Kind::Text) return tarn::Key::text_key(std::string(1, static_cast<char>(byte)));
  return tarn::Key::named(kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::SideChord chord = tarn::SideChord::Idle;
  std::optional<tarn::RememberedPress> guard;
  for (std::size_t at = 0; at + kReport <= size; at += kReport) {
    std::uint64_t packed = 0;
    std::memcpy(&packed, data + at, sizeof packed);
    const tarn::KeyHeader header = tarn::unpack_key_header(packed);
    const std::uint8_t extra = data[at + 8];
    if (tarn::is_key_state(packed)) (void)tarn::side_chord_step(chord, header);
    if (!tarn::is_key_state(packed) || header.pressed == 0) continue;
    const std::optional<std::string> focus = (extra & 0x80) ? "a" : "b";
    (void)tarn::repeat_guard_check(guard, focus, header.physical, key_of(extra & 0x7f),
                                   header.repeat != 0);
  }
  return 0;
}
