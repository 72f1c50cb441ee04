#pragma once

#include "tarn/el/el.h"

namespace tarn {

// Whether `element`, built this frame, may stand for the memo's recorded
// element, so that the retained nodes the memo produced last commit can be
// carried over. Neither the children nor the key are compared: memoised
// children live in the record, and the key is the retained node's to check.
// In strict mode the element is compared against its own memo slot: it must
// have no children of its own and carry a slot of the record's memo id.
// Floats compare with IEEE equality, so a NaN in a compared field is never
// reused; closures, text records and live handles compare by identity.
[[nodiscard]] bool memo_reuse_compare(const El& element, const MemoRecord& record, bool strict);

}  // namespace tarn
