#pragma once

// A part of a view that is built once and handed out again while what it
// shows stays the same: the built element goes into a memo record, and the
// element standing for it carries that record instead of its children. The
// commit then carries over the retained nodes the recording made at the last
// commit, where nothing it inherits changed, instead of flattening, measuring
// and laying them out again.

#include "tarn/el/el.h"

namespace tarn::el {

// The element standing for `built` under a memo id no other recording of the
// thread has. The standing element may be handed to the view's tree in any
// number of later builds; a changed part is recorded anew.
[[nodiscard]] El memo_element(El built);

}  // namespace tarn::el
