// What the window system reports of the keyboard, as the key path reads it
// before any element sees it: a stream of keyboard reports, each with an
// optional logical key, through the Control+Shift side chord and the
// auto-repeat guard.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "tarn/runtime/input/repeat_guard.h"
#include "tarn/runtime/input/side_chord.h"
#include "tarn/runtime/interaction/key_report.h"
#include "tarn/states/key.h"

namespace {

// Nine bytes a report: the report as an element's handler takes it, then
// the logical key's kind (the low bits) and whether focus sits on the first
// or the second path.
constexpr std::size_t kReport = 9;

tarn::KeyboardReport report_of(const std::uint8_t* bytes) {
  std::uint64_t packed = 0;
  std::memcpy(&packed, bytes, sizeof packed);
  switch (tarn::input_state_kind(packed)) {
    case 0:
    case 1:
      return tarn::unpack_key_header(packed);
    case tarn::input_state::kModifiersChanged:
      return tarn::ModifiersChange{{bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]}};
    default:
      return tarn::KeysReset{};
  }
}

std::optional<tarn::Key> key_of(std::uint8_t byte) {
  const auto kind = static_cast<tarn::Key::Kind>(byte % 23);
  if (byte % 23 == 22) return std::nullopt;
  if (kind == tarn::Key::Kind::Text)
    return tarn::Key::text_key(std::string(1, static_cast<char>(byte)));
  return tarn::Key::named(kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::SideChord chord = tarn::SideChord::Idle;
  std::optional<tarn::RememberedPress> guard;
  for (std::size_t at = 0; at + kReport <= size; at += kReport) {
    const tarn::KeyboardReport report = report_of(data + at);
    const std::uint8_t extra = data[at + 8];
    const auto* header = std::get_if<tarn::KeyHeader>(&report);
    if (header == nullptr) continue;
    (void)tarn::side_chord_step(chord, *header);
    if (header->pressed == 0) continue;
    const std::optional<std::string> focus = (extra & 0x80) ? "a" : "b";
    (void)tarn::repeat_guard_check(guard, focus, header->physical, key_of(extra & 0x7f),
                                   header->repeat != 0);
  }
  return 0;
}
