#pragma once

// Text that grows while it is shown appears word by word: each new word
// gets a start time on its element's clock, later words a little later,
// and each takes one fade to appear. A phase is idle (no words, only the
// length handed over so far) or revealing (words pending).

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace tarn {

struct RevealWord {
  std::uint32_t offset = 0;  // byte offset of the word's start
  double start = 0;          // seconds on the element's clock
};

struct RevealPhase {
  std::optional<std::vector<RevealWord>> words;  // none while nothing is revealed
  std::uint64_t revealed = 0;                    // bytes handed to the reveal so far
  float fade = 0.0f;                             // seconds one word takes to appear
};

// Where an update starts scanning for new words.
enum class RevealMode : std::uint8_t {
  Continue = 0,  // after what was revealed, keeping the pending words
  Nothing = 1,   // the whole text shows at once
  Restart = 2,   // from the start, dropping the pending words
};

namespace reveal_command {
struct Update {
  std::string_view text;  // valid UTF-8
  float fade = 0.0f;
  RevealMode mode = RevealMode::Continue;
  bool instant = false;  // every new word starts at once
  double now = 0;
  std::optional<double> clock;  // when the caller wants the reveal to begin
};
struct Finish {
  double now = 0;
};
struct Shift {
  double delta = 0;
};
}  // namespace reveal_command

using RevealCommand =
    std::variant<reveal_command::Update, reveal_command::Finish, reveal_command::Shift>;

// Applies one command; answers the time at which the caller wants a frame,
// if any.
std::optional<double> reveal_phase_step(RevealPhase& phase, const RevealCommand& command);

// How far the byte at `offset` has appeared at `now`, 0 to 1: an ease-out
// cubic over the fade of the last word starting at or before it, or, with
// no fade, 0 until that word starts. Bytes before the first pending word
// are whole.
[[nodiscard]] float reveal_factor(const RevealPhase& phase, std::uint64_t offset, double now);

}  // namespace tarn
