#pragma once

// The history row's reading of a timeline file, apart from timeline.h, which
// much of the application includes.

#include <string_view>

#include "base/result.h"
#include "src/timeline.h"

namespace morvex {

// Reads a timeline for its history row: the same checks and failures as
// parse_timeline, but of the raw values only those a row reads are built.
// An event's raw_data is kept for "lp_change" events alone, and
// raw_champion_select and raw_rune_page stay absent.
base::Result<Timeline> parse_timeline_for_row(std::string_view text);

}  // namespace morvex
