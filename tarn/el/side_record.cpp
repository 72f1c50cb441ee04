/*
 * Compares side records by value and hands out writable or fresh copies of them. The comparisons
 * go field by field, down into the nested fade specs, and stop at the first difference. Copying
 * and sharing are left to base::Rc, so the functions that return a reference or a handle add no
 * state of their own.
 */
#include "tarn/el/side_record.h"

#include <cmath>

#include "tarn/el/el.h"

namespace tarn {
namespace {

bool fade_specs_eq(const EdgeFadeSpec& a, const EdgeFadeSpec& b) {
  return a.kind == b.kind && a.length == b.length && a.ramp == b.ramp && a.hard == b.hard &&
         a.inverted == b.inverted && a.curve == b.curve;
}

bool edge_fades_eq(const EdgeFades& a, const EdgeFades& b) {
  return fade_specs_eq(a.leading, b.leading) && fade_specs_eq(a.trailing, b.trailing) &&
         a.axes == b.axes && a.trailing_only == b.trailing_only && a.length == b.length &&
         a.fade_under_sticky == b.fade_under_sticky;
}

// NaN is the margin's "not given" marker, which equals only itself; any
// other margin compares as a number.
bool reveal_margins_eq(float a, float b) {
  // A plain == would call two absent margins different, since NaN == NaN is false. NaN against 4.0
  // gives false here, NaN against NaN gives true.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b;
}

}  // namespace

Semantics& semantics_make_mut(base::Rc<Semantics>& slot) {
  return slot.make_mut();
}

TextSpec& text_spec_make_mut(base::Rc<TextSpec>& slot) {
  return slot.make_mut();
}

base::Rc<TextSpec> text_spec_new_shared(const TextSpec& spec) {
  return base::Rc<TextSpec>::make(spec);
}

bool value_record_eq(const A11yValue& a, const A11yValue& b) {
  // A field missing from this chain could differ while the records still compare equal.
  return a.numeric == b.numeric && a.value == b.value && a.min == b.min && a.max == b.max &&
         a.step == b.step && a.value_text == b.value_text && a.shortcut_text == b.shortcut_text &&
         a.detail_text == b.detail_text && a.position_in_set == b.position_in_set &&
         a.set_size == b.set_size && a.labelled_by == b.labelled_by &&
         a.described_by == b.described_by && a.active_descendant == b.active_descendant &&
         a.description == b.description && a.invalid == b.invalid && a.read_only == b.read_only &&
         a.busy == b.busy && a.sort == b.sort;
}

bool value_record_eq(const std::optional<A11yValue>& a, const std::optional<A11yValue>& b) {
  // Two absent values are equal, an absent and a present one are not. Past this line both hold a
  // value, so the dereferences below are valid.
  if (!a || !b) return !a && !b;
  return value_record_eq(*a, *b);
}

bool semantic_box_eq(const Semantics& a, const Semantics& b) {
  return a.scroll == b.scroll && a.hidden_from_reveals == b.hidden_from_reveals &&
         a.sticky == b.sticky && reveal_margins_eq(a.reveal_margin, b.reveal_margin) &&
         edge_fades_eq(a.edge_fades, b.edge_fades);
}

}  // namespace tarn
