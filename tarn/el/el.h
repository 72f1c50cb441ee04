#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/rc.h"
#include "tarn-core/color.h"
#include "tarn-core/live.h"
#include "tarn-core/rect.h"
#include "tarn-layout/packed_style.h"
#include "tarn/el/anchor.h"
#include "tarn/el/children.h"
#include "tarn/el/extras.h"
#include "tarn/el/records.h"
#include "tarn/el/semantics.h"
#include "tarn/el/virtual_rows.h"
#include "tarn/states/handlers.h"
#include "tarn/states/states.h"

namespace tarn {

struct HandlerCx;
struct MemoRecord;
struct PresenceDesc;

// Where an element's base direction comes from: its parent, a fixed one,
// or the first strong character of its text.
enum class ElDirection : std::uint8_t {
  Inherit = 0,
  LeftToRight = 1,
  RightToLeft = 2,
  FromText = 3
};

// How a flex container lines its children up across its axis; `Stretch`
// leaves it to the layout engine, under which children fill the cross size.
enum class CrossAlign : std::uint8_t { Stretch = 0, Start = 1, Center = 2, End = 3 };

// How a flex container spreads its children along its axis.
enum class MainAlign : std::uint8_t { Start = 0, Center = 1, End = 2, SpaceBetween = 3 };

// One element of a view: built by value through chained modifiers, each
// changing the element it is called on and handing that element back, so a
// chain moves it once, into where it goes. What most elements do not need
// sits in side records shared with the retained tree and copied on write, so
// a plain container allocates nothing.
struct El {
  // Bits of `flags`.
  static constexpr std::uint16_t kSubtreeMark = 1u << 0;
  static constexpr std::uint16_t kModeRule = 1u << 2;
  // A floating part of the view and everything inside it.
  static constexpr std::uint16_t kPopup = 1u << 3;
  static constexpr std::uint16_t kStaleRow = 1u << 4;  // the row's measured height is not current
  // Drawn after everything else, with its subtree.
  static constexpr std::uint16_t kOnTop = 1u << 5;
  // Drawn at its exact position with its subtree, never snapped to pixels.
  static constexpr std::uint16_t kNoSnap = 1u << 6;
  // Bounds text selections: a drag and select-all stay inside it.
  static constexpr std::uint16_t kSelectionScope = 1u << 7;
  static constexpr std::uint16_t kInherited9 = 1u << 9;
  // The memo slot was present when children were last added: the element is
  // not what the memo recorded, so its run is never taken over.
  static constexpr std::uint16_t kMemoAtChildren = 1u << 10;
  // Bits 13-14: the element's direction (see ElDirection).
  static constexpr int kDirectionShift = 13;

  El() noexcept;
  El(const El&) = default;
  El(El&&) noexcept = default;
  El& operator=(const El&) = default;
  // Each modifier hands back the element it was called on, so
  // `e = std::move(e).child(c)` assigns `e` to itself: this keeps the
  // element as it is, where a member-wise move would empty its strings.
  El& operator=(El&& other) noexcept;
  ~El() = default;

  // Structure.
  El&& child(El c) &&;
  El&& children(std::vector<El> list) &&;
  El&& key(std::string k) &&;
  // `name` must outlive the program: a custom name is kept as a view.
  El&& role(std::string_view name) &&;
  El&& label(std::string_view text) &&;

  // Text and colours.
  El&& text_style(const el::TextStyle& preset) &&;
  El&& color(Color c) &&;
  El&& background(Color c) &&;
  El&& decor_color_c(Color c) &&;
  El&& border(float width, Color c) &&;
  El&& decor_border(float width, Color c) &&;
  El&& border_sides(float w0, float w1, float w2, float w3, Color c) &&;
  El&& radius(float r) &&;
  // Fills drawn over the background while the pointer is over the element
  // and while it is pressed.
  El&& hover_fill(Color c) &&;
  El&& press_fill(Color c) &&;
  // Shows hover while a member of `group` when the innermost hover group
  // under the pointer has that name; `marks_group` makes the element that
  // group itself. The element's hover fill is what it shows.
  El&& hover_group(std::string group, bool marks_group = false) &&;
  // The whole element and its subtree at this opacity (1 by default).
  El&& opacity(float value) &&;
  // At `rest` opacity, moving to `active` while the parent is hovered or
  // focus is on or inside the element.
  El&& state_opacity(float rest, float active) &&;
  // Partly transparent children are drawn as one layer.
  El&& opacity_group() &&;
  // Washes the subtree in the colour as far as the element is pressed.
  El&& press_wash(Color c) &&;
  // Shades in over `distance` points while the parent is stuck.
  El&& shaded_when_stuck(float distance) &&;
  El&& corner_radii(float r0, float r1, float r2, float r3) &&;
  El&& truncate(std::uint8_t at) &&;
  // A line that runs past its box fades out over its trailing edge.
  El&& truncate_fade() &&;
  El&& text_align(TextAlign align) &&;
  // Back to the text's default setting: wrapping, no line options.
  El&& clear_text_options() &&;

  // Accessibility and focus.
  El&& value_text(std::string text) &&;
  El&& shortcut_text(std::string text) &&;
  El&& detail_text(std::string text) &&;
  // The element's place in its set, 1-based, and the set's size.
  El&& set_position(std::uint64_t position, std::uint64_t size) &&;
  El&& expanded(bool flag) &&;
  // Whether a checkable element is checked.
  El&& checked(bool flag) &&;
  El&& a11y_value(double value) &&;
  El&& a11y_range(double min, double max, double step) &&;
  El&& heading_level(std::uint32_t level) &&;
  El&& live(LiveSetting setting) &&;
  // Whether assistive technology reads a scroll container's offsets; the
  // scroll setters turn it on.
  El&& a11y_scroll_state(bool exposed) &&;
  El&& labelled_by(std::string key) &&;
  El&& described_by(std::string key) &&;
  El&& active_descendant(std::string key) &&;
  El&& description(std::string text) &&;
  El&& invalid(bool flag) &&;
  El&& read_only(bool flag) &&;
  El&& busy(bool flag) &&;
  El&& sort(A11ySort direction) &&;
  // The element's content is a secret, kept from names and values.
  El&& secure_content() &&;
  El&& disabled(bool flag) &&;
  El&& focusable(bool flag) &&;
  El&& focus_group() &&;
  // On a focus group: focus that moves onto an item presses it.
  El&& follow_focus() &&;
  // Pressed by Enter when nothing else takes Enter.
  El&& default_action() &&;
  // The widget kit's mark on a menu or list item, with its highlight
  // colour: hovering the item focuses it.
  El&& marker_value(std::array<float, 4> value) &&;
  El&& selected(bool flag) &&;
  El&& focus_fill(Color c) &&;
  El&& focus_ring(float width, float offset, Color c) &&;
  // A ring drawn whatever the focus; a negative offset draws inside.
  El&& outline(float width, float offset, Color c) &&;
  El&& focus_ring_within(float width, float offset, Color c) &&;
  El&& no_focus_ring() &&;
  El&& track_focus_within() &&;
  // Passed over by assistive technology: the parent carries the name.
  El&& decorative() &&;
  // While it is open, focus and keys stay inside the element.
  El&& modal() &&;
  // Where focus goes when the element around it takes focus.
  El&& autofocus() &&;
  // Where focus returns when the element leaves with focus inside it.
  El&& focus_return(std::string key) &&;
  // The key of the element that opened this one.
  El&& owner(std::string key) &&;
  El&& upsert_channel_entry(LiveBinding binding) &&;

  // Visual content.
  El&& vertical_gradient(Color top, Color bottom) &&;
  // A gradient through the stops over the whole box.
  El&& stop_gradient(StopGradient geometry, std::vector<ColorStop> stops) &&;
  // The border (its width and colours) drawn in dashes.
  El&& dashed_border(DashPattern dashes) &&;
  // A place among the element's decorations for an effect the renderer draws.
  El&& effect(Effect e) &&;
  // Appends a shadow; outer ones draw under the box, inset ones over its
  // background.
  El&& shadow(Shadow s) &&;
  El&& backdrop_blur(float width) &&;
  El&& shape(std::optional<Shape> s) &&;
  // Draws the icon in place of the element's text, in its content colour.
  El&& icon(const icon::IconSource& source) &&;
  // Shows the picture over the whole box (`ImageFit::Fill`) from the first
  // frame after it is decoded; `image_fitting` chooses another fit.
  El&& image(LiveImage picture) &&;
  // The player's pictures over the box; `mode` 1 covers it, any other
  // value fits the picture inside, centred.
  El&& video(std::shared_ptr<VideoPlayer> player, std::uint8_t mode) &&;
  El&& image_fitting(ImageFitting fitting) &&;
  El&& text_grid(TextGrid grid) &&;
  El&& transitions(float first_duration, float first_bounce, float second_duration,
                   float second_bounce) &&;
  El&& root_transitions(const TransitionSpec& first, const TransitionSpec& second) &&;
  El&& transition(const TransitionSpec& spec) &&;
  // A state track on a property, told apart from the element's other
  // tracks of that property by `key`.
  El&& state_track(TrackProperty property, std::uint64_t key) &&;
  El&& loop(LoopSpec spec) &&;
  // The element is the one that declared `id` in the last commit: when it
  // is built as another node, it flies from there while `fly` is set.
  El&& matched_id(std::string id, bool fly = true) &&;
  El&& flight_spring(float duration, float bounce) &&;
  // Keeps the content still while the element's width springs (see
  // `Semantics::landing_hold`).
  El&& landing_hold() &&;
  // Holds the element to its scroll container's edge while it scrolls.
  El&& sticky(StickySpec spec) &&;

  // Clipping and layers.
  // Clips the content to the box, rounded by the element's corners, or by
  // `radius` on every corner when those are all 0.
  El&& clip(float radius = 0.0f) &&;
  El&& clip_corners(float r0, float r1, float r2, float r3) &&;
  // A clip inset from the box with soft edges (points, left, top, right,
  // bottom); the fades are smooth until `clip_fade_linear`.
  El&& soft_clip(std::array<float, 4> insets, std::array<float, 4> fades) &&;
  El&& clip_fade_linear() &&;
  El&& cutout_circle(float x, float y, float clear, float whole) &&;
  El&& cache_layer() &&;
  // The element and its subtree are drawn at their exact positions.
  El&& no_snap() &&;
  // Scales about this point, in fractions of its width and height.
  El&& transform_origin(float x, float y) &&;
  El&& on_top() &&;
  El&& z_index(std::int16_t z) &&;
  // Placed beside the element keyed `spec.key` after layout, and raised
  // with it; the element is positioned absolutely.
  El&& anchor_to(AnchorSpec spec) &&;
  // A floating part of the view: a pop-up, a menu, a list.
  El&& mark_popup() &&;
  // How the element enters and leaves the tree, in place of the default.
  El&& presence(const PresenceDesc& desc) &&;

  // Tooltip and input method.
  El&& tooltip(std::string text) &&;
  El&& tooltip_when_truncated() &&;
  El&& tooltip_always() &&;
  El&& tooltip_side(TooltipSide side) &&;
  El&& text_input_target(std::uint8_t kind) &&;

  // Text fields.
  El&& text_area_field() &&;
  // Marks misspelled words and offers their fixes in the field's menu.
  El&& spellcheck(bool on = true) &&;
  // The spellcheck preference of the fields inside, which their menus
  // show as the "Spellcheck" switch: the callable takes the application
  // state and the new value.
  template <class F>
  El&& spellcheck_preference(bool on, F toggle) && {
    handlers_mut().rare_mut().spellcheck_preference =
        SpellcheckPreference{on, shared_typed_handler<void(bool, HandlerCx&)>(std::move(toggle))};
    return std::move(*this);
  }
  // The fields inside offer the checker's languages in their menus; the
  // callable takes the application state and the new list of tags.
  template <class F>
  El&& spellcheck_languages(F f) && {
    handlers_mut().rare_mut().on_spellcheck_languages =
        shared_typed_handler<void(const std::vector<std::string>&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // A field of one line: typed text loses its line breaks and the field
  // scrolls sideways to its caret instead of wrapping.
  El&& single_line() &&;
  El&& field_accent_colors(Color first, Color second) &&;
  El&& placeholder(std::string_view text, Color c) &&;
  // Who edits the field, and whether it asks for focus.
  El&& field_editor(base::Rc<EditorIdentity> editor, bool active) &&;
  // Derive a text field's displayed runs, spans and links again from its
  // buffer; nothing on other elements.
  void rebuild_field_display();
  void refresh_field_links();
  template <class F>
  El&& field_buffer(F f) && {
    return std::move(*this).bind_field(&EditField::buffer,
                                       shared_typed_handler<EditBuffer&()>(std::move(f)));
  }
  template <class F>
  El&& on_submit(F f) && {
    return std::move(*this).bind_field(&EditField::on_submit,
                                       shared_typed_handler<void()>(std::move(f)));
  }
  template <class F>
  El&& on_field_change(F f) && {
    return std::move(*this).bind_field(&EditField::on_change,
                                       shared_typed_handler<void()>(std::move(f)));
  }

  // Lists: a virtual stack builds only the rows near its viewport's visible
  // part; its rows are its keyed children, or made by a row builder.
  El&& virtualize() &&;
  El&& growth(GrowthSpec spec) &&;
  El&& row_spring(RowSpring spring) &&;
  template <class B, class K>
  El&& virtual_rows(std::uint64_t count, B build, K key, bool stable_keys) && {
    return std::move(*this).set_virtual_rows(
        RowBuilder{count, std::move(build), std::move(key), stable_keys, state_type_id<B>()});
  }

  // Layout style.
  El&& width(Dimension d) &&;
  El&& height(Dimension d) &&;
  El&& min_width(Dimension d) &&;
  El&& min_height(Dimension d) &&;
  El&& max_width(Dimension d) &&;
  El&& max_height(Dimension d) &&;
  El&& aspect_ratio(float width_over_height) &&;
  El&& padding(float points) &&;
  El&& padding_left(float points) &&;
  El&& padding_right(float points) &&;
  El&& padding_top(float points) &&;
  El&& padding_bottom(float points) &&;
  // Negative margins pull the element over its neighbours.
  El&& margin_left(float points) &&;
  El&& margin_right(float points) &&;
  El&& margin_top(float points) &&;
  El&& margin_bottom(float points) &&;
  // Children side by side (the default), or stacked top to bottom.
  El&& row() &&;
  El&& column() &&;
  El&& align_items(CrossAlign align) &&;
  El&& justify_content(MainAlign align) &&;
  // Clips across and scrolls along the vertical axis.
  El&& scroll_vertical() &&;
  // Clips across and scrolls along the horizontal axis.
  El&& scroll_horizontal() &&;
  // After `scroll_vertical`: scrolled to its end, the container stays
  // there as its content grows.
  El&& stick_to_end() &&;
  // Keeps what the user reads in place while content above it changes.
  El&& scroll_anchoring() &&;
  El&& gap(float columns, float rows) &&;
  El&& flex(float grow) &&;
  // Grows into free space from its own size (the flex basis stays auto).
  El&& grow(float factor) &&;
  El&& flex_shrink(float shrink) &&;
  // Also positions the element absolutely.
  El&& inset(Dimension left, Dimension right, Dimension top, Dimension bottom) &&;
  // Positioned absolutely with its top left corner at (x, y) points.
  El&& absolute_at(float x, float y) &&;
  // Absolutely positioned descendants are placed in this element's box
  // rather than in the nearest positioned ancestor's.
  El&& relative() &&;

  // Links and marks over byte ranges of the element's text. A link's
  // handlers get its target; a mark's name lets reveals find the range.
  El&& text_link(TextLink link) &&;
  El&& text_mark(std::optional<std::string> name, std::uint32_t start, std::uint32_t end) &&;
  // The bytes [start, end) of the text give way to a picture one line high.
  El&& inline_image(std::uint32_t start, std::uint32_t end, InlineImage image) &&;
  // The same for an icon, drawn in `color` or else the text's colour.
  El&& inline_icon(std::uint32_t start, std::uint32_t end, const icon::IconSource& source,
                   std::optional<Color> color = std::nullopt) &&;
  // Text that grows while it is shown appears word by word, each new word
  // fading in over `fade` seconds.
  El&& reveal_words(float fade) &&;
  // The text follows `source`: each new text it is given shows in the next
  // frame, laid out again in the element's box, without a new view.
  El&& live_text(LiveText source) &&;
  // The text takes part in text selection; `no_selection` keeps it out
  // even where an ancestor's choice would let it in.
  El&& selectable() &&;
  El&& no_selection() &&;
  // Selections that begin inside stay inside.
  El&& selection_scope() &&;
  // Bytes [start, end) of the text are left out of a copy.
  El&& copy_exclude(std::uint32_t start, std::uint32_t end) &&;
  // Text a copy puts before the element's (a bullet), kept when the copy
  // spans several elements.
  El&& copy_prefix(std::string prefix) &&;
  // Line breaks a copy sets before and after the element's text.
  El&& copy_newlines(std::uint8_t before, std::uint8_t after) &&;
  // What a copy as HTML reads beside the role and a heading's level: the
  // bullet or number of a list item, a text that is code.
  El&& list_marker() &&;
  El&& code_text() &&;
  // The callable takes the `SelectionSnapshot` of a copied selection that
  // lies inside the element and answers the text to copy, or none for the
  // joined text.
  template <class F>
  El&& on_copy(F f) && {
    handlers_mut().rare_mut().on_copy =
        shared_typed_handler<std::optional<std::string>(const SelectionSnapshot&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_link(F f) && {
    return std::move(*this).bind_link(
        shared_typed_handler<void(const std::string&, HandlerCx&)>(std::move(f)));
  }
  // Also gets the window point where the secondary button was released.
  template <class F>
  El&& on_link_secondary(F f) && {
    return std::move(*this).bind_link_secondary(
        shared_typed_handler<void(const std::string&, float, float, HandlerCx&)>(std::move(f)));
  }

  // Event bindings: each callable takes the application state first.
  template <class F>
  El&& on_press(F f) && {
    return std::move(*this).bind_press(shared_typed_handler<void(HandlerCx&)>(std::move(f)));
  }
  template <class F>
  El&& on_double_press(F f) && {
    handlers_mut().on_double_press = shared_typed_handler<void(HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_dismiss(DismissMode mode, F f) && {
    Handlers& h = handlers_mut();
    h.dismiss = shared_typed_handler<void(HandlerCx&)>(std::move(f));
    h.dismiss_mode = mode;
    return std::move(*this);
  }
  template <class F>
  El&& on_wheel(F f) && {
    pointer_extras_mut().on_wheel =
        shared_typed_handler<bool(const WheelRecord&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_magnify(F f) && {
    pointer_extras_mut().on_magnify =
        shared_typed_handler<void(const GestureRecord&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_rotate(F f) && {
    pointer_extras_mut().on_rotate =
        shared_typed_handler<void(const GestureRecord&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_smart_magnify(F f) && {
    pointer_extras_mut().on_smart_magnify =
        shared_typed_handler<void(const GestureRecord&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // The extra buttons (`ExtraButton` bits) whose presses go to the
  // element's on_press or on_drag.
  El&& extra_buttons(std::uint8_t mask) &&;
  template <class F>
  El&& on_key_up(F f) && {
    semantics_mut().behaviour_mut().on_key_up =
        shared_typed_handler<bool(const KeyEvent&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // A secondary click on the element, and a finger's long press: gets the
  // window point.
  template <class F>
  El&& on_secondary_press(F f) && {
    handlers_mut().on_secondary_press =
        shared_typed_handler<void(const Point&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // Called with the selection's snapshot when the element's share of the
  // selection changed, with none once the selection left it.
  template <class F>
  El&& on_selection_change(F f) && {
    handlers_mut().on_selection_change =
        shared_typed_handler<void(const std::optional<base::Rc<SelectionSnapshot>>&, HandlerCx&)>(
            std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_drag(F f) && {
    handlers_mut().on_drag = shared_typed_handler<void(DragRecord&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // The callable answers what a press that travelled far enough drags out
  // of the window (an optional DragOutPayload).
  template <class F>
  El&& drag_out_source(F f) && {
    handlers_mut().drag_out_source =
        shared_typed_handler<std::optional<DragOutPayload>()>(std::move(f));
    return std::move(*this);
  }
  El&& drag_out_threshold(float distance) &&;
  // Hears how a drag out of the window ended, as the `DragOutcome` number
  // (copied, moved, linked, cancelled).
  template <class F>
  El&& on_drag_end(F f) && {
    handlers_mut().on_drag_end = shared_typed_handler<void(std::uint8_t, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // Files dragged over the window from other programs: the callable takes
  // the accepted paths (a `std::vector<std::filesystem::path>`) once they
  // are dropped; the filter, a predicate on one path, picks which it
  // accepts; the others go to `on_drop_rejected`. The hover handlers take
  // whether the drag starts or stops hovering, `on_drop_move` the point in
  // the element's coordinates and the window's.
  template <class F>
  El&& on_drop_files(F f) && {
    drop_slots().on_drop_files =
        shared_typed_handler<void(const DropHandlers::Paths&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  El&& drop_filter(std::function<bool(const std::filesystem::path&)> filter) &&;
  template <class F>
  El&& on_drop_hover(F f) && {
    drop_slots().on_drop_hover = shared_typed_handler<void(bool, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_drop_rejected(F f) && {
    drop_slots().on_drop_rejected =
        shared_typed_handler<void(const DropHandlers::Paths&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_drop_rejected_hover(F f) && {
    drop_slots().on_drop_rejected_hover =
        shared_typed_handler<void(bool, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_drop_move(F f) && {
    drop_slots().on_drop_move =
        shared_typed_handler<void(const Point&, const Point&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // Delivers the press when the button goes down.
  El&& press_on_down() &&;
  // A finger that presses the element starts its on_drag at once, rather
  // than panning the content under it.
  El&& drag_on_touch() &&;
  // While pressed, the press channel moves to the value (a scale, say).
  El&& press_value(float value) &&;
  El&& cursor(CursorRequest request) &&;
  template <class F>
  El&& on_layout_tx(F f) && {
    handlers_mut().on_layout_tx = shared_typed_handler<void(const Rect&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // The metrics callable takes no state: it captures what it updates.
  template <class F>
  El&& on_scroll_metrics(F f) && {
    using Fn = std::move_only_function<void(const ScrollMetrics&) const>;
    handlers_mut().on_scroll_metrics = base::Rc<Fn>::make(Fn(std::move(f)));
    return std::move(*this);
  }
  // The callable answers true when it consumed the key (a KeyEvent).
  template <class F>
  El&& on_key(F f) && {
    handlers_mut().on_key = shared_typed_handler<bool(const KeyEvent&, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  // The callable receives the packed keyboard state of every report while
  // the element has focus, and answers whether it handled it.
  template <class F>
  El&& keyboard_state_handler(F f) && {
    semantics_mut().behaviour_mut().keyboard_state_handler =
        shared_typed_handler<bool(std::uint64_t, HandlerCx&)>(std::move(f));
    return std::move(*this);
  }
  template <class F>
  El&& on_step(F f) && {
    return std::move(*this).bind_step(shared_typed_handler<void(std::int32_t)>(std::move(f)));
  }

  // Writable side records, copied first when shared.
  Semantics& semantics_mut();
  ElVisual& visual_mut();
  Handlers& handlers_mut();
  DropHandlers& drop_slots();
  PointerExtras& pointer_extras_mut();
  TextSpec& text_mut();
  Decor& decor_mut();
  Extras& element_extras_mut();

  // The role name, resolving the custom role.
  [[nodiscard]] std::string_view role_name() const;
  // The children held in the memo slot; they come before the element's own.
  // Inline: most elements hold no memo slot, and the test is all they pay.
  [[nodiscard]] std::span<const El> memo_children() const;

  // What the walks ahead of the flatten read (the tree's extent, the check
  // of sibling keys) comes first, so that they read the front of each
  // element, a line or two, rather than lines at both of its ends.
  ElChildren children_list;
  // The memo slot, set on an element that came out of a memo.
  base::OptRc<MemoRecord> memo;
  base::OptRc<ListSpec> list;
  std::optional<std::string> key_text;
  float corner_radius = 0.0f;  // NaN: the four radii in `decor` apply
  float aux_factor = 1.0f;     // the opacity the builder set, unclamped
  std::uint16_t flags = 0;
  std::uint8_t role_byte = 0;  // index into role_table(), or kCustomRole
  PackedStyle style;
  base::OptRc<Decor> decor;
  base::OptRc<ElVisual> visual;
  base::OptRc<TextSpec> text;
  base::OptRc<Handlers> handlers;
  base::OptRc<Semantics> semantics;
  base::OptRc<Extras> extras;

 private:
  El&& bind_press(SharedStateFn<void(HandlerCx&)> fn) &&;
  El&& bind_link(SharedStateFn<void(const std::string&, HandlerCx&)> fn) &&;
  El&& bind_link_secondary(SharedStateFn<void(const std::string&, float, float, HandlerCx&)> fn) &&;
  El&& bind_step(SharedStateFn<void(std::int32_t)> fn) &&;
  El&& set_virtual_rows(RowBuilder builder) &&;
  template <class Fn>
  El&& bind_field(std::optional<Fn> EditField::*slot, Fn fn) &&;
};

// What a memo recorded of an element: the element as it was, whose children
// list holds the memoised children, and the memo's identity.
struct MemoRecord {
  El snapshot;
  // Two records with the same id are the same recording.
  std::uint64_t memo_id = 0;
  // The key the previous commit filed this memo's run of retained nodes under.
  std::uint64_t memo_key = 0;
  // Non-zero once the snapshot is usable.
  std::uint8_t valid = 0;
};

inline std::span<const El> El::memo_children() const {
  if (!memo) return {};
  return (*memo)->snapshot.children_list;
}

// Defaulted apart from its declaration, so that `El{}` builds the members
// from their initialisers without first zeroing the whole element.
inline El::El() noexcept = default;

inline El& El::operator=(El&& other) noexcept {
  if (this != &other) {
    std::destroy_at(this);
    std::construct_at(this, std::move(other));
  }
  return *this;
}

// A field callable is kept only on a text input; elsewhere it is dropped.
template <class Fn>
El&& El::bind_field(std::optional<Fn> EditField::*slot, Fn fn) && {
  if (!semantics) return std::move(*this);
  Semantics& s = semantics_mut();
  if (s.edit_field) (*s.edit_field).*slot = std::move(fn);
  return std::move(*this);
}

namespace el {

// Text elements, role "text".
El text(std::string_view s);
El text_owned(std::string s);
El text_cloned(const std::string& s);

}  // namespace el

// The root of a window: the content first, then the overlays, all at full size.
El kit_root(El content, std::vector<El> overlays);

}  // namespace tarn
