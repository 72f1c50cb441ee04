// What the occlusion walk reads of other programs' windows: a property's
// type, format and bytes for each decoder, and stacks of windows whose
// rectangles come from the same bytes, so that no bounds, however large or
// negative, upset the region.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/wsys/x_occlusion.h"

namespace {

wsys::OcclusionAtoms fuzz_atoms() {
  wsys::OcclusionAtoms a;
  // Each atom gets a number of its own, so a decoder that matches one cannot match another by
  // accident.
  a.wm_state = 300;
  a.state_hidden = 301;
  a.state_maximized_vert = 302;
  a.state_maximized_horz = 303;
  a.type_dock = 304;
  a.passing_types = {310, 311, 312, 313, 314, 315, 316};
  return a;
}

// Takes up to four bytes off the front and moves the span past them. Missing bytes stay zero, so
// an empty span gives 0.
std::int32_t take_i32(std::span<const std::uint8_t>& bytes) {
  std::int32_t value = 0;
  const std::size_t n = std::min(bytes.size(), sizeof value);
  std::memcpy(&value, bytes.data(), n);
  bytes = bytes.subspan(n);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes pick type and format; with fewer, `size - 2` would wrap.
  if (size < 2) return 0;
  static const wsys::OcclusionAtoms atoms = fuzz_atoms();
  const std::uint32_t types[] = {wsys::kAtomType, wsys::kCardinalType, atoms.wm_state, 0};
  // The format byte goes in unfiltered, so the decoders also meet formats other than 8, 16 and 32.
  const wsys::XPropertyValue value{types[data[0] % 4], data[1],
                                   std::span<const std::uint8_t>(data + 2, size - 2)};
  (void)wsys::property_items(value, value.type);
  (void)wsys::property_cardinal(value);
  (void)wsys::wm_state_iconic(value, atoms);
  (void)wsys::net_wm_state(value, atoms);
  (void)wsys::window_type_role(value, atoms);

  std::span<const std::uint8_t> rest = value.bytes;
  std::vector<wsys::ScreenRect> monitors;
  // Braces evaluate left to right, so the four reads keep the input's order.
  monitors.push_back({take_i32(rest), take_i32(rest), take_i32(rest), take_i32(rest)});
  std::vector<wsys::StackedWindow> stack;
  // One flag byte and four 4-byte numbers make 17, so no window is built from a partial record.
  while (rest.size() >= 17 && stack.size() < 64) {
    wsys::StackedWindow w;
    const std::uint8_t flags = rest[0];
    rest = rest.subspan(1);
    w.frame = static_cast<std::uint32_t>(stack.size() + 1);
    w.viewable = (flags & 1) != 0;
    w.override_redirect = (flags & 2) != 0;
    w.maximised = (flags & 4) != 0;
    w.shape_rectangles = (flags & 8) != 0 ? 2 : 1;
    // The high four bits modulo 3 keep the role within 0 to 2: flags 0x50 give 5, then 2.
    w.role = static_cast<wsys::StackRole>((flags >> 4) % 3);
    w.bounds = wsys::ScreenRect{take_i32(rest), take_i32(rest), take_i32(rest), take_i32(rest)};
    stack.push_back(w);
  }
  // Inputs under 35 bytes (2 + 16 + 17) stop here, as `back()` needs an element.
  if (stack.empty()) return 0;
  const wsys::StackedWindow& last = stack.back();
  (void)wsys::window_covered(monitors, stack, last.frame, last.bounds);
  return 0;
}
