#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

// Where the focused field's run of edits stands. A burst is a run of edit
// commands that change the field; a command that changes nothing ends it
// and starts a new sequence on the field then focused. `keep` commands
// leave a burst as it is.
// No burst running, a burst whose edits all kept it, or a counted burst.
enum class BurstState : std::uint8_t { None, Kept, Counted };

struct EditBurst {
  // The field focused when the last sequence began: none when nothing was
  // focused; `path_set` stays false until a burst first ends.
  std::optional<std::string> last_path;
  bool path_set = false;
  std::uint32_t sequence = 0;
  BurstState state = BurstState::None;
  std::uint32_t count = 0;

  friend bool operator==(const EditBurst&, const EditBurst&) = default;
};

// Notes one applied edit command: whether it changed the field, whether
// it keeps the burst, and the focused field's path when focus is on one.
void edit_burst_note(EditBurst& burst, bool changed, bool keep,
                     const std::optional<std::string>& focused_path);

// The applier's step once a note ended a running burst: the count drops
// by one, and a burst left with none counted stands as one whose edits
// all kept it.
void edit_burst_step_back(EditBurst& burst);

// Notes an applied edit command and, when it ended the burst that was
// running, steps the burst back.
void edit_burst_apply(EditBurst& burst, bool changed, bool keep,
                      const std::optional<std::string>& focused_path);

}  // namespace tarn
