/*
 * Builds menus with menu_button and menu_popup and inspects the element trees they return, without
 * running a frame or a layout. A MenuSpec is filled in and moved into the builder, and the result
 * comes back on two paths: the return value is the trigger's wrapper or the pop-up, while a vector
 * owned by the caller receives the floating layers, such as scrim, pop-up and submenu. The tests
 * look rows up by key, and item keys are made of the menu's id and the entry's index, so
 * reordering entries changes what a lookup finds.
 */
#include "tarn-kit/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarn/states/handler_cx.h"

namespace tarn::kit {
namespace {

// Searches depth first, the element itself before its children, and returns the first match or
// null. The pointer leads into the tree passed in, so that tree has to outlive it.
const El* find_key(const El& e, std::string_view key) {
  if (e.key_text == key) return &e;
  for (const El& c : e.children_list)
    if (const El* found = find_key(c, key)) return found;
  return nullptr;
}

// The rows element of a built pop-up: inside its scroll area's viewport.
const El& rows_of(const El& popup) {
  const El* rows = find_key(popup, "rows");
  // These helpers record with EXPECT_ because gtest's ASSERT_ macros return without a value, which
  // does not compile in a function that returns a reference.
  EXPECT_NE(rows, nullptr);
  return *rows;
}

const Semantics& sem(const El& e) {
  EXPECT_TRUE(e.semantics.has_value());
  // The first star opens the optional, the second the handle stored in it. The checks below take
  // the same two steps for decor, extras and handlers when they write (*x)->.
  return **e.semantics;
}

const Behaviour& behaviour(const El& e) {
  EXPECT_TRUE(sem(e).behaviour.has_value());
  return **sem(e).behaviour;
}

// Makes a menu with one enabled danger row, entry 0. The decorator copies the pointer and not the
// count, so the counter has to live until the menu is built; with null the calls are simply not
// counted.
MenuSpec spec_with_trigger(bool open, int* decorator_calls = nullptr) {
  MenuSpec spec("menu-3");
  spec.trigger = El{}.key("options").role("button");
  spec.open = open;
  MenuItem del("Delete");
  del.danger = true;
  del.decorators.push_back([decorator_calls](El row) {
    if (decorator_calls) ++*decorator_calls;
    return row;
  });
  return std::move(spec).item(std::move(del));
}

// While the menu is closed nothing is pushed to overlays, and the untouched decorator count shows
// that its row is not decorated either. The trigger is still marked as not expanded.
TEST(MenuButton, AClosedMenuIsItsTriggerAlone) {
  const KitTheme theme = kit_theme(false);
  std::vector<El> overlays;
  int calls = 0;
  const El wrapper = menu_button(spec_with_trigger(false, &calls), theme, overlays);
  EXPECT_EQ(wrapper.key_text, "menu-3-trigger");
  ASSERT_EQ(wrapper.children_list.size(), 1u);
  EXPECT_EQ(sem(wrapper.children_list[0]).expanded, false);
  EXPECT_TRUE(overlays.empty());
  EXPECT_EQ(calls, 0);
}

TEST(MenuButton, AnOpenMenuPushesItsScrimAndItsAnchoredPopup) {
  const KitTheme theme = kit_theme(false);
  std::vector<El> overlays;
  int calls = 0;
  MenuSpec spec = spec_with_trigger(true, &calls);
  spec.placement = Placement::below_end;
  spec.scrim = menu_scrim("menu-3", [](HandlerCx&) {});
  const El wrapper = menu_button(std::move(spec), theme, overlays);
  EXPECT_EQ(sem(wrapper.children_list[0]).expanded, true);
  // The scrim is pushed before the pop-up, and the fixed indexes below depend on that order.
  ASSERT_EQ(overlays.size(), 2u);
  EXPECT_EQ(overlays[0].key_text, "menu-3-scrim");
  const El& popup = overlays[1];
  EXPECT_EQ(popup.key_text, "menu-3-menu");
  EXPECT_EQ(popup.role_name(), "menu");
  // Ends the test if the anchor is missing, since the next check dereferences it.
  ASSERT_TRUE(popup.extras && (*popup.extras)->anchor);
  // below_end becomes the bottom side with align 2, and the menu stands 6 points off. The anchor
  // names the wrapper's key, not the key "options" that the caller gave the trigger inside it.
  EXPECT_EQ(
      *(*popup.extras)->anchor,
      (AnchorSpec{.key = "menu-3-trigger", .side = AnchorSide::Bottom, .align = 2, .gap = 6}));
  EXPECT_EQ(behaviour(popup).behaviour_text, "menu-3-trigger");
  EXPECT_EQ(behaviour(popup).modal, 1);
  EXPECT_EQ(behaviour(popup).focus_return, "menu-3-trigger");
  EXPECT_EQ((*popup.handlers)->dismiss_mode, DismissMode::EscapeOrPressOutside);
  EXPECT_NE(popup.flags & El::kPopup, 0);
  EXPECT_TRUE(sem(popup).presence);
  EXPECT_EQ(calls, 1) << "the enabled row's decorator ran once";
  const El* row = find_key(popup, "menu-3-item0");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(behaviour(*row).focus_target, 1) << "the first enabled row takes focus";
}

TEST(MenuButton, AContextMenuOpensAtItsPoint) {
  const KitTheme theme = kit_theme(false);
  std::vector<El> overlays;
  MenuSpec spec = spec_with_trigger(true);
  // A point replaces the trigger as the anchor. An extra element for it is pushed first, which
  // moves the scrim to index 1 and the pop-up to index 2. The above_end placement set next has no
  // effect: the expected anchor is still the bottom side with align 0 and gap 0.
  spec.at = Point{40, 50};
  spec.placement = Placement::above_end;
  spec.scrim = menu_scrim("menu-3", [](HandlerCx&) {});
  const El wrapper = menu_button(std::move(spec), theme, overlays);
  EXPECT_FALSE(wrapper.children_list[0].semantics) << "the trigger is not touched";
  ASSERT_EQ(overlays.size(), 3u);
  EXPECT_EQ(overlays[0].key_text, "menu-3-point");
  EXPECT_EQ(overlays[1].key_text, "menu-3-scrim");
  EXPECT_EQ(*(*overlays[2].extras)->anchor,
            (AnchorSpec{.key = "menu-3-point", .side = AnchorSide::Bottom, .align = 0, .gap = 0}));
  // Although it is placed at a point, the pop-up stays tied to the trigger's key.
  EXPECT_EQ(behaviour(overlays[2]).behaviour_text, "menu-3-trigger");
}

// The index runs over all entries and not just the items: "Open" follows a label, so it is
// m-item1, and the separator uses up 2 before "Close" gets 3. Label and separator keys do not
// carry the menu's id.
TEST(MenuPopup, KeysEveryEntryByItsPosition) {
  const KitTheme theme = kit_theme(false);
  MenuSpec spec("m");
  spec.entries.emplace_back(MenuLabel{"Recent"});
  spec = std::move(spec).item(MenuItem("Open"));
  spec.entries.emplace_back(MenuSeparator{});
  spec = std::move(spec).item(MenuItem("Close"));
  std::vector<El> extra;
  const El popup = menu_popup(std::move(spec), theme, extra);
  std::vector<std::string> keys;
  for (const El& row : rows_of(popup).children_list)
    keys.push_back(*row.key_text);
  EXPECT_EQ(keys, (std::vector<std::string>{"label0", "m-item1", "sep2", "m-item3"}));
  const El& sep = rows_of(popup).children_list[2];
  EXPECT_EQ(sem(sep).decorative, 1);
  const El& item = rows_of(popup).children_list[1];
  EXPECT_EQ(item.style.height, 28.0f);
  EXPECT_EQ(item.style.padding_left, 12.0f);
  EXPECT_EQ(item.style.padding_right, 6.0f);
}

TEST(MenuPopup, ADisabledRowTakesNoFocusNoFillAndNoHandlers) {
  const KitTheme theme = kit_theme(false);
  // The two looks mark a disabled row differently: the plain one halves aux_factor and uses colour
  // 32, the outlined one keeps the factor at 1 and changes the label to colour 72.
  for (bool outlined : {false, true}) {
    MenuSpec spec("m");
    spec.outlined = outlined;
    MenuItem item("Rename");
    item.state = MenuItemState::disabled;
    // Set so that danger and disabled compete for the label's colour.
    item.danger = true;
    int calls = 0;
    item.decorators.push_back([&calls](El row) {
      ++calls;
      return row;
    });
    spec = std::move(spec).item(std::move(item));
    std::vector<El> extra;
    const El popup = menu_popup(std::move(spec), theme, extra);
    const El& row = rows_of(popup).children_list[0];
    // Decorators are skipped for a disabled row, so whatever a caller would add through them is
    // absent.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sem(row).disabled, 1);
    EXPECT_EQ(behaviour(row).focusable, 0);
    // Holds both when the row has no decor at all and when its hover fill is fully transparent.
    EXPECT_FALSE(row.decor && (*row.decor)->hover_fill.a > 0.0f);
    EXPECT_EQ(row.aux_factor, outlined ? 1.0f : 0.5f);
    const El* label = find_key(row, "label");
    EXPECT_EQ((*label->text)->color, outlined ? theme.colors[72] : theme.colors[32])
        << "danger has no effect on a disabled row";
  }
}

TEST(MenuPopup, HighlightedRowsAndCheckableRows) {
  const KitTheme theme = kit_theme(false);
  MenuSpec spec("m");
  MenuItem hot("Copy");
  hot.state = MenuItemState::highlighted;
  hot.shortcut = "Ctrl+C";
  MenuItem check("Wrap");
  check.checked = MenuCheck::unchecked;
  check.description = "Long lines";
  check.badge = "New";
  spec = std::move(spec).item(std::move(hot)).item(std::move(check));
  std::vector<El> extra;
  const El popup = menu_popup(std::move(spec), theme, extra);
  const El& first = rows_of(popup).children_list[0];
  EXPECT_EQ((*first.decor)->fill_color, theme.colors[48]);
  // The highlighted row already has colour 48 as its fill, so a hover alpha of 0 keeps the pointer
  // from adding a second layer.
  EXPECT_EQ((*first.decor)->hover_fill.a, 0.0f);
  EXPECT_EQ(sem(first).a11y_value->shortcut_text, "Ctrl+C");
  const El& second = rows_of(popup).children_list[1];
  EXPECT_EQ(second.role_name(), "menuitemcheckbox");
  // Unchecked still makes the row a checkbox item, one that reports itself as off.
  EXPECT_EQ(sem(second).toggled, Semantics::kOff);
  EXPECT_EQ(behaviour(second).selected, 0);
  // Description and badge are joined by a comma and a space, in that order.
  EXPECT_EQ(sem(second).a11y_value->detail_text, "Long lines, New");
  // A minimum height, where the plain row above has a fixed 28, lets a row with a description
  // grow.
  EXPECT_EQ(second.style.min_height, 28.0f);
  const El* mark = find_key(second, "indicator");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->children_list[0].aux_factor, 0.0f) << "the mark keeps its place";
}

TEST(MenuPopup, AnOpenSubmenuFloatsBesideItsRow) {
  const KitTheme theme = kit_theme(false);
  MenuSpec spec("m");
  spec.outlined = true;
  spec = std::move(spec).item(MenuItem("A")).item(MenuItem("B"));
  MenuItem more("More");
  std::vector<MenuEntry> sub;
  // Entries hold items through unique_ptr, so a MenuItem can contain a list of entries that hold
  // items in turn.
  sub.emplace_back(std::make_unique<MenuItem>("Inner"));
  more.submenu = std::move(sub);
  more.submenu_open = true;
  spec = std::move(spec).item(std::move(more));
  std::vector<El> extra;
  const El popup = menu_popup(std::move(spec), theme, extra);
  const El& row = rows_of(popup).children_list[2];
  EXPECT_EQ(sem(row).expanded, true);
  ASSERT_EQ(extra.size(), 1u);
  // The submenu is built under the id "m-item2-sub", the row's key plus a suffix, so its pop-up's
  // key ends in "-menu" and its first row's in "-item0". It is pushed to extra and not nested in
  // the parent pop-up.
  EXPECT_EQ(extra[0].key_text, "m-item2-sub-menu");
  EXPECT_EQ(*(*extra[0].extras)->anchor,
            (AnchorSpec{.key = "m-item2", .side = AnchorSide::Right, .align = 0, .gap = 0}));
  EXPECT_EQ(extra[0].style.min_width, 160.0f);
  EXPECT_EQ((*extra[0].decor)->fill_color, theme.colors[62]) << "the parent's look";
  EXPECT_NE(find_key(extra[0], "m-item2-sub-item0"), nullptr);
}

// Along the chosen side, align is 0 for the start placements, 1 for the plain names and 2 for the
// end placements. The key "x" and the gap 3 only fill the arguments; the loop checks side and
// align.
TEST(Placement, MapsToTheAnchorSideAndAlignment) {
  struct Case {
    Placement p;
    AnchorSide side;
    std::uint8_t align;
  };
  const Case cases[] = {
      {Placement::above, AnchorSide::Top, 1},
      {Placement::above_start, AnchorSide::Top, 0},
      {Placement::above_end, AnchorSide::Top, 2},
      {Placement::below, AnchorSide::Bottom, 1},
      {Placement::below_start, AnchorSide::Bottom, 0},
      {Placement::below_end, AnchorSide::Bottom, 2},
      {Placement::left, AnchorSide::Left, 1},
      {Placement::right, AnchorSide::Right, 1},
      {Placement::right_start, AnchorSide::Right, 0},
  };
  for (const Case& c : cases) {
    const AnchorSpec a = anchor_for(c.p, "x", 3);
    EXPECT_EQ(a.side, c.side) << static_cast<int>(c.p);
    EXPECT_EQ(a.align, c.align) << static_cast<int>(c.p);
  }
}

}  // namespace
}  // namespace tarn::kit
