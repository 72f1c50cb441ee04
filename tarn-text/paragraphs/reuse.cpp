/*
 * Works out which paragraphs of an earlier list survive an edit, so their keys and estimates can
 * be taken over. The plan compares old and new text bytewise from both ends, then binary-searches
 * the old paragraphs, whose offsets must ascend, for those inside the common prefix and suffix.
 * Survivors become keyed records, the suffix ones shifted by the change in length. The comparison
 * is kept in the caller's diff slot, so a later call on the same two strings skips it.
 */
#include "tarn-text/paragraphs/reuse.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarn {

namespace {

constexpr size_t kBlock = 4096;

// The shift is signed because a deletion moves paragraphs back: with lengths 10 to 7, start 6
// becomes 3. Marks stay empty.
KeyedParagraph keyed_from(const Paragraph& p, int64_t shift) {
  return KeyedParagraph{{},
                        static_cast<uint64_t>(static_cast<int64_t>(p.start) + shift),
                        static_cast<uint64_t>(static_cast<int64_t>(p.end) + shift),
                        p.key,
                        p.direction,
                        p.is_run,
                        p.height,
                        p.width[0],
                        p.count};
}

// Eight bytes of `text` from `at` as one word.
uint64_t word_at(std::string_view text, size_t at) {
  uint64_t word = 0;
  std::memcpy(&word, text.data() + at, sizeof word);
  return word;
}

// Words compare eight bytes a step; where two differ, the first differing
// byte in text order is the lowest byte of their difference.
constexpr bool kWordSteps = std::endian::native == std::endian::little;

}  // namespace

// Gives 1 even at the end of the text, which puts end + 1 past any common prefix.
uint64_t separator_after(std::string_view text, uint64_t end) {
  return end < text.size() && text[end] == '\r' ? 2 : 1;
}

uint64_t common_prefix_len(std::string_view a, std::string_view b) {
  size_t m = std::min(a.size(), b.size());
  size_t i = 0;
  // memcmp only tells that a block differs, so the smaller steps below find the place in it.
  while (i + kBlock <= m && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0)
    i += kBlock;
  if constexpr (kWordSteps) {
    for (; i + 8 <= m; i += 8) {
      const uint64_t differ = word_at(a, i) ^ word_at(b, i);
      // If three bytes match, the lowest set bit is one of 24 to 31, and dividing by 8 gives 3.
      if (differ != 0) return i + static_cast<size_t>(std::countr_zero(differ)) / 8;
    }
  }
  while (i < m && a[i] == b[i])
    ++i;
  return i;
}

uint64_t common_suffix_len(std::string_view a, std::string_view b) {
  size_t m = std::min(a.size(), b.size());
  size_t n = 0;
  while (n + kBlock <= m && std::memcmp(a.data() + a.size() - n - kBlock,
                                        b.data() + b.size() - n - kBlock, kBlock) == 0)
    n += kBlock;
  if constexpr (kWordSteps) {
    for (; n + 8 <= m; n += 8) {
      const uint64_t differ = word_at(a, a.size() - n - 8) ^ word_at(b, b.size() - n - 8);
      // Going backwards, the last text byte is the word's highest, so leading zero bits count the
      // matching bytes.
      if (differ != 0) return n + static_cast<size_t>(std::countl_zero(differ)) / 8;
    }
  }
  while (n < m && a[a.size() - 1 - n] == b[b.size() - 1 - n])
    ++n;
  return n;
}

std::vector<KeyedParagraph> shift_suffix_paragraphs(std::span<const Paragraph> old,
                                                    uint64_t new_length, uint64_t old_length) {
  int64_t shift = static_cast<int64_t>(new_length) - static_cast<int64_t>(old_length);
  std::vector<KeyedParagraph> out;
  out.reserve(old.size());
  for (const Paragraph& p : old)
    out.push_back(keyed_from(p, shift));
  return out;
}

std::optional<ReusePlan> plan_paragraph_reuse(const ParagraphList& previous,
                                              const base::Rc<std::string>& text, uint64_t seed,
                                              uint8_t direction, std::optional<EditDiff>& diff) {
  // Old keys hold only under the same style seed and direction; direction 2 marks a list without a
  // plain-text key.
  if (previous.direction == 2 || previous.direction != direction || previous.style_hash != seed ||
      !previous.text)
    return std::nullopt;
  const base::Rc<std::string>& old_text = *previous.text;
  std::string_view a = *old_text, b = *text;
  // Compares string identity, not content, so the check costs nothing on long texts.
  bool remembered = diff && base::Rc<std::string>::ptr_eq(*diff->old_text, old_text) &&
                    base::Rc<std::string>::ptr_eq(*diff->new_text, text);
  if (!remembered) {
    // The suffix is capped so both parts never share bytes: "aa" to "aaa" matches 2 from either
    // end, giving prefix 2 and suffix 0.
    uint64_t prefix = common_prefix_len(a, b);
    uint64_t suffix =
        std::min<uint64_t>(common_suffix_len(a, b), std::min(a.size(), b.size()) - prefix);
    diff = EditDiff{old_text, text, prefix, suffix};
  }
  uint64_t prefix = diff->prefix, suffix = diff->suffix;

  const std::vector<Paragraph>& old = previous.paragraphs;
  // Prefix: paragraphs that lie, with the line break after them, in the
  // common prefix. A paragraph that ends the text is never reused.
  auto k =
      static_cast<size_t>(std::partition_point(old.begin(), old.end(),
                                               [&](const Paragraph& p) {
                                                 // For "ab\ncd" to "ab\ncx" the prefix is 4: the
                                                 // first paragraph needs 2 + 1 and stays, the second
                                                 // needs 5 + 1 and does not.
                                                 return p.end + separator_after(a, p.end) <= prefix;
                                               }) -
                          old.begin());
  // Suffix: paragraphs whose preceding line break lies in the common suffix.
  uint64_t suffix_start = a.size() - suffix;
  // A paragraph starting exactly at suffix_start is left out, since the break before it is not in
  // the common suffix.
  auto l = static_cast<size_t>(
      std::partition_point(old.begin(), old.end(),
                           [&](const Paragraph& p) { return p.start <= suffix_start; }) -
      old.begin());
  // No old paragraph may land in both lists.
  l = std::max(l, k);
  ReusePlan plan;
  plan.prefix.reserve(k);
  for (size_t i = 0; i < k; ++i)
    plan.prefix.push_back(keyed_from(old[i], 0));
  plan.suffix = shift_suffix_paragraphs(std::span(old).subspan(l), b.size(), a.size());
  plan.carried_direction = l > 0 ? old[l - 1].direction : direction;
  return plan;
}

}  // namespace tarn
