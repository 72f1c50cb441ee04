/*
 * Keeps a nine-bit mask of held modifier keys and turns each input into bits to set and clear.
 * modifier_changes works out the difference without touching the state; apply_modifier_input
 * stores it and makes one event per changed bit. Key events can set or clear their own bit, while
 * reports only clear, since their flags do not tell left from right. Any other input releases
 * everything held.
 */
#include "tarn/runtime/input/modifier_state.h"

#include <optional>

namespace tarn {
namespace {

constexpr std::uint16_t kAllModifiers = 0x1FF;
constexpr std::uint16_t kRightAlt = 1u << static_cast<unsigned>(Modifier::AltRight);

enum class Group : std::uint8_t { Shift, Control, Alt, Super, Fn };

Group group_of(unsigned bit) {
  if (bit == 8) return Group::Fn;
  return static_cast<Group>(bit / 2);
}

std::uint16_t group_bits(Group group) {
  // Two bits per group: Alt is group 2, so 0x3 shifted by 4 gives 0x30, bits 4 and 5.
  return static_cast<std::uint16_t>(0x3u << (2 * static_cast<unsigned>(group)));
}

bool group_down(const ModifierFlags& flags, Group group) {
  switch (group) {
    case Group::Shift:
      return flags.shift;
    case Group::Control:
      return flags.control;
    case Group::Alt:
      return flags.alt;
    case Group::Super:
      return flags.super;
    case Group::Fn:
      return false;
  }
  return false;
}

std::optional<unsigned> physical_modifier_bit(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::ShiftLeft:
      return 0;
    case PhysicalKey::ShiftRight:
      return 1;
    case PhysicalKey::ControlLeft:
      return 2;
    case PhysicalKey::ControlRight:
      return 3;
    case PhysicalKey::AltLeft:
      return 4;
    case PhysicalKey::AltRight:
      return 5;
    case PhysicalKey::SuperLeft:
      return 6;
    case PhysicalKey::SuperRight:
      return 7;
    case PhysicalKey::Fn:
      return 8;
    default:
      return std::nullopt;
  }
}

ModifierChanges key_changes(const ModifierState& state, const keyboard::KeyInput& key) {
  const std::optional<unsigned> bit = physical_modifier_bit(key.key);
  if (!bit || key.repeat) return {};
  const auto flag = static_cast<std::uint16_t>(1u << *bit);
  // A press of a key already held, or a release of one already up, changes nothing.
  if (((state.mask & flag) != 0) == key.pressed) return {};
  return key.pressed ? ModifierChanges{flag, 0} : ModifierChanges{0, flag};
}

ModifierChanges report_changes(const ModifierState& state, ModifierFlags report, bool altgr) {
  if (altgr && (state.mask & kRightAlt) != 0) {
    report.control = true;
    report.alt = true;
  }
  std::uint16_t clear = 0;
  for (unsigned bit = 0; bit < 8; ++bit) {
    const Group group = group_of(bit);
    // Only a fall from the last report to this one counts, so a key pressed before any report
    // showed its group down stays held. When Shift falls with both sides held, bits 0 and 1 both
    // clear.
    const bool released = group_down(state.last_report, group) && !group_down(report, group);
    if ((state.mask & (1u << bit)) != 0 && released) clear |= static_cast<std::uint16_t>(1u << bit);
  }
  return ModifierChanges{0, clear};
}

const ModifierFlags* input_flags(const KeyboardInput& input) {
  if (const auto* report = std::get_if<keyboard::ModifiersReport>(&input)) return &report->flags;
  if (const auto* key = std::get_if<keyboard::KeyInput>(&input)) return &key->flags;
  return nullptr;
}

ModifierFlags event_flags(ModifierFlags flags, unsigned bit, std::uint16_t mask) {
  const Group group = group_of(bit);
  // Reads the updated mask: releasing left Shift while right Shift is held leaves 0x2 of 0x3, so
  // the event still says Shift is down.
  const bool down = (mask & group_bits(group)) != 0;
  switch (group) {
    case Group::Shift:
      flags.shift = down;
      break;
    case Group::Control:
      flags.control = down;
      flags.primary = down;
      break;
    case Group::Alt:
      flags.alt = down;
      break;
    case Group::Super:
      flags.super = down;
      break;
    case Group::Fn:
      break;
  }
  return flags;
}

}  // namespace

ModifierChanges modifier_changes(const ModifierState& state, const KeyboardInput& input,
                                 bool altgr) {
  if (state.tracking == ModifierTracking::Off) return {};
  if (const auto* key = std::get_if<keyboard::KeyInput>(&input)) return key_changes(state, *key);
  if (const auto* report = std::get_if<keyboard::ModifiersReport>(&input)) {
    return report_changes(state, report->flags, altgr);
  }
  return ModifierChanges{0, static_cast<std::uint16_t>(state.mask & kAllModifiers)};
}

std::vector<ModifierKeyEvent> apply_modifier_input(ModifierState& state, const KeyboardInput& input,
                                                   bool silent, bool altgr) {
  if (state.tracking == ModifierTracking::Off) return {};
  // Must come before last_report is overwritten, since report_changes compares the new report with
  // the previous one.
  const ModifierChanges changes = modifier_changes(state, input, altgr);
  if (const auto* report = std::get_if<keyboard::ModifiersReport>(&input)) {
    state.last_report = report->flags;
  } else if (std::holds_alternative<keyboard::Other>(input)) {
    state.last_report = ModifierFlags{};
  }
  state.mask = static_cast<std::uint16_t>((state.mask | changes.set) & ~changes.clear);
  const ModifierFlags* flags = input_flags(input);
  const ModifierFlags base = flags != nullptr ? *flags : ModifierFlags{};
  std::vector<ModifierKeyEvent> events;
  // The mask and the last report are already up to date here, so silent input skips only the
  // events.
  if (silent) return events;
  for (unsigned bit = 0; bit < 9; ++bit) {
    const auto flag = static_cast<std::uint16_t>(1u << bit);
    if ((changes.set & flag) == 0 && (changes.clear & flag) == 0) continue;
    events.push_back(ModifierKeyEvent{static_cast<Modifier>(bit), (changes.set & flag) != 0,
                                      event_flags(base, bit, state.mask)});
  }
  return events;
}

}  // namespace tarn
