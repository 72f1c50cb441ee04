/*
 * Finds the direction an element's text reads in and swaps left and right in its visuals for
 * right-to-left nodes. The search takes the first strong direction it meets: the element's own
 * text, then its edit field's content, then the memo children and last the children list, each
 * child searched the same way in depth.
 */
#include "tarn/a11y/text_direction.h"

#include <cmath>
#include <utility>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"

namespace tarn {

namespace {

const EditField* direction_field_of(const El& e) {
  return e.semantics && (*e.semantics)->edit_field ? &*(*e.semantics)->edit_field : nullptr;
}

const std::vector<IsolateRequest>* isolated_spans(const TextSpec& spec) {
  if (!spec.extras || (*spec.extras)->isolate_requests.empty()) return nullptr;
  return &(*spec.extras)->isolate_requests;
}

// A stretch of a larger text: searched as a fragment, and only between
// character boundaries.
StrongDirection stretch_direction(std::string_view text, std::size_t from, std::size_t to) {
  // An empty stretch, or a span that runs past the text or cuts a character, counts as no
  // direction, and the check keeps substr within its range.
  if (from >= to || to > text.size() || !base::is_utf8_boundary(text, from) ||
      !base::is_utf8_boundary(text, to)) {
    return StrongDirection::None;
  }
  return first_strong_direction(text.substr(from, to - from), true);
}

// Only the text outside a field display's isolated spans counts.
StrongDirection outside_isolates(std::string_view text, const std::vector<IsolateRequest>& spans) {
  // `at` is the furthest end of the spans seen so far, so nested spans are not searched. With
  // spans 2 to 6 and 4 to 5 in a text of 10 bytes, only 0 to 2 and 6 to 10 are read. Spans must
  // come in order of their start, or a later one would be read as plain text.
  std::size_t at = 0;
  for (const IsolateRequest& span : spans) {
    if (span.start >= at) {
      const StrongDirection d = stretch_direction(text, at, span.start);
      if (d != StrongDirection::None) return d;
    }
    at = std::max<std::size_t>(at, span.end);
  }
  return stretch_direction(text, at, text.size());
}

// A child whose direction is set for it answers nothing for its parent.
StrongDirection child_direction(const El& child) {
  const auto set = static_cast<ElDirection>((child.flags >> El::kDirectionShift) & 3u);
  if (set == ElDirection::LeftToRight || set == ElDirection::RightToLeft) {
    return StrongDirection::None;
  }
  return text_base_direction(child);
}

}  // namespace

StrongDirection text_base_direction(const El& element) {
  const EditField* field = direction_field_of(element);
  if (field && element.text) {
    if (const auto* spans = isolated_spans(**element.text)) {
      // This answer is final even when it is None: neither the field's buffer nor the children are
      // asked.
      return outside_isolates((*element.text)->text, *spans);
    }
  }
  if (element.text) {
    const StrongDirection d = first_strong_direction((*element.text)->text, false);
    if (d != StrongDirection::None) return d;
  }
  // A secure field's content never decides the direction, and its placeholder is passed over too.
  // Otherwise the placeholder counts only while the buffer is empty; typed digits alone do not
  // bring it back.
  if (field && !field->display_buffer.secure) {
    const std::string_view text = field->display_buffer.text.view();
    const StrongDirection d =
        first_strong_direction(text.empty() ? std::string_view(field->placeholder) : text, false);
    if (d != StrongDirection::None) return d;
  }
  for (const El& child : element.memo_children()) {
    const StrongDirection d = child_direction(child);
    if (d != StrongDirection::None) return d;
  }
  for (const El& child : element.children_list) {
    const StrongDirection d = child_direction(child);
    if (d != StrongDirection::None) return d;
  }
  return StrongDirection::None;
}

// Each swap is its own inverse, so a second call on the same records undoes the first.
void mirror_for_rtl(float corner_radius, base::OptRc<Decor>& decor, base::OptRc<ElVisual>& visual) {
  // Corner radii run top-left, top-right, bottom-right, bottom-left.
  if (std::isnan(corner_radius) && decor) {
    const std::array<float, 4>& r = (*decor)->corner_radii;
    // Radii 8, 0, 0, 4 become 0, 8, 4, 0. Pairs that are already equal need no swap, so a shared
    // record stays shared.
    if (r[0] != r[1] || r[2] != r[3]) {
      std::array<float, 4>& w = decor->make_mut().corner_radii;
      std::swap(w[0], w[1]);
      std::swap(w[2], w[3]);
    }
  }
  // Edge values run left, right, top, bottom.
  if (visual) {
    const ElVisual& v = **visual;
    const bool widths =
        v.edge_widths.flag != 0 && v.edge_widths.values[0] != v.edge_widths.values[1];
    const bool record =
        v.edge_record.flag != 0 && v.edge_record.values[0] != v.edge_record.values[1];
    if (widths || record) {
      ElVisual& m = visual->make_mut();
      if (widths) std::swap(m.edge_widths.values[0], m.edge_widths.values[1]);
      if (record) std::swap(m.edge_record.values[0], m.edge_record.values[1]);
    }
    // The content clip's corners mirror as the element's do.
    if (v.clip_radii) {
      const std::array<float, 4>& r = *v.clip_radii;
      if (r[0] != r[1] || r[2] != r[3]) {
        std::array<float, 4>& w = *visual->make_mut().clip_radii;
        std::swap(w[0], w[1]);
        std::swap(w[2], w[3]);
      }
    }
  }
}

}  // namespace tarn
