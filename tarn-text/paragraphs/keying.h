#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn-text/paragraphs/records.h"

namespace tarn {

// The text a keying call reads.
struct KeyingText {
  std::string_view text;
  std::span<const BlockStyle> blocks;        // entry i belongs to paragraph i
  std::span<const InlineItem> inline_items;  // in text order, not overlapping
  bool rtl_exact = false;                    // right-to-left paragraphs are never estimated
  // The shared buffer behind `text`, when there is one: the paragraph index
  // is kept and found again only by it.
  const base::Rc<std::string>* shared = nullptr;
};

struct KeyingDirection {
  uint8_t incoming = 0;  // the direction carried into the first paragraph
  ParagraphDirectionMode mode = ParagraphDirectionMode::Automatic;
};

// Appends the records of [start, end): a full record per paragraph that must
// be shaped, a run record per stretch of up to 512 estimated ones.
void key_paragraphs(const KeyingText& text, std::span<const TextSpan> spans, bool spans_sorted,
                    uint64_t seed, uint64_t start, uint64_t end, KeyingDirection direction,
                    const KeyingRequest& request, std::optional<ParagraphIndex>& index_slot,
                    std::vector<KeyedParagraph>& out);

// The ranges, less `base`, of the spans lying wholly inside [lower, upper);
// empty spans and spans crossing either bound are left out.
Marks paragraph_span_ranges(std::span<const InlineItem> spans, uint64_t lower, uint64_t upper,
                            uint64_t base);

// Number of line feeds.
uint64_t count_newlines(std::string_view bytes);

// Height and width of a paragraph of printable ASCII broken at every space;
// absent when a byte lies outside U+0020..U+007E.
std::optional<std::pair<float, float>> measure_ascii_words(const AsciiAdvances& metrics,
                                                           std::string_view bytes,
                                                           float floor_width);

// The spans overlapping [start, end): narrowed by binary search when sorted
// and more than 8.
std::span<const TextSpan> spans_in_range(std::span<const TextSpan> spans, bool sorted,
                                         uint64_t start, uint64_t end);

// Keys of one paragraph and of a run; the run expansion uses the same.
uint64_t paragraph_key(std::string_view text, uint64_t start, uint64_t end, uint64_t seed,
                       uint8_t direction, BlockStyle attribute, std::span<const TextSpan> spans,
                       bool sorted, std::span<const InlineItem> items);
uint64_t run_key(std::string_view text, uint64_t start, uint64_t end, uint64_t seed,
                 uint8_t direction, uint32_t count, std::span<const TextSpan> spans, bool sorted);

// The sum of the advances, or absent when a byte is not printable ASCII.
std::optional<float> ascii_width(const AsciiAdvances& metrics, std::string_view bytes);

AsciiKind ascii_kind(std::string_view bytes);

inline constexpr uint32_t kRunLimit = 512;

}  // namespace tarn
