#pragma once

#include <span>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn::text_span {

// Overlapping spans in any order become disjoint spans in text order, each
// combining every span that covers it: an optional value comes from the
// last covering span that sets it (the background with its padding), the
// monospace and italic flags are or-ed.
std::vector<TextSpan> flatten_style_spans(std::span<const TextSpan> spans);

}  // namespace tarn::text_span
