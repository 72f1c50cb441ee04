#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/textlayout/layout.h"

namespace textlayout {

// A process-wide, set-once source of word boundaries inside runs of scripts
// written without spaces. The engine calls it with a run's UTF-8 bytes and
// its language ("th", "lo", "km", "my", or "ja" for Han, Hiragana and
// Katakana); it appends boundaries relative to the run, ascending, and
// answers whether it handled the run: a run it leaves is segmented by the
// engine's own rules.
using WordBreakHook = bool (*)(std::string_view run, std::string_view language,
                               std::vector<uint32_t>& out);

// Installs the hook unless one is installed already; true when installed.
bool set_word_break_hook(WordBreakHook hook);

// Per byte of the text, whether a line may or must break after the
// character ending at that byte (UAX #14 with strict rules, through ICU's
// line break iterator for the locale), plus the word boundaries the hook
// reports. Scripts that need a dictionary break only where the hook says.
std::vector<BreakAfter> line_break_opportunities(std::string_view text, std::string_view locale);

// The breaks, each moved by `base`, that lie strictly inside (lo, hi), in
// order.
std::vector<uint32_t> word_breaks_inside(std::span<const uint32_t> breaks, uint32_t base,
                                         uint32_t lo, uint32_t hi);

// UAX #29 word boundaries after the start of the text as byte offsets,
// ascending, through ICU's word break iterator without its dictionaries:
// the segmentation to use until the dictionary segmenter is warm.
std::vector<uint32_t> uax29_word_boundaries(std::string_view text);

}  // namespace textlayout
