/*
 * Follows Control and Shift through a small state machine and answers a side when the chord ends.
 * side_chord_step first drops repeats and lets a press of any other key break the chord, then
 * hands the event to the step for the present state, which the caller keeps between events.
 * ControlLeft down, ShiftRight down, ShiftRight up runs Idle, Armed, Right and answers Right.
 */
#include "tarn/runtime/input/side_chord.h"

namespace tarn {
namespace {

PhysicalKey key_of(KeyHeader header) {
  return static_cast<PhysicalKey>(header.physical);
}

bool is_control(PhysicalKey key) {
  return key == PhysicalKey::ControlLeft || key == PhysicalKey::ControlRight;
}
bool is_shift(PhysicalKey key) {
  return key == PhysicalKey::ShiftLeft || key == PhysicalKey::ShiftRight;
}
// The keys a chord may pass through without breaking it.
bool is_chord_modifier(PhysicalKey key) {
  return is_control(key) || is_shift(key) || key == PhysicalKey::AltLeft ||
         key == PhysicalKey::AltRight || key == PhysicalKey::SuperLeft ||
         key == PhysicalKey::SuperRight || key == PhysicalKey::Fn;
}

SideChord step_armed(SideChord& state, KeyHeader header) {
  const PhysicalKey key = key_of(header);
  // The Shift press counts when its event also carries the command flag; without it the chord
  // stays armed.
  if (header.pressed != 0 && header.command != 0) {
    if (key == PhysicalKey::ShiftLeft) state = SideChord::Left;
    if (key == PhysicalKey::ShiftRight) state = SideChord::Right;
  } else if (header.pressed == 0 && is_control(key)) {
    state = SideChord::Idle;
  }
  return SideChord::Idle;
}

SideChord step_completed(SideChord& state, KeyHeader header) {
  const SideChord side = state;
  // Cleared before the key is looked at, so one chord is answered once; a further one needs a
  // fresh Control press.
  state = SideChord::Idle;
  if (header.pressed != 0) return SideChord::Idle;
  const PhysicalKey key = key_of(header);
  return is_control(key) || is_shift(key) ? side : SideChord::Idle;
}

}  // namespace

SideChord side_chord_step(SideChord& state, KeyHeader header) {
  if (header.repeat != 0) return SideChord::Idle;
  const PhysicalKey key = key_of(header);
  if (header.pressed != 0 && !is_chord_modifier(key)) {
    state = SideChord::Idle;
    return SideChord::Idle;
  }
  switch (state) {
    case SideChord::Idle:
      if (header.pressed != 0 && is_control(key) && header.shift == 0) state = SideChord::Armed;
      return SideChord::Idle;
    case SideChord::Armed:
      return step_armed(state, header);
    case SideChord::Left:
    case SideChord::Right:
      return step_completed(state, header);
  }
  return SideChord::Idle;
}

}  // namespace tarn
