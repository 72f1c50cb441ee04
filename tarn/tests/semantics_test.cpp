/*
 * Fixes the contents of the role table and the way element modifiers write into an element's
 * semantics. Modifiers are chained on moved elements, and the tests then look through the
 * semantics handle at the stored flags. Much of the checking concerns interplay: calls in either
 * order, a later call undoing an earlier one, and calls that must leave an element without
 * semantics.
 */
#include <gtest/gtest.h>

#include <set>

#include "tarn/el/el.h"
#include "tarn/states/roles.h"

namespace tarn {
namespace {

TEST(RoleTable, NamesIndicesAndFlags) {
  const auto& table = role_table();
  EXPECT_EQ(table.size(), 82u);
  struct Case {
    std::size_t index;
    const char* name;
  };
  // A role's position is also the number an element stores in role_byte (17 for "switch"), so
  // inserting an entry in the middle of the table changes the byte of the roles after it.
  for (Case c :
       {Case{0, "group"}, Case{1, "text"}, Case{2, "button"}, Case{6, "slider"}, Case{17, "switch"},
        Case{18, "link"}, Case{42, "none"}, Case{67, "sidebar-toggle"}, Case{81, "presentation"}}) {
    EXPECT_EQ(table[c.index].name, c.name);
    EXPECT_EQ(role_index(c.name), c.index);
  }
  // The set drops repeats, so 82 names left from 82 entries means that no name occurs twice and a
  // lookup by name has one answer.
  std::set<std::string_view> names;
  for (const RoleEntry& r : table)
    names.insert(r.name);
  EXPECT_EQ(names.size(), 82u);

  const RoleEntry& listbox = table[*role_index("listbox")];
  EXPECT_EQ(listbox.html_tag, "div");
  EXPECT_EQ(listbox.aria_role, "listbox");
  EXPECT_EQ(table[*role_index("switch")].interactive_role, "switch");
  EXPECT_EQ(table[*role_index("alert")].politeness, Politeness::Assertive);
  EXPECT_EQ(table[*role_index("log")].politeness, Politeness::Polite);
  EXPECT_EQ(table[*role_index("dialog")].politeness, Politeness::None);
  EXPECT_TRUE(table[*role_index("swatch")].interactive);
  EXPECT_FALSE(table[*role_index("swatch")].focus);
  EXPECT_TRUE(table[*role_index("searchbox")].focus);
  // Role lookup is case-sensitive: "button" is found, "Button" is not.
  EXPECT_FALSE(role_index("Button").has_value());
}

TEST(RoleTable, SharedAccessibilityCodes) {
  const std::vector<std::vector<const char*>> groups = {
      {"text", "mark", "label"},
      {"image", "img"},
      {"radio", "segment"},
      {"list", "sidebar-list"},
      {"heading", "section-header"},
      {"radiogroup", "segmented"},
      {"button", "toggle", "swatch", "sidebar-toggle"},
      {"separator", "sidebar-grip"},
      {"textbox", "searchbox"},
      {"none", "presentation"}};
  std::set<std::uint8_t> shared;
  for (const auto& g : groups) {
    std::uint8_t code = role_table()[*role_index(g[0])].a11y_code;
    for (const char* n : g)
      EXPECT_EQ(role_table()[*role_index(n)].a11y_code, code) << n;
    shared.insert(code);
  }
  // Every other role has a code of its own: 82 roles, 10 groups of 23 roles.
  std::set<std::uint8_t> codes;
  // The sum is 69. Two groups falling onto one code would lower the count, and a group splitting
  // up would raise it.
  for (const RoleEntry& r : role_table())
    codes.insert(r.a11y_code);
  EXPECT_EQ(codes.size(), 82u - 23u + 10u);
}

// A name outside the table is accepted: role_byte becomes kCustomRole and the name itself is kept,
// so role_name() can return "gauge".
TEST(Role, ByNameAndCustom) {
  EXPECT_EQ(El{}.role("switch").role_byte, 17);
  El custom = El{}.role("gauge");
  EXPECT_EQ(custom.role_byte, kCustomRole);
  EXPECT_EQ(custom.role_name(), "gauge");
  EXPECT_EQ(El{}.role("link").role_name(), "link");

  // kCustomRole without a stored name reads as "group", both when the semantics exist with their
  // defaults and when the element has none at all.
  El fresh;
  fresh.semantics_mut();
  fresh.role_byte = kCustomRole;
  EXPECT_EQ(fresh.role_name(), "group");
  El bare;
  bare.role_byte = kCustomRole;
  EXPECT_EQ(bare.role_name(), "group");
}

TEST(Semantics, Defaults) {
  Semantics s;
  EXPECT_FALSE(s.label || s.a11y_value || s.behaviour || s.edit_field);
  EXPECT_EQ(s.toggled, Semantics::kNoToggle);
  EXPECT_EQ(s.custom_role, "group");
  EXPECT_EQ(s.aux_scale, 1.0f);
}

TEST(A11yValue, ValueAndRangeInEitherOrder) {
  for (bool value_first : {true, false}) {
    El e;
    if (value_first) {
      e = std::move(e).a11y_value(0.5).a11y_range(0, 1, 0.01);
    } else {
      // The range alone gives kRangeOnly, which the value then raises to kValueAndRange. In the
      // other branch the value comes first, and the range must not lower the state again.
      e = std::move(e).a11y_range(0, 1, 0.01).a11y_value(0.5);
    }
    const A11yValue& v = *(*e.semantics)->a11y_value;
    EXPECT_EQ(v.numeric, A11yValue::kValueAndRange);
    EXPECT_EQ(v.value, 0.5);
    EXPECT_EQ(v.min, 0.0);
    EXPECT_EQ(v.max, 1.0);
    EXPECT_EQ(v.step, 0.01);
  }
  El range = El{}.a11y_range(0, 1, 0.1);
  EXPECT_EQ((*range.semantics)->a11y_value->numeric, A11yValue::kRangeOnly);

  // A value without a range still counts as kValueAndRange, with min, max and step left at zero.
  El value_only = El{}.a11y_value(3.0);
  const A11yValue& v = *(*value_only.semantics)->a11y_value;
  EXPECT_EQ(v.numeric, A11yValue::kValueAndRange);
  EXPECT_EQ(v.min, 0.0);
  EXPECT_EQ(v.max, 0.0);
  EXPECT_EQ(v.step, 0.0);

  El texted = El{}.value_text("50 %");
  EXPECT_EQ((*texted.semantics)->a11y_value->value_text, "50 %");
  EXPECT_EQ((*texted.semantics)->a11y_value->numeric, A11yValue::kNone);
}

// The element must already have both semantics and behaviour, as neither is checked. The reference
// points into data the element holds, so use it only while the element lives.
const Behaviour& behaviour_of(const El& e) {
  return **(*e.semantics)->behaviour;
}

TEST(Behaviour, FocusAndDisabled) {
  El f = El{}.focusable(true);
  EXPECT_EQ(behaviour_of(f).focusable, 1);
  EXPECT_EQ(behaviour_of(f).not_focusable, 0);
  // Disabling clears focusable and sets not_focusable. Enabling again resets only the disabled
  // flag: not_focusable stays 1, so focusability does not come back by itself.
  f = std::move(f).disabled(true);
  EXPECT_EQ((*f.semantics)->disabled, 1);
  EXPECT_EQ(behaviour_of(f).focusable, 0);
  EXPECT_EQ(behaviour_of(f).not_focusable, 1);
  f = std::move(f).disabled(false);
  EXPECT_EQ((*f.semantics)->disabled, 0);
  EXPECT_EQ(behaviour_of(f).not_focusable, 1);

  // Passing false to an untouched element must not create semantics for it.
  EXPECT_FALSE(El{}.disabled(false).semantics);
  EXPECT_FALSE(El{}.selected(false).semantics);
  EXPECT_EQ(behaviour_of(El{}.selected(true)).selected, 1);

  El ring = El{}.focus_ring(2, -1, kWhite);
  EXPECT_EQ(behaviour_of(ring).focus_ring->offset, -1.0f);
  EXPECT_EQ(behaviour_of(ring).ring_within, 0);
  // Both ring modifiers fill the same focus_ring, and ring_within tells them apart. Removing the
  // ring clears that flag too, so no stale mode is left behind.
  ring = std::move(ring).focus_ring_within(2, 1, kWhite);
  EXPECT_EQ(behaviour_of(ring).ring_within, 1);
  ring = std::move(ring).no_focus_ring();
  EXPECT_FALSE(behaviour_of(ring).focus_ring);
  EXPECT_EQ(behaviour_of(ring).no_focus_ring, 1);
  EXPECT_EQ(behaviour_of(ring).ring_within, 0);
}

// The kind is the key, not the cell: `first` is bound under kinds 4 and 1 and both stay. The
// second binding of kind 4 replaces the earlier one in its place, so the list reads 4, 1 and not
// 1, 4.
TEST(LiveBindings, OnePerKind) {
  LiveRect first = LiveRect::make(0, 0, 0, 0);
  LiveRect second = LiveRect::make(1, 1, 1, 1);
  const auto bind = [](const LiveRect& cell, std::optional<float> spring, std::uint8_t kind) {
    LiveBinding b{cell, spring, std::nullopt, kind, std::nullopt, std::nullopt, nullptr};
    return b;
  };
  El e = El{}.upsert_channel_entry(bind(first, std::nullopt, 4))
             .upsert_channel_entry(bind(first, std::nullopt, 1))
             .upsert_channel_entry(bind(second, 0.3f, 4));
  const auto& list = (*e.semantics)->live_bindings;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(LiveRect::ptr_eq(list[0].cell, second));
  EXPECT_EQ(list[0].spring_duration, 0.3f);
  EXPECT_EQ(list[1].kind, 1);
}

// Without an edit_field these modifiers do nothing, and they do not create semantics either.
TEST(EditFieldModifiers, OnlyTextInputsAreChanged) {
  El plain = El{}.text_area_field().field_accent_colors(kWhite, kWhite).placeholder("x", kWhite);
  EXPECT_FALSE(plain.semantics);

  El field;
  field.semantics_mut().edit_field.emplace();
  // This copy is taken before the modifiers run. Its placeholder must still be empty afterwards,
  // so writing through `field` has to detach it from whatever the two elements share.
  El shared = field;
  Color hint{0.5f, 0.5f, 0.5f, 1.0f};
  field = std::move(field)
              .placeholder("Clip title", hint)
              .text_area_field()
              .field_accent_colors(kWhite, Color{1, 1, 1, 0.3f});
  const EditField& f = *(*field.semantics)->edit_field;
  EXPECT_EQ(f.placeholder, "Clip title");
  EXPECT_EQ(f.placeholder_color, hint);
  EXPECT_EQ(f.placeholder_color_set, 1);
  EXPECT_EQ(f.in_text_area, 1);
  EXPECT_EQ(f.accent_colors_set, 1);
  EXPECT_EQ((*shared.semantics)->edit_field->placeholder, "");
}

}  // namespace
}  // namespace tarn
