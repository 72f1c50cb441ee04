/*
 * Flattens one element's text into a view counted in code points and answers questions about
 * offsets in it. text_view joins the node's text run children, or takes its value when there are
 * none, then closes the view with finish, and after that fills in boxes, lines, word starts and
 * the selection. The order matters: appending relies on byte_of having no closing entry yet, while
 * count, slice and the box code rely on it being there. text_unit_at and text_position_of then
 * read a finished view, the latter together with the tree it was built from.
 */
#include "platform/atspi/text_view.h"

#include <algorithm>
#include <memory>

#include <unicode/ubrk.h>

#include "base/utf8.h"
#include "platform/atspi/tree_copy.h"

namespace atspi {

namespace {

// Decodes `text` into the view's code points, each from byte `base`.
void append_code_points(TextView& view, std::string_view text) {
  // Taken before the append, so a second run's offsets go on where the first ended: after "ab",
  // the next run's first code point gets byte 2.
  const auto base = static_cast<std::uint32_t>(view.text.size());
  view.text += text;
  for (std::size_t at = 0; at < text.size();) {
    view.byte_of.push_back(base + static_cast<std::uint32_t>(at));
    // A decoded length of 0 still moves on by one byte, or the loop would not end.
    at += std::max<std::uint32_t>(base::decode_utf8(text, at).length, 1);
  }
}

void finish(TextView& view) {
  view.byte_of.push_back(static_cast<std::uint32_t>(view.text.size()));
  view.boxes.resize(view.byte_of.size() - 1);
  view.line_of.resize(view.byte_of.size() - 1);
  view.word_start.resize(view.byte_of.size() - 1);
}

// The code point count of the first `bytes` bytes.
std::int32_t code_points_in(const TextView& view, std::uint32_t from_cp, std::uint64_t bytes) {
  const std::uint64_t target = view.byte_of[from_cp] + bytes;
  auto it = std::lower_bound(view.byte_of.begin() + from_cp, view.byte_of.end(), target);
  return static_cast<std::int32_t>(it - view.byte_of.begin()) - static_cast<std::int32_t>(from_cp);
}

// The box of an entry along a run: runs measure right-to-left entries
// from their right edge.
Rect entry_box(const Node& run, float position, float width) {
  const Rect b = run.bounds.value_or(Rect{});
  const double w = std::max(width, 0.0f);
  double x = b.x0 + position;
  if (run.text_direction == TextDirection::RightToLeft) x = b.x1 - position - w;
  return {x, b.y0, x + w, b.y1};
}

// Ties a run to its place in the joined text. text_view fills entry_cp while it measures the run,
// so that selection positions, given as entry indexes, can be turned into code points afterwards.
struct RunStart {
  std::uint64_t id = 0;
  std::int32_t first_cp = 0;
  // The code point each entry starts at, then the run's end.
  std::vector<std::int32_t> entry_cp;
};

// Must run before finish: byte_of.size() is the next code point's index only while the closing
// entry is absent. A run without a value is kept with no text, so it still makes the view one from
// runs and a selection can still point at it.
std::vector<RunStart> add_runs(TextView& view, const TreeCopy& tree, const Node& node) {
  std::vector<RunStart> starts;
  for (std::uint64_t child : node.children) {
    const Node* run = tree.find(child);
    if (!run || run->role != Role::TextRun) continue;
    const std::string_view value = run->value ? std::string_view(*run->value) : "";
    starts.push_back({child, static_cast<std::int32_t>(view.byte_of.size()), {}});
    append_code_points(view, value);
  }
  return starts;
}

// A long field's line container among the node's children.
const Node* lines_of(const TreeCopy& tree, const Node& node) {
  for (std::uint64_t child : node.children) {
    const Node* c = tree.find(child);
    if (c && c->role == Role::GenericContainer && c->class_name == kLinesClassName) return c;
  }
  return nullptr;
}

// The byte range a line piece's author id names, "start:end".
std::optional<std::pair<std::uint64_t, std::uint64_t>> piece_range(const Node& piece) {
  if (!piece.author_id) return std::nullopt;
  const std::string_view id = *piece.author_id;
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    // Nineteen digits stay below 2^64, so the sum below can't overflow.
    if (digits.empty() || digits.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
  };
  auto a = number(id.substr(0, colon));
  auto b = number(id.substr(colon + 1));
  if (!a || !b || *b < *a) return std::nullopt;
  return std::pair{*a, *b};
}

// A long field's boxes come from the pieces of the lines on screen, each
// measured from its left edge; the rest of its text has none. Lines break
// at the pieces' edges and after line feeds.
void add_pieces(TextView& view, const TreeCopy& tree, const Node& lines) {
  const std::int32_t count = view.count();
  // One slot more than there are code points, for a piece that ends at the text's end.
  std::vector<bool> breaks(static_cast<std::size_t>(count) + 1, false);
  for (std::uint64_t id : lines.children) {
    const Node* piece = tree.find(id);
    if (!piece) continue;
    const auto range = piece_range(*piece);
    // A piece that reaches past the text, or below starts inside a code point, does not fit this
    // value and is left out whole.
    if (!range || range->second > view.text.size()) continue;
    const auto first = std::lower_bound(view.byte_of.begin(), view.byte_of.end(), range->first);
    if (first == view.byte_of.end() || *first != range->first) continue;
    std::int32_t cp = static_cast<std::int32_t>(first - view.byte_of.begin());
    const std::int32_t end = cp + code_points_in(view, cp, range->second - range->first);
    breaks[cp] = true;
    breaks[end] = true;
    const Rect b = piece->bounds.value_or(Rect{});
    const auto to_window = tree.to_window(id);
    const std::size_t entries = std::min(
        {piece->char_lengths.size(), piece->char_positions.size(), piece->char_widths.size()});
    for (std::size_t e = 0; e < entries && cp < end; ++e) {
      // Entry lengths are in bytes. The cap keeps an overlong entry from writing past its piece,
      // and code points that share an entry get the same box.
      const std::int32_t n = std::min(code_points_in(view, cp, piece->char_lengths[e]), end - cp);
      const double x = b.x0 + piece->char_positions[e];
      const Rect box{x, b.y0, x + std::max(piece->char_widths[e], 0.0f), b.y1};
      for (std::int32_t i = 0; i < n; ++i)
        view.boxes[cp + i] = to_window.map(box);
      cp += n;
    }
  }
  std::uint32_t line = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0 && (breaks[i] || view.text[view.byte_of[i - 1]] == '\n')) ++line;
    view.line_of[i] = line;
  }
}

}  // namespace

// Goes by the role alone, so a generic container is folded whatever its class name. TreeCopy uses
// the same test to hold back events, so a change here alters what clients are told.
bool is_folded(const Node& node) {
  return node.role == Role::TextRun || node.role == Role::GenericContainer;
}

// A text input answers even when empty. Other nodes need a selection, a label's value or a direct
// run child; deeper runs don't count.
bool has_text(const TreeCopy& tree, const Node& node) {
  if (is_text_input(node.role) || node.text_selection) return true;
  if (node.role == Role::Label && node.value) return true;
  for (std::uint64_t child : node.children) {
    const Node* c = tree.find(child);
    if (c && c->role == Role::TextRun) return true;
  }
  return false;
}

// Start is clamped first because it is the lower bound for end: slice(3, 1) is empty rather than a
// negative length. The view must be finished, since byte_of[count()] is read.
std::string TextView::slice(std::int32_t start, std::int32_t end) const {
  start = std::clamp(start, 0, count());
  end = std::clamp(end, start, count());
  return text.substr(byte_of[start], byte_of[end] - byte_of[start]);
}

std::int32_t clamp_offset(const TextView& view, std::int32_t offset) {
  if (offset == -1) return view.count();
  return std::clamp(offset, 0, view.count());
}

// An unknown id gives an empty but finished view, so offset 0 stays valid in it.
TextView text_view(const TreeCopy& tree, std::uint64_t id) {
  TextView view;
  const Node* node = tree.find(id);
  if (!node) {
    finish(view);
    return view;
  }
  std::vector<RunStart> runs = add_runs(view, tree, *node);
  view.from_runs = !runs.empty();
  // Runs win over the node's own value, which would otherwise put a second text into the view.
  if (!view.from_runs && node->value) append_code_points(view, *node->value);
  finish(view);
  if (const Node* lines = view.from_runs ? nullptr : lines_of(tree, *node)) {
    view.from_pieces = true;
    add_pieces(view, tree, *lines);
  }
  if (view.from_runs) {
    std::uint32_t line = 0;
    bool first = true;
    for (RunStart& r : runs) {
      const Node& run = *tree.find(r.id);
      if (!first && !run.previous_on_line) ++line;
      first = false;
      auto to_window = tree.to_window(r.id);
      std::int32_t cp = r.first_cp;
      const std::int32_t run_end = cp + code_points_in(view, cp, run.value ? run.value->size() : 0);
      const std::size_t entries =
          std::min({run.char_lengths.size(), run.char_positions.size(), run.char_widths.size()});
      for (std::size_t e = 0; e < entries && cp < run_end; ++e) {
        r.entry_cp.push_back(cp);
        const std::int32_t n =
            std::min(code_points_in(view, cp, run.char_lengths[e]), run_end - cp);
        const Rect box = entry_box(run, run.char_positions[e], run.char_widths[e]);
        for (std::int32_t i = 0; i < n; ++i) {
          view.boxes[cp + i] = to_window.map(box);
          view.line_of[cp + i] = line;
        }
        cp += n;
      }
      // Code points beyond the measured entries have no box but still belong to the run's line.
      for (; cp < run_end; ++cp)
        view.line_of[cp] = line;
      // Pushed for an empty run too, so entry_cp is never empty and size() - 1 is its number of
      // entries.
      r.entry_cp.push_back(run_end);
      for (std::uint8_t w : run.word_starts) {
        // Word starts are entry indexes, not bytes or code points. The closing entry is no word,
        // and an index past the entries is ignored.
        if (w < r.entry_cp.size() - 1) view.word_start[r.entry_cp[w]] = true;
      }
    }
  }
  if (node->text_selection) {
    // Turns a toolkit position into a code point: a byte offset on the element itself, or an entry
    // index on one of its runs, both capped at the end. A position on another node has no place in
    // this text.
    const auto resolve = [&](const TextPosition& p) -> std::optional<std::int32_t> {
      if (p.node == id) {
        if (view.from_runs) return std::nullopt;
        return code_points_in(view, 0, std::min<std::uint64_t>(p.character, view.text.size()));
      }
      for (const RunStart& r : runs) {
        if (r.id != p.node) continue;
        const std::size_t e = std::min<std::size_t>(p.character, r.entry_cp.size() - 1);
        return r.entry_cp[e];
      }
      return std::nullopt;
    };
    auto a = resolve(node->text_selection->anchor);
    auto f = resolve(node->text_selection->focus);
    // Both ends or neither: half a selection is not kept.
    if (a && f) {
      view.anchor = a;
      view.caret = f;
    }
  }
  return view;
}

// The way back from text_view's selection lookup. With runs "ab" and "cd" of one-byte entries,
// offset 2 gives entry 0 of the second run, not the end of the first, and offset 4 gives entry 2
// of the second.
TextPosition text_position_of(const TreeCopy& tree, std::uint64_t id, const TextView& view,
                              std::int32_t offset) {
  offset = clamp_offset(view, offset);
  const Node* node = tree.find(id);
  if (!view.from_runs || !node) return {id, view.byte_of[offset]};
  // The run holding the offset; its end belongs to the last run.
  TextPosition at{id, 0};
  std::int32_t first_cp = 0;
  for (std::uint64_t child : node->children) {
    const Node* run = tree.find(child);
    if (!run || run->role != Role::TextRun) continue;
    const std::int32_t n = code_points_in(view, first_cp, run->value ? run->value->size() : 0);
    at = {child, 0};
    // Entries before the offset, each of its code points counted.
    std::int32_t cp = first_cp;
    std::uint32_t entry = 0;
    for (std::uint8_t len : run->char_lengths) {
      const std::int32_t step = code_points_in(view, cp, len);
      // An offset inside an entry of several code points falls back to that entry's start.
      if (cp + step > offset) break;
      cp += step;
      ++entry;
    }
    at.character = entry;
    if (offset < first_cp + n) return at;
    first_cp += n;
  }
  return at;
}

namespace {

// Sentence starts in code points, through ICU's sentence iterator.
std::vector<std::int32_t> sentence_starts(const TextView& view) {
  std::vector<std::int32_t> starts{0};
  // ICU reads this buffer in place, so it must outlive the iterator declared after it.
  const std::u16string units = base::utf8_to_utf16(view.text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> it(
      ubrk_open(UBRK_SENTENCE, "", units.data(), static_cast<std::int32_t>(units.size()), &status),
      &ubrk_close);
  if (U_FAILURE(status) || !it) return starts;
  // UTF-16 unit offsets back to code points.
  std::vector<std::int32_t> cp_of_unit(units.size() + 1, 0);
  std::int32_t cp = 0;
  for (std::size_t u = 0; u < units.size(); ++u) {
    cp_of_unit[u] = cp;
    // A high surrogate does not advance the count, so a pair is one code point: an emoji and "a"
    // make three units that map to 0, 0, 1, with 2 for the end.
    if (!(units[u] >= 0xD800 && units[u] <= 0xDBFF)) ++cp;
  }
  cp_of_unit[units.size()] = cp;
  for (std::int32_t b = ubrk_first(it.get()); b != UBRK_DONE; b = ubrk_next(it.get())) {
    if (b > 0 && static_cast<std::size_t>(b) < units.size()) starts.push_back(cp_of_unit[b]);
  }
  return starts;
}

// Starts must be ascending. An offset on a start belongs to the unit that begins there: with {0,
// 4, 9} and a count of 12, offset 4 gives [4, 9) and offset 12 gives [9, 12).
TextSpan unit_of_starts(const std::vector<std::int32_t>& starts, std::int32_t offset,
                        std::int32_t count) {
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  const std::int32_t start = it == starts.begin() ? 0 : *(it - 1);
  const std::int32_t end = it == starts.end() ? count : *it;
  return {start, end};
}

}  // namespace

TextSpan text_unit_at(const TextView& view, std::int32_t offset, TextGranularity granularity) {
  const std::int32_t count = view.count();
  offset = clamp_offset(view, offset);
  switch (granularity) {
    case TextGranularity::Char:
      // At the text's end there is no character left, hence an empty span.
      return offset >= count ? TextSpan{count, count} : TextSpan{offset, offset + 1};
    case TextGranularity::Word: {
      std::vector<std::int32_t> starts{0};
      for (std::int32_t i = 1; i < count; ++i) {
        if (view.word_start[i]) starts.push_back(i);
      }
      if (!view.from_runs) {
        // Without runs a word begins after white space.
        starts = {0};
        for (std::int32_t i = 1; i < count; ++i) {
          const char before = view.text[view.byte_of[i - 1]];
          const char at = view.text[view.byte_of[i]];
          // One byte is enough to compare, as no byte of a longer UTF-8 sequence equals these
          // ASCII characters. The space after a word stays with it: "ab cd" splits into [0, 3) and
          // [3, 5).
          if ((before == ' ' || before == '\n' || before == '\t') && at != ' ' && at != '\n' &&
              at != '\t') {
            starts.push_back(i);
          }
        }
      }
      return unit_of_starts(starts, offset, count);
    }
    case TextGranularity::Sentence:
      return unit_of_starts(sentence_starts(view), offset, count);
    case TextGranularity::Line: {
      std::vector<std::int32_t> starts{0};
      for (std::int32_t i = 1; i < count; ++i) {
        // A plain value leaves line_of at 0 throughout, so its line feeds have to decide.
        const bool new_line = view.from_runs || view.from_pieces
                                  ? view.line_of[i] != view.line_of[i - 1]
                                  : view.text[view.byte_of[i - 1]] == '\n';
        if (new_line) starts.push_back(i);
      }
      return unit_of_starts(starts, offset, count);
    }
    case TextGranularity::Paragraph: {
      std::vector<std::int32_t> starts{0};
      for (std::int32_t i = 1; i < count; ++i) {
        // The line feed belongs to the paragraph it ends: "a\nb" starts at 0 and 2.
        if (view.text[view.byte_of[i - 1]] == '\n') starts.push_back(i);
      }
      return unit_of_starts(starts, offset, count);
    }
  }
  // Reached only by a number outside the enum, such as a cast one; it gets an empty span.
  return {offset, offset};
}

}  // namespace atspi
