#pragma once

#include "tarn/el/el.h"
#include "tarn/el/link_entry.h"

namespace tarn {

struct EditBuffer;

// The element that shows an editable field for one frame: a text element
// of what the field displays, wrapping unless the field is single-line (bullets for a secure
// field), with a copy of the editing state in its field record and its
// links as the resolvers name them.
[[nodiscard]] El build_text_input_element(const EditBuffer& buffer, const el::TextStyle& style,
                                          const LinkResolvers& resolvers = {});

}  // namespace tarn
