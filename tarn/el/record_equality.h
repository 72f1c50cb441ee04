#pragma once

// When two declarations of an element say the same thing: the side records
// an element and its retained node share, compared record by record. An
// absent decoration, visual or extras record counts as its default one;
// floats compare as numbers, so a NaN in a compared field equals nothing.

#include <cstdint>

#include "base/rc.h"

namespace tarn {

struct Decor;
struct ElVisual;
struct Extras;
struct Handlers;
struct Semantics;
struct TextSpec;

// How records built by different calls of a view compare.
enum class RecordMatch : std::uint8_t {
  // Closures, text records and live handles are equal only to themselves:
  // a memo stands for its recording only while the view handed it the
  // very records it recorded.
  Identity = 0,
  // Texts compare by content and closures by which slots are filled: the
  // runtime always calls the closure of the latest build, so a new closure
  // in the same slot changes nothing that is laid out or drawn. Live
  // handles still compare by identity.
  Content = 1,
};

// Each compares the records of two holders, null where a holder has none.
[[nodiscard]] bool decor_records_equal(const Decor* a, const Decor* b);
[[nodiscard]] bool visual_records_equal(const ElVisual* a, const ElVisual* b);
[[nodiscard]] bool extras_records_equal(const Extras* a, const Extras* b);
[[nodiscard]] bool text_records_equal(const TextSpec* a, const TextSpec* b, RecordMatch match);
// A record with a dismiss handler equals only itself.
[[nodiscard]] bool handler_records_equal(const Handlers* a, const Handlers* b, RecordMatch match);
// A record with live channel bindings or an editor equals nothing: both
// carry state the commit takes over by identity.
[[nodiscard]] bool semantics_records_equal(const Semantics* a, const Semantics* b,
                                           RecordMatch match);

// The side records of two holders (elements or retained nodes) beyond the
// list declaration, which each caller treats as it needs.
// Two absent records, or one record both hold, are equal under every
// comparison but the semantics': most holders lack most records, and an
// element the view did not change holds the very records it was recorded
// with, so those pairs are settled without a call, and so is the test
// itself, which a steady commit makes once a node. A semantics record with
// live bindings or an editor equals nothing, itself included.
template <class A, class B>
[[nodiscard, gnu::always_inline]] inline bool side_records_equal(const A& a, const B& b,
                                                                 RecordMatch match) {
  using base::get_or_null;
  const auto same = [](const auto& x, const auto& y) { return get_or_null(x) == get_or_null(y); };
  const auto absent = [](const auto& x, const auto& y) { return !x && !y; };
  return (same(a.decor, b.decor) ||
          decor_records_equal(get_or_null(a.decor), get_or_null(b.decor))) &&
         (same(a.visual, b.visual) ||
          visual_records_equal(get_or_null(a.visual), get_or_null(b.visual))) &&
         (same(a.extras, b.extras) ||
          extras_records_equal(get_or_null(a.extras), get_or_null(b.extras))) &&
         (same(a.text, b.text) ||
          text_records_equal(get_or_null(a.text), get_or_null(b.text), match)) &&
         (same(a.handlers, b.handlers) ||
          handler_records_equal(get_or_null(a.handlers), get_or_null(b.handlers), match)) &&
         (absent(a.semantics, b.semantics) ||
          semantics_records_equal(get_or_null(a.semantics), get_or_null(b.semantics), match));
}

}  // namespace tarn
