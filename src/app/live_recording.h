#pragma once

// The current recording as the Recording screen shows it, and the clock
// element it shows the game time and the recorded time with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/channel.h"
#include "src/live.h"
#include "src/timeline.h"
#include "tarn/el/el.h"

namespace morvex {

struct AppPalette;

struct LiveRecording {
  // The live poll's data, or why the game gave none.
  std::optional<std::variant<LiveGameData, std::string>> live;
  std::optional<Timeline> timeline;
  std::optional<base::Receiver<LivePoll>> poll_rx;
  std::optional<LiveVideo> video;
  double last_poll = 0.0;
  std::uint64_t elapsed_secs = 0;
  // When the recording began, as seen by Morvex.
  std::optional<UtcDateTime> started_at;
  bool stop_dialog_open = false;
  bool delete_on_stop = false;

  // Live fields reset, started now, both flags clear.
  void begin();
  // Live fields reset and no start; `delete_on_stop` stays, so a stop reply
  // that arrives after the status change still deletes.
  void clear();

 private:
  void reset_live_fields();
};

// The current UTC time.
UtcDateTime utc_now();

// When the recording started: the open timeline's start, else the moment
// Morvex saw it begin.
std::optional<UtcDateTime> recording_start(const LiveRecording& live);
// Whole seconds from `start` to `now`; 0 without a start or for one ahead.
std::uint64_t elapsed_since(const std::optional<UtcDateTime>& start, UtcDateTime now);

// "M:SS" of the whole seconds (negative counts as 0, minutes not wrapped).
std::string clock_text(double seconds);

// The clock keyed "clock-<label>": the time over its label.
tarn::El live_clock_view(const AppPalette& palette, std::string_view label, double seconds);

}  // namespace morvex
