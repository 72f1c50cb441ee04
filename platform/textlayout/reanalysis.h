#pragma once

#include <cstdint>

namespace textlayout {

class LayoutContext;

// Characters whose analysis (decoding, styles, levels, scripts, graphemes,
// fonts) the context's builds found afresh: a build's whole text, or
// around an edit of the text the context built last, what the edit could
// change.
[[nodiscard]] uint64_t reanalysed_chars(LayoutContext& context);

}  // namespace textlayout
