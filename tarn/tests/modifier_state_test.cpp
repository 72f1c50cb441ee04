/*
 * Feeds key events, flag reports and loss of the keyboard into a ModifierState and checks the
 * held-key mask and the events that come out. modifier_changes only works out which bits would be
 * set and cleared, while apply_modifier_input also updates the state and returns the events. Key
 * events tell left from right; a report has one flag for both sides, so what it clears depends on
 * the mask and on earlier reports. The later tests cover the text and label forms of shortcuts.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/input/modifier_state.h"
#include "tarn/runtime/input/shortcut.h"

namespace tarn {
namespace {

using keyboard::KeyInput;
using keyboard::ModifiersReport;

constexpr ModifierFlags kNoModifierFlags{};
constexpr ModifierFlags kShift{true, false, false, false, false};
// The fields are positional. A Control press accounts for the second and fourth, as the
// event-flags test below shows, which leaves the third to Alt.
constexpr ModifierFlags kControlAlt{false, true, true, true, false};

KeyInput down(PhysicalKey key, ModifierFlags flags = kNoModifierFlags) {
  return KeyInput{flags, true, false, key};
}
KeyInput up(PhysicalKey key, ModifierFlags flags = kNoModifierFlags) {
  return KeyInput{flags, false, false, key};
}

// Enumerator values serve as bit positions, so the mask has room only for values below 16.
std::uint16_t bit(Modifier m) {
  return static_cast<std::uint16_t>(1u << static_cast<unsigned>(m));
}

TEST(ModifierState, BothShiftsEndWithOneReport) {
  ModifierState state;
  EXPECT_EQ(apply_modifier_input(state, down(PhysicalKey::ShiftLeft), false, false).size(), 1u);
  // Shift has to be reported down before a later report can clear it: a key press alone is not
  // enough, as the Control case in the event-flags test shows.
  apply_modifier_input(state, ModifiersReport{kShift}, false, false);
  apply_modifier_input(state, down(PhysicalKey::ShiftRight, kShift), false, false);
  EXPECT_EQ(state.mask, bit(Modifier::ShiftLeft) | bit(Modifier::ShiftRight));

  // A report cannot say which Shift went up, so losing the one flag releases both sides, lower bit
  // first.
  const std::vector<ModifierKeyEvent> events =
      apply_modifier_input(state, ModifiersReport{kNoModifierFlags}, false, false);
  EXPECT_EQ(events,
            (std::vector<ModifierKeyEvent>{{Modifier::ShiftLeft, false, kNoModifierFlags},
                                           {Modifier::ShiftRight, false, kNoModifierFlags}}));
  EXPECT_EQ(state.mask, 0);
}

TEST(ModifierState, KeyEvents) {
  struct Case {
    const char* name;
    std::uint16_t mask_before;
    KeyInput key;
    ModifierChanges changes;
  };
  // The expected pair holds the bits newly set, then the bits cleared. A press of a key whose bit
  // is already set yields an empty pair even when it is not marked as a repeat.
  const Case cases[] = {
      {"press", 0, down(PhysicalKey::ControlLeft), {bit(Modifier::ControlLeft), 0}},
      {"release", bit(Modifier::AltRight), up(PhysicalKey::AltRight), {0, bit(Modifier::AltRight)}},
      {"a repeat changes nothing",
       0,
       KeyInput{kNoModifierFlags, true, true, PhysicalKey::ControlLeft},
       {}},
      {"already down", bit(Modifier::SuperLeft), down(PhysicalKey::SuperLeft), {}},
      {"not a modifier", 0, down(PhysicalKey::KeyA), {}},
      {"fn", 0, down(PhysicalKey::Fn), {bit(Modifier::Fn), 0}},
  };
  for (const Case& c : cases) {
    ModifierState state;
    state.mask = c.mask_before;
    EXPECT_EQ(modifier_changes(state, c.key, false), c.changes) << c.name;
  }
}

// The last argument is the AltGr flag. While it is set and right Alt is held, a report without
// Control and Alt must not release them.
TEST(ModifierState, AltGrKeepsControlAndAltAgainstAReport) {
  ModifierState state;
  apply_modifier_input(state, down(PhysicalKey::ControlLeft), false, true);
  apply_modifier_input(state, down(PhysicalKey::AltRight), false, true);
  apply_modifier_input(state, ModifiersReport{kControlAlt}, false, true);
  const std::uint16_t held = bit(Modifier::ControlLeft) | bit(Modifier::AltRight);
  ASSERT_EQ(state.mask, held);

  // Both calls start from the same state, since modifier_changes leaves it alone; only the flag
  // differs between them.
  EXPECT_EQ(modifier_changes(state, ModifiersReport{kNoModifierFlags}, true), ModifierChanges{})
      << "right Alt held with the AltGr flag";
  EXPECT_EQ(modifier_changes(state, ModifiersReport{kNoModifierFlags}, false),
            (ModifierChanges{0, held}))
      << "without the flag the report clears both";

  EXPECT_TRUE(apply_modifier_input(state, ModifiersReport{kNoModifierFlags}, false, true).empty());
  EXPECT_EQ(state.mask, held);
  apply_modifier_input(state, up(PhysicalKey::AltRight), false, true);
  // Shows Control down again, so that the empty report after it is a change from down to up. It
  // shows Alt as well, yet the result below clears Control alone: the report did not press an Alt
  // key.
  apply_modifier_input(state, ModifiersReport{kControlAlt}, false, true);
  EXPECT_EQ(modifier_changes(state, ModifiersReport{kNoModifierFlags}, true),
            (ModifierChanges{0, bit(Modifier::ControlLeft)}))
      << "once right Alt is up, a report that shows Control up clears it";
}

// Silent mode drops only the events. The mask and the last report are reset either way; a stale
// report would otherwise be compared with the next one.
TEST(ModifierState, LosingTheKeyboardReleasesEverythingInBitOrder) {
  for (const bool silent : {false, true}) {
    ModifierState state;
    // Three bits that are not neighbours, so the expected order below can only come from walking
    // the mask from the lowest bit up.
    state.mask = bit(Modifier::Fn) | bit(Modifier::SuperRight) | bit(Modifier::ControlLeft);
    state.last_report = kControlAlt;
    const std::vector<ModifierKeyEvent> events =
        apply_modifier_input(state, keyboard::Other{}, silent, false);
    EXPECT_EQ(state.mask, 0);
    EXPECT_EQ(state.last_report, kNoModifierFlags);
    if (silent) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    std::vector<Modifier> keys;
    for (const ModifierKeyEvent& e : events) {
      EXPECT_FALSE(e.pressed);
      EXPECT_EQ(e.flags, kNoModifierFlags);
      keys.push_back(e.key);
    }
    EXPECT_EQ(keys,
              (std::vector<Modifier>{Modifier::ControlLeft, Modifier::SuperRight, Modifier::Fn}));
  }
}

// An event's flags are the input's flags plus those of the pressed key's group: Shift from the
// input and Control's two fields give {true, true, false, true, false}. Fn adds no field, and the
// Control key still held does not show up in its event either.
TEST(ModifierState, EventFlagsFollowTheGroupAndFnKeepsItsOwn) {
  ModifierState state;
  const std::vector<ModifierKeyEvent> control =
      apply_modifier_input(state, down(PhysicalKey::ControlRight, kShift), false, false);
  ASSERT_EQ(control.size(), 1u);
  EXPECT_EQ(control[0].flags, (ModifierFlags{true, true, false, true, false}));

  const std::vector<ModifierKeyEvent> fn =
      apply_modifier_input(state, down(PhysicalKey::Fn, kShift), false, false);
  ASSERT_EQ(fn.size(), 1u);
  EXPECT_EQ(fn[0].flags, kShift);
  EXPECT_EQ(modifier_changes(state, ModifiersReport{kNoModifierFlags}, false), ModifierChanges{})
      << "no report clears Fn, and Control was never reported down";

  // With tracking off, input is ignored altogether: even the loss of the keyboard, which otherwise
  // releases everything, leaves Control and Fn in the mask.
  state.tracking = ModifierTracking::Off;
  EXPECT_TRUE(apply_modifier_input(state, keyboard::Other{}, false, false).empty());
  EXPECT_NE(state.mask, 0);
}

// Modifiers come out as ctrl, alt, shift, super whatever order they were combined in.
// physical_key_at counts from a base key, so KeyA plus 10 is k and F1 plus 4 is f5.
TEST(ShortcutText, CanonicalForms) {
  struct Case {
    Shortcut shortcut;
    const char* text;
  };
  const Case cases[] = {
      {{physical_key_at(PhysicalKey::KeyA, 10), kShortcutCtrl | kShortcutShift}, "ctrl+shift+k"},
      {{physical_key_at(PhysicalKey::F1, 4), kShortcutAlt | kShortcutSuper}, "alt+super+f5"},
      {{PhysicalKey::KeyA, 0}, "a"},
      {{PhysicalKey::KeyZ, kShortcutSuper | kShortcutShift | kShortcutAlt | kShortcutCtrl},
       "ctrl+alt+shift+super+z"},
      {{PhysicalKey::Digit0, kShortcutCtrl}, "ctrl+0"},
      {{PhysicalKey::Digit9, 0}, "9"},
      {{PhysicalKey::F24, 0}, "f24"},
      {{PhysicalKey::ArrowLeft, kShortcutAlt}, "alt+left"},
      {{PhysicalKey::PageDown, 0}, "pagedown"},
      {{PhysicalKey::Backquote, kShortcutCtrl}, "ctrl+backquote"},
      {{PhysicalKey::BracketRight, 0}, "bracketright"},
      {{PhysicalKey::Escape, 0}, "escape"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortcut_text(c.shortcut), c.text);
}

TEST(ModifierLabels, NamesOrSymbolsInTheModifierOrder) {
  struct Case {
    std::uint8_t modifiers;
    bool symbols;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, false, {}},
      {kShortcutShift | kShortcutCtrl, false, {"Ctrl", "Shift"}},
      {kShortcutCtrl | kShortcutAlt | kShortcutShift | kShortcutSuper,
       false,
       {"Ctrl", "Alt", "Shift", "Super"}},
      {kShortcutCtrl | kShortcutAlt | kShortcutShift | kShortcutSuper,
       true,
       {"\u2303", "\u2325", "\u21E7", "\u2318"}},
  };
  // The mask is widened to int for the failure message, because a uint8_t would print as a
  // character.
  for (const Case& c : cases)
    EXPECT_EQ(modifier_labels(c.modifiers, c.symbols), c.labels) << int{c.modifiers};
}

// A modifier key has no shortcut text, so asking for it ends the process with this message instead
// of returning something; callers must pass a validated key.
TEST(ShortcutTextDeathTest, AKeyOutsideTheTableStops) {
  EXPECT_DEATH((void)shortcut_text(Shortcut{PhysicalKey::ShiftLeft, 0}),
               "validated physical shortcut key");
}

}  // namespace
}  // namespace tarn
