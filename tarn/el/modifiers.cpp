/*
 * Fills in the optional side of an element: accessibility values, focus behaviour, visuals, edit
 * field options, motion and press or step handlers. Each modifier runs on an rvalue element,
 * writes into one of its side records and returns the same element, so calls chain without copying
 * it. Most later calls overwrite earlier ones, while shadows and state tracks add up, so order
 * matters where two modifiers touch the same bits. Text and edit field modifiers act on a record
 * that must already be there and otherwise leave that part alone.
 */
#include <cmath>
#include <memory>

#include "tarn-edit/edit_modes.h"
#include "tarn-edit/secret.h"
#include "tarn/el/el.h"
#include "tarn/el/side_record.h"
#include "tarn/states/roles.h"

namespace tarn {

El&& El::value_text(std::string text) && {
  Semantics& s = semantics_mut();
  // The value record is made by the first modifier that needs it; later ones find it filled and
  // change their own fields, so texts, position and numbers can be set in any order.
  if (!s.a11y_value) s.a11y_value.emplace();
  s.a11y_value->value_text = std::move(text);
  return std::move(*this);
}

El&& El::shortcut_text(std::string text) && {
  Semantics& s = semantics_mut();
  if (!s.a11y_value) s.a11y_value.emplace();
  s.a11y_value->shortcut_text = std::move(text);
  return std::move(*this);
}

El&& El::detail_text(std::string text) && {
  Semantics& s = semantics_mut();
  if (!s.a11y_value) s.a11y_value.emplace();
  s.a11y_value->detail_text = std::move(text);
  return std::move(*this);
}

El&& El::set_position(std::uint64_t position, std::uint64_t size) && {
  Semantics& s = semantics_mut();
  if (!s.a11y_value) s.a11y_value.emplace();
  // Position and size are written together, so a second call replaces both.
  s.a11y_value->position_in_set = position;
  s.a11y_value->set_size = size;
  return std::move(*this);
}

El&& El::expanded(bool flag) && {
  semantics_mut().expanded = flag;
  return std::move(*this);
}

El&& El::checked(bool flag) && {
  // Passing false records an explicit off state; it does not take the state away.
  semantics_mut().toggled = flag ? Semantics::kOn : Semantics::kOff;
  return std::move(*this);
}

El&& El::a11y_value(double value) && {
  Semantics& s = semantics_mut();
  if (!s.a11y_value) s.a11y_value.emplace();
  A11yValue& v = *s.a11y_value;
  // With no number or range set so far, the range is zeroed. After a11y_range(0, 10, 1), the kind
  // is no longer kNone, so a11y_value(4) keeps 0 to 10 and step 1; a11y_value(4) alone gives 4
  // with min, max and step 0.
  if (v.numeric == A11yValue::kNone) {
    v.min = 0.0;
    v.max = 0.0;
    v.step = 0.0;
  }
  v.numeric = A11yValue::kValueAndRange;
  v.value = value;
  return std::move(*this);
}

El&& El::a11y_range(double min, double max, double step) && {
  Semantics& s = semantics_mut();
  if (!s.a11y_value) s.a11y_value.emplace();
  A11yValue& v = *s.a11y_value;
  // A kind already set to kValueAndRange stays, so giving the range after the value does not lose
  // the value.
  if (v.numeric == A11yValue::kNone) v.numeric = A11yValue::kRangeOnly;
  v.min = min;
  v.max = max;
  v.step = step;
  return std::move(*this);
}

namespace {

// The reference points into the semantics record, so it is good only while that record stays in
// place; the callers use it within one statement.
A11yValue& value_record_mut(Semantics& s) {
  if (!s.a11y_value) s.a11y_value.emplace();
  return *s.a11y_value;
}

}  // namespace

El&& El::heading_level(std::uint32_t level) && {
  semantics_mut().heading_level = level;
  return std::move(*this);
}

El&& El::live(LiveSetting setting) && {
  semantics_mut().live = setting;
  return std::move(*this);
}

El&& El::a11y_scroll_state(bool exposed) && {
  semantics_mut().exposes_scroll_state = exposed;
  return std::move(*this);
}

El&& El::labelled_by(std::string key) && {
  // The key is stored as given; nothing here checks that an element with that key exists.
  value_record_mut(semantics_mut()).labelled_by = std::move(key);
  return std::move(*this);
}

El&& El::described_by(std::string key) && {
  value_record_mut(semantics_mut()).described_by = std::move(key);
  return std::move(*this);
}

El&& El::active_descendant(std::string key) && {
  value_record_mut(semantics_mut()).active_descendant = std::move(key);
  return std::move(*this);
}

El&& El::description(std::string text) && {
  value_record_mut(semantics_mut()).description = std::move(text);
  return std::move(*this);
}

El&& El::invalid(bool flag) && {
  value_record_mut(semantics_mut()).invalid = flag;
  return std::move(*this);
}

El&& El::read_only(bool flag) && {
  value_record_mut(semantics_mut()).read_only = flag;
  return std::move(*this);
}

El&& El::busy(bool flag) && {
  value_record_mut(semantics_mut()).busy = flag;
  return std::move(*this);
}

El&& El::sort(A11ySort direction) && {
  value_record_mut(semantics_mut()).sort = direction;
  return std::move(*this);
}

El&& El::secure_content() && {
  semantics_mut().secure = true;
  return std::move(*this);
}

El&& El::disabled(bool flag) && {
  if (!flag) {
    // Clearing the flag on an element without semantics has nothing to undo, so no record is asked
    // for.
    if (semantics) semantics_mut().disabled = 0;
    return std::move(*this);
  }
  Semantics& s = semantics_mut();
  s.disabled = 1;
  // Disabling also takes the element out of focus. A focusable(true) after this call turns the
  // focus bits back on, and one before it is overridden.
  Behaviour& b = s.behaviour_mut();
  b.focusable = 0;
  b.not_focusable = 1;
  return std::move(*this);
}

El&& El::focusable(bool flag) && {
  // The two bits are written as opposites: an explicit refusal is stored in its own bit and not
  // merely as a missing focusable bit.
  Behaviour& b = semantics_mut().behaviour_mut();
  b.focusable = flag ? 1 : 0;
  b.not_focusable = flag ? 0 : 1;
  return std::move(*this);
}

El&& El::focus_group() && {
  semantics_mut().behaviour_mut().focus_group = 1;
  return std::move(*this);
}

El&& El::follow_focus() && {
  semantics_mut().behaviour_mut().follow_focus = 1;
  return std::move(*this);
}

El&& El::default_action() && {
  semantics_mut().behaviour_mut().default_action = 1;
  return std::move(*this);
}

El&& El::marker_value(std::array<float, 4> value) && {
  semantics_mut().behaviour_mut().marker_value = value;
  return std::move(*this);
}

El&& El::selected(bool flag) && {
  // Without a behaviour record the element is not marked selected, so false has nothing to clear
  // and the record is not made for it. With one, false must be written, since an earlier call may
  // have set the bit.
  if (!flag && !(semantics && (*semantics)->behaviour)) return std::move(*this);
  semantics_mut().behaviour_mut().selected = flag ? 1 : 0;
  return std::move(*this);
}

El&& El::focus_fill(Color c) && {
  semantics_mut().behaviour_mut().focus_fill = c;
  return std::move(*this);
}

El&& El::focus_ring(float width, float offset, Color c) && {
  Behaviour& b = semantics_mut().behaviour_mut();
  b.focus_ring = FocusRing{c, width, offset};
  // A new ring starts from a clean slate: the within mode, the condition, the suppression and the
  // target left by earlier ring modifiers are all reset.
  b.ring_within = 0;
  b.ring_condition = 0;
  b.no_focus_ring = 0;
  b.focus_ring_target.reset();
  return std::move(*this);
}

El&& El::focus_ring_within(float width, float offset, Color c) && {
  // This goes first because focus_ring clears ring_within; set before it, the bit would be lost.
  // The std::move is only a cast here, so the element stays usable on the next line.
  std::move(*this).focus_ring(width, offset, c);
  semantics_mut().behaviour_mut().ring_within = 1;
  return std::move(*this);
}

El&& El::outline(float width, float offset, Color c) && {
  // The outline lives in the visual record, apart from the focus ring, so no_focus_ring leaves it
  // in place.
  visual_mut().outline = FocusRing{c, width, offset};
  return std::move(*this);
}

El&& El::no_focus_ring() && {
  Behaviour& b = semantics_mut().behaviour_mut();
  // The ring is dropped and its suppression recorded as well, so a missing ring can be told from a
  // refused one. A later focus_ring call clears the suppression again.
  b.focus_ring.reset();
  b.ring_within = 0;
  b.no_focus_ring = 1;
  return std::move(*this);
}

El&& El::track_focus_within() && {
  semantics_mut().behaviour_mut().focus_within_state = 1;
  return std::move(*this);
}

El&& El::upsert_channel_entry(LiveBinding binding) && {
  // A binding that comes without a playback gets one made from its cell; one that brings its own
  // keeps it, and with it whatever others share through that pointer.
  if (!binding.playback) binding.playback = std::make_shared<LivePlayback>(binding.cell);
  std::vector<LiveBinding>& list = semantics_mut().live_bindings;
  // The list holds at most one entry per kind when filled through here. With kinds A and B
  // present, a new A takes the place of the old A in front of B, and a new C goes to the end.
  for (LiveBinding& entry : list) {
    if (entry.kind == binding.kind) {
      entry = std::move(binding);
      return std::move(*this);
    }
  }
  list.push_back(std::move(binding));
  return std::move(*this);
}

El&& El::vertical_gradient(Color top, Color bottom) && {
  visual_mut().gradient = std::array<Color, 2>{top, bottom};
  return std::move(*this);
}

El&& El::shadow(Shadow s) && {
  // Shadows add up in call order; a repeated call appends and does not replace.
  visual_mut().shadows.push_back(s);
  return std::move(*this);
}

El&& El::backdrop_blur(float width) && {
  // Negative, infinite and NaN widths become 0, so the stored width is finite and not negative: 8
  // stays 8, while -3 and NaN give 0.
  visual_mut().backdrop_blur = std::isfinite(width) && width > 0.0f ? width : 0.0f;
  return std::move(*this);
}

El&& El::icon(const icon::IconSource& source) && {
  // The address alone is kept, so the source must outlive the element and the records that hold
  // it. Passing a temporary would leave a dangling pointer.
  visual_mut().icon = &source;
  return std::move(*this);
}

El&& El::shape(std::optional<Shape> s) && {
  if (!s) {
    // An empty shape clears an earlier one, and an element without a visual record has none to
    // clear.
    if (visual) visual_mut().shape.reset();
    return std::move(*this);
  }
  visual_mut().shape = base::Rc<Shape>::make(std::move(*s));
  return std::move(*this);
}

El&& El::text_grid(TextGrid grid) && {
  // The grid gets a new shared box on each call, and visual record equality compares grids by that
  // box, so a grid built again counts as changed even with the same contents.
  visual_mut().grid = base::Rc<TextGrid>::make(std::move(grid));
  return std::move(*this);
}

El&& El::truncate(std::uint8_t at) && {
  // An edit field keeps its own line handling, so the call does nothing to it, the sizing at the
  // end included.
  if (semantics && (*semantics)->edit_field) return std::move(*this);
  if (text) {
    TextSpec& t = text_mut();
    t.wrap = 0;
    t.layout_option = 0;
    t.line_option = 0;
    // One line is forced and the wrap, layout and line limit settings made earlier are cleared, so
    // that they cannot work against it.
    t.single_line = 1;
    t.line_limit = 0;
    t.truncate_at = at;
  }
  // This applies to elements without text too. In a flex row an item's automatic minimum width can
  // hold it at the size of its content; a minimum of 0 lets it shrink far enough for truncation to
  // show.
  return std::move(*this).flex_shrink(1.0f).min_width(Dimension::points(0.0f));
}

El&& El::truncate_fade() && {
  if (text) text_mut().truncate_fade = 1;
  return std::move(*this);
}

El&& El::text_align(TextAlign align) && {
  // An element without a text record ignores the alignment, so the text has to be set before this
  // call.
  if (text) text_mut().align = align;
  return std::move(*this);
}

El&& El::text_area_field() && {
  if (!(semantics && (*semantics)->edit_field)) return std::move(*this);
  semantics_mut().edit_field->in_text_area = 1;
  return std::move(*this);
}

El&& El::spellcheck(bool on) && {
  if (!(semantics && (*semantics)->edit_field)) return std::move(*this);
  semantics_mut().edit_field->spellcheck = on ? 1 : 0;
  return std::move(*this);
}

El&& El::single_line() && {
  // Testing through the const path first avoids asking for a writable record on an element that
  // has no edit field.
  if (!(semantics && (*semantics)->edit_field)) return std::move(*this);
  EditField& field = *semantics_mut().edit_field;
  // The line mode must change before display_text is called below, since the shown form of a
  // hidden text depends on it.
  field.display_buffer.line_mode = LineMode::SingleLine;
  field.single_line_display = 1;
  if (!text) return std::move(*this);
  TextSpec& spec = text_mut();
  spec.wrap = 0;
  spec.layout_option = 0;
  // A hidden multi-line secret shows a fixed mask, a hidden single-line one
  // a bullet per character: the shown text changes with the line mode.
  if (hidden_text(field.display_buffer)) {
    std::string shown = field.display_buffer.display_text().text;
    // The old text is wiped before the assignment, which could otherwise free its buffer, or hand
    // it to the moved-from string, with the contents still in memory.
    wipe_secret_buffer(spec.text);
    spec.text = std::move(shown);
    // The layout key was made for the previous text and no longer fits it.
    spec.key_valid = 0;
  }
  return std::move(*this);
}

El&& El::field_accent_colors(Color first, Color second) && {
  if (!(semantics && (*semantics)->edit_field)) return std::move(*this);
  EditField& field = *semantics_mut().edit_field;
  field.accent_colors = {first, second};
  field.accent_colors_set = 1;
  // The second colour highlights the selection, whether or not the window
  // has the focus; the built-in highlights barely show on a dark field.
  const SpanColor highlight{second.r, second.g, second.b, second.a};
  field.display_colors.colors[0] = highlight;
  field.display_colors.colors[1] = highlight;
  // The rebuild comes after both highlight entries are written, so it runs with the new colours.
  rebuild_field_display();
  return std::move(*this);
}

El&& El::placeholder(std::string_view text, Color c) && {
  // Returns before semantics_mut, so an element without semantics does not gain a record just to
  // find that it has no edit field.
  if (!semantics) return std::move(*this);
  Semantics& s = semantics_mut();
  if (s.edit_field) {
    s.edit_field->placeholder = std::string(text);
    s.edit_field->placeholder_color = c;
    s.edit_field->placeholder_color_set = 1;
  }
  return std::move(*this);
}

El&& El::field_editor(base::Rc<EditorIdentity> editor, bool active) && {
  if (!semantics) return std::move(*this);
  Semantics& s = semantics_mut();
  if (s.edit_field) {
    // The identity is moved in and the active bit set with it, so the two describe the same
    // editor.
    s.edit_field->editor = std::move(editor);
    s.edit_field->active = active ? 1 : 0;
  }
  return std::move(*this);
}

namespace {

TransitionSpec spring_or_instant(float duration, float bounce) {
  // A duration of exactly 1 µs without bounce means "no animation".
  bool instant = duration == 0.000001f && bounce == 0.0f;
  // The exact comparison is meant for that one constant: (0.000001, 0) is instant, while
  // (0.000001, 0.2) and (0.25, 0) are springs.
  return TransitionSpec{0, instant ? TransitionSpec::kInstant : TransitionSpec::kSpring, duration,
                        bounce};
}

}  // namespace

El&& El::transitions(float first_duration, float first_bounce, float second_duration,
                     float second_bounce) && {
  // Both specs share one box that is replaced as a whole, so a single half cannot be changed
  // through this modifier.
  visual_mut().transition_pair = base::Rc<TransitionPair>::make(
      TransitionPair{spring_or_instant(first_duration, first_bounce),
                     spring_or_instant(second_duration, second_bounce)});
  return std::move(*this);
}

El&& El::root_transitions(const TransitionSpec& first, const TransitionSpec& second) && {
  // The specs are taken as given here, without the special duration that transitions() turns into
  // an instant change.
  visual_mut().root_transition_pair = base::Rc<TransitionPair>::make(TransitionPair{first, second});
  return std::move(*this);
}

El&& El::transition(const TransitionSpec& spec) && {
  semantics_mut().transition = spec;
  return std::move(*this);
}

El&& El::state_track(TrackProperty property, std::uint64_t key) && {
  // Tracks are appended without looking for an earlier one of the same property or key, so a
  // repeated call leaves two entries.
  semantics_mut().state_tracks.push_back(StateTrack{.key = key, .property = property});
  return std::move(*this);
}

El&& El::loop(LoopSpec spec) && {
  semantics_mut().loop = std::move(spec);
  return std::move(*this);
}

El&& El::matched_id(std::string id, bool fly) && {
  semantics_mut().matched = MatchedId{base::Rc<std::string>::make(std::move(id)), fly};
  return std::move(*this);
}

El&& El::flight_spring(float duration, float bounce) && {
  semantics_mut().flight_spring = FlightSpring{duration, bounce};
  return std::move(*this);
}

El&& El::landing_hold() && {
  semantics_mut().landing_hold = 1;
  return std::move(*this);
}

El&& El::sticky(StickySpec spec) && {
  semantics_mut().sticky = spec;
  return std::move(*this);
}

El&& El::bind_press(SharedStateFn<void(HandlerCx&)> fn) && {
  handlers_mut().on_press = std::move(fn);
  // The role changes only from the plain group, so a role chosen earlier stays. After bind_press
  // the role is button, and a later bind_step leaves it so.
  if (role_byte == kRoleGroup) role_byte = kRoleButton;
  return std::move(*this);
}

El&& El::bind_step(SharedStateFn<void(std::int32_t)> fn) && {
  Behaviour& b = semantics_mut().behaviour_mut();
  b.on_step = std::move(fn);
  // A stepped control is made focusable by binding the handler, without a separate focusable call.
  b.focusable = 1;
  if (role_byte == kRoleGroup) role_byte = kRoleSlider;
  return std::move(*this);
}

}  // namespace tarn
