/*
 * Builds the element tree of a drop-down from a SelectSpec and keeps nothing between builds.
 * kit_select first settles the trigger's text, ink and name in a TriggerLook, builds the trigger
 * from it and, when the select is open and enabled, adds a pop-up of option rows to the caller's
 * overlays. Choice, highlight and starting focus are matched by label, so labels serve as the
 * options' identity. Trigger and pop-up are tied together by the "-trigger" key, which both sides
 * derive from the spec's id.
 */
#include "tarn-kit/select.h"

#include <utility>

#include "tarn-kit/blend.h"
#include "tarn-kit/scroll_bar.h"
#include "tarn-text/icon/kind.h"
#include "tarn-text/icon/records.h"
#include "tarn/el/build_record.h"

namespace tarn::kit {
namespace {

// Six ungrouped rows need 4 + 6 * 28 + 5 * 2 + 4 = 186 points and fit; a seventh brings that to
// 216, and the list scrolls.
constexpr float kListMaxHeight = 206.0f;
constexpr float kPopupMinWidth = 160.0f;
constexpr float kPopupMaxWidth = 368.0f;
constexpr float kPopupGap = 2.0f;

Dimension points(float v) {
  return Dimension::points(v);
}

El option_text(std::string text, const el::TextStyle& style, Color color) {
  return el::text_owned(std::move(text)).text_style(style).color(color).clear_text_options();
}

El option_icon(const KitIcon& icon, float size, Color color) {
  const float side = icon::icon_size_with_override(icon, size);
  return El{}.role("icon").icon(icon).width(points(side)).height(points(side)).color(color);
}

El centred_box(std::string key, float side, El child) {
  return El{}
      .key(std::move(key))
      .width(points(side))
      .height(points(side))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .child(std::move(child));
}

// What the trigger shows and how, from the select's description and the theme.
struct TriggerLook {
  bool disabled = false;
  bool error_shown = false;
  std::string text;
  Color ink;
  std::string name;
  const KitIcon* chevron = nullptr;
};

// An error shows only on an enabled select, and its ink replaces the chosen or placeholder colour
// only if the theme sets invalid_text. The name falls back to the placeholder, not to the chosen
// text, which build_trigger reports separately as the value. The chevron is borrowed from the
// theme and dereferenced later, so icons 2 and 3 must not be null.
TriggerLook trigger_look(const SelectSpec& s, const KitTheme& t) {
  TriggerLook look;
  look.disabled = s.variant == SelectVariant::disabled;
  look.error_shown = s.invalid && !look.disabled;
  look.text = s.chosen ? *s.chosen : s.placeholder;
  look.ink = s.chosen ? t.colors[32] : t.colors[34];
  if (look.error_shown && t.invalid_text) look.ink = t.colors[9];
  look.name = s.label ? *s.label : s.placeholder;
  look.chevron = s.open ? t.icons[3] : t.icons[2];
  return look;
}

// The first matching look wins: an error outline beats the accent outline, and either one takes
// the place of the shadows and the focus ring. Only a closed plain trigger gets as far as the
// hover fill.
El field_trigger(El trigger, const SelectSpec& s, const KitTheme& t, const TriggerLook& look) {
  const KitColors& c = t.colors;
  const bool subtle = s.open || s.variant == SelectVariant::soft;
  trigger = std::move(trigger)
                .width(points(s.width))
                .height(points(28))
                .padding_right(6)
                .gap(8, 8)
                .radius(t.radii[2])
                .background(subtle ? composite_over(c[48], c[17], el::build_record().blend_in_srgb)
                                   : c[17]);
  if (look.error_shown) return std::move(trigger).outline(1, -1, c[9]).no_focus_ring();
  if (s.variant == SelectVariant::outlined && !s.open)
    return std::move(trigger).outline(1, -1, c[47]).no_focus_ring();
  const std::vector<Shadow>& shadows = t.shadows[10].empty() ? t.shadows[3] : t.shadows[10];
  trigger = with_theme_shadows(t, std::move(trigger), shadows);
  if (s.open) return std::move(trigger).no_focus_ring();
  trigger = std::move(trigger).focus_ring(1, -1, c[47]);
  if (s.variant == SelectVariant::plain) trigger = std::move(trigger).hover_fill(c[48]);
  return trigger;
}

El compact_trigger(El trigger, const SelectSpec& s, const KitTheme& t) {
  const KitColors& c = t.colors;
  trigger = std::move(trigger)
                .height(points(24))
                .padding_left(8)
                .padding_right(4)
                .padding_top(4)
                .padding_bottom(4)
                .gap(4, 4)
                .radius(t.radii[1]);
  trigger =
      s.open ? std::move(trigger).no_focus_ring() : std::move(trigger).focus_ring(2, 2, c[47]);
  if (s.variant == SelectVariant::outlined && !s.open)
    trigger = std::move(trigger).outline(2, 2, c[47]);
  if (s.variant == SelectVariant::disabled) return trigger;
  // Open is tested before `filled`, so an open filled trigger takes the subtle c[48] and goes back
  // to c[49] once closed.
  if (s.open || s.variant == SelectVariant::soft) return std::move(trigger).background(c[48]);
  if (s.variant == SelectVariant::filled) return std::move(trigger).background(c[49]);
  return std::move(trigger).hover_fill(c[48]).press_fill(press_over_hover(c[49], c[48].a));
}

El build_trigger(const SelectSpec& s, const KitTheme& t, const TriggerLook& look) {
  El trigger = El{}.key(s.id + "-trigger")
                   .align_items(CrossAlign::Center)
                   .role("combobox")
                   .label(look.name)
                   .expanded(s.open)
                   .disabled(look.disabled);
  if (!look.disabled) trigger = std::move(trigger).focusable(true);
  if (s.chosen) trigger = std::move(trigger).value_text(*s.chosen);
  el::TextStyle style = t.text_styles[2];
  if (!s.field_style) {
    style = t.text_styles[1];
    // The compact trigger is 24 high with 4 of padding above and below, which leaves 16 for the
    // line.
    style.line_height = 16;
  }
  trigger = s.field_style ? field_trigger(std::move(trigger), s, t, look)
                          : compact_trigger(std::move(trigger), s, t);
  // The zero minimum width and the shrink let a long text give way instead of pushing the chevron
  // out. The text is decorative because the trigger itself already carries the name and value.
  El value = option_text(look.text, style, look.ink)
                 .key("value")
                 .grow(1)
                 .flex_shrink(1)
                 .min_width(points(0))
                 .decorative();
  El chevron = option_icon(*look.chevron, 16, t.colors[39]).key("chevron").decorative();
  // The box takes over the key "chevron" and the icon inside becomes "icon", so the trigger's own
  // child has the same key in both styles.
  if (s.field_style) chevron = centred_box("chevron", 20, std::move(chevron).key("icon"));
  trigger = std::move(trigger).child(std::move(value)).child(std::move(chevron));
  if (look.disabled) trigger = std::move(trigger).opacity(trigger.aux_factor * 0.5f);
  return trigger;
}

// Keyed by the index of the option below it, not by the group's text, because a group that comes
// back later gets a second heading of the same name.
El heading_row(const KitTheme& t, std::size_t i, const std::string& group) {
  return El{}
      .key("group" + std::to_string(i))
      .height(points(28))
      .padding_left(12)
      .padding_right(12)
      .align_items(CrossAlign::Center)
      .child(option_text(group, t.text_styles[4], t.colors[34]));
}

El option_row(SelectSpec& s, const KitTheme& t, std::size_t i, bool after_option) {
  const std::string& label = s.options[i].label;
  const bool selected = s.chosen && *s.chosen == label;
  El row = El{}.key("option" + std::to_string(i))
               .role("option")
               .align_items(CrossAlign::Center)
               .height(points(28))
               .padding_left(12)
               .padding_right(6)
               .gap(8, 8)
               .radius(t.radii[1])
               .focusable(true)
               .selected(selected)
               .label(label)
               .set_position(i + 1, s.options.size());
  // Only a row that follows another option gets the gap; the first row and those right under a
  // heading start flush.
  if (after_option) row = std::move(row).margin_top(2);
  // option_details may be shorter than options or hold empty entries, so both the index and the
  // entry are tested.
  if (i < s.option_details.size() && s.option_details[i])
    row = std::move(row).detail_text(*s.option_details[i]);
  const Color& highlight = t.colors[48];
  row = std::move(row).marker_value({highlight.r, highlight.g, highlight.b, highlight.a});
  if (s.highlighted && *s.highlighted == label) {
    row = std::move(row).background(t.colors[48]);
  } else {
    row = std::move(row).hover_fill(t.colors[48]);
  }
  // The indicator is built for unselected rows too, at zero opacity, so a label has the same room
  // whether or not its row is chosen.
  El indicator = option_icon(*t.icons[1], 16, t.colors[38]).opacity(selected ? 1.0f : 0.0f);
  row = std::move(row)
            .child(option_text(label, t.text_styles[2], t.colors[32])
                       .key("label")
                       .grow(1)
                       .flex_shrink(1)
                       .min_width(points(0))
                       .decorative())
            .child(centred_box("indicator", 16, std::move(indicator)));
  // Runs on the finished row, so the decorator can override what was set above; option_rows adds
  // only the autofocus after it.
  if (s.select_decorator) row = s.select_decorator(label)(std::move(row));
  return row;
}

// Focus starts on the chosen option, else on the first.
std::size_t autofocus_index(const SelectSpec& s) {
  // With duplicate labels the first match gets the focus, and a choice that is not among the
  // options falls back to 0.
  for (std::size_t i = 0; i < s.options.size(); ++i)
    if (s.chosen && *s.chosen == s.options[i].label) return i;
  return 0;
}

El option_rows(SelectSpec& s, const KitTheme& t) {
  El rows = El{}.key("rows").column().padding(4);
  std::optional<std::string> group;
  bool after_option = false;
  const std::size_t focus = autofocus_index(s);
  for (std::size_t i = 0; i < s.options.size(); ++i) {
    const std::optional<std::string>& own = s.options[i].group;
    // Headings mark runs, not distinct groups: for the groups none, A, A, none, A they come before
    // options 1 and 4. An unset `group` compares unequal to a named one, so the first grouped
    // option gets its heading too.
    if (own && own != group) {
      rows = std::move(rows).child(heading_row(t, i, *own));
      after_option = false;
    }
    group = own;
    El row = option_row(s, t, i, after_option);
    if (i == focus) row = std::move(row).autofocus();
    rows = std::move(rows).child(std::move(row));
    after_option = true;
  }
  return rows;
}

}  // namespace

SelectSpec::SelectSpec(std::string id, const std::vector<std::string>& labels) : id(std::move(id)) {
  options.reserve(labels.size());
  for (const std::string& l : labels)
    options.push_back(SelectOption{std::nullopt, l});
}

// The setters consume the spec they are called on, so a named spec has to be moved in and assigned
// back from the result. The value is not checked against the options: an unknown one still shows
// on the trigger, but no row is selected.
SelectSpec SelectSpec::value(std::optional<std::string> value) && {
  chosen = std::move(value);
  return std::move(*this);
}

SelectSpec SelectSpec::on_select(std::function<ElDecorator(const std::string&)> f) && {
  select_decorator = std::move(f);
  return std::move(*this);
}

SelectSpec SelectSpec::trigger_decorator(ElDecorator f) && {
  trigger_modifier = std::move(f);
  return std::move(*this);
}

El kit_select(SelectSpec spec, const KitTheme& theme, std::vector<El>& overlays) {
  const TriggerLook look = trigger_look(spec, theme);
  const std::string trigger_id = spec.id + "-trigger";
  El trigger = build_trigger(spec, theme, look);
  // Decorated before the early return, so a closed or disabled trigger passes through the
  // decorator too.
  if (spec.trigger_modifier) trigger = (*spec.trigger_modifier)(std::move(trigger));
  if (look.disabled || !spec.open) return trigger;

  El list = El{}.key("listbox")
                .role("listbox")
                .column()
                .label(look.name)
                .focus_group()
                .max_height(points(kListMaxHeight))
                .min_height(points(0))
                .min_width(points(0))
                .flex_shrink(1)
                .child(scroll_area(theme, spec.id, option_rows(spec, theme)));
  El popup = El{}.key(spec.id + "-content")
                 .column()
                 .label(look.name)
                 .owner(trigger_id)
                 .min_width(points(kPopupMinWidth))
                 .max_width(points(kPopupMaxWidth))
                 .background(theme.colors[19])
                 .radius(6)
                 .child(std::move(list));
  popup = modal_popup(with_theme_shadows(theme, std::move(popup), theme.shadows[1]), trigger_id);
  // std::exchange leaves the scrim's optional empty, where a plain move would leave it engaged
  // around a moved-from value.
  push_anchored_overlay(overlays, std::exchange(spec.scrim, std::nullopt), std::move(popup), theme,
                        trigger_id, spec.placement, kPopupGap);
  return trigger;
}

}  // namespace tarn::kit
