#pragma once

// A part of a view that is built once and handed out again while what it
// shows stays the same: the built element goes into a memo record, and the
// element standing for it carries that record instead of its children. The
// commit then carries over the retained nodes the recording made at the last
// commit, where nothing it inherits changed, instead of flattening, measuring
// and laying them out again.

#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/memo/deps.h"
#include "tarn/memo/scope.h"
#include "tarn/states/state_reads.h"

namespace tarn::el {

// The element standing for `built` under a memo id no other recording of the
// thread has. The standing element may be handed to the view's tree in any
// number of later builds; a changed part is recorded anew.
[[nodiscard]] El memo_element(El built);

// A memoised part and what it read of the window while it was built: where
// elements were laid out, the selection, state cells.
struct MemoPart {
  El element;
  std::vector<MemoDep> deps;
};

// Builds a memoised part as a section of its own: the reads `build` makes
// are recorded for the part and handed on to the section around it, whose
// result then depends on them too.
template <class Build>
[[nodiscard]] MemoPart memo_part(Build&& build) {
  const bool pushed = begin_dep_list();
  state_read_begin();
  El built = std::forward<Build>(build)();
  std::vector<MemoDep> deps = finish_dep_list(pushed);
  return MemoPart{memo_element(std::move(built)), std::move(deps)};
}

// Whether a kept part may be handed out again: everything it read still
// holds. Its reads then count for the section around it and stay answered
// by the commit, as if it had been built here.
[[nodiscard]] bool reuse_memo_part(const MemoPart& part);

}  // namespace tarn::el
