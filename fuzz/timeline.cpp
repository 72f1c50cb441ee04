// The timeline reader and everything derived from a timeline: any file either
// reads or fails with a positioned message, the history row's reading fails
// or summarises the same, and neither the summary nor the highlights of a
// timeline that reads can stop the program.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fatal.h"
#include "src/game_summary.h"
#include "src/highlight.h"
#include "src/timeline.h"
#include "src/timeline_row.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto timeline = morvex::parse_timeline(text);
  auto row = morvex::parse_timeline_for_row(text);
  if (!timeline) {
    if (timeline.error().find(" at line ") == std::string::npos) {
      base::fatal("a timeline failure without its position");
    }
    if (row || row.error() != timeline.error()) base::fatal("a history row read differently");
    return 0;
  }
  morvex::HistoryEntry entry = morvex::summarize_game(*timeline);
  if (!row || morvex::summarize_game(*row) != entry)
    base::fatal("a history row differs");
  for (const auto& h : morvex::build_highlights(*timeline, entry.summary.player_name, {})) {
    if (!(h.start >= 0.0) || h.end - h.start < 5.0) base::fatal("a highlight outside its bounds");
  }
  // The scrubber's ticks read each event's part for the player.
  if (std::optional<std::string> player = morvex::timeline_riot_id(*timeline)) {
    for (const morvex::TimelineEvent& event : timeline->events)
      (void)morvex::kill_event_names(event, *player);
  }
  return 0;
}
