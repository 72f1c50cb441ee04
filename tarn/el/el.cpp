/*
 * Builds elements through modifiers that change the element in place and hand it back. Data few
 * elements need is written through the _mut accessors, where make_writable creates a missing
 * record or copies a shared one. Several modifiers test for a record first, so that a default
 * value allocates nothing. Subtree marks pass upwards as children are added, so a child has to
 * carry its mark before it joins its parent.
 */
#include "tarn/el/el.h"

#include <algorithm>
#include <cmath>

#include "tarn/el/side_record.h"
#include "tarn/states/roles.h"

namespace tarn {

Semantics& El::semantics_mut() {
  return make_writable(semantics);
}
ElVisual& El::visual_mut() {
  return make_writable(visual);
}
Handlers& El::handlers_mut() {
  return make_writable(handlers);
}
PointerExtras& El::pointer_extras_mut() {
  std::optional<PointerExtras>& extras = handlers_mut().rare_mut().pointer_extras;
  if (!extras) extras.emplace();
  return *extras;
}
TextSpec& El::text_mut() {
  return make_writable(text);
}
Decor& El::decor_mut() {
  return make_writable(decor);
}
Extras& El::element_extras_mut() {
  return make_writable(extras);
}

// Reached through semantics_mut, so the outer record is unshared before this inner one.
Behaviour& Semantics::behaviour_mut() {
  return make_writable(behaviour);
}

namespace el {

El text_owned(std::string s) {
  El e;
  // Written in its shared box, which only this element holds yet: a text
  // record is too large to build aside and move in.
  e.text_mut().text = std::move(s);
  e.role_byte = kRoleText;
  return e;
}

El text(std::string_view s) {
  return text_owned(std::string(s));
}

El text_cloned(const std::string& s) {
  return text_owned(s);
}

}  // namespace el

El&& El::child(El c) && {
  // The bit follows the memo slot's state at the latest addition, so adding children without a
  // memo clears it again.
  flags = static_cast<std::uint16_t>(memo ? flags | kMemoAtChildren : flags & ~kMemoAtChildren);
  if ((c.flags & kSubtreeMark) != 0) flags |= kSubtreeMark;
  children_list.push_back(std::move(c));
  return std::move(*this);
}

El&& El::children(std::vector<El> list) && {
  flags = static_cast<std::uint16_t>(memo ? flags | kMemoAtChildren : flags & ~kMemoAtChildren);
  // Read before the list is moved from below; afterwards the marks could no longer be found there.
  bool marked = std::any_of(list.begin(), list.end(),
                            [](const El& c) { return (c.flags & kSubtreeMark) != 0; });
  if (children_list.empty()) {
    // An empty element takes over the whole list instead of moving its elements one by one.
    children_list = std::move(list);
  } else {
    children_list.insert(children_list.end(), std::make_move_iterator(list.begin()),
                         std::make_move_iterator(list.end()));
  }
  if (marked) flags |= kSubtreeMark;
  return std::move(*this);
}

El&& El::key(std::string k) && {
  key_text = std::move(k);
  return std::move(*this);
}

El&& El::role(std::string_view name) && {
  if (auto index = role_index(name)) {
    role_byte = *index;
  } else {
    // A later known role overwrites just this byte; the custom name stays in the record, but
    // role_name no longer reads it.
    role_byte = kCustomRole;
    semantics_mut().custom_role = name;
  }
  return std::move(*this);
}

std::string_view El::role_name() const {
  if (role_byte < kRoleCount) return role_table()[role_byte].name;
  // A role byte outside the table with no semantics record reads as the group role.
  return semantics ? (*semantics)->custom_role : role_table()[kRoleGroup].name;
}

El&& El::label(std::string_view text) && {
  semantics_mut().label = std::string(text);
  return std::move(*this);
}

El&& El::text_style(const el::TextStyle& preset) && {
  if (text) {
    TextSpec& spec = text_mut();
    spec.style = preset;
    // The spec keeps line height as a multiple of the size: 24 over 16 becomes 1.5. A preset with
    // a zero in either leaves the earlier multiple in place.
    if (preset.line_height > 0.0f && preset.size > 0.0f)
      spec.line_height = preset.line_height / preset.size;
  }
  rebuild_field_display();
  return std::move(*this);
}

El&& El::color(Color c) && {
  if (text) {
    TextSpec& spec = text_mut();
    spec.color = c;
    spec.color_set = 1;
  }
  // The tint changes only where the visual record already has an icon or a tint, so colouring
  // plain text creates no visual record.
  if (visual && ((*visual)->icon != nullptr || (*visual)->tint)) {
    ElVisual& v = visual_mut();
    v.tint = c;
    v.tint_set = 1;
  }
  rebuild_field_display();
  return std::move(*this);
}

namespace {

bool is_transparent_black(Color c) {
  return c == Color{};
}

}  // namespace

El&& El::background(Color c) && {
  // Skipped only while there is no decor record; once one exists, transparent black must be
  // written to replace the earlier fill.
  if (!decor && is_transparent_black(c)) return std::move(*this);
  decor_mut().fill_color = c;
  return std::move(*this);
}

El&& El::decor_color_c(Color c) && {
  if (!decor && is_transparent_black(c)) return std::move(*this);
  decor_mut().color_c = c;
  return std::move(*this);
}

El&& El::decor_border(float width, Color c) && {
  if (!decor && is_transparent_black(c) && width == 0.0f) return std::move(*this);
  Decor& d = decor_mut();
  d.border_width = width;
  d.border_color = c;
  return std::move(*this);
}

El&& El::border(float width, Color c) && {
  // The cast moves nothing: decor_border changes this same element, which stays usable below.
  std::move(*this).decor_border(width, c);
  if (visual) {
    // The uniform border now applies to every edge.
    ElVisual& v = visual_mut();
    v.edge_record.flag = 0;
    v.edge_widths.flag = 0;
  }
  return std::move(*this);
}

El&& El::border_sides(float w0, float w1, float w2, float w3, Color c) && {
  // Negative, infinite and NaN widths count as 0, so (2, -1, NaN, 0) becomes {2, 0, 0, 0}.
  auto clean = [](float w) { return std::isfinite(w) && w > 0.0f ? w : 0.0f; };
  std::array<float, 4> w{clean(w0), clean(w1), clean(w2), clean(w3)};
  // The decor record gets the widest edge: widths 1, 3, 0, 1 give 3 there, while edge_widths keeps
  // all four.
  std::move(*this).decor_border(*std::max_element(w.begin(), w.end()), c);
  bool equal = w[0] == w[1] && w[1] == w[2] && w[2] == w[3];
  // Equal edges are fully described by decor; an existing visual record still has to have its old
  // edge flags cleared.
  if (equal && !visual) return std::move(*this);
  ElVisual& v = visual_mut();
  v.edge_record.flag = 0;
  v.edge_widths = EdgeRecord{equal ? 0u : 1u, w};
  return std::move(*this);
}

El&& El::radius(float r) && {
  corner_radius = r;
  // NaN hands the choice to the radii in decor, so they are overwritten too; otherwise radii from
  // an earlier call would reappear.
  if (std::isnan(r)) decor_mut().corner_radii = {r, r, r, r};
  return std::move(*this);
}

El&& El::corner_radii(float r0, float r1, float r2, float r3) && {
  // Four equal radii fit in the element itself. Older radii in decor may remain, unused while
  // corner_radius is a number.
  if (!std::isnan(r0) && r1 == r0 && r2 == r0 && r3 == r0) {
    corner_radius = r0;
    return std::move(*this);
  }
  corner_radius = NAN;
  decor_mut().corner_radii = {r0, r1, r2, r3};
  return std::move(*this);
}

El&& El::virtualize() && {
  make_writable(list).virtualize = true;
  return std::move(*this);
}

El&& El::growth(GrowthSpec spec) && {
  make_writable(list).growth = spec;
  return std::move(*this);
}

El&& El::row_spring(RowSpring spring) && {
  make_writable(list).row_spring = spring;
  return std::move(*this);
}

// Takes the builder that virtual_rows assembles, and leaves the other list settings as they are.
El&& El::set_virtual_rows(RowBuilder builder) && {
  make_writable(list).rows = std::move(builder);
  return std::move(*this);
}

El kit_root(El content, std::vector<El> overlays) {
  // Copied out by value before content is moved into the root, then set on the root as well.
  std::optional<TransitionPair> pair;
  if (content.visual && (*content.visual)->root_transition_pair) {
    pair = **(*content.visual)->root_transition_pair;
  }
  El root = El{}.key("kit-root").width(Dimension::percent(1.0f)).height(Dimension::percent(1.0f));
  // Replaces whatever width and height the content was given.
  content = std::move(content).width(Dimension::percent(1.0f)).height(Dimension::percent(1.0f));
  root = std::move(root).child(std::move(content)).children(std::move(overlays));
  if (pair) root = std::move(root).root_transitions(pair->first, pair->second);
  return root;
}

}  // namespace tarn
