#pragma once

// Keeping the focused field's caret in view after an edit: each container
// that scrolls the caret's way moves by as little as shows the caret with
// the container's reveal margin.

namespace tarn {

struct ScrollPassCx;

// True when a vertical offset moved (a virtual list's window may have
// moved with it).
bool keep_caret_in_view(const ScrollPassCx& pass);

}  // namespace tarn
