/*
 * Builds selects with kit_select and reads the returned trigger and the layers pushed to overlays,
 * the scrim first and then the pop-up. Option rows are keyed by index, and group headings take the
 * index of the option they precede. The trigger's state, the chosen value and the highlighted
 * value come from the spec, so each test sets those and then looks for their marks in the tree.
 * The last test checks the colour blending helper by itself.
 */
#include "tarn-kit/select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-kit/blend.h"
#include "tarn/states/handler_cx.h"

namespace tarn::kit {
namespace {

// Returns the first match, depth first, or null. Keys such as "indicator" occur in more than one
// option row, so those searches start from the row and not from the pop-up.
const El* find_by_key(const El& e, std::string_view key) {
  if (e.key_text == key) return &e;
  for (const El& c : e.children_list)
    if (const El* found = find_by_key(c, key)) return found;
  return nullptr;
}

float unpack_margin_top(const El& e) {
  // Styles are stored packed, so the margin has to be unpacked before it can be read.
  return unpack_layout_style(e.style).margin.top.value();
}

const Semantics& semantics_of(const El& e) {
  EXPECT_TRUE(e.semantics.has_value());
  return **e.semantics;
}

// Option 0 has no group, options 1 and 2 share "Input", 3 is "Output", and 4 returns to "Input".
// The chosen value, option 1, differs from the highlighted one, option 2, so that tests can tell
// the two marks apart.
SelectSpec grouped(bool open) {
  SelectSpec spec("mic", {"Default", "USB", "Headset", "Line", "HDMI"});
  spec.options[1].group = "Input";
  spec.options[2].group = "Input";
  spec.options[3].group = "Output";
  spec.options[4].group = "Input";
  spec.open = open;
  spec.placeholder = "Choose";
  spec.highlighted = "Headset";
  return std::move(spec).value("USB");
}

TEST(KitSelect, AClosedSelectShowsThePlaceholderAndTheDownChevron) {
  const KitTheme theme = kit_theme(false);
  std::vector<El> overlays;
  SelectSpec spec("quality", {"Low", "High"});
  spec.placeholder = "Pick one";
  const El trigger = kit_select(std::move(spec), theme, overlays);
  EXPECT_EQ(trigger.key_text, "quality-trigger");
  EXPECT_EQ(trigger.role_name(), "combobox");
  EXPECT_EQ(semantics_of(trigger).expanded, false);
  // With no value set the text element shows the placeholder in colour 34.
  const El* value = find_by_key(trigger, "value");
  EXPECT_EQ((*value->text)->text, "Pick one");
  EXPECT_EQ((*value->text)->color, theme.colors[34]);
  EXPECT_EQ((*find_by_key(trigger, "chevron")->visual)->icon, theme.icons[2]);
  EXPECT_TRUE(overlays.empty());
}

TEST(KitSelect, AnOpenSelectListsItsGroupsUnderHeadings) {
  const KitTheme theme = kit_theme(false);
  std::vector<El> overlays;
  int decorated = 0;
  // The callback is called with an option's value and returns the decorator for its row. The count
  // therefore grows while the pop-up is built and not on a click; five options give 5.
  SelectSpec spec = std::move(grouped(true)).on_select([&](const std::string&) {
    ++decorated;
    return ElDecorator([](El e) { return e; });
  });
  spec.scrim = menu_scrim("mic", [](HandlerCx&) {});
  const El trigger = kit_select(std::move(spec), theme, overlays);
  EXPECT_EQ((*find_by_key(trigger, "chevron")->visual)->icon, theme.icons[3]);
  EXPECT_EQ(semantics_of(trigger).expanded, true);
  EXPECT_EQ((*(*trigger.semantics)->behaviour)->no_focus_ring, 1) << "no ring while open";
  ASSERT_EQ(overlays.size(), 2u);
  EXPECT_EQ(overlays[0].key_text, "mic-scrim");
  const El& popup = overlays[1];
  EXPECT_EQ(popup.key_text, "mic-content");
  EXPECT_EQ(*(*popup.extras)->anchor,
            (AnchorSpec{.key = "mic-trigger", .side = AnchorSide::Bottom, .align = 2, .gap = 2}));
  EXPECT_EQ(decorated, 5);

  const El* rows = find_by_key(popup, "rows");
  ASSERT_NE(rows, nullptr);
  std::vector<std::string> keys;
  for (const El& r : rows->children_list)
    keys.push_back(*r.key_text);
  // A heading appears where the group differs from that of the option before. option2 continues
  // "Input" and gets none, while option4 comes back to it after "Output" and gets a second "Input"
  // heading.
  EXPECT_EQ(keys, (std::vector<std::string>{"option0", "group1", "option1", "option2", "group3",
                                            "option3", "group4", "option4"}));
  // Returns a copy of the row, which lasts only to the end of the expression that uses it. A
  // pointer found inside it must not be stored for a later line.
  const auto row = [&](std::string_view key) { return *find_by_key(*rows, key); };
  EXPECT_EQ(unpack_margin_top(row("option1")), 0.0f) << "the first under a heading";
  EXPECT_EQ(unpack_margin_top(row("option2")), 2.0f);
  // Positions count from 1 and leave out the headings, so index 2 is number 3 of 5.
  EXPECT_EQ(semantics_of(row("option2")).a11y_value->position_in_set, 3u);
  EXPECT_EQ(semantics_of(row("option2")).a11y_value->set_size, 5u);
  EXPECT_EQ((*row("option2").decor)->fill_color, theme.colors[48]) << "highlighted";
  EXPECT_EQ((*row("option1").decor)->hover_fill, theme.colors[48]);
  EXPECT_EQ((*(*row("option1").semantics)->behaviour)->selected, 1);
  // The highlighted option has the fill, but focus goes to the chosen one.
  EXPECT_EQ((*(*row("option1").semantics)->behaviour)->focus_target, 1)
      << "focus starts on the chosen option";
  EXPECT_EQ(find_by_key(row("option1"), "indicator")->children_list[0].aux_factor, 1.0f);
  // The mark is built for an option that is not chosen as well, at factor 0.
  EXPECT_EQ(find_by_key(row("option3"), "indicator")->children_list[0].aux_factor, 0.0f);
}

TEST(KitSelect, ADisabledSelectBuildsNoPopup) {
  const KitTheme theme = kit_theme(false);
  std::vector<El> overlays;
  // Open is set on purpose: disabled has to win over it.
  SelectSpec spec = grouped(true);
  spec.variant = SelectVariant::disabled;
  const El trigger = kit_select(std::move(spec), theme, overlays);
  EXPECT_TRUE(overlays.empty());
  EXPECT_EQ(semantics_of(trigger).disabled, 1);
  EXPECT_EQ((*(*trigger.semantics)->behaviour)->focusable, 0);
  EXPECT_EQ(trigger.aux_factor, 0.5f);
}

TEST(KitSelect, CorrectsThePressFillForTheHoverFillUnderIt) {
  const KitTheme theme = kit_theme(false);
  // The press fill is drawn on top of the hover fill, so its alpha is adjusted for the layer
  // beneath. The trigger has to show the same 0.0538 that the helper returns here.
  EXPECT_NEAR(press_over_hover(theme.colors[49], theme.colors[48].a).a, 0.0538f, 1e-4f);
  std::vector<El> overlays;
  const El trigger = kit_select(SelectSpec("q", {"a"}), theme, overlays);
  EXPECT_EQ((*trigger.decor)->hover_fill, theme.colors[48]);
  EXPECT_NEAR((*trigger.decor)->press_fill.a, 0.0538f, 1e-4f);
}

TEST(KitSelect, AnInvalidFieldShowsTheDangerOutline) {
  const KitTheme theme = kit_theme(false);
  std::vector<El> overlays;
  SelectSpec spec("q", {"a"});
  spec.field_style = true;
  spec.invalid = true;
  const El trigger = kit_select(std::move(spec), theme, overlays);
  EXPECT_EQ((*trigger.visual)->outline, (FocusRing{theme.colors[9], 1, -1}));
  // Colour 34 is also what a valid closed select shows for its placeholder, so being invalid
  // changes the outline and not the text.
  EXPECT_EQ((*find_by_key(trigger, "value")->text)->color, theme.colors[34])
      << "the text keeps its colour while the theme says so";
}

TEST(KitBlend, CompositesOverTheSurfaceInLinearLightOrEncoded) {
  const Color top{0, 0, 0, 0.5f};
  const Color base{1, 1, 1, 1};
  // Half-transparent black over white gives 0 * 0.5 + 1 * 0.5 = 0.5 in each channel. With true the
  // same mix comes back decoded to linear light, about 0.214.
  EXPECT_EQ(composite_over(top, base, false), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_NEAR(composite_over(top, base, true).r, srgb_decode(0.5f), 1e-6f);
  EXPECT_EQ(composite_over(Color{}, Color{}, false), Color{});
}

}  // namespace
}  // namespace tarn::kit
