/*
 * Schedules the words of growing text and answers how far a byte has appeared. An update scans the
 * part of the text its mode calls for, appends a start time for each word found, and records the
 * length handed over. Finish drops the schedule once every fade is over, and shift moves it in
 * time. reveal_factor searches the schedule by byte offset, so words must stay in ascending offset
 * order, which holds while continued text only grows at its end.
 */
#include "tarn-motion/reveal_phase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tarn {
namespace {

constexpr double kLongestStagger = 0.02;
constexpr double kShortestStagger = 0.0055;
// The backlog at which words follow each other at the shortest stagger.
constexpr double kFullBacklog = 24.0;

// One code point of Unicode's White_Space set starting at `i`; its length
// in bytes, or 0 when the character there is not white space.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  // Bytes past the end read as 0, so a sequence cut short matches none of the patterns.
  const auto b = [&](std::size_t k) {
    return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u;
  };
  const unsigned c = b(i);
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (c == 0xE1 && b(i + 1) == 0x9A && b(i + 2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && b(i + 1) == 0x80) {
    const unsigned d = b(i + 2);
    // U+2000–U+200A, U+2028, U+2029, U+202F
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && b(i + 1) == 0x81 && b(i + 2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) return 3;  // U+3000
  return 0;
}

std::size_t char_length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  // The cap keeps a character cut short from carrying the scan past the end.
  return std::min(n, s.size() - i);
}

// Word starts from `from` on: a character that is not white space, at
// `from` or after white space.
std::vector<std::uint32_t> word_starts(std::string_view text, std::size_t from) {
  std::vector<std::uint32_t> out;
  // Starting as if after a space gives the rest of a half-revealed word its own start: with 3
  // bytes revealed, "hello you" yields 3 and 6.
  bool after_space = true;
  for (std::size_t i = from; i < text.size();) {
    const std::size_t space = white_space_at(text, i);
    if (space != 0) {
      after_space = true;
      i += space;
      continue;
    }
    if (after_space) out.push_back(static_cast<std::uint32_t>(i));
    after_space = false;
    i += char_length(text, i);
  }
  return out;
}

// A count advanced by a whole number held in a double, held at the top.
std::size_t advanced_count(std::size_t a, double b) {
  constexpr auto kMax = static_cast<double>(std::numeric_limits<std::size_t>::max());
  const double sum = static_cast<double>(a) + b;
  // Converting a double too large for size_t is undefined, so such sums are caught first.
  return sum >= kMax ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(sum);
}

// Seconds between word starts: shorter as more words wait.
double stagger(const RevealPhase& phase, const reveal_command::Update& u, std::size_t new_words,
               double clock) {
  if (u.instant) return 0.0;
  std::size_t pending = 0;
  if (phase.words) {
    pending = static_cast<std::size_t>(
        std::ranges::count_if(*phase.words, [&](const RevealWord& w) { return w.start > u.now; }));
  }
  // Time left until `clock` counts as waiting words too. With 12 words in all and no such wait,
  // the share is 0.5 and the stagger 0.01275 s.
  const std::size_t backlog =
      advanced_count(new_words + pending, std::floor((clock - u.now) / kShortestStagger));
  const double share = std::min(static_cast<double>(backlog) / kFullBacklog, 1.0);
  return kLongestStagger - (kLongestStagger - kShortestStagger) * share;
}

std::optional<double> update(RevealPhase& phase, const reveal_command::Update& u) {
  // Scanning from the end finds no words, which is what Nothing relies on.
  std::size_t from = u.text.size();
  switch (u.mode) {
    case RevealMode::Continue:
      // Text shorter than what was revealed leaves nothing to scan.
      from = static_cast<std::size_t>(std::min<std::uint64_t>(phase.revealed, u.text.size()));
      break;
    case RevealMode::Restart:
      from = 0;
      phase.words.reset();
      break;
    case RevealMode::Nothing:
      phase.words.reset();
      break;
  }
  std::vector<std::uint32_t> starts;
  if (u.fade > 0.0f && from < u.text.size()) starts = word_starts(u.text, from);
  const double last =
      phase.words && !phase.words->empty() ? std::max(u.now, phase.words->back().start) : u.now;
  // A requested clock counts only from `now` to one fade later; outside that range the reveal
  // begins at `now`.
  const double clock =
      u.clock && *u.clock >= u.now && *u.clock <= u.now + static_cast<double>(u.fade) ? *u.clock
                                                                                      : u.now;
  // The stagger counts the words still pending in the phase, so it must be taken before they are
  // moved out below.
  const double step = stagger(phase, u, starts.size(), clock);
  // When the schedule ends before `clock`, the first new word comes one step after `clock`;
  // otherwise it shares the time in `last`.
  double at = last < clock ? clock + step : last;
  std::vector<RevealWord> words = phase.words ? std::move(*phase.words) : std::vector<RevealWord>{};
  for (const std::uint32_t offset : starts) {
    words.push_back(RevealWord{offset, at});
    at += step;
  }
  std::optional<double> wake;
  if (u.clock && !words.empty()) wake = words.back().start;
  // An empty list is stored as no words, so idle has a single form.
  if (words.empty())
    phase.words.reset();
  else
    phase.words = std::move(words);
  phase.revealed = u.text.size();
  phase.fade = u.fade;
  return wake;
}

void finish(RevealPhase& phase, double now) {
  if (!phase.words) return;
  const auto fade = static_cast<double>(phase.fade);
  // Words go all together, once the latest has finished fading.
  if (std::ranges::all_of(*phase.words, [&](const RevealWord& w) { return fade <= now - w.start; }))
    phase.words.reset();
}

void shift(RevealPhase& phase, double delta) {
  if (!phase.words) return;
  for (RevealWord& w : *phase.words)
    w.start += delta;
}

}  // namespace

std::optional<double> reveal_phase_step(RevealPhase& phase, const RevealCommand& command) {
  return std::visit(
      [&](const auto& c) -> std::optional<double> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, reveal_command::Update>) {
          return update(phase, c);
        } else if constexpr (std::is_same_v<C, reveal_command::Finish>) {
          finish(phase, c.now);
          return std::nullopt;
        } else {
          shift(phase, c.delta);
          return std::nullopt;
        }
      },
      command);
}

float reveal_factor(const RevealPhase& phase, std::uint64_t offset, double now) {
  if (!phase.words) return 1.0f;
  const std::vector<RevealWord>& words = *phase.words;
  const auto after =
      std::upper_bound(words.begin(), words.end(), offset,
                       [](std::uint64_t o, const RevealWord& w) { return o < w.offset; });
  // The search finds the first word past `offset`, and the one before it holds the byte: with
  // starts at 3 and 6, byte 5 belongs to the word at 3.
  if (after == words.begin()) return 1.0f;
  const double started = std::prev(after)->start;
  // Handled apart because the division below needs a fade above zero.
  if (phase.fade <= 0.0f) return now >= started ? 1.0f : 0.0f;
  // With a fade of 0.4, a word 0.2 s after its start has u = 0.5 and a factor of 1 - 0.125 =
  // 0.875.
  const double u = std::clamp((now - started) / static_cast<double>(phase.fade), 0.0, 1.0);
  const double rest = 1.0 - u;
  return static_cast<float>(1.0 - rest * rest * rest);
}

}  // namespace tarn
