/*
 * Answers a text's misspelled ranges from three levels of per-thread caches: whole texts, then
 * lines, then single tokens. A miss falls from one level to the next, and tokens that the last one
 * lacks go to the worker. Its replies are taken in at the start of a later computation, so until
 * then an answer may be partial. Only complete answers enter the text and line caches; a call on
 * an unfinished text therefore computes again and picks up late replies. A new spelling generation
 * empties all levels.
 */
#include "tarn-spell/spelling_service.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/fx_hash.h"
#include "base/utf8.h"
#include "tarn-edit/html_text.h"
#include "tarn-spell/checker_set.h"
#include "tarn-spell/spell_worker.h"
#include "tarn-spell/spelling_languages.h"

namespace tarn {
namespace {

// The caches are emptied whole, with no eviction of single entries. This limit is tested with >
// before an insert, so up to 257 texts are held.
constexpr std::size_t kMostTexts = 256;
// Tested only at the start of a computation, so one long text can carry the map past it.
constexpr std::size_t kMostLines = 8192;
constexpr std::size_t kMostWords = 8192;
constexpr std::size_t kMostSuggestions = 5;

constexpr std::uint64_t kHashSeed = 0x9e3779b97f4a7c15;
constexpr std::uint64_t kHashMultiplier = 0xff51afd7ed558ccd;

// is_transparent, together with std::equal_to<>, lets the maps be searched by string_view without
// building a std::string for each token.
struct WordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view word) const {
    return static_cast<std::size_t>(spell_text_hash(word));
  }
};

using WordMap = std::unordered_map<std::string, std::vector<SpellRange>, WordHash, std::equal_to<>>;
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;
using LineMap = std::unordered_map<std::uint64_t, std::vector<SpellRange>, base::FxIdHash>;

struct SpellState {
  // Ranges count from the token's first byte. An empty vector means checked and found right; a
  // missing entry means not known yet.
  WordMap words;
  // Ranges count from the line's start, so a line still hits after it moves within a text or turns
  // up in another.
  LineMap lines;
  // Posted but not answered yet; keeps repeated calls from sending a word again.
  WordSet pending;
  std::uint64_t generation = 0;
};

// Keeps a generation of its own, because a hit here returns before SpellState is looked at.
struct SpellTextCache {
  std::unordered_map<std::uint64_t, SpellingRanges, base::FxIdHash> texts;
  std::uint64_t generation = 0;
};

SpellState& thread_spell_state() {
  thread_local SpellState state = [] {
    SpellState fresh;
    fresh.generation = spelling_generation();
    return fresh;
  }();
  return state;
}

SpellTextCache& thread_text_cache() {
  thread_local SpellTextCache cache = [] {
    SpellTextCache fresh;
    fresh.generation = spelling_generation();
    return fresh;
  }();
  return cache;
}

// Drops the pending words too, so words still in flight are posted again when next met. The
// generation comes by value, so a caller may pass the state's own.
void reset_spell_state(SpellState& state, std::uint64_t generation) {
  state = SpellState{};
  state.generation = generation;
}

struct Token {
  std::string_view text;
  std::uint32_t offset = 0;  // in its line
};

// Maximal runs without white space; punctuation stays in its token.
std::vector<Token> line_tokens(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t start = std::string_view::npos;
  // The step is the decoded length, so a white space of several bytes is crossed as one character.
  for (std::size_t i = 0; i < line.size();) {
    // Most text is ASCII, whose white space is tab to carriage return and
    // the space itself.
    const auto byte = static_cast<unsigned char>(line[i]);
    const base::Utf8Char c =
        byte < 0x80 ? base::Utf8Char{byte, 1, true} : base::decode_utf8(line, i);
    const bool space = byte < 0x80 ? (byte == ' ' || (byte >= '\t' && byte <= '\r'))
                                   : is_unicode_white_space(c.code_point);
    if (space && start != std::string_view::npos) {
      tokens.push_back({line.substr(start, i - start), static_cast<std::uint32_t>(start)});
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += c.length;
  }
  // A token that reaches the line's end has no white space to close it: in "ok teh" the loop
  // stores "ok" at 0, and "teh" at 3 is stored here.
  if (start != std::string_view::npos)
    tokens.push_back({line.substr(start), static_cast<std::uint32_t>(start)});
  return tokens;
}

struct Line {
  std::string_view text;
  std::size_t start = 0;
  std::uint64_t hash = 0;
};

// Gives at least one line, even for an empty text: "ok\nabcd" gives "ok" at 0 and "abcd" at 3, and
// a final line feed adds an empty line.
std::vector<Line> text_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    lines.push_back({line, start, spell_text_hash(line)});
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

void take_in_replies(SpellState& state) {
  for (SpellReply& reply : take_spell_replies()) {
    // Must come before the word is moved into the map below.
    if (auto at = state.pending.find(reply.word); at != state.pending.end())
      state.pending.erase(at);
    // Ranges of an older generation were found under another choice of languages, so they are
    // dropped.
    if (reply.generation == state.generation)
      state.words.insert_or_assign(std::move(reply.word), std::move(reply.ranges));
  }
}

void post_new_tokens(SpellState& state, std::span<const Line* const> to_check,
                     const std::shared_ptr<WakeTarget>& wake) {
  std::vector<std::string> fresh;
  for (const Line* line : to_check) {
    for (const Token& token : line_tokens(line->text)) {
      if (!state.words.contains(token.text) && !state.pending.contains(token.text))
        fresh.emplace_back(token.text);
    }
  }
  if (fresh.empty()) return;
  // A token repeated in the text is collected each time, since pending is filled only below: "teh
  // game teh" becomes "game", "teh".
  std::ranges::sort(fresh);
  fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
  // This can also forget known tokens of the current lines. Those lines then come out incomplete,
  // and a later call posts the tokens again.
  if (state.words.size() + fresh.size() > kMostWords) state.words.clear();
  for (const std::string& word : fresh)
    state.pending.insert(word);
  send_spell_request(state.generation, std::move(fresh), wake);
}

void append_shifted(std::vector<SpellingRange>& out, std::span<const SpellRange> ranges,
                    std::size_t by) {
  for (const SpellRange& r : ranges)
    out.push_back({r.start + by, r.end + by});
}

struct Computed {
  std::vector<SpellingRange> ranges;
  bool complete = true;
};

Computed compute_spelling_ranges(std::string_view text, const std::shared_ptr<WakeTarget>& wake) {
  SpellState& state = thread_spell_state();
  const std::uint64_t generation = spelling_generation();
  if (state.generation != generation) reset_spell_state(state, generation);
  take_in_replies(state);
  // Must happen before to_check is built: a line taken as known and dropped afterwards would be
  // missing from an answer still marked complete.
  if (state.lines.size() > kMostLines) state.lines.clear();
  const std::vector<Line> lines = text_lines(text);
  std::vector<const Line*> to_check;
  for (const Line& line : lines)
    if (!state.lines.contains(line.hash)) to_check.push_back(&line);
  post_new_tokens(state, to_check, wake);
  Computed out;
  for (const Line* line : to_check) {
    std::vector<SpellRange> line_ranges;
    bool known = true;
    for (const Token& token : line_tokens(line->text)) {
      const auto word = state.words.find(token.text);
      if (word == state.words.end()) {
        // One unknown token keeps the whole line out of the cache, as a cached line is not checked
        // again.
        known = false;
        break;
      }
      for (const SpellRange& r : word->second)
        line_ranges.push_back({r.start + token.offset, r.end + token.offset});
    }
    if (known) {
      state.lines.insert_or_assign(line->hash, std::move(line_ranges));
    } else {
      out.complete = false;
    }
  }
  // This second pass follows the text, so the ranges come out in order. An unfinished line still
  // shows the words already known: {0, 4} for "abcd" in a line starting at 3 becomes {3, 7}.
  for (const Line& line : lines) {
    if (const auto known = state.lines.find(line.hash); known != state.lines.end()) {
      append_shifted(out.ranges, known->second, line.start);
      continue;
    }
    for (const Token& token : line_tokens(line.text)) {
      if (const auto word = state.words.find(token.text); word != state.words.end())
        append_shifted(out.ranges, word->second, line.start + token.offset);
    }
  }
  return out;
}

}  // namespace

std::uint64_t spell_text_hash(std::string_view text) {
  // The size is mixed in because the tail is padded with zero bytes; otherwise "a" and "a" plus a
  // zero byte would hash alike.
  std::uint64_t hash = kHashSeed ^ (text.size() * kHashMultiplier);
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    hash = std::rotl((hash ^ word) * kHashMultiplier, 31);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, text.data() + i, text.size() - i);
  hash = (hash ^ tail) * kHashMultiplier;
  // Multiplying carries changes only to higher bits; the shifts bring them back down.
  hash ^= hash >> 33;
  hash *= base::kFxMultiplier;
  return hash ^ (hash >> 29);
}

SpellingRanges spelling_ranges(std::string_view text, const std::shared_ptr<WakeTarget>& wake) {
  if (trim_white_space(text).empty()) return std::make_shared<const std::vector<SpellingRange>>();
  const std::uint64_t key = spell_text_hash(text);
  SpellTextCache& cache = thread_text_cache();
  const std::uint64_t generation = spelling_generation();
  if (cache.generation != generation) {
    cache.texts.clear();
    cache.generation = generation;
  }
  if (const auto hit = cache.texts.find(key); hit != cache.texts.end()) return hit->second;
  if (cache.texts.size() > kMostTexts) cache.texts.clear();
  Computed computed = compute_spelling_ranges(text, wake);
  SpellingRanges ranges =
      std::make_shared<const std::vector<SpellingRange>>(std::move(computed.ranges));
  // A hit returns before replies are taken in, so a stored partial answer would stay partial.
  if (computed.complete) cache.texts.emplace(key, ranges);
  return ranges;
}

std::optional<SpellingRange> misspelling_at(std::string_view text, std::size_t offset) {
  const SpellingRanges ranges = spelling_ranges(text);
  // Where two ranges touch at the offset, the earlier one wins.
  for (const SpellingRange& r : *ranges)
    if (r.start <= offset && offset <= r.end) return r;
  return std::nullopt;
}

std::vector<std::string> spelling_suggestions(std::string_view word) {
  std::vector<std::string> suggestions = checker_set_suggest(word);
  // Done before the cut, so the word itself does not use up one of the five places.
  std::erase(suggestions, std::string(word));
  if (suggestions.size() > kMostSuggestions) suggestions.resize(kMostSuggestions);
  return suggestions;
}

// Teaches both this side's checkers and the worker's, then forgets the cached answers, since they
// may still flag the word. The generation stays, as the languages did not change.
void learn_spelling(std::string_view word) {
  checker_set_add(word);
  teach_spell_worker(std::string(word));
  thread_text_cache().texts.clear();
  reset_spell_state(thread_spell_state(), thread_spell_state().generation);
}

}  // namespace tarn
