/*
 * Turns a MenuSpec into elements: a trigger, a popup with its rows, and the popups of open
 * submenus. menu_button wraps the trigger and, when the menu is open, calls menu_popup, which
 * picks a look and lets RowsBuilder make the item rows. An open submenu goes back through
 * menu_popup, so menus nest to any depth. Popups are not children of their row; they collect in a
 * vector that the caller passes in and must place itself. Specs and items are moved from along the
 * way, so a spec is good for one build.
 */
#include "tarn-kit/menu.h"

#include <utility>

#include "tarn-kit/blend.h"
#include "tarn-kit/scroll_bar.h"
#include "tarn-text/icon/kind.h"
#include "tarn-text/icon/records.h"
#include "tarn/el/build_record.h"

namespace tarn::kit {
namespace {

Dimension pt(float v) {
  return Dimension::points(v);
}

// What the flat and the outlined look draw a menu with.
struct MenuLook {
  bool outlined = false;
  // Space around the rows; separators use the same value to reach past it.
  float pad = 2.0f;
  Color fill;  // a highlighted row, and any row under the pointer
  el::TextStyle label_style;
  Color label;
  Color label_disabled;
  Color danger;
  Color icon;
  Color check;
  el::TextStyle description_style;
  Color description;
  Color shortcut;
  Color chevron;
  float row_radius = 4.0f;
  Color separator;
  el::TextStyle section_style;
  Color section;
};

// Fills MenuLook by position, so the values must stay in the order of its fields. Adding or moving
// a field there means changing both lists here.
MenuLook look_of(const KitTheme& t, bool outlined) {
  const KitColors& c = t.colors;
  if (!outlined) {
    return {false, 2.0f,  c[48], t.text_styles[2], c[32], c[32],
            c[9],  c[38], c[38], t.text_styles[3], c[34], c[34],
            c[34], 4.0f,  c[44], t.text_styles[4], c[34]};
  }
  // This look has a colour of its own for disabled labels, unlike the flat one, where they share
  // the label's colour and item_row fades the row instead.
  return {true,  4.0f,       c[64], t.text_styles[8],  c[71], c[72],
          c[9],  c[76],      c[76], t.text_styles[9],  c[72], c[34],
          c[76], t.radii[1], c[67], t.text_styles[10], c[72]};
}

el::TextStyle with_line_height(el::TextStyle s, float line_height) {
  s.line_height = line_height;
  return s;
}

El text_of(std::string text, const el::TextStyle& style, Color color) {
  return el::text_owned(std::move(text)).text_style(style).color(color).clear_text_options();
}

// The icon may override the requested size, and the result is used for both sides to keep it
// square.
El icon_of(const KitIcon& icon, float size, Color color) {
  const float side = icon::icon_size_with_override(icon, size);
  return El{}.role("icon").icon(icon).width(pt(side)).height(pt(side)).color(color);
}

// The negative side margins cancel the padding of the rows column, so the line runs across its
// full width. The key uses the entry's index, which keeps several separators apart.
El separator_row(const MenuLook& look, std::size_t n) {
  return El{}
      .key("sep" + std::to_string(n))
      .height(pt(1))
      .margin_top(look.pad)
      .margin_bottom(look.pad)
      .margin_left(-look.pad)
      .margin_right(-look.pad)
      .background(look.separator)
      .decorative();
}

El section_row(const MenuLook& look, std::size_t n, std::string text) {
  El row = El{}.key("label" + std::to_string(n)).align_items(CrossAlign::Center);
  // The outlined heading takes its height from the text and padding, while the flat one is fixed
  // at 28 points.
  if (look.outlined) {
    row = std::move(row).padding_left(8).padding_right(8).padding_top(4).padding_bottom(4);
  } else {
    row = std::move(row).height(pt(28)).padding_left(12).padding_right(12);
  }
  return std::move(row).child(text_of(std::move(text), look.section_style, look.section));
}

// The row's content: the leading element, the icon, the label and its
// description.
El item_content(const MenuLook& look, MenuItem& item, bool disabled) {
  // Takes the free width, which pushes the trailing parts to the far edge. The minimum width of 0
  // lets it shrink below the length of its text.
  El content = El{}.key("content")
                   .align_items(CrossAlign::Center)
                   .flex(1)
                   .min_width(pt(0))
                   .gap(8, 8)
                   .decorative();
  // Moves the leading element out of the item, so an item can be turned into a row just once.
  if (item.leading) content = std::move(content).child(std::move(*item.leading));
  // Disabled wins over danger, so such a row keeps the plain icon colour and the disabled ink.
  const bool danger = item.danger && !disabled;
  if (item.icon != nullptr)
    content = std::move(content).child(
        icon_of(*item.icon, 14, danger ? look.danger : look.icon).key("icon"));
  const Color ink = disabled ? look.label_disabled : danger ? look.danger : look.label;
  El label = text_of(item.label, look.label_style, ink).key("label");
  // Without a description the label sits directly in the row; with one, both go into a column.
  if (!item.description) return std::move(content).child(std::move(label));
  El text = El{}.key("text")
                .column()
                .flex(1)
                .min_width(pt(0))
                .gap(2, 2)
                .child(std::move(label))
                .child(text_of(*item.description, look.description_style, look.description)
                           .key("description"));
  return std::move(content).child(std::move(text));
}

// Joins the description and the badge for the row's detail text: "Recent files" and "3" become
// "Recent files, 3". Returns an empty optional when the item has neither.
std::optional<std::string> detail_of(const MenuItem& item) {
  if (item.description && item.badge) return *item.description + ", " + *item.badge;
  if (item.description) return item.description;
  return item.badge;
}

El sized(El row, const MenuLook& look, bool described) {
  if (look.outlined)
    return std::move(row).padding_left(8).padding_right(8).padding_top(4).padding_bottom(4);
  row = std::move(row).padding_left(12).padding_right(6);
  // A single line gets a fixed height. With a description the row has 28 points as a minimum and
  // grows with its text.
  if (!described) return std::move(row).height(pt(28));
  return std::move(row).min_height(pt(28)).padding_top(6).padding_bottom(6);
}

// Appends the parts after the content in a fixed order: shortcut, badge, check mark, chevron. The
// shortcut, badge and check mark are decorative here because item_row already puts their meaning
// on the row itself.
El trailing_parts(El row, const KitTheme& t, const MenuLook& look, const MenuItem& item) {
  const el::TextStyle small = with_line_height(t.text_styles[4], 11);
  if (item.shortcut)
    row = std::move(row).child(
        text_of(*item.shortcut, small, look.shortcut).key("shortcut").decorative());
  if (item.badge) {
    row = std::move(row).child(El{}.key("badge")
                                   .height(pt(16))
                                   .padding_left(4)
                                   .padding_right(4)
                                   .align_items(CrossAlign::Center)
                                   .justify_content(MainAlign::Center)
                                   .radius(2)
                                   .background(t.colors[20])
                                   .border(0.5f, t.colors[45])
                                   .decorative()
                                   .child(text_of(*item.badge, small, t.colors[33])));
  }
  if (item.checked != MenuCheck::not_checkable) {
    // An unchecked item still gets its mark, at opacity 0, so the row does not change width when
    // it is toggled. Items that cannot be checked get no such space.
    const float shown = item.checked == MenuCheck::checked ? 1.0f : 0.0f;
    row = std::move(row).child(El{}.key("indicator")
                                   .width(pt(16))
                                   .height(pt(16))
                                   .align_items(CrossAlign::Center)
                                   .justify_content(MainAlign::Center)
                                   .decorative()
                                   .child(icon_of(*t.icons[1], 14, look.check).opacity(shown)));
  }
  if (item.submenu) {
    row = std::move(row).child(icon_of(*t.icons[4], 16, look.chevron).key("chevron").decorative());
  }
  return row;
}

// Makes the item rows of one menu and keeps what they share. It holds references to the caller's
// look, id and overlay list, so it must not outlive the menu_popup call that made it.
struct RowsBuilder {
  const KitTheme& theme;
  const MenuLook& look;
  const std::string& id;
  std::vector<El>& extra;
  // Becomes true at the first enabled item, so one row per menu asks for focus.
  bool autofocus_given = false;

  El item_row(MenuItem& item, std::size_t n) {
    // The number is the entry's index, counting separators and labels too. With id "file", the
    // entry at index 2 becomes "file-item2", and its submenu is anchored to that key.
    const std::string key = id + "-item" + std::to_string(n);
    const bool disabled = item.state == MenuItemState::disabled;
    const bool submenu_open = item.submenu && item.submenu_open;
    // The row that opened a submenu stays highlighted while the submenu is showing.
    const bool active = item.state == MenuItemState::highlighted || submenu_open;
    const bool checkable = item.checked != MenuCheck::not_checkable;
    El row = El{}.key(key)
                 .role(checkable ? "menuitemcheckbox" : "menuitem")
                 .label(item.label)
                 .radius(look.row_radius)
                 .gap(8, 8)
                 .align_items(CrossAlign::Center);
    if (checkable) row = std::move(row).checked(item.checked == MenuCheck::checked);
    if (item.shortcut) row = std::move(row).shortcut_text(*item.shortcut);
    if (std::optional<std::string> detail = detail_of(item))
      row = std::move(row).detail_text(std::move(*detail));
    if (item.submenu) row = std::move(row).expanded(item.submenu_open);
    row = sized(std::move(row), look, item.description.has_value());
    // An active row has the fill from the start, and other enabled rows take the same fill under
    // the pointer.
    if (active) {
      row = std::move(row).background(look.fill);
    } else if (!disabled) {
      row = std::move(row).hover_fill(look.fill);
    }
    row = std::move(row).child(item_content(look, item, disabled));
    row = trailing_parts(std::move(row), theme, look, item);
    // Moves the submenu's entries away, so it comes after the steps that read the item's submenu.
    if (submenu_open) open_submenu(item, key);
    // In the flat look the ink of a disabled label is the normal one, so this fade is what sets
    // the row apart. The outlined look has already changed the colour.
    if (!look.outlined && disabled) row = std::move(row).opacity(0.5f);
    row = std::move(row)
              .focusable(!disabled)
              .selected(item.checked == MenuCheck::checked)
              .disabled(disabled);
    // The disabled test comes first, so a disabled row does not use up the flag. If item 0 is
    // disabled and item 1 is not, item 1 gets the focus.
    if (!disabled && !std::exchange(autofocus_given, true)) row = std::move(row).autofocus();
    // Disabled rows leave here without a marker value, and their decorators are not run.
    if (disabled) return row;
    row = std::move(row).marker_value({look.fill.r, look.fill.g, look.fill.b, look.fill.a});
    // Decorators run in list order, each taking the row the previous one returned, so a later one
    // can override an earlier one.
    for (ElDecorator& decorate : item.decorators)
      row = decorate(std::move(row));
    return row;
  }

  // Builds the submenu's popup and anchors it at the right of its row. It takes the parent's
  // outlined setting, so the whole tree shares one look. For the row "file-item2" the submenu's id
  // is "file-item2-sub", which keeps its row keys distinct from the parent's.
  void open_submenu(MenuItem& item, const std::string& row_key) {
    MenuSpec sub(row_key + "-sub");
    sub.entries = std::move(*item.submenu);
    sub.outlined = look.outlined;
    // Deeper submenus collect here first and are appended after this popup, so an outer menu comes
    // before the ones opened from it.
    std::vector<El> nested;
    El popup = modal_popup(menu_popup(std::move(sub), theme, nested), row_key);
    extra.push_back(anchored_popup(theme, std::move(popup), row_key, Placement::right_start, 0));
    for (El& e : nested)
      extra.push_back(std::move(e));
  }
};

Color outline_color(const KitTheme& t) {
  Color border = t.colors[75];
  border.a = 0.5f;
  // The half-strength alpha suits blending in sRGB encoding. When the window blends in linear
  // light and the backdrop is known, the alpha is recomputed to look the same.
  if (t.backdrop && !el::build_record().blend_in_srgb)
    border = alpha_over_backdrop(border, *t.backdrop);
  return border;
}

}  // namespace

// Works on a temporary or moved spec and hands it back, so calls can be chained. The item is moved
// to the heap and the entry owns it.
MenuSpec MenuSpec::item(MenuItem item) && {
  entries.emplace_back(std::make_unique<MenuItem>(std::move(item)));
  return std::move(*this);
}

// Builds the panel and its scrolling rows, and appends the popups of open submenus to extra. The
// panel is returned without a position, so callers must anchor it, as menu_button and open_submenu
// do.
El menu_popup(MenuSpec spec, const KitTheme& theme, std::vector<El>& extra) {
  const MenuLook look = look_of(theme, spec.outlined);
  El popup =
      El{}.key(spec.id + "-menu").role("menu").focus_group().column().min_width(pt(spec.min_width));
  if (spec.outlined) {
    popup = std::move(popup)
                .radius(theme.radii[2])
                .background(theme.colors[62])
                .border(1.0f, outline_color(theme));
    popup = with_theme_shadows(theme, std::move(popup), theme.shadows[8]);
  } else {
    popup = std::move(popup).radius(6).background(theme.colors[19]);
    popup = with_theme_shadows(theme, std::move(popup), theme.shadows[1]);
  }
  El rows = El{}.key("rows").column().padding(look.pad);
  // Borrows look and spec.id, so spec must stay in place until the loop is done.
  RowsBuilder builder{theme, look, spec.id, extra};
  for (std::size_t n = 0; n < spec.entries.size(); ++n) {
    MenuEntry& entry = spec.entries[n];
    // An entry that is neither an item nor a label is drawn as a separator.
    if (auto* item = std::get_if<std::unique_ptr<MenuItem>>(&entry)) {
      rows = std::move(rows).child(builder.item_row(**item, n));
    } else if (auto* label = std::get_if<MenuLabel>(&entry)) {
      rows = std::move(rows).child(section_row(look, n, std::move(label->text)));
    } else {
      rows = std::move(rows).child(separator_row(look, n));
    }
  }
  return std::move(popup).child(scroll_area(theme, spec.id, std::move(rows)));
}

// Returns the wrapper around the trigger and, when the menu is open, appends the popup and its
// submenus to overlays. The wrapper comes back even without a trigger, since the popup names its
// key as owner.
El menu_button(MenuSpec spec, const KitTheme& theme, std::vector<El>& overlays) {
  std::string trigger_key = spec.id + "-trigger";
  // Taken out of the spec, which is later moved whole into menu_popup.
  std::optional<El> trigger = std::exchange(spec.trigger, std::nullopt);
  // A menu opened at a point does not mark its trigger as expanded, and keep_trigger_state leaves
  // the trigger as the caller made it.
  if (trigger && !spec.at && !spec.keep_trigger_state)
    *trigger = std::move(*trigger).expanded(spec.open);
  El wrapper = El{}.key(trigger_key);
  if (trigger) wrapper = std::move(wrapper).child(std::move(*trigger));
  if (!spec.open) return wrapper;

  std::string anchor_key = trigger_key;
  Placement placement = spec.placement;
  float gap = spec.offset;
  // Opening at a point needs something to anchor to, so an element of zero size is placed there.
  // The menu then goes below it without a gap, and the spec's own placement and offset are
  // ignored.
  if (spec.at) {
    anchor_key = spec.id + "-point";
    overlays.push_back(
        El{}.key(anchor_key).absolute_at(spec.at->x, spec.at->y).width(pt(0)).height(pt(0)));
    placement = Placement::below_start;
    gap = 0.0f;
  }
  // The scrim has to leave the spec before the move below, just as the placement and offset were
  // read above it.
  std::optional<MenuScrim> scrim = std::exchange(spec.scrim, std::nullopt);
  std::vector<El> extra;
  // The owner is the trigger's key even when the popup is anchored to a point.
  El popup = menu_popup(std::move(spec), theme, extra).owner(trigger_key);
  popup = modal_popup(std::move(popup), trigger_key);
  push_anchored_overlay(overlays, std::move(scrim), std::move(popup), theme, std::move(anchor_key),
                        placement, gap);
  // Submenus go in after the main popup, in the order from outer to inner.
  for (El& e : extra)
    overlays.push_back(std::move(e));
  return wrapper;
}

}  // namespace tarn::kit
