#pragma once

// The records of long texts: a text measured as a list of paragraphs, of
// which only some need to be shaped yet.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/rc.h"
#include "tarn-text/layout/direction.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// Per style and scale: the advances of printable ASCII and the line height.
struct AsciiAdvances {
  TextLayout empty_layout;         // placeholder layout of unshaped paragraphs
  std::array<float, 95> advances;  // U+0020 .. U+007E, device pixels
  float max_advance = 0;
  float line_height = 0;
  bool monospaced = false;
  // Font metrics of the sample's first run, device pixels.
  float ascent = 0;
  float descent = 0;

  [[nodiscard]] float advance(uint8_t byte) const { return advances[byte - 0x20]; }
};
using SharedAdvances = base::Rc<AsciiAdvances>;

// Inline-item ranges of a paragraph relative to its start, ascending.
using Marks = std::vector<std::pair<uint32_t, uint32_t>>;

// One paragraph of a list, or a run of estimated paragraphs.
struct Paragraph {
  explicit Paragraph(TextLayout placeholder) : layout(std::move(placeholder)) {}

  Marks marks;
  uint64_t start = 0;
  uint64_t end = 0;  // the line break is outside the range
  std::array<float, 2> width{0, 0};
  uint64_t key = 0;   // shaping key and matching key
  TextLayout layout;  // a placeholder while not laid out
  float top = 0;
  float fraction = 0;
  float height = 0;
  uint32_t count = 1;     // paragraphs of a run
  uint8_t direction = 0;  // 1 right-to-left
  bool laid_out = false;
  bool is_run = false;
};

// What unshaped paragraphs need to be shaped later.
struct LazyParagraphs {
  TextStyle style;
  base::Rc<std::string> text;
  base::Rc<std::vector<TextSpan>> spans;  // the shaping spans
  SharedAdvances advances;
  uint64_t layout_key = 0;
  uint64_t style_hash = 0;
  float scale = 1;
  bool spans_ordered = false;
  uint8_t base_rtl = 0;
  ParagraphDirectionMode direction_mode = ParagraphDirectionMode::Automatic;
};

struct ParagraphList {
  std::vector<Paragraph> paragraphs;
  uint32_t wrap = 0;
  float width = 0;
  std::optional<base::Rc<std::string>> text;  // kept only for a plain text
  uint64_t style_hash = 0;
  uint8_t direction = 2;  // 2: no plain-text key
  uint64_t text_key = 0;
  std::optional<base::Rc<LazyParagraphs>> lazy;
  std::array<float, 2> max_width{0, 0};
  float total_height = 0;
  float quarter_height = 0;  // also the width of a selected paragraph break
  float baseline_offset = 0;
  float ascent = 0;
  float descent = 0;
  bool spans_ordered = false;
  uint8_t alignment = 0;

  [[nodiscard]] float layout_width() const { return (wrap & 1) != 0 ? width : max_width[0]; }
};
using SharedParagraphs = base::Rc<ParagraphList>;

// What keying appends: one full paragraph, or one run of estimated ones.
struct KeyedParagraph {
  Marks marks;
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t key = 0;
  uint8_t direction = 0;
  bool is_run = false;
  float height = 0;
  float width = 0;
  uint32_t count = 0;
};

// How keying estimates. Mode 0 unbounded width, 1 wrap at width, 2 exact.
struct KeyingRequest {
  uint32_t mode = 2;
  float width = 0;
  std::optional<SharedAdvances> metrics;
  uint64_t head = 4;
  uint64_t tail = 24;
  bool small_exact = true;
};

// What a paragraph's bytes are: empty or not all printable ASCII, printable
// ASCII, or printable ASCII with a letter (bit 0 printable, bit 1 letter).
enum class AsciiKind : uint8_t { Other = 0, Printable = 1, WithLetter = 3 };

// Paragraph ends and ASCII kinds of one keyed range, kept for one frame so
// that keying the same text again skips the scans.
struct ParagraphIndex {
  std::vector<uint32_t> ends;
  std::vector<AsciiKind> kinds;
  std::optional<base::Rc<std::string>> text;
  uint64_t start = 0;
  uint64_t end = 0;
};

// The last prefix and suffix comparison of two texts.
struct EditDiff {
  std::optional<base::Rc<std::string>> old_text;
  std::optional<base::Rc<std::string>> new_text;
  uint64_t prefix = 0;
  uint64_t suffix = 0;
};

struct ParagraphCacheEntry {
  SharedParagraphs list;
  uint64_t text_key = 0;
  uint32_t last_used = 0;
  uint32_t cost = 0;
};

// The long-text state of a text context: the paragraph-list cache, the
// last-list slot, the index and edit-diff slots and the advance table.
struct ParagraphState {
  std::unordered_map<uint64_t, ParagraphCacheEntry> cache;
  std::optional<SharedParagraphs> last_list;
  std::optional<ParagraphIndex> index;
  std::optional<EditDiff> diff;
  std::unordered_map<uint64_t, std::optional<SharedAdvances>> advances;
  uint32_t frame = 0;
};

// Entries last used two or more frames ago go, oldest first, while their
// total cost exceeds the budget.
inline constexpr uint64_t kParagraphCacheBudget = 3145728;
void end_paragraph_commit(ParagraphState& state);
// Empties everything that depends on the fonts.
void clear_paragraph_caches(ParagraphState& state);

uint32_t paragraph_list_cost(uint64_t shaped_bytes, uint64_t paragraphs, uint64_t laid_out);

}  // namespace tarn
