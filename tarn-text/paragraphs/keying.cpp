/*
 * Cuts a text range into paragraphs at line feeds and gives each a hash key, so that unchanged
 * text can be recognised. key_paragraphs decides per paragraph whether a width estimate from ASCII
 * advances will do or a full record is needed. Keying collects the results: neighbouring estimates
 * merge into one pending run, which is flushed before a full record, at the size limit and at the
 * end, keeping the output in text order. Line ends and byte kinds found on the way are kept in the
 * index slot for the next call on the same buffer and range.
 */
#include "tarn-text/paragraphs/keying.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "platform/textlayout/unicode.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/layout/direction.h"

namespace tarn {

namespace {

// Only run keys contain it.
constexpr uint64_t kRunTag = 0x72756e5f72756e31;

bool on_boundary(std::string_view text, uint64_t offset) {
  return offset <= text.size() && textlayout::is_char_boundary(text, static_cast<uint32_t>(offset));
}

bool printable(uint8_t b) {
  return b >= 0x20 && b <= 0x7e;
}

// Ranges are clipped to the paragraph and written relative to its start, so a key does not change
// when the text before it grows. A span [5, 20) over [10, 30) is written as 0 and 10. The overlap
// test is still needed because spans_in_range may return the whole list.
void hash_spans(base::KeyHasher& h, std::span<const TextSpan> spans, bool sorted, uint64_t start,
                uint64_t end) {
  for (const TextSpan& span : spans_in_range(spans, sorted, start, end)) {
    if (!span.relevant() || span.end <= start || span.start >= end) continue;
    h.write(std::max<uint64_t>(span.start, start) - start);
    h.write(std::min<uint64_t>(span.end, end) - start);
    hash_text_style(span, h);
  }
}

// Estimated paragraphs not yet written out. The height is their sum, the width their maximum, and
// the direction that of the last one added.
struct PendingRun {
  uint64_t start = 0;
  uint64_t end = 0;
  float height = 0;
  float width = 0;
  uint32_t count = 0;
  uint8_t direction = 0;
};

struct Keying {
  const KeyingText& text;
  std::span<const TextSpan> spans;
  bool sorted;
  uint64_t seed;
  std::vector<KeyedParagraph>& out;
  std::optional<PendingRun> run;

  void flush() {
    if (!run) return;
    out.push_back(KeyedParagraph{
        {},
        run->start,
        run->end,
        run_key(text.text, run->start, run->end, seed, run->direction, run->count, spans, sorted),
        run->direction,
        true,
        run->height,
        run->width,
        run->count});
    run.reset();
  }

  // The run's end moves to the new paragraph's end, so the line breaks between its paragraphs lie
  // inside the run while the final one does not.
  void add_estimate(uint64_t s, uint64_t e, float height, float width, uint8_t direction) {
    if (run) {
      run->end = e;
      run->height += height;
      run->width = std::max(run->width, width);
      run->count += 1;
      run->direction = direction;
    } else {
      run = PendingRun{s, e, height, width, 1, direction};
    }
    if (run->count == kRunLimit) flush();
  }

  void add_full(uint64_t s, uint64_t e, uint8_t carried, ParagraphDirectionMode mode) {
    // The pending run covers earlier text, so it has to reach the output before this record.
    flush();
    Marks marks = paragraph_span_ranges(text.inline_items, s, e, s);
    uint8_t direction = paragraph_direction(mode, carried);
    if (mode == ParagraphDirectionMode::Automatic) {
      // Looks for the first strong character in the gaps between inline items, leaving the items'
      // own text out. With ten bytes and the mark (2, 5), it reads [0, 2) and then [5, 10). If no
      // gap has a strong character, the direction from paragraph_direction stands.
      std::string_view para = text.text.substr(s, e - s);
      uint64_t from = 0;
      for (size_t g = 0; g <= marks.size(); ++g) {
        uint64_t to = g < marks.size() ? marks[g].first : para.size();
        StrongDirection d = first_strong_direction(para.substr(from, to - from), false);
        if (d != StrongDirection::None) {
          direction = d == StrongDirection::RightToLeft ? 1 : 0;
          break;
        }
        if (g < marks.size()) from = marks[g].second;
      }
    }
    BlockStyle attribute = out.size() < text.blocks.size() ? text.blocks[out.size()] : BlockStyle{};
    uint64_t key = paragraph_key(text.text, s, e, seed, direction, attribute, spans, sorted,
                                 text.inline_items);
    out.push_back(KeyedParagraph{std::move(marks), s, e, key, direction, false, 0, 0, 0});
  }

  // A pending run is newer than the last record in out, so it is asked first; the incoming
  // direction serves while there is neither.
  [[nodiscard]] uint8_t carried(uint8_t incoming) const {
    if (run) return run->direction;
    if (!out.empty()) return out.back().direction;
    return incoming;
  }
};

}  // namespace

// With lower and base both 100, a span [104, 107) gives (4, 7).
Marks paragraph_span_ranges(std::span<const InlineItem> spans, uint64_t lower, uint64_t upper,
                            uint64_t base) {
  Marks ranges;
  for (const InlineItem& span : spans) {
    if (lower <= span.start && span.start < span.end && span.end <= upper)
      ranges.emplace_back(static_cast<uint32_t>(span.start - base),
                          static_cast<uint32_t>(span.end - base));
  }
  return ranges;
}

uint64_t count_newlines(std::string_view bytes) {
  // Eight bytes a step: a zero byte of (word xor 0x0a..) marks a line feed.
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080, kLf = 0x0a * kOnes;
  uint64_t count = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, 8);
    uint64_t x = w ^ kLf;
    // Exact zero-byte test (no false positives from borrows).
    uint64_t zero = ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh);
    count += static_cast<uint64_t>(__builtin_popcountll(zero));
  }
  for (; i < bytes.size(); ++i)
    count += bytes[i] == '\n';
  return count;
}

AsciiKind ascii_kind(std::string_view bytes) {
  if (bytes.empty()) return AsciiKind::Other;
  AsciiKind kind = AsciiKind::Printable;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (!printable(b)) return AsciiKind::Other;
    // Setting bit 0x20 folds upper case onto lower case; the neighbours '@' and '[' become 0x60
    // and 0x7b, just outside the letters.
    if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') kind = AsciiKind::WithLetter;
  }
  return kind;
}

std::optional<float> ascii_width(const AsciiAdvances& metrics, std::string_view bytes) {
  float sum = 0;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (!printable(b)) return std::nullopt;
    sum += metrics.advance(b);
  }
  return sum;
}

// Each word counts as one line, so "ab  cde" is two lines high, and blank or empty text still
// takes one. The width is that of the widest word, but at least floor_width.
std::optional<std::pair<float, float>> measure_ascii_words(const AsciiAdvances& metrics,
                                                           std::string_view bytes,
                                                           float floor_width) {
  // ascii_kind reports empty text as Other, so it is let through separately.
  if (ascii_kind(bytes) == AsciiKind::Other && !bytes.empty()) return std::nullopt;
  float widest = floor_width;
  uint32_t words = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = bytes.find(' ', i);
    if (j == std::string_view::npos) j = bytes.size();
    ++words;
    std::string_view word = bytes.substr(i, j - i);
    // Words that could not exceed the widest even at the largest advance are not measured. The
    // dereference holds because the bytes were all found printable above.
    if (static_cast<float>(word.size()) * metrics.max_advance > widest)
      widest = std::max(widest, *ascii_width(metrics, word));
    i = j;
  }
  return std::pair{static_cast<float>(std::max<uint32_t>(words, 1)) * metrics.line_height, widest};
}

// The binary searches need both starts and ends in ascending order. For [10, 20), a span ending at
// 10 or starting at 20 is dropped. Short or unsorted lists come back whole, so callers must test
// for overlap themselves.
std::span<const TextSpan> spans_in_range(std::span<const TextSpan> spans, bool sorted,
                                         uint64_t start, uint64_t end) {
  if (!sorted || spans.size() <= 8) return spans;
  auto first = std::partition_point(spans.begin(), spans.end(),
                                    [&](const TextSpan& s) { return s.end <= start; });
  auto last =
      std::partition_point(first, spans.end(), [&](const TextSpan& s) { return s.start < end; });
  return {first, last};
}

uint64_t paragraph_key(std::string_view text, uint64_t start, uint64_t end, uint64_t seed,
                       uint8_t direction, BlockStyle attribute, std::span<const TextSpan> spans,
                       bool sorted, std::span<const InlineItem> items) {
  base::KeyHasher h;
  h.write_str(text.substr(start, end - start));
  h.write(seed);
  h.write(direction);
  h.write(static_cast<uint64_t>(attribute.kind));
  // The level enters the key for list items alone; for other kinds a change of level leaves the
  // key as it was.
  if (attribute.kind == BlockKind::BulletItem || attribute.kind == BlockKind::NumberedItem)
    h.write(attribute.level);
  hash_spans(h, spans, sorted, start, end);
  // Each item by its range in the display text and its payload's parts.
  size_t m = 0;
  for (const InlineItem& item : items) {
    if (!(start <= item.start && item.start < item.end && item.end <= end)) continue;
    // Each earlier item adds six isolate bytes and the item's own opening isolate three. In a
    // paragraph starting at 100, items [104, 107) and [110, 111) are written as 7 to 10 and 19 to
    // 20. The test above must accept the same items as paragraph_span_ranges, or m would drift
    // from the marks.
    uint64_t display_start = item.start - start + 6 * m + 3;
    h.write(display_start);
    h.write(display_start + (item.end - item.start));
    h.write(item.image.has_value());
    h.write(item.box.has_value());
    if (item.box) {
      h.write(item.box->key & 0xffffffff);
      h.write(item.box->key >> 32);
    }
    ++m;
  }
  return h.finish();
}

uint64_t run_key(std::string_view text, uint64_t start, uint64_t end, uint64_t seed,
                 uint8_t direction, uint32_t count, std::span<const TextSpan> spans, bool sorted) {
  base::KeyHasher h;
  h.write_str(text.substr(start, end - start));
  h.write(seed);
  h.write(direction);
  h.write(count);
  h.write(kRunTag);
  hash_spans(h, spans, sorted, start, end);
  return h.finish();
}

void key_paragraphs(const KeyingText& text, std::span<const TextSpan> spans, bool spans_sorted,
                    uint64_t seed, uint64_t start, uint64_t end, KeyingDirection direction,
                    const KeyingRequest& request, std::optional<ParagraphIndex>& index_slot,
                    std::vector<KeyedParagraph>& out) {
  std::string_view s = text.text;
  if (start > end || !on_boundary(s, start) || !on_boundary(s, end))
    base::fatal("key_paragraphs: range off a character boundary");

  // Preparation.
  bool estimates = request.mode != 2 && request.metrics.has_value();
  // Narrower than one line height, so text is estimated as broken at every space.
  bool narrow = estimates && request.mode == 1 && request.width < (*request.metrics)->line_height;
  std::optional<ParagraphIndex> taken;
  // The index is reused for the very same buffer and range; buffers are compared by identity, not
  // by content. Otherwise the slot is emptied here and refilled at the end if a new index was
  // built.
  if (estimates && index_slot && text.shared != nullptr && index_slot->text &&
      base::Rc<std::string>::ptr_eq(*index_slot->text, *text.shared) &&
      index_slot->start == start && index_slot->end == end) {
    taken = std::move(index_slot);
  }
  index_slot.reset();
  uint64_t count = taken ? taken->ends.size() : 0;
  if (estimates && !taken) count = count_newlines(s.substr(start, end - start)) + 1;
  // Small texts give up estimation altogether. A reused index still supplies their line ends and
  // goes back into the slot.
  if (estimates && request.small_exact && count <= 64 && !narrow) estimates = false;
  std::optional<ParagraphIndex> filling;
  if (estimates && !taken && text.shared != nullptr) {
    filling = ParagraphIndex{{}, {}, *text.shared, start, end};
    filling->ends.reserve(count);
    filling->kinds.reserve(count);
  }

  Keying k{text, spans, spans_sorted, seed, out, std::nullopt};
  uint64_t pos = start;
  // A range ending in a line feed yields one more, empty paragraph: "a\n" gives "a" and "", which
  // agrees with count being line feeds plus one.
  for (uint64_t i = 0;; ++i) {
    uint64_t lf = end;
    if (taken) {
      lf = start + taken->ends[i];
    } else if (const void* hit = std::memchr(s.data() + pos, '\n', end - pos)) {
      lf = static_cast<uint64_t>(static_cast<const char*>(hit) - s.data());
    }
    bool last = lf >= end;
    // A carriage return is cut off only before a line feed, and lf > pos keeps the look back
    // inside this paragraph.
    uint64_t e = !last && lf > pos && s[lf - 1] == '\r' ? lf - 1 : lf;
    std::string_view bytes = s.substr(pos, e - pos);
    uint8_t carried = k.carried(direction.incoming);

    bool full = true;
    AsciiKind kind = AsciiKind::Other;
    if (estimates) {
      const AsciiAdvances& m = **request.metrics;
      kind = taken ? taken->kinds[i] : ascii_kind(bytes);
      // ASCII letters are strongly left-to-right, so they drop the carried direction; digits and
      // punctuation alone keep it.
      uint8_t dir =
          paragraph_direction(direction.mode, kind == AsciiKind::WithLetter ? 0 : carried);
      // With count 100, head 2 and tail 3, paragraphs 0, 1 and 97 to 99 are forced to full
      // records.
      bool forced =
          request.small_exact && !narrow && (i < request.head || i + request.tail >= count);
      full = forced || bytes.empty() || kind == AsciiKind::Other || (dir == 1 && text.rtl_exact);
      std::optional<std::pair<float, float>> estimate;
      if (!full) {
        float r = k.run ? k.run->width : 0;
        float u = static_cast<float>(bytes.size()) * m.max_advance;
        if (narrow) {
          // The run's width goes in as the floor, so words that cannot widen the run are skipped.
          estimate = measure_ascii_words(m, bytes, r);
        } else if (r >= u && (request.mode != 1 || request.width >= u * 1.03f + 2)) {
          // If the run is already as wide as the upper bound u, measuring cannot change it, so its
          // own width is handed back. With r = 300 and u = 200, a wrapping width of at least 200 *
          // 1.03 + 2 = 208 is enough to take this path.
          estimate = std::pair{m.line_height, r};
        } else if (std::optional<float> w = ascii_width(m, bytes);
                   w && (request.mode != 1 || request.width >= *w * 1.03f + 2)) {
          // A paragraph whose measured width lacks the 3% and 2 unit margin gets no estimate and
          // becomes a full record.
          estimate = std::pair{m.line_height, *w};
        }
        full = !estimate;
      }
      if (!full) k.add_estimate(pos, e, estimate->first, estimate->second, dir);
    }
    if (full) k.add_full(pos, e, carried, direction.mode);
    if (filling) {
      filling->ends.push_back(static_cast<uint32_t>(lf - start));
      filling->kinds.push_back(estimates ? kind : ascii_kind(bytes));
    }
    if (last) break;
    pos = lf + 1;
  }
  k.flush();
  if (filling) {
    index_slot = std::move(filling);
  } else if (taken) {
    index_slot = std::move(taken);
  }
}

}  // namespace tarn
