#pragma once

#include <optional>
#include <type_traits>

#include "base/rc.h"

namespace tarn {

struct A11yValue;
struct Semantics;
struct TextSpec;

// The copy-on-write rule of every side record: create it with its defaults
// when absent, copy it when another element shares it, move it out when only
// weak observers remain, else write in place.
// `Slot` is either optional form of an Rc.
template <class Slot>
auto& make_writable(Slot& slot) {
  using T = std::remove_cvref_t<decltype(**slot)>;
  if (!slot) slot.emplace(base::Rc<T>::make());
  return slot->make_mut();
}

// A record only `slot` holds, by the rule above. A copy raises the counts
// of the shared parts it holds and copies what it owns (an editor's field
// state among them: two elements never share one).
Semantics& semantics_make_mut(base::Rc<Semantics>& slot);
TextSpec& text_spec_make_mut(base::Rc<TextSpec>& slot);
// A fresh record of its own holding a copy of `spec`.
[[nodiscard]] base::Rc<TextSpec> text_spec_new_shared(const TextSpec& spec);

// Floats compare as numbers, so a NaN equals nothing; a value that marks a
// part absent equals only itself.
[[nodiscard]] bool value_record_eq(const A11yValue& a, const A11yValue& b);
[[nodiscard]] bool value_record_eq(const std::optional<A11yValue>& a,
                                   const std::optional<A11yValue>& b);
// The scroll and reveal geometry of two semantics records.
[[nodiscard]] bool semantic_box_eq(const Semantics& a, const Semantics& b);

}  // namespace tarn
