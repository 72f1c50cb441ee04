#pragma once

#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/link_entry.h"

namespace tarn {

// Appends one entry a span, in order: the primary resolver's answer when it
// names a record, else the secondary's reference, else none.
void resolve_span_items(std::vector<LinkSpan> spans, const LinkResolvers& resolvers,
                        std::vector<LinkEntry>& out);

}  // namespace tarn
